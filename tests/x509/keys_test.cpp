// Algorithm identifiers, public key infos and the structures inside keys.

#include "support/der.h"

#include <zov/x509/algorithmid.h>
#include <zov/x509/keystructures.h>

#include <gtest/gtest.h>

namespace {

using namespace zovtest;

// Each constant is a whole OBJECT IDENTIFIER element with tag and length, so it can be joined to
// parameters and wrapped by tlv() as it stands.
const std::string kRsa = fromHex("0609 2a864886f70d010101");
const std::string kPss = fromHex("0609 2a864886f70d01010a");
const std::string kMgf1 = fromHex("0609 2a864886f70d010108");
const std::string kEc = fromHex("0607 2a8648ce3d0201");
const std::string kDsa = fromHex("0607 2a8648ce380401");
const std::string kSha256 = fromHex("0609 608648016503040201");
const std::string kP256 = fromHex("0608 2a8648ce3d030107");
const std::string kUnknown = fromHex("0602 2a03");

// EXPECT_EQ is needed here because a fatal ASSERT returns without a value, which a function
// returning a string cannot do. After a failed read the dump is still taken.
template <class T>
std::string dumpAs(const std::string& der) {
    T object;
    EXPECT_EQ(readInto(object, der), 0);
    return dumpOf(object);
}

// Names of algorithms are taken from the library's own dump, so the expected texts below do not
// depend on how an identifier is spelled.
std::string oidText(const std::string& der) { return dumpAs<ZOVASNObjectID>(der); }

// The object is passed in by reference and stays filled, so callers can go on to inspect its
// members. A failed ASSERT leaves only this helper; the calling test continues.
template <class T>
void expectRoundTrip(T& object, const std::string& der) {
    ASSERT_EQ(readInto(object, der), 0);
    EXPECT_EQ(toHex(derOf(object)), toHex(der));
}

TEST(AlgorithmID, DumpDecodesKnownParameters) {
    const std::string sha256 = tlv(0x30, kSha256);
    const std::string number = fromHex("020105");
    const std::string raw = "ZOVASNAny: " + dumpAs<ZOVASNAny>(number);
    // Absent and NULL parameters both print nothing. Unknown algorithms fall back to the raw
    // element, and so do known ones whose parameters have the wrong shape, then with a "could not
    // decode" mark. The empty PSS sequence shows its numeric defaults, salt length 0x14 and
    // trailer 0x1, but leaves the two default algorithms blank.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {kRsa, "", ""},
        {kRsa, fromHex("0500"), ""},
        {kUnknown, number, raw},
        {kEc, kP256, "namedCurve: " + oidText(kP256) + "\n"},
        {kDsa, fromHex("3009 020117 02010b 020102"), "p: 0x17 q: 0xb g: 0x2"},
        {kPss, fromHex("3000"), "{hashAlgorithm: , maskGenAlgorithm: , saltLength: 0x14, trailerField: 0x1}"},
        {kPss, tlv(0x30, tlv(0xA0, sha256) + tlv(0xA1, tlv(0x30, kMgf1 + sha256)) + fromHex("a203020120")),
         "{hashAlgorithm: " + oidText(kSha256) + ", maskGenAlgorithm: " + oidText(kMgf1) +
             ", Parameters: " + oidText(kSha256) + ", saltLength: 0x20, trailerField: 0x1}"},
        {kPss, number, "(could not decode) " + raw},
    };
    for (const auto& [oid, parameters, text] : cases) {
        EXPECT_EQ(dumpAs<ZOVASNAlgorithmID>(tlv(0x30, oid + parameters)),
                  oidText(oid) + (text.empty() ? "" : ", Parameters: " + text));
    }
}

TEST(AlgorithmID, DumpDoesNotFollowEndlessNesting) {
    std::string der = tlv(0x30, kSha256);
    // Each pass turns the identifier built so far into the parameters of another MGF1 identifier,
    // 5000 levels deep.
    for (int depth = 0; depth < 5000; ++depth) der = tlv(0x30, kMgf1 + der);
    // The dump has to give up early and print the rest raw. If the mark were missing, find() would
    // return npos, the largest size, so this one comparison catches that case too.
    EXPECT_LT(dumpAs<ZOVASNAlgorithmID>(der).find("(could not decode) ZOVASNAny: "), 1000U);
}

