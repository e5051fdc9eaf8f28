// The element reader that walks over encodings in place, in the library and in the back ends.
#include "internal/asn1/ber.h"
#include "engine.h"

using namespace zovtest;
using namespace zovtest::engine;

namespace {

// The content and the count of octets taken, or failure(status); a failure must leave the input where it was.
template <zov::Encoding encoding>
std::string taken(std::string_view hex) {
    const std::string bytes = fromHex(hex);
    zov::BerCursor<encoding> in(zov::asBytes(bytes));
    zov::BerElement element;
    const int status = in.read(element);
    if (status != 0) {
        EXPECT_EQ(in.rest().size(), bytes.size()) << hex;
        return failure(status);
    }
    EXPECT_EQ(element.whole.size(), bytes.size() - in.rest().size()) << hex;
    return hexOf(element.content) + "/" + std::to_string(element.whole.size());
}

// What the header calls take, or failure(status), read at once and one part at a time, which must agree; a failure
// must leave the input where it was.
template <zov::Encoding encoding>
std::string headerTaken(std::string_view hex) {
    const std::string bytes = fromHex(hex);
    zov::BerCursor<encoding> whole(zov::asBytes(bytes));
    zov::BerCursor<encoding> parts(zov::asBytes(bytes));
    zov::BerIdentifier id;
    zov::BerLength length;
    const int status = whole.readHeader(id, length);
    zov::BerIdentifier partId;
    zov::BerLength partLength;
    int partStatus = parts.readIdentifier(partId);
    if (partStatus == 0) partStatus = parts.readLength(partLength);
    EXPECT_EQ(partStatus, status) << hex;
    if (status != 0) {
        EXPECT_EQ(whole.rest().size(), bytes.size()) << hex;
        return failure(status);
    }
    EXPECT_EQ(parts.rest().size(), whole.rest().size()) << hex;
    EXPECT_EQ(partId.tag, id.tag) << hex;
    EXPECT_EQ(partLength.value, length.value) << hex;
    EXPECT_EQ(partLength.definite, length.definite) << hex;
    return std::to_string(id.tag) + (length.definite ? " length " + std::to_string(length.value) : " indefinite") +
           "/" + std::to_string(bytes.size() - whole.rest().size());
}

// The header calls are the same road as read(): a DER cursor refuses in the header what its read() refuses there, with
// the same status, and so does one that takes only definite lengths.
TEST(BerCursor, HeaderCallsRefuseWhatReadRefuses) {
    const std::string bad = failure(ASN_INVALID_ENCODING);
    for (const Reading& c : {Reading{"3000", "16 length 0/2"},
                             {"0481c8", "4 length 200/3"},
                             {"bf2001", "32 length 1/3"},
                             {"3084ffffffff", "16 length 4294967295/6"},
                             {"", failure(ASN_NO_MORE_DATA)},
                             {"30", failure(ASN_NO_MORE_DATA)},
                             {"308201", failure(ASN_NO_MORE_DATA)},
                             {"3080", bad},
                             {"308101", bad},
                             {"30820001", bad},
                             {"1f0500", bad},
                             {"1f808100", bad},
                             {"3085010000000000", failure(ASN_VALUE_OVERFLOW)}}) {
        EXPECT_EQ(headerTaken<zov::Encoding::kDer>(c.input), c.result) << c.input;
    }
    for (const Reading& c : {Reading{"308101", "16 length 1/3"},
                             {"1f0500", "5 length 0/3"},
                             {"3084000000020500", "16 length 2/6"},
                             {"3080", failure(ASN_INDEFINITE_NOT_ALLOWED)},
                             {"308102", "16 length 2/3"},
                             {"3085010000000000", failure(ASN_VALUE_OVERFLOW)}}) {
        EXPECT_EQ(headerTaken<zov::Encoding::kDefinite>(c.input), c.result) << c.input;
    }
    for (const Reading& c : {Reading{"3080", "16 indefinite/2"}, {"308101", "16 length 1/3"}}) {
        EXPECT_EQ(headerTaken<zov::Encoding::kBer>(c.input), c.result) << c.input;
    }
}

TEST(BerElements, DerTakesTheShortestDefiniteFormsOnly) {
    const std::string big(200, '\x55');
    for (const Reading& c : {Reading{"0401aa05", "aa/3"},
                             {"3000", "/2"},
                             {"0481c8" + toHex(big), toHex(big) + "/203"},
                             {"bf2001ff", "ff/4"},
                             {"", failure(ASN_NO_MORE_DATA)},
                             {"30", failure(ASN_NO_MORE_DATA)},
                             {"3080020100 0000", failure(ASN_INVALID_ENCODING)},
                             {"30810100", failure(ASN_INVALID_ENCODING)},
                             {"3082000100", failure(ASN_INVALID_ENCODING)},
                             {"1f0500", failure(ASN_INVALID_ENCODING)},
                             {"1f808100", failure(ASN_INVALID_ENCODING)},
                             {"30030201", failure(ASN_NO_MORE_DATA)},
                             {"308201", failure(ASN_NO_MORE_DATA)},
                             {"30850100000000" + toHex(big), failure(ASN_VALUE_OVERFLOW)},
                             {"3084ffffffff00", failure(ASN_NO_MORE_DATA)}}) {
        EXPECT_EQ(taken<zov::Encoding::kDer>(c.input), c.result) << c.input;
    }
}

// Files that other programs wrote: the content of an indefinite length ends at the end-of-contents octets that close
// it, past elements of either form within.
TEST(BerElements, BerAlsoTakesLongerAndIndefiniteLengths) {
    for (const Reading& c : {Reading{"30810100", "00/4"},
                             {"3080020101 0000 05", "020101/7"},
                             {"30803080 0000 0401ff 0000", "308000000401ff/11"},
                             {"3080a0800000", failure(ASN_NO_MORE_DATA)},
                             {"30800401", failure(ASN_NO_MORE_DATA)}}) {
        EXPECT_EQ(taken<zov::Encoding::kBer>(c.input), c.result) << c.input;
    }
}

// The walks that hand on whole elements: a BER length of any definite form, and an indefinite one refused at its head,
// even where its content is not there to be stepped over.
TEST(BerElements, DefiniteTakesLongerLengthsAndRefusesIndefiniteOnes) {
    for (const Reading& c : {Reading{"30810100", "00/4"},
                             {"3084000000020500", "0500/8"},
                             {"0401aa", "aa/3"},
                             {"3080020101 0000", failure(ASN_INDEFINITE_NOT_ALLOWED)},
                             {"3080 0401", failure(ASN_INDEFINITE_NOT_ALLOWED)},
                             {"308102 00", failure(ASN_NO_MORE_DATA)},
                             {"30850100000000", failure(ASN_VALUE_OVERFLOW)}}) {
        EXPECT_EQ(taken<zov::Encoding::kDefinite>(c.input), c.result) << c.input;
    }
}

// The fast path over short parts: anything else is left to a reader that takes more.
TEST(BerElements, ShortDerTakesOneToAHundredAndTwentySevenOctetsOnly) {
    for (const Reading& c : {Reading{"0401aa05", "aa/3"},
                             {"307f" + std::string(254, '0'), std::string(254, '0') + "/129"},
                             {"3000", failure(ASN_INVALID_ENCODING)},
                             {"308101ff", failure(ASN_INVALID_ENCODING)},
                             {"3080 0000", failure(ASN_INVALID_ENCODING)},
                             {"1f0501ff", failure(ASN_INVALID_ENCODING)},
                             {"3002 05", failure(ASN_NO_MORE_DATA)},
                             {"30", failure(ASN_NO_MORE_DATA)}}) {
        EXPECT_EQ(taken<zov::Encoding::kShortDer>(c.input), c.result) << c.input;
    }
}

// The content that follows a header read on its own, or failure(status), as taken() gives it.
template <zov::Encoding encoding>
std::string contentTaken(std::string_view hex) {
    const std::string bytes = fromHex(hex);
    zov::BerCursor<encoding> in(zov::asBytes(bytes));
    zov::BerIdentifier id;
    zov::BerLength length;
    zov::Bytes content;
    int status = in.readHeader(id, length);
    const std::size_t header = bytes.size() - in.rest().size();
    if (status == 0) status = in.readContent(length, content);
    if (status != 0) {
        EXPECT_EQ(in.rest().size(), bytes.size() - header) << hex;
        return failure(status);
    }
    return hexOf(content) + "/" + std::to_string(bytes.size() - in.rest().size());
}

// read() is the header calls and then the content: all of it there, and for the indefinite form up to the
// end-of-contents octets that close it, which are taken too.
TEST(BerCursor, ContentAfterTheHeaderIsWhatReadTakes) {
    for (const std::string_view input :
         {"0401aa05", "3000", "bf2001ff", "30030201", "308201", "3080020101 0000 05", "30803080 0000 0401ff 0000",
          "3080a0800000", "30800401", "30810100", "3084000000020500", "308102 00", "1f0500"}) {
        EXPECT_EQ(contentTaken<zov::Encoding::kDer>(input), taken<zov::Encoding::kDer>(input)) << input;
        EXPECT_EQ(contentTaken<zov::Encoding::kBer>(input), taken<zov::Encoding::kBer>(input)) << input;
        EXPECT_EQ(contentTaken<zov::Encoding::kDefinite>(input), taken<zov::Encoding::kDefinite>(input)) << input;
    }
}

TEST(BerElements, ContentOfAKnownIdentifier) {
    const std::string bytes = fromHex("020105 0481 80" + std::string(256, '0'));
    zov::BerCursor<> in(zov::asBytes(bytes));
    EXPECT_FALSE(in.content(zov::kOctetStringIdentifier));
    EXPECT_EQ(hexOf(in.content(zov::kIntegerIdentifier).value()), "05");
    EXPECT_EQ(in.content(zov::kOctetStringIdentifier).value().size(), 128U);
    EXPECT_TRUE(in.atEnd());

    // As read() refuses them, and leaving the input as it was.
    for (const std::string_view refused : {"3080 0000", "308100", "3002 05", "30"}) {
        const std::string held = fromHex(refused);
        zov::BerCursor<> at(zov::asBytes(held));
        EXPECT_FALSE(at.content(zov::kSequenceIdentifier)) << refused;
        EXPECT_EQ(at.rest().size(), held.size()) << refused;
    }

    // Each reading takes what read() takes of it, and the content of the element that it takes.
    const std::string longer = fromHex("30 81 03 020105 04 8400000001 ff 3000");
    for (const zov::Encoding encoding : {zov::Encoding::kBer, zov::Encoding::kDefinite}) {
        zov::BerCursor<zov::Encoding::kBer> ber(zov::asBytes(longer));
        zov::BerCursor<zov::Encoding::kDefinite> definite(zov::asBytes(longer));
        const auto content = [&](unsigned char identifier) {
            return encoding == zov::Encoding::kBer ? ber.content(identifier) : definite.content(identifier);
        };
        EXPECT_EQ(hexOf(content(zov::kSequenceIdentifier).value()), "020105");
        EXPECT_EQ(hexOf(content(zov::kOctetStringIdentifier).value()), "ff");
        EXPECT_EQ(hexOf(content(zov::kSequenceIdentifier).value()), "");
    }
    zov::BerCursor<zov::Encoding::kDer> der(zov::asBytes(longer));
    zov::BerCursor<zov::Encoding::kShortDer> shortDer(zov::asBytes(longer));
    EXPECT_FALSE(der.content(zov::kSequenceIdentifier));
    EXPECT_FALSE(shortDer.content(zov::kSequenceIdentifier));
    EXPECT_EQ(der.rest().size(), longer.size());
    EXPECT_EQ(shortDer.rest().size(), longer.size());
}

// A walk over a known shape: each call that fails takes nothing, so that the walk can try another reading.
TEST(BerCursor, WalksAKnownShapeAndTakesNothingWhenItFails) {
    // SEQUENCE { [0] EXPLICIT INTEGER 2, INTEGER 5, OCTET STRING "ab" }, then NULL.
    const std::string bytes = fromHex("300c a003020102 020105 04026162 0500");
    zov::BerCursor<> in(zov::asBytes(bytes));
    zov::BerElement element;
    EXPECT_EQ(in.read(zov::kIntegerIdentifier, element), ASN_WRONG_TYPE);
    EXPECT_FALSE(in.content(zov::kIntegerIdentifier));
    EXPECT_EQ(in.rest().size(), bytes.size());

    std::optional<zov::BerCursor<>> fields = in.enter(zov::kSequenceIdentifier);
    ASSERT_TRUE(fields);
    EXPECT_TRUE(fields->nextIs(zov::constructedContext(0)));
    ASSERT_TRUE(fields->skip());
    EXPECT_EQ(hexOf(fields->content(zov::kIntegerIdentifier).value()), "05");
    EXPECT_FALSE(fields->content(zov::kIntegerIdentifier));
    ASSERT_EQ(fields->read(zov::kOctetStringIdentifier, element), 0);
    EXPECT_EQ(hexOf(element.whole), "04026162");
    EXPECT_TRUE(fields->atEnd());
    EXPECT_EQ(fields->read(zov::kOctetStringIdentifier, element), ASN_NO_MORE_DATA);
    EXPECT_FALSE(fields->skip());

    EXPECT_EQ(hexOf(in.rest()), "0500");
    EXPECT_TRUE(in.take(element));
    EXPECT_TRUE(in.atEnd());
}

// Readers that go into an element themselves: the header, and the end-of-contents octets that close the indefinite
// form.
TEST(BerCursor, ReadsHeadersAndEndOfContents) {
    const std::string bytes = fromHex("2480 0401aa 0000 05");
    zov::BerCursor<zov::Encoding::kBer> in(zov::asBytes(bytes));
    zov::BerIdentifier id;
    zov::BerLength length;
    ASSERT_EQ(in.readHeader(id, length), 0);
    EXPECT_EQ(id.tag, zov::tagOf(zov::kOctetStringIdentifier));
    EXPECT_TRUE(id.constructed);
    EXPECT_FALSE(length.definite);
    EXPECT_FALSE(in.takeEndOfContents());
    ASSERT_TRUE(in.skip());
    EXPECT_TRUE(in.atEndOfContents());
    EXPECT_TRUE(in.takeEndOfContents());
    EXPECT_EQ(hexOf(in.rest()), "05");
    EXPECT_EQ(in.readHeader(id, length), ASN_NO_MORE_DATA);
}

// The header that the one writer makes is the one that the engine writes and that DER reads back, at every size of
// the length, and the length octets alone are its tail.
TEST(DerHeader, IsTheShortestFormAndWhatTheEngineWrites) {
    for (const std::size_t length : {0UL, 1UL, 127UL, 128UL, 255UL, 256UL, 65535UL, 65536UL, 70000UL}) {
        SCOPED_TRACE(length);
        const std::string content(length, 'x');
        ZOVASNOctetString octets;
        ASSERT_EQ(octets.set_value(zov::asBytes(content)), 0);
        const std::string written = writeHex(octets);
        const zov::DerHeader header(zov::kOctetStringIdentifier, length);
        EXPECT_EQ(hexOf(header.bytes()), written.substr(0, 2 * header.size()));
        EXPECT_EQ(hexOf(zov::DerHeader(length).bytes()), hexOf(header.bytes().subspan(1)));

        std::string element(zov::asText(header.bytes()));
        element += content;
        zov::BerCursor<> in(zov::asBytes(element));
        zov::BerElement read;
        ASSERT_EQ(in.read(read), 0);
        EXPECT_EQ(read.content.size(), length);
    }
    // Lengths past what a buffer holds, as far as a size goes.
    EXPECT_EQ(hexOf(zov::DerHeader(zov::kSequenceIdentifier, std::size_t{1} << 32).bytes()), "30850100000000");
    EXPECT_EQ(hexOf(zov::DerHeader(SIZE_MAX).bytes()), "88ffffffffffffffff");

    ZOVASNBuffer out;
    out.append(zov::asBytes("pad"));
    zov::DerHeader(zov::primitiveContext(0), 300).appendTo(out);
    EXPECT_EQ(toHex(bytesOf(out)), toHex("pad") + "8082012c");
}

}  // namespace
