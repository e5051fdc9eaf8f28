// The library's strings.
#include "support/expect.h"

#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovmemory.h>
#include <zov/runtime/zovstrstream.h>
#include <zov/runtime/zovutility.h>

#include <functional>

namespace {

using namespace std::string_literals;
using namespace zovtest;

TEST(String, TakesNullPointersEverywhere) {
    const char* const null = nullptr;
    EXPECT_TRUE(ZOVString(null).empty());
    EXPECT_TRUE(ZOVString(null, 5).empty());
    ZOVString text = "abcdef";
    // A null pointer is not the same as an empty text here: "abcdef" compares as less than null,
    // and finding null fails where finding "" in a standard string succeeds at 0.
    EXPECT_EQ(text.compare(null), -1);
    EXPECT_EQ(text.compare_ignorecase(null), -1);
    EXPECT_EQ(text.find(null), ZOVString::npos);
    EXPECT_EQ(text.find_last_not_of(null, 3, 2), ZOVString::npos);
    EXPECT_EQ(text.copy(nullptr, 3), 0U);
    // The append and the insert add nothing, and the replace takes out "bc" and puts nothing in
    // its place: "abcdef" becomes "adef".
    EXPECT_EQ(text.append(null, 4).insert(2, null).replace(1, 2, null), "adef");
    EXPECT_TRUE(text.assign(null, 5).empty());
    EXPECT_EQ(ZOVConstString().compare_ignorecase(null), 0);
}

TEST(String, NamesTheOperationThatWentOutOfRange) {
    ZOVString text = "abc";
    // The text has three characters. Even operator[] checks its index and reports itself as "at",
    // while a standard string would give the terminator for text[3]. Position 4 is past the end
    // for the others, whether it is in the target or in the source.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { text[3]; }, "basic_string::at"},
        {[&] { ZOVConstString(text).at(3); }, "basic_string::at"},
        {[&] { text.substr(4); }, "basic_string::substr"},
        {[&] { text.assign(text, 4, 1); }, "basic_string::assign"},
        {[&] { text.insert(4, 1, 'x'); }, "basic_string::insert"},
        {[&] { text.replace(0, 1, text, 4, 1); }, "basic_string::replace"},
        {[&] { text.erase(4); }, "basic_string::erase"},
    };
    for (const auto& [action, what] : cases) {
        try {
            action();
            // Reached when the action has not thrown.
            ADD_FAILURE() << what;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), what);
        }
        EXPECT_EQ(text, "abc");
    }
}

TEST(String, ComparesBytesAndFoldsOnlyAscii) {
    EXPECT_LT(ZOVString("ab").compare("abc"), 0);
    // Bytes compare as unsigned: 0xC4 is above 'z', which is 0x7A, though it would be negative as
    // a signed char.
    EXPECT_GT(ZOVString("\xC4").compare("z"), 0);
    EXPECT_EQ(ZOVString("ABC").compare_ignorecase("abc"), 0);
    // The two bytes are one letter's two cases in Latin-1, yet they stay different, as folding
    // stops at ASCII.
    EXPECT_NE(ZOVString("\xC4").compare_ignorecase("\xE4"), 0);
    EXPECT_EQ(ZOVString("a-z_0").toUpper(), "A-Z_0");
    EXPECT_EQ(ZOVString("Max-Age").find_ignorecase("AGE"), 4U);
    // A count of 3 is cut to the two characters there are, and the argument ends at its NUL
    // although 5 is given, so "ab" meets "ab".
    EXPECT_EQ(ZOVString("ab").compare(0, 3, "ab\0cd", 5), 0);

    // Two bytes on the heap without a terminator: the comparison has to stop at the count given,
    // as a search for a NUL would run past the block.
    const std::vector<char> unterminated{'a', 'b'};
    EXPECT_EQ(ZOVString("ab").compare(0, 2, unterminated.data(), 2), 0);
}

TEST(String, ConstantStringsShareOnlyWholeBodies) {
    const ZOVConstString whole("a\0b", 3);
    // A part that covers the whole string keeps the same data pointer. The part from index 1 must
    // still hold its two bytes, of which the first is a NUL.
    EXPECT_EQ(ZOVConstString(whole, 0, 3).data(), whole.data());
    EXPECT_EQ(ZOVString(ZOVConstString(whole, 1)).getStr(), "\0b"s);
}

TEST(String, StreamKeepsItsSnapshotUntilUnfrozen) {
    zovstrstream::ostrstream stream;
    stream << "abc";
    EXPECT_STREQ(stream.str(), "abc");
    stream << "def\0ghi"s;
    // str() froze the stream at three characters. What is written afterwards is kept, but not
    // counted yet.
    EXPECT_EQ(stream.pcount(), 3U);
    // The first conversion gives the frozen text and unfreezes the stream, so the second sees the
    // later characters, up to the NUL after "def".
    EXPECT_EQ(ZOVString(stream), "abc");
    EXPECT_EQ(ZOVString(stream), "abcdef");
}