TEST(AlgorithmID, GetValueCopiesTheValueOrTheDefault) {
    ZOVASNAlgorithmID id;
    ZOVASNAlgorithmID copy;
    // With neither a value nor a default there is nothing to copy, and the call has to report it.
    EXPECT_NE(id.get_value(copy), 0);
    ASSERT_EQ(readInto(copy, tlv(0x30, kSha256)), 0);
    ASSERT_EQ(id.set_default_value(copy), 0);
    // The target is filled with another algorithm, in indefinite-length form with a NULL, so
    // leftovers of it would show up in the copy of the default.
    ASSERT_EQ(readInto(copy, fromHex("3080") + kRsa + fromHex("0500 0000")), 0);
    ASSERT_EQ(id.get_value(copy), 0);
    EXPECT_EQ(derOf(copy), tlv(0x30, kSha256));
    // A value of its own takes precedence over the default set earlier, and its parameters are
    // copied along with it.
    ASSERT_EQ(readInto(id, tlv(0x30, kEc + kP256)), 0);
    ASSERT_EQ(id.get_value(copy), 0);
    EXPECT_EQ(derOf(copy), tlv(0x30, kEc + kP256));
}

TEST(AlgorithmID, PssParametersLeaveOutTheirDefaults) {
    ZOVASNRSASSAPssParms pss;
    EXPECT_EQ(toHex(derOf(pss)), "3000");
    pss.saltLength.value.set_value(32);
    EXPECT_EQ(toHex(derOf(pss)), "3005a203020120");

    // Reading the empty sequence also has to remove the salt length of 32 set above, or it would
    // be written again.
    expectRoundTrip(pss, fromHex("3000"));
    ZOVASNAlgorithmID id;
    // Though absent from the encoding, the hash and the mask function still answer with their
    // defaults: SHA-1, and MGF1 with SHA-1 as its parameter.
    ASSERT_EQ(pss.hashAlgorithm.value.get_value(id), 0);
    EXPECT_EQ(toHex(derOf(id)), "300706052b0e03021a");
    ASSERT_EQ(pss.maskGenAlgorithm.value.get_value(id), 0);
    EXPECT_EQ(derOf(id), tlv(0x30, kMgf1 + fromHex("300706052b0e03021a")));
    // SHA-1 with NULL parameters is another value than the DEFAULT.
    expectRoundTrip(pss, fromHex("300d a00b 3009 06052b0e03021a 0500"));
}

TEST(PublicKeyInfo, DumpShowsWhatItCan) {
    ZOVASNObjectID dh;
    dh.set_value(ZOVASNOID::VALUE_DiffieHellman);
    const std::string bits = fromHex("0303 00 1234");
    const std::string modulus = fromHex("0205 0100000001");
    // The separator belongs to the expected text, since it differs: "key:" follows the algorithm
    // directly when the key was decoded, and after a space when the bits are shown raw. The '\0'
    // before the RSA key is the count of unused bits. The Diffie-Hellman key is read as a bare
    // number, so the bytes 12 34 become 0x1234.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {kPss, tlv(0x03, '\0' + tlv(0x30, modulus + fromHex("0203010001"))),
         "key: modulus: " + dumpAs<ZOVASNInteger>(modulus) + " publicExponent: 0x10001"},
        {derOf(dh), bits, "key: x: 0x1234"},
        {kUnknown, bits, " key: " + dumpAs<ZOVASNBitString>(bits)},
        {kRsa, bits, " could not decode key: " + dumpAs<ZOVASNBitString>(bits)},
    };
    for (const auto& [oid, key, text] : cases) {
        EXPECT_EQ(dumpAs<ZOVASNSubjectPublicKeyInfo>(tlv(0x30, tlv(0x30, oid) + key)),
                  "algorithm: " + oidText(oid) + text);
    }
}

