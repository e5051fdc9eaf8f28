// Signing and encryption by identifier, identifiers by name, PSS parameters, and keys from one form to another.
#include "support/expect.h"
#include "support/heapwatch.h"
#include "support/test_provider.h"
#include "support/trace.h"
#include "vector_keys.h"

#include <zov/runtime/zovutility.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

namespace {

using namespace zovtest;
using Kry = ZOVKRYUtility;
using Oid = ZOVASNOID;
using Strings = std::vector<std::string>;

constexpr std::string_view kMessage = "what is signed";

// Checks both directions, since DSA, ECDSA and PSS signatures are randomized and two correct ones
// can't be compared byte for byte: openssl has to accept ours, and verifyData has to accept the
// one openssl makes. The options must name the same digest and padding as id.
void expectAgreesWithOpenssl(const VectorKey& key, const ZOVASNAlgorithmID& id, const std::string& options) {
    SCOPED_TRACE(options);
    const TempDir dir;
    dir.write("message", kMessage);
    ZOVASNBitString signature;
    Kry::signData(key.privateInfo, id, viewOf(kMessage), signature, nullptr);
    dir.write("ours", zov::asText(signature.bytes()));
    // The verdict of the first command goes to stderr because stdout becomes the second signature;
    // a "Verified OK" in front of it would spoil the bytes. The && lets openssl sign only after it
    // has accepted ours.
    std::string theirs = dir.run("openssl dgst " + options + " -prverify " + key.file + " -signature ours message >&2" +
                                 " && openssl dgst " + options + " -sign " + key.file + " message");

    signature.set_value(viewOf(theirs));
    EXPECT_TRUE(Kry::verifyData(key.publicInfo, id, viewOf(kMessage), signature, nullptr));
    // Flipping the lowest bit of the last byte keeps the length, and for DSA and ECDSA the DER
    // structure too. The signature still parses and is simply wrong, which verifyData has to
    // report as false and not by an exception.
    theirs.back() ^= 1;
    signature.set_value(viewOf(theirs));
    EXPECT_FALSE(Kry::verifyData(key.publicInfo, id, viewOf(kMessage), signature, nullptr));
}

// Takes the list by value because it appends the digests that the RSA, DSA and ECDSA tests share;
// callers pass just their extras. The ASSERT in the loop leaves this helper at the first unknown
// name, but the calling test goes on.
void expectNamesAgreeWithOpenssl(const VectorKey& key, const std::string& prefix, Strings digests) {
    digests.insert(digests.end(), {"sha1", "sha224", "sha256", "sha3_224", "sha3_256", "sha3_384", "sha3_512"});
    for (std::string digest : digests) {
        ZOVASNAlgorithmID id;
        ASSERT_EQ(ZOVASNUtility::setAlgId(id, (prefix + digest).c_str(), nullptr), 0) << digest;
        // The library spells SHA-3 names with an underscore and openssl with a hyphen, so this has
        // to follow setAlgId: "sha3_256" is looked up as "RSAwithsha3_256" and then becomes the
        // option "-sha3-256".
        std::replace(digest.begin(), digest.end(), '_', '-');
        expectAgreesWithOpenssl(key, id, "-" + digest);
    }
}

TEST(SignByIdentifier, RsaAgreesWithOpenssl) {
    const auto key = VectorKey::rsa();
    expectNamesAgreeWithOpenssl(key, "RSAwith", {"md5", "sha384", "sha512"});
    expectAgreesWithOpenssl(key, Identifier(Oid::SHA1WithRSASignature_OIW), "-sha1");

    // No parameters are set before the first check, so the defaults of the standard apply: SHA-1
    // for the hash and the mask, and a salt of 20 bytes. openssl is told the salt length
    // explicitly.
    Identifier pss(Oid::RSASSAPSSSignature);
    const std::string padding = " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:";
    expectAgreesWithOpenssl(key, pss, "-sha1" + padding + "20");
    // Hash, mask hash and salt length all differ from the defaults and from each other, so swapped
    // or ignored fields would make openssl disagree. 17 is also not the length of either digest.
    ZOVASNUtility::encodePSSParams(pss.parameters, "SHA384", "SHA256", 17);
    expectAgreesWithOpenssl(key, pss, "-sha384" + padding + "17 -sigopt rsa_mgf1_md:sha256");
}

TEST(SignByIdentifier, DsaAgreesWithOpenssl) {
    const auto key = VectorKey::dsa();
    // No extras here: SHA-384 with DSA is refused as an unknown algorithm, as
    // RefusesTheWrongKeyTypeFirstAndThenUnknownIdentifiers shows.
    expectNamesAgreeWithOpenssl(key, "dsawith", {});
    expectAgreesWithOpenssl(key, Identifier(Oid::SHA1WithDSASignature_OIW), "-sha1");
}

TEST(SignByIdentifier, EcdsaAgreesWithOpenssl) {
    const auto key = VectorKey::ec();
    expectNamesAgreeWithOpenssl(key, "ecdsawith", {"sha384", "sha512"});

    // The identifier without a hash verifies, but cannot sign.
    const Identifier anyHash(Oid::EC_ecdsa);
    ZOVASNBitString signature;
    Kry::signData(key.privateKey(), Identifier(Oid::EC_ecdsa_with_SHA384), viewOf(kMessage), signature, nullptr);
    // The refused call gets the signature made just before, and the verification below uses it
    // again, so a failing signData must leave its output usable.
    EXPECT_ZOV_THROW(Kry::signData(key.privateKey(), anyHash, viewOf(kMessage), signature, nullptr), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_ALGORITHM);
    EXPECT_TRUE(Kry::verifyData(key.publicKey(), anyHash, viewOf(kMessage), signature, nullptr));
}

// These identifiers are passed on to the algorithm factory. The EC key fits none of them, yet the
// error is "not supported" and not "invalid key", so the key's algorithm is not compared with the
// identifier before the factory is asked.
TEST(SignByIdentifier, AsksTheFactoryForMd2AndDilithium) {
    const auto key = VectorKey::ec();
    const TestProvider provider("empty");
    ZOVASNBitString signature;
    signature.set_value(viewOf("x"));
    for (const auto& row : {std::pair(Oid::MD2WithRSASignature, "MD2WithRSA"),
                            std::pair(Oid::ZOV_Dilithium_with_SHA256, "DilithiumWithSHA256"),
                            std::pair(Oid::ZOV_Dilithium_with_SHA384, "DilithiumWithSHA384"),
                            std::pair(Oid::ZOV_Dilithium_with_SHA512, "DilithiumWithSHA512")}) {
        const Identifier id(row.first);
        const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::MESSAGE);
        EXPECT_ZOV_THROW(Kry::signData(key.privateKey(), id, viewOf(kMessage), signature, &provider), ZOVKRYException,
                         ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
        EXPECT_ZOV_THROW(Kry::verifyData(key.publicKey(), id, viewOf(kMessage), signature, &provider), ZOVKRYException,
                         ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
        const std::string maker = std::string("make_") + row.second;
        // One provider serves all four rows, so taking the requests must also empty the list. For
        // the first row it holds make_MD2WithRSA_SignatureAlgorithm and then
        // make_MD2WithRSA_VerificationAlgorithm.
        EXPECT_EQ(provider.takeRequests(), (Strings{maker + "_SignatureAlgorithm", maker + "_VerificationAlgorithm"}));
        // Verification traces the factory's refusal at this level, while signing passes it on
        // without a message.
        EXPECT_EQ(trace.texts(), Strings{"verifyData factory exception"});
    }
}

TEST(SignByIdentifier, RefusesTheWrongKeyTypeFirstAndThenUnknownIdentifiers) {
    const auto key = VectorKey::dsa();
    const Identifier id(Oid::SHA384WithDSASignature);
    const ZOVASNCBuffer data = viewOf(kMessage);
    ZOVASNBitString signature;
    const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::MESSAGE);
    // The identifier is unknown to the library as well, so getting ZOVKRY_ERR_INVALID_KEY here
    // proves that the public or private type of the key is checked first. With the right type, the
    // third call reaches the identifier.
    EXPECT_ZOV_THROW(Kry::signData(key.publicKey(), id, data, signature, nullptr), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_KEY);
    EXPECT_ZOV_THROW(Kry::verifyData(key.privateKey(), id, data, signature, nullptr), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_KEY);
    EXPECT_ZOV_THROW(Kry::verifyData(key.publicKey(), id, data, signature, nullptr), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_ALGORITHM);
    // A single message means that the two key refusals traced nothing. The call with an empty
    // identifier comes after this check, so its trace is left open.
    EXPECT_EQ(trace.texts(), Strings{"unknown algorithm: SHA384WithDSASignature (2.16.840.1.101.3.4.3.3)"});
    EXPECT_ZOV_THROW(Kry::signData(key.privateKey(), ZOVASNAlgorithmID(), data, signature, nullptr), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_ALGORITHM);
}

// Gives a private key that carries little more than its algorithm. That is enough for
// selectDefaultSigAlg and setAlgId, which choose by it; such a key is not meant for signing.
ZOVKRYKey keyOf(ZOVKRYKey::Algorithm algorithm) {
    return {ZOVKRYKey::TYPE_PRIVATE, algorithm, ZOVKRYKey::FORMAT_CLEAR_BUFFER, viewOf("")};
}

TEST(DefaultSignatures, DifferBetweenSigningAndNaming) {
    // "selected" is what selectDefaultSigAlg gives and "named" what setAlgId gives for an empty
    // name and the same key. They part in two rows: the RSA-PSS key gets SHA-256 from the one and
    // SHA-1 from the other, and for Dilithium setAlgId names the identifier without a hash.
    const struct {
        ZOVKRYKey key;
        Oid::Type selected;
        Oid::Type named;
    } cases[] = {
        {VectorKey::rsa().privateKey(), Oid::SHA1WithRSASignature, Oid::SHA1WithRSASignature},
        {VectorKey("rsa_pss_2048.pem").privateKey(), Oid::SHA256WithRSASignature, Oid::SHA1WithRSASignature},
        {VectorKey::dsa().privateKey(), Oid::SHA1WithDSASignature, Oid::SHA1WithDSASignature},
        {keyOf(ZOVKRYKey::ALGORITHM_EC), Oid::EC_ecdsa_with_SHA256, Oid::EC_ecdsa_with_SHA256},
        {keyOf(ZOVKRYKey::ALGORITHM_DH), Oid::DiffieHellman, Oid::DiffieHellman},
        {keyOf(ZOVKRYKey::ALGORITHM_KYBER), Oid::ZOV_Kyber, Oid::ZOV_Kyber},
        {keyOf(ZOVKRYKey::ALGORITHM_DILITHIUM), Oid::ZOV_Dilithium_with_SHA256, Oid::ZOV_Dilithium},
    };
    for (const auto& row : cases) {
        ZOVASNAlgorithmID id;
        Kry::selectDefaultSigAlg(row.key, id);
        // The DER comparison covers the parameters too, whereas the check of setAlgId below looks
        // at the object identifier alone.
        EXPECT_EQ(derOf(id), derOf(Identifier(row.selected)));
        EXPECT_EQ(ZOVASNUtility::setAlgId(id, "", &row.key), 0);
        EXPECT_EQ(Oid::oid2Type(id.algorithm), row.named);
    }
}

TEST(AlgorithmNames, GiveNullParametersOrLeaveTheIdentifierAlone) {
    ZOVASNAlgorithmID id;
    // The name "Dilithium" gives the identifier with SHA-256, unlike an empty name with a
    // Dilithium key, which gives ZOV_Dilithium.
    ASSERT_EQ(ZOVASNUtility::setAlgId(id, "Dilithium", nullptr), 0);
    EXPECT_EQ(Oid::oid2Type(id.algorithm), Oid::ZOV_Dilithium_with_SHA256);
    // Sets the value that the five refused calls below must leave alone. Its encoding is compared
    // after them: 10 bytes of object identifier and the 2 bytes of NULL make up the length 0C.
    ASSERT_EQ(ZOVASNUtility::setAlgId(id, "ECDSA", nullptr), 0);

    const ZOVKRYKey aes = keyOf(ZOVKRYKey::ALGORITHM_AES);
    const TraceCapture trace(ZOVTrace::ALL, ZOVTrace::MESSAGE);
    // Names are not trimmed, so the leading space makes this one unknown. setAlgId reports failure
    // by returning 1, while selectDefaultSigAlg and alg2algId throw; each of the five calls leaves
    // one trace message, in this order.
    EXPECT_EQ(ZOVASNUtility::setAlgId(id, " rsa", nullptr), 1);
    EXPECT_EQ(ZOVASNUtility::setAlgId(id, "", nullptr), 1);
    EXPECT_EQ(ZOVASNUtility::setAlgId(id, "", &aes), 1);
    EXPECT_ZOV_THROW(Kry::selectDefaultSigAlg(aes, id), ZOVASNException, 0);
    EXPECT_ZOV_THROW(ZOVASNUtility::alg2algId(id, "sha256"), ZOVASNException, ASN_INVALID_VALUE);
    EXPECT_EQ(derOf(id), fromHex("300C 0608 2A8648CE3D040302 0500"));
    EXPECT_EQ(trace.texts(),
              (Strings{"setAlgId( rsa) - unknown", "setAlgId(0, NULL, ...)", "setAlgId keytype ALGORITHM_AES - bad",
                       "algorithm ALGORITHM_AES - unknown", "unknown digest algorithm: sha256"}));
}

// What either form of decodePSSParams gives, as one text.
std::string decodedPss(const auto&... input) {
    ZOVString hash;
    ZOVString mgfHash;
    unsigned int salt = 0;
    ZOVASNUtility::decodePSSParams(input..., hash, mgfHash, salt);
    return std::string(hash.view()) + " " + std::string(mgfHash.view()) + " " + std::to_string(salt);
}

// Uses EXPECT because gtest's ASSERT can't be used in a function that returns a value. A failed
// read is therefore recorded and the decoding still runs.
std::string decodedPssHex(std::string_view hex) {
    ZOVASNAlgorithmID id;
    EXPECT_EQ(readInto(id.parameters, fromHex(hex)), 0);
    return decodedPss(id.parameters);
}

TEST(PssParameters, ConvertBothWaysWithOpenssl) {
    const auto key = VectorKey::rsa();
    const TempDir dir;
    ZOVASNx509Certificate certificate;
    // Digest, mask digest and salt length are three unrelated values, so a decoder that mixed up
    // the fields or fell back to defaults would not give "SHA384 SHA512 40".
    ASSERT_EQ(readInto(certificate, run("openssl req -x509 -subj /CN=pss -outform DER -sha384 -key " + key.file +
                                        " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:40"
                                        " -sigopt rsa_mgf1_md:sha512")),
              0);
    EXPECT_EQ(decodedPss(certificate.signatureAlgorithm.parameters), "SHA384 SHA512 40");
    EXPECT_TRUE(Kry::isSelfSigned(certificate, nullptr));

    ZOVASNUtility::encodePSSParams(certificate.signatureAlgorithm.parameters, "SHA256", "SHA224", 33);
    // X.509 holds the signature algorithm twice and the two must match. The inner copy is part of
    // the signed bytes, so it has to be set before tbsCertificate is encoded for signData.
    ZOVASNUtility::asncpy(certificate.tbsCertificate.signature, certificate.signatureAlgorithm);
    Kry::signData(key.privateInfo, certificate.signatureAlgorithm, viewOf(derOf(certificate.tbsCertificate)),
                  certificate.signatureValue, nullptr);
    dir.write("ours.der", derOf(certificate));
    // The file ours.pem serves twice, as the certificate to verify and as the text searched below,
    // since PEM readers skip what precedes the BEGIN line. Without -check_ss_sig openssl does not
    // check the signature of a self-signed root. The salt length 33 is printed as 0x21.
    const std::string text = dir.run(
        "openssl x509 -inform DER -in ours.der -text >ours.pem && "
        "openssl verify -check_ss_sig -CAfile ours.pem ours.pem && cat ours.pem");
    for (const char* line : {"Hash Algorithm: sha256", "mgf1 with sha224", "Salt Length: 0x21"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(PssParameters, DefaultsOddValuesAndBadOnes) {
    for (const char* defaults : {"", "0500", "3000"}) EXPECT_EQ(decodedPssHex(defaults), "SHA1 SHA1 20");
    // A trailer of 2, and a mask function that is not MGF1.
    EXPECT_EQ(decodedPssHex("300A A203020120 A303020102"), "SHA1 SHA1 32");
    // The unknown mask function is not refused. The mask hash then follows the hash in field A0,
    // SHA3-256, and not the SHA-1 default; the salt stays 20 because field A2 is absent.
    EXPECT_EQ(decodedPssHex("3019 A00D300B0609608648016503040208 A108 3006 06042A030405"), "SHA3-256 SHA3-256 20");

    EXPECT_ZOV_THROW(decodedPssHex("300E A00C300A06082A864886F70D0205"), ZOVASNException, ASN_INVALID_VALUE);  // MD5
    // MGF1 without its hash: the inner sequence of 0B bytes is used up by the object identifier, 2
    // + 9 bytes, so reading the parameters runs out of data.
    EXPECT_ZOV_THROW(decodedPssHex("300F A10D300B06092A864886F70D010108"), ZOVASNException, ASN_NO_MORE_DATA);
    // A DER INTEGER is signed, so the single byte FF is a salt length of -1.
    EXPECT_ZOV_THROW(decodedPssHex("3005 A2030201FF"), ZOVASNException, ASN_INVALID_VALUE);
    // The five bytes 0100000000 are 2^32, one more than a 32-bit unsigned int can hold.
    EXPECT_ZOV_THROW(decodedPssHex("3009 A20702050100000000"), ZOVASNException, ASN_VALUE_OVERFLOW);

    ZOVASNAny out;
    // DER leaves out fields that equal their defaults, so these arguments encode to the empty
    // sequence 3000. The last check sees it again, hence the two refused calls must not touch the
    // output.
    ZOVASNUtility::encodePSSParams(out, "SHA1", "SHA1", 20);
    // Digest names are case-sensitive here: "SHA256" passes and "sha256" does not.
    EXPECT_ZOV_THROW(ZOVASNUtility::encodePSSParams(out, "SHA256", "sha256", 32), ZOVASNException, ASN_INVALID_VALUE);
    EXPECT_ZOV_THROW(ZOVASNUtility::encodePSSParams(out, "SHA1", "SHA1", 1U << 31), ZOVASNException,
                     ASN_VALUE_OVERFLOW);
    EXPECT_EQ(derOf(out), fromHex("3000"));
}

TEST(PssParameters, AsPkcs11Structures) {
    zov::CK_MECHANISM mechanism{};
    zov::CK_RSA_PKCS_PSS_PARAMS parameters{};
    // SHA1 comes last on purpose of the checks after the loop, which read the structures as the
    // final round left them.
    for (const std::string hash : {"SHA224", "SHA256", "SHA384", "SHA512", "SHA1"}) {
        ZOVASNUtility::encodePSSParams(mechanism, parameters, hash.c_str(), "SHA384", 7);
        EXPECT_EQ(decodedPss(mechanism, parameters), hash + " SHA384 7");
    }
    EXPECT_EQ(std::tuple(mechanism.mechanism, parameters.hashAlg, parameters.mgf), std::tuple(0x0DUL, 0x220UL, 3UL));
    // The mechanism refers to the caller's structure, so parameters must live as long as the
    // mechanism is used.
    EXPECT_EQ(mechanism.pParameter, &parameters);
    EXPECT_EQ(mechanism.ulParameterLen, sizeof parameters);
    // This mechanism number fixes the hash itself and agrees with the SHA1 in hashAlg. The number
    // 0x43 below implies SHA256, and that contradiction is refused.
    mechanism.mechanism = 0x0E;
    EXPECT_EQ(decodedPss(mechanism, parameters), "SHA1 SHA384 7");

    const TraceCapture trace(ZOVTrace::ASN, ZOVTrace::MESSAGE);
    mechanism.mechanism = 0x43;
    EXPECT_ZOV_THROW(decodedPss(mechanism, parameters), ZOVException, ASN_INVALID_VALUE);
    // SHA3-256 can be written into the structures but not read back: decoding stops at the
    // mechanism number 99.
    ZOVASNUtility::encodePSSParams(mechanism, parameters, "SHA3-256", "SHA3-256", 32);
    EXPECT_ZOV_THROW(decodedPss(mechanism, parameters), ZOVException, ASN_INVALID_VALUE);
    EXPECT_ZOV_THROW(ZOVASNUtility::encodePSSParams(mechanism, parameters, "SHA1", "MD5", 0), ZOVException,
                     ASN_INVALID_VALUE);
    EXPECT_EQ(trace.texts(), (Strings{"missmatch hashAlg: SHA256!=SHA1", "unknown mechanism: 99",
                                      "unknown PSS mgf1Alg algorithm: MD5"}));
}

TEST(EncryptByIdentifier, ChoosesRsaOrTheHybridScheme) {
    const ZOVKRYAlgorithmFactory& factory = *Kry::getDefaultAlgorithmFactory();
    const ZOVFastBuffer message = bufferOf(kMessage);
    const Identifier kyber(Oid::ZOV_Kyber);

    // An RSA key goes to RSA whatever the identifier.
    const auto rsa = VectorKey::rsa();
    const TempDir dir;
    const ZOVBuffer sealed = Kry::encryptData(rsa.publicKey(), kyber, message, nullptr, factory);
    EXPECT_EQ(run("openssl pkeyutl -decrypt -inkey " + rsa.file + " -in " + dir.write("sealed", bytesOf(sealed))),
              kMessage);
    EXPECT_EQ(bytesOf(Kry::decryptData(rsa.privateKey(), kyber, sealed, nullptr, factory)), kMessage);
    // Encryption insists on a public key and decryption on a private one, even though the RSA
    // private key contains the public numbers.
    EXPECT_ZOV_THROW(Kry::encryptData(rsa.privateKey(), kyber, message, nullptr, factory), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_KEY);
    EXPECT_ZOV_THROW(Kry::decryptData(rsa.publicKey(), kyber, sealed, nullptr, factory), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_KEY);

    const auto ec = VectorKey::ec();
    const ZOVASNAlgorithmID none;
    const ZOVBuffer hybrid = Kry::encryptData(ec.publicKey(), none, message, nullptr, factory);
    EXPECT_EQ(bytesOf(Kry::decryptData(ec.privateKey(), none, hybrid, nullptr, factory)), kMessage);

    const ZOVKRYKey dsa = VectorKey::dsa().publicKey();
    const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::MESSAGE);
    // A DSA key cannot encrypt, so the choice falls through both the identifier and the key, and
    // the one trace message names the two.
    EXPECT_ZOV_THROW(Kry::encryptData(dsa, Identifier(Oid::SHA1WithDSASignature), message, nullptr, factory),
                     ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
    EXPECT_EQ(trace.texts(),
              Strings{"unknown algorithm: SHA1WithDSASignature (1.2.840.10040.4.3) unknown algorithm: ALGORITHM_DSA"});
}

TEST(KeyForms, RsaKeysMoveIntoTheGeneralContainers) {
    const auto rsa = VectorKey::rsa();
    ZOVKRYKey key = rsa.privateKey();
    EXPECT_EQ(Kry::getPublicKey(key).compare(rsa.publicKey()), 0);
    // Deriving the public key from the private one works for RSA; an EC key is refused as the
    // wrong type.
    key = VectorKey::ec().privateKey();
    EXPECT_ZOV_THROW(Kry::getPublicKey(key), ZOVASNException, ASN_WRONG_TYPE);

    ZOVASNRSAPrivateKey numbers(ASN_SECURE);
    Kry::getZOVASNRSAPrivateKey(rsa.privateInfo, numbers);
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    Kry::getZOVASNPrivateKeyInfo(numbers, info);
    // The expected bytes are put together by hand: the RSA identifier with NULL parameters, then
    // an octet string (tag 4) around the encoded numbers. Unpacking and packing the key again must
    // lose none of them.
    EXPECT_EQ(derOf(info), tlv(0x30, fromHex("020101 300D 06092A864886F70D010101 0500") + tlv(4, derOf(numbers))));
}

TEST(KeyForms, LeaveNoPrivateKeyInFreedMemory) {
    const auto rsa = VectorKey::rsa();
    ZOVASNRSAPrivateKey numbers(ASN_SECURE);
    Kry::getZOVASNRSAPrivateKey(rsa.privateInfo, numbers);
    // Looks for the bytes of the private exponent, so the numbers must be filled in first. They
    // outlive the final check, which keeps their own release out of the count.
    const HeapWatch watch(zov::asText(numbers.privateExponent.bytes()));
    {
        // Built without ASN_SECURE, so the result may not depend on the caller having asked for
        // it. The braces end these objects before leaks() is read, which brings their freed memory
        // into the check.
        ZOVASNPrivateKeyInfo notBuiltSecure;
        Kry::getZOVASNPrivateKeyInfo(numbers, notBuiltSecure);
        ZOVKRYKey key(notBuiltSecure);
        Kry::getPublicKey(key);
    }
    EXPECT_EQ(watch.leaks(), 0);
}

TEST(KeyForms, PointAndIdentifierComeFromTheBitString) {
    const auto ec = VectorKey::ec();
    const std::string element = derOf(ec.publicInfo.subjectPublicKey);
    ZOVASNBitString point;
    Kry::getZOVASNECPublicKey(ec.publicInfo, point);
    // The refused RSA key must leave the point from the line above in place, as the next check
    // compares it.
    EXPECT_ZOV_THROW(Kry::getZOVASNECPublicKey(VectorKey::rsa().publicInfo, point), ZOVASNException, -1);
    EXPECT_EQ(derOf(point), element);

    const TempDir dir;
    // The identifier is the SHA-1 of the whole BIT STRING element, with its tag, length and
    // unused-bits byte. The common X.509 method hashes only the bits inside, and would give
    // another value.
    EXPECT_EQ(bytesOf(ZOVUtility::generateObjectId(ec.publicInfo)),
              run("openssl dgst -sha1 -binary " + dir.write("element", element)));
}

}  // namespace