TEST(Exception, DumpsItsLinesInDecimal) {
    ZOVASNException e("asnbase", 26, ZOV_ERR_MUTEX_LOCK_FAILED, "zov_src_lock", -1);
    const std::time_t when = e.getTime();
    // ctime() ends its text in a newline, so this head is made of whole lines and the WHY line can
    // follow it directly.
    const std::string head = "EXCEPTION  ZOVASNException\nWHAT       ZOV_ERR_MUTEX_LOCK_FAILED\n"s +
                             "WHERE      asnbase [26]\nWHEN       " + std::ctime(&when);
    std::ostringstream out;
    // The stream is set to hexadecimal, yet the place must read 26 and not 1a. With an empty
    // message the WHY line is left out altogether, although the error code is still set.
    e.dump(out << std::hex);
    e.setMessage("");
    e.dump(out);
    EXPECT_EQ(out.str(), head + "WHY        zov_src_lock: error -1\n" + head);

    EXPECT_TRUE(e.isKindOf("ZOVException"));
    // Copying into the base class drops the derived part, so the copy no longer answers to the
    // derived name.
    EXPECT_FALSE(ZOVException(e).isKindOf("ZOVASNException"));
}

TEST(Utility, NamesErrorCodesAcrossTheGaps) {
    // A code without a name comes back as its decimal digits, negative ones included. The
    // neighbours 573507 and 573508 stand on either side of the edge of a gap.
    const std::pair<int, const char*> cases[] = {
        {571000, "571000"},
        {573507, "573507"},
        {573508, "ZOV_HTTPCLN_ERR_NOT_SUPPROTED"},
        {575032, "ZOVVAL_ERR_REVOKED_CERT"},
        {576009, "ZOVDIR_ERR_INVALID_CREDENTIALS"},
        {577016, "ZOVPKCS11_ERR_SESSIONDESTROY_FAILED"},
        {578001, "578001"},
        {0x04E80022, "ASN_PKCS12_BAD_PASSWORD"},
        {-1, "-1"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(ZOVUtility::getErrorString(code), name);
}

TEST(Utility, ConvertsHexadecimal) {
    // White space is skipped even between the two digits of one byte, so "0 0" is 00, and both
    // letter cases are accepted.
    EXPECT_EQ(ZOVUtility::binaryToHexString(ZOVUtility::hexStringToBinary("0 0\tfF\r\n7a").get()), "00ff7a");
    // The location is an index from zero into the text as given, with the space counted: '0', '0',
    // ' ', then 'g' at 3.
    EXPECT_ZOV_THROW(ZOVUtility::hexStringToBinary("00 g0"), ZOVException, ZOV_ERR_INVALID_ARGUMENT,
                     "non hex char at location 3");
    EXPECT_ZOV_THROW(ZOVUtility::hexStringToBinary("00 0"), ZOVException, ZOV_ERR_INVALID_ARGUMENT,
                     "hexString length not divisible by 2 evenly");

    std::ostringstream out;
    // Seventeen bytes make one full line of sixteen and a short one, whose hexadecimal column is
    // padded to keep the text column in line. The newline prints as a dot.
    ZOVUtility::hexdump(out, viewOf("0123456789abcdef\n"), "HEX");
    EXPECT_EQ(out.str(),
              "-----BEGIN HEX-----\n"
              "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 0123456789abcdef\n"
              "0a                                              .\n"
              "-----END HEX-----\n");
}

TEST(System, ConvertsByteOrderInOverlappingUnalignedMemory) {
    unsigned char bytes[10] = {};
    zov_hton(bytes + 1, uint32_t{0x01020304});
    // The four octets 01 02 03 04 lie at offsets 1 to 4. Two 16-bit values are read from offset 1
    // and written, with their octets swapped on a little-endian machine, from offset 3: 02 01 04
    // 03. The first write covers the second value's source, so that must have been read before.
    zov_hton16(bytes + 3, bytes + 1, 2);
    EXPECT_EQ(toHex(zov::asText(bytes)), "00010202010403000000");
    EXPECT_EQ(zov_hton16(bytes, nullptr, 1), bytes);
    EXPECT_EQ(zov_ntohcpy(bytes, nullptr, 1), nullptr);
}

TEST(System, SurvivesEmptyBlocksAndImpossibleTimes) {
    // Resizing to zero still gives a block, which the caller has to free.
    void* const block = zov_realloc(zov_malloc(8), 0);
    EXPECT_NE(block, nullptr);
    zov_free(block);

    ZOVString text = "stale";
    // The year of this time does not fit the calendar fields, so there is no text for it, and the
    // old content must go too.
    const std::time_t never = std::numeric_limits<std::time_t>::max();
    zov_ctime(&never, text);
    EXPECT_TRUE(text.empty());
}

}  // namespace