TEST(KeyStructures, WhatOpensslMakesRoundTrips) {
    const TempDir folder;
    // The PSS hash, mask hash and salt length all differ from the defaults, so all three must be
    // written. The -traditional option yields the bare RSA structure instead of a PKCS#8 wrapper,
    // and -noout keeps the curve parameters out of the file, so its first PEM block is the private
    // key.
    folder.run(
        "openssl genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_pss_keygen_md:sha256"
        " -pkeyopt rsa_pss_keygen_mgf1_md:sha384 -pkeyopt rsa_pss_keygen_saltlen:32 |"
        " openssl pkey -pubout -outform DER -out pss &&"
        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 | openssl rsa -traditional -out rsa &&"
        "openssl ecparam -name prime256v1 -genkey -noout -out ec && openssl dgst -sha256 -sign ec -out sig ec &&"
        "openssl dsaparam -out dsa 1024 && openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out dh");
    const auto body = [&](const char* file) { return pemBodies(folder.read(file)).at(0); };

    ZOVASNSubjectPublicKeyInfo info;
    ZOVASNRSASSAPssParms pss;
    ZOVASNRSAPublicKey rsaPublic;
    expectRoundTrip(info, folder.read("pss"));
    expectRoundTrip(pss, derOf(info.algorithm.parameters));
    // The content of the BIT STRING is itself a DER structure, so info must have been read before
    // this and the line above.
    expectRoundTrip(rsaPublic, std::string(zov::asText(info.subjectPublicKey.bytes())));

    // The security setting given to the constructor has to reach the members and survive decoding;
    // coefficient, the last of the nine integers, is taken as the sample.
    ZOVASNRSAPrivateKey rsa(ASN_SECURE);
    expectRoundTrip(rsa, body("rsa"));
    EXPECT_EQ(toHex(derOf(rsa.publicExponent)), "0203010001");
    EXPECT_EQ(rsa.coefficient.get_security(), ASN_SECURE);

    ZOVASNECPrivateKey ec(ASN_SECURE);
    expectRoundTrip(ec, body("ec"));
    EXPECT_EQ(derOf(ec.parameters.value.namedCurve), kP256);
    EXPECT_EQ(ec.privateKey.get_security(), ASN_SECURE);

    ZOVASNECDSASignature signature;
    ZOVASNDssParms dsa;
    ZOVASNDHParms dh;
    expectRoundTrip(signature, folder.read("sig"));
    expectRoundTrip(dsa, body("dsa"));
    expectRoundTrip(dh, body("dh"));
}

std::string integers(int count) {
    std::string content;
    for (int i = 0; i < count; ++i) content += fromHex("020101");
    return tlv(0x30, content);
}

TEST(KeyStructures, OptionalAndSurplusComponents) {
    ZOVASNRSAPrivateKey rsa;
    ZOVASNDHParms dh;
    ZOVASNDssParms dsa;
    ZOVASNDssParmsBSAFE longDsa;
    // Nine integers fill an RSA private key, two the DH parameters and three the DSA parameters.
    // One more is reported as unconsumed data, while the BSAFE variant takes a fourth.
    EXPECT_EQ(readInto(rsa, integers(10)), ASN_UNCONSUMED_DATA);
    EXPECT_EQ(readInto(dh, integers(3)), ASN_UNCONSUMED_DATA);
    EXPECT_EQ(readInto(dsa, integers(4)), ASN_UNCONSUMED_DATA);
    expectRoundTrip(longDsa, integers(4));

    ZOVASNECPrivateKey ec;
    ec.version.set_value(1);
    ec.privateKey.set_value(zov::asBytes("k"));
    EXPECT_EQ(toHex(derOf(ec)), "300602010104016b");
    // The type of the element inside the tag 0xA0 decides the alternative: an identifier gives 0,
    // NULL gives 1, a SEQUENCE gives 2. The same object is read each time, so the selection has to
    // change with the input.
    for (const auto& [hex, alternative] : {std::pair{"06022a03", 0}, {"0500", 1}, {"3003020101", 2}}) {
        expectRoundTrip(ec, tlv(0x30, fromHex("020101 04016b") + tlv(0xA0, fromHex(hex))));
        EXPECT_EQ(ec.parameters.value.selected(), alternative);
    }
}

// Private structures are dumped as tags and classes alone; a member that began to print its value
// would put key material into the output and fail here.
TEST(KeyStructures, DumpsOfPrivateKeysHoldNoBytes) {
    EXPECT_EQ(dumpAs<ZOVASNDHPrivateKey>(integers(1)),
              "ZOVASNObject: COMPOSITE-OBJECT(tag=16, class=0) {OBJECT(tag=2, class=0)}");
    EXPECT_TRUE(dumpAs<ZOVASNRSAPrivateKey>(integers(9)).ends_with("class=0)}"));
    EXPECT_TRUE(dumpAs<ZOVASNECPrivateKey>(fromHex("3006 020101 04016b")).ends_with("<not present>}"));
}

}  // namespace
