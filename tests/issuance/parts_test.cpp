// Key pairs by name, serial numbers and validity periods.
#include "support/expect.h"
#include "support/pki.h"

#include <zov/crypto/zovkryutility.h>

#include <climits>
#include <set>

using namespace zovtest;

namespace {

long secondsOf(const ZOVASNMerinTime& time) {
    long seconds = 0;
    EXPECT_EQ(time.get_value(seconds), 0);
    return seconds;
}

TEST(KeyPairByName, MakesTheKindAndSizeAskedFor) {
    // With a size of 0 and no parameters, RSA and DSA get 1024 bits and elliptic curves 512. An
    // empty name means RSA, and letter case does not matter. RSA is not disturbed by parameters
    // that are no DER at all, whereas for ecdsa the encoded curve outranks the size: 7 bits still
    // give a 384-bit key.
    const struct {
        const char* name;
        unsigned int bits;
        std::string parameters;
        ZOVKRYKey::Algorithm algorithm;
        unsigned long size;
    } cases[] = {
        {"", 0, "", ZOVKRYKey::ALGORITHM_RSA, 1024},
        {"RSA", 512, "ignored", ZOVKRYKey::ALGORITHM_RSA, 512},
        {"dsa", 0, "", ZOVKRYKey::ALGORITHM_DSA, 1024},
        {"ecdsa", 0, "", ZOVKRYKey::ALGORITHM_EC, 512},
        {"EcDsa", 256, "", ZOVKRYKey::ALGORITHM_EC, 256},
        {"ecdsa", 7, fromHex("0605 2b81040022"), ZOVKRYKey::ALGORITHM_EC, 384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::to_string(c.bits));
        ZOVKRYKey privateKey, publicKey;
        const ZOVASNCBuffer parameters = viewOf(c.parameters);
        ASSERT_EQ(ZOVASNUtility::makeKeyPair(privateKey, publicKey, c.name, c.bits,
                                             c.parameters.empty() ? nullptr : &parameters, nullptr),
                  0);
        EXPECT_EQ(publicKey.getAlgorithm(), c.algorithm);
        EXPECT_EQ(publicKey.getKeySizeInBits(), c.size);
        EXPECT_TRUE(ZOVKRYUtility::checkKeyPair({publicKey, privateKey}, nullptr));
    }
}

// The parameters must turn up in the public key as one unbroken run of the same bytes, so neither
// a fresh set nor another encoding of the same numbers would pass.
TEST(KeyPairByName, KeepsToGivenDomainParameters) {
    const std::string dh = pemBodies(run("openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048")).at(0);
    const std::string dsa = pemBodies(run("openssl dsaparam 1024")).at(0);
    for (const auto& [name, der] : {std::pair{"dh", dh}, std::pair{"dsa", dsa}}) {
        ZOVKRYKey privateKey, publicKey;
        const ZOVASNCBuffer parameters = viewOf(der);
        ASSERT_EQ(ZOVASNUtility::makeKeyPair(privateKey, publicKey, name, 0, &parameters, nullptr), 0);
        EXPECT_NE(bytesOf(publicKey.getKeyBlob()).find(der), std::string::npos) << name;
    }
}

// A refusal is 1 for a size that the kind does not take, 2 for a name that gives no kind, and an
// exception for parameters of the wrong type. The calls share the same two keys, so the comparison
// at the end covers them together.
TEST(KeyPairByName, RefusalLeavesTheKeysAlone) {
    const ZOVKRYKeyPair before = makeKeys();
    ZOVKRYKey privateKey = before.getPrivateKey(), publicKey = before.getPublicKey();
    const auto make = [&](const char* name, unsigned int bits, const ZOVASNCBuffer* parameters = nullptr) {
        return ZOVASNUtility::makeKeyPair(privateKey, publicKey, name, bits, parameters, nullptr);
    };
    EXPECT_EQ(make("rsa", 511), 1);
    EXPECT_EQ(make("ecdsa", 521), 1);
    EXPECT_EQ(make("ed25519", 0), 2);
    EXPECT_EQ(make("rsawithsha256", 2048), 2);
    const ZOVBuffer notParameters = bufferOf(fromHex("020105"));
    EXPECT_ZOV_THROW(make("dsa", 0, &notParameters.get()), ZOVASNException, ASN_WRONG_TYPE);
    EXPECT_EQ(privateKey.compare(before.getPrivateKey()), 0);
    EXPECT_EQ(publicKey.compare(before.getPublicKey()), 0);
}

TEST(SerialNumber, TextGivesAMinimalInteger) {
    // Leading octets go only while sign and value survive. 000080 keeps one zero, since 80 alone
    // would be negative; ffff shrinks to ff, both being -1; ff7f stays, since 7f alone would be
    // positive.
    const std::pair<const char*, const char*> cases[] = {
        {"01", "020101"}, {"0001", "020101"}, {"0000", "020100"},   {"000080", "02020080"},
        {"80", "020180"}, {"ffff", "0201ff"}, {"ff7f", "0202ff7f"},
    };
    ZOVASNInteger serial;
    for (const auto& [text, der] : cases) {
        ZOVASNUtility::makeSerialNumber(serial, text);
        EXPECT_EQ(toHex(derOf(serial)), der) << text;
    }
    EXPECT_ZOV_THROW(ZOVASNUtility::makeSerialNumber(serial, "123"), ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    // Passing over this one would reuse the serial number that the object still holds.
    EXPECT_ZOV_THROW(ZOVASNUtility::makeSerialNumber(serial, " "), ZOVASNException, ASN_INVALID_VALUE);
}

TEST(SerialNumber, RandomOnesArePositiveMinimalAndDistinct) {
    constexpr size_t kCount = 3000;
    std::set<std::string> seen;
    ZOVASNInteger serial;
    for (size_t i = 0; i < kCount; ++i) {
        ZOVASNUtility::makeSerialNumber(serial, "");
        const zov::Bytes octets = serial.bytes();
        ASSERT_EQ(octets.size(), 8u);
        // A first octet from 01 to 7F keeps the number positive, and as it is not zero, the eight
        // octets are also the shortest encoding.
        ASSERT_TRUE(octets[0] >= 0x01 && octets[0] <= 0x7F) << int{octets[0]};
        seen.emplace(zov::asText(octets));
    }
    // The set swallows duplicates, so one repeated number makes it smaller than the count. With
    // 127 * 2^56 possible values, 3000 evenly spread draws collide about once in two trillion
    // runs.
    EXPECT_EQ(seen.size(), kCount);
}

TEST(Validity, RunsFromYesterdayForTheDaysGiven) {
    constexpr long kDay = 86400;
    ZOVASNValidity validity;
    // The length is one day more than asked for, because the start lies a day back: 30 gives 31.
    // Zero stands for 365 and so gives 366. The 100-year case has to stay last, since the check
    // after the loop looks at what it leaves.
    for (const auto& [days, length] : {std::pair{0u, 366}, {30u, 31}, {36500u, 36501}}) {
        const long earliest = std::time(nullptr) - kDay - 1;
        ZOVASNUtility::makeCertificateValidity(validity, days);
        EXPECT_GE(secondsOf(validity.notBefore), earliest);
        EXPECT_LE(secondsOf(validity.notBefore), std::time(nullptr) - kDay + 1);
        EXPECT_EQ(secondsOf(validity.notAfter) - secondsOf(validity.notBefore), length * kDay);
    }
    EXPECT_TRUE(validity.notAfter.generalTime.is_present());

    const std::string before = derOf(validity);
    // 3,000,000 days lead past the year 9999, the last that four digits can hold. The others sit
    // at the edges of int and unsigned arithmetic: one day added to UINT_MAX would wrap to 0.
    for (const unsigned int days : {3'000'000u, unsigned{INT_MAX}, 0x80000000u, UINT_MAX}) {
        EXPECT_ZOV_THROW(ZOVASNUtility::makeCertificateValidity(validity, days), ZOVASNException, ASN_INVALID_VALUE);
        EXPECT_EQ(derOf(validity), before);
    }
}

TEST(Validity, JudgesAMoment) {
    const auto time = [](std::string_view text) { return tlv(text.size() == 13 ? 0x17 : 0x18, text); };
    // Both ends belong to the period, and a minute outside is enough for a refusal. A reversed
    // range or a date in 1899 is reported as a bad range before the moment is judged: in the last
    // row the moment also lies before the start.
    const struct {
        const char *notBefore, *notAfter, *moment;
        int verdict;
    } cases[] = {
        {"200101000000Z", "300101000000Z", "200101000000Z", 0},
        {"200101000000Z", "300101000000Z", "300101000000Z", 0},
        {"200101000000Z", "20600101000000Z", "20550101000000Z", 0},
        {"200101000000Z", "300101000000Z", "191231235900Z", ZOVVAL_ERR_CERT_NOT_YET_VALID},
        {"200101000000Z", "300101000000Z", "300101000100Z", ZOVVAL_ERR_CERT_EXPIRED},
        {"300101000000Z", "200101000000Z", "250101000000Z", ZOVVAL_ERR_BAD_VALIDITY_RANGE},
        {"200101000000Z", "18990101000000Z", "250101000000Z", ZOVVAL_ERR_BAD_VALIDITY_RANGE},
        {"18990101000000Z", "300101000000Z", "250101000000Z", ZOVVAL_ERR_BAD_VALIDITY_RANGE},
        {"200101000000Z", "20600101000000Z", "18990101000000Z", ZOVVAL_ERR_BAD_VALIDITY_RANGE},
    };
    for (const auto& c : cases) {
        ZOVASNx509Certificate certificate;
        ZOVASNMerinTime moment;
        ASSERT_EQ(readInto(certificate.tbsCertificate.validity, tlv(0x30, time(c.notBefore) + time(c.notAfter))), 0);
        ASSERT_EQ(readInto(moment, time(c.moment)), 0);
        EXPECT_EQ(ZOVASNUtility::validateValidityTimeFrame(certificate, moment), c.verdict)
            << c.notBefore << " " << c.notAfter << " " << c.moment;
    }
}

}  // namespace
