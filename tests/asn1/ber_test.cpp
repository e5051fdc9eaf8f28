// The element reader that walks over encodings in place, in the library and in the back ends.
#include "asn1/ber.h"
#include "engine.h"

using namespace zovtest;
using namespace zovtest::engine;

namespace {

// The content and the count of octets taken, or failure(status); a failure must leave the input where it was.
template <zov::Encoding encoding>
std::string taken(std::string_view hex) {
    const std::string bytes = fromHex(hex);
    zov::Bytes in = zov::asBytes(bytes);
    zov::BerElement element;
    const int status = zov::takeElement<encoding>(in, element);
    if (status != 0) {
        EXPECT_EQ(in.size(), bytes.size()) << hex;
        return failure(status);
    }
    EXPECT_EQ(element.whole.size(), bytes.size() - in.size()) << hex;
    return hexOf(element.content) + "/" + std::to_string(element.whole.size());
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

TEST(BerElements, ContentOfAKnownIdentifier) {
    const std::string bytes = fromHex("020105 0481 80" + std::string(256, '0'));
    zov::Bytes in = zov::asBytes(bytes);
    EXPECT_FALSE(zov::takeContent(in, zov::kOctetStringIdentifier));
    EXPECT_EQ(hexOf(zov::takeContent(in, zov::kIntegerIdentifier).value()), "05");
    EXPECT_EQ(zov::takeContent(in, zov::kOctetStringIdentifier).value().size(), 128U);
    EXPECT_TRUE(in.empty());

    // As takeElement refuses them, and leaving the input as it was.
    for (const std::string_view refused : {"3080 0000", "308100", "3002 05", "30"}) {
        const std::string held = fromHex(refused);
        zov::Bytes at = zov::asBytes(held);
        EXPECT_FALSE(zov::takeContent(at, zov::kSequenceIdentifier)) << refused;
        EXPECT_EQ(at.size(), held.size()) << refused;
    }
}

}  // namespace
