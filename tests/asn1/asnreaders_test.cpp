// The exported BER readers.
#include "engine.h"

#include <zov/asn1/asnreaders.h>

#include <cstdlib>

using namespace zovtest;
using namespace zovtest::engine;

namespace {

// Runs `reader` on the bytes. Gives what it put in its text and "/" with the count consumed, or failure(status).
template <class Reader>
std::string attempt(std::string_view hex, Reader reader) {
    // Keeps a private copy of the input, because the readers take pointers that are not const. The
    // copy is compared with the input again at the end.
    std::string bytes = fromHex(hex);
    auto* const start = reinterpret_cast<unsigned char*>(bytes.data());
    unsigned char* cursor = start;
    auto remaining = static_cast<unsigned int>(bytes.size());
    std::string text;
    const int status = reader(&cursor, &remaining, text);
    // Cursor and count must move together, so that their sum still marks the end of the input, on
    // failure too.
    EXPECT_EQ(cursor + remaining, start + bytes.size()) << hex;
    // A reader that fails must leave the cursor where it was.
    EXPECT_TRUE(status == 0 || cursor == start) << hex;
    EXPECT_EQ(bytes, fromHex(hex));
    return status == 0 ? text + "/" + std::to_string(cursor - start) : failure(status);
}

// For the readers that hand out a copy and a count of bytes or, with `unit` 8, of bits.
std::string copied(int (*reader)(unsigned char**, unsigned int*, unsigned int, unsigned char**, unsigned int*),
                   std::string_view hex, unsigned int length, unsigned int unit = 1) {
    return attempt(hex, [=](unsigned char** cursor, unsigned int* remaining, std::string& text) {
        unsigned char* copy = nullptr;
        unsigned int count = 0;
        const int status = reader(cursor, remaining, length, &copy, &count);
        // Rounds bits up to whole octets: 5 bits give (5 + 7) / 8 = 1. With `unit` 1 the count
        // stays as it is.
        text = hexOf({copy, (count + unit - 1) / unit}) + ":" + std::to_string(count);
        // The copy belongs to the caller and goes back through zovasn_free, after its text has
        // been taken.
        zovasn_free(copy);
        return status;
    });
}

TEST(AsnReaders, IdentifierAndLength) {
    const auto type = [](unsigned char** cursor, unsigned int* remaining, std::string& text) {
        unsigned int tag = 0, constructed = 0, tagClass = 0;
        const int status = zovasn_GetType(cursor, remaining, &tag, &constructed, &tagClass);
        text = std::to_string(tagClass) + (constructed ? "c" : "p") + std::to_string(tag);
        return status;
    };
    // The results read as class, c or p, tag, and octets consumed: a3 is class 2, constructed, tag
    // 3. After 1f or df the tag comes in groups of seven bits, so 8100 gives 1 * 128 + 0 = 128,
    // and leading 80 octets add nothing. In the last case 10 is shifted by 28 bits and reaches 2
    // to the power 32, which does not fit.
    for (const Reading& c : {Reading{"3000", "0c16/1"},
                             {"a3", "2c3/1"},
                             {"1f8100", "0p128/3"},
                             {"df80808080808001", "3p1/8"},
                             {"", failure(ASN_NO_MORE_DATA)},
                             {"1f81", failure(ASN_NO_MORE_DATA)},
                             {"1f9080808010", failure(ASN_VALUE_OVERFLOW)}}) {
        EXPECT_EQ(attempt(c.input, type), c.result);
    }

    const auto length = [](unsigned char** cursor, unsigned int* remaining, std::string& text) {
        unsigned int definite = 0, value = 0;
        const int status = zovasn_GetLength(cursor, remaining, &definite, &value);
        text = (definite ? "" : "indefinite") + std::to_string(value);
        return status;
    };
    // Leading zero octets do not count against the range: 8500ffffffff has five length octets and
    // still fits, while 850100000005 needs 33 bits. The indefinite form 80 reports the value 0 and
    // clears `definite`.
    for (const Reading& c : {Reading{"7f", "127/1"},
                             {"820100", "256/3"},
                             {"80", "indefinite0/1"},
                             {"8500ffffffff", "4294967295/6"},
                             {"84000001", failure(ASN_NO_MORE_DATA)},
                             {"850100000005", failure(ASN_VALUE_OVERFLOW)}}) {
        EXPECT_EQ(attempt(c.input, length), c.result);
    }
}

TEST(AsnReaders, Numbers) {
    const auto number = [](std::string_view hex, unsigned int length) {
        return attempt(hex, [=](unsigned char** cursor, unsigned int* remaining, std::string& text) {
            // Starting from 1 proves that a length of 0 really stores 0.
            long value = 1;
            const int status = zovasn_GetIntegerValue(cursor, remaining, length, &value);
            text = std::to_string(value);
            return status;
        });
    };
    // The first octet's top bit is the sign: fffe is -2, and 00ff is 255 because of its leading
    // zero.
    EXPECT_EQ(number("fffe00", 2), "-2/2");
    EXPECT_EQ(number("00ff", 2), "255/2");
    EXPECT_EQ(number("ff", 0), "0/0");
    EXPECT_EQ(number("8000000000000000", 8), "-9223372036854775808/8");
    // Nine octets exceed a long. The length is judged before the input's size, since only one
    // octet is there and the answer is still an overflow.
    EXPECT_EQ(number("00", 9), failure(ASN_VALUE_OVERFLOW));
    EXPECT_EQ(number("00", 2), failure(ASN_NO_MORE_DATA));

    // The two readers differ only in the order of the copy. The input must stay unreversed, which
    // attempt() checks.
    EXPECT_EQ(copied(zovasn_GetLongIntegerValueLittleEndian, "01020304", 3), "030201:3/3");
    EXPECT_EQ(copied(zovasn_GetLongIntegerValueBigEndian, "01020304", 3), "010203:3/3");
    // A length of 0 is an error here, although the plain number reader above takes it as 0.
    EXPECT_EQ(copied(zovasn_GetLongIntegerValueBigEndian, "01", 0), failure(ASN_INVALID_LENGTH));
    EXPECT_EQ(copied(zovasn_GetLongIntegerValueBigEndian, "01", 9), failure(ASN_VALUE_OVERFLOW));
}

TEST(AsnReaders, Strings) {
    // The first octet gives 3 unused bits, so 5 bits of ff remain and the rest is cleared to f8. A
    // count of 8, or a count of 1 without any data, is refused.
    EXPECT_EQ(copied(zovasn_GetBitstringValue, "03ff", 2, 8), "f8:5/2");
    EXPECT_EQ(copied(zovasn_GetBitstringValue, "00", 1, 8), ":0/1");
    EXPECT_EQ(copied(zovasn_GetBitstringValue, "0800", 2, 8), failure(ASN_INVALID_ENCODING));
    EXPECT_EQ(copied(zovasn_GetBitstringValue, "01", 1, 8), failure(ASN_INVALID_ENCODING));
    EXPECT_EQ(copied(zovasn_GetOctetstringValue, "000102030405060708", 9), "000102030405060708:9/9");
    EXPECT_EQ(copied(zovasn_GetOctetstringValue, "00", 2), failure(ASN_NO_MORE_DATA));

    EXPECT_EQ(attempt("414243",
                      [](unsigned char** cursor, unsigned int* remaining, std::string& text) {
                          // The x characters show that the reader writes a closing zero after the
                          // two it copies. The area therefore needs one byte more than the length.
                          char area[] = "xxxx";
                          const int status = zovasn_GetCharstringValue(cursor, remaining, 2, area);
                          text = area;
                          return status;
                      }),
              "AB/2");
    EXPECT_EQ(attempt("550403",
                      [](unsigned char** cursor, unsigned int* remaining, std::string& text) {
                          // The refused call must not move the cursor, as the next call reads the
                          // same three octets.
                          EXPECT_EQ(zovasn_GetOIDValue(cursor, remaining, 0, nullptr), ASN_INVALID_PARAMETER);
                          asn_object_identifier_struct oid{};
                          const int status = zovasn_GetOIDValue(cursor, remaining, 3, &oid);
                          text = hexOf({oid.data, oid.length});
                          zovasn_free(oid.data);
                          return status;
                      }),
              "550403/3");
}

TEST(AsnReaders, UtcTimeBecomesLocalTime) {
    const char* const earlier = std::getenv("TZ");
    // Copies the text at once, because the pointer from getenv may not survive the setenv that
    // follows.
    const std::string zone = earlier ? earlier : "";
    // Spelling out the rule makes the results independent of the machine's zone: one hour ahead of
    // UTC, and two from the last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const std::string invalid = failure(ASN_INVALID_ENCODING);
    // Years 50 to 99 belong to 19xx and 00 to 49 to 20xx. Seconds may be left out, but the zone
    // may not. 12:00:59-0130 is 13:30:59 UTC and so 15:30:59 in summer. One second after 01:59:59
    // on 31 March 2024 the local clock shows 03:00:00.
    for (const Reading& c : {Reading{"991231230000Z", "2000-01-01 00:00:00"},
                             {"9912312300+0100", "1999-12-31 23:00:00"},
                             {"490701120059-0130", "2049-07-01 15:30:59"},
                             {"240331005959Z", "2024-03-31 01:59:59"},
                             {"240331010000Z", "2024-03-31 03:00:00"},
                             {"5001010000Z", "1950-01-01 01:00:00"},
                             {"11111", invalid},
                             {"9912312300", invalid},
                             {"99123123000", invalid},
                             {"991231230000X", invalid},
                             {"9912312300+01", invalid}}) {
        std::tm local{};
        char text[32];
        const int status = zovasn_UTCStrToLocTime(c.input.c_str(), &local);
        std::strftime(text, sizeof text, "%F %T", &local);
        EXPECT_EQ(status == 0 ? text : failure(status), c.result) << c.input;
    }
    // Restores the zone for later tests, and removes the variable if there was none before. The
    // tzset call that follows makes the C library take up the change.
    earlier ? setenv("TZ", zone.c_str(), 1) : unsetenv("TZ");
    tzset();
}

}  // namespace
