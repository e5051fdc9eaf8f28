// The provider's signatures, RSA encryption, key generation and key agreement, against the `openssl` command.
#include "key_forms.h"
#include "real_provider.h"
#include "support/expect.h"
#include "support/heapwatch.h"

#include <zov/crypto/zovduvidedakrysignaturealgorithm.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/x509/keystructures.h>

using namespace zovtest;

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using Key = ZOVKRYKey;
using OID = ZOVASNOID;

// The streaming checks cut this text at offset 4, and one of them leaves out the next octet too,
// so it has to stay longer than five octets.
const std::string kMessage = "What is signed.";
// Goes straight into the key generation options. A 1024-bit modulus gives 128-octet signatures.
// PKCS #1 padding takes at least 11 of these, so the 83 octets of a 512-bit digest with its
// DigestInfo prefix fit, which they would not in a 512-bit key.
const std::string kRsa = "RSA -pkeyopt rsa_keygen_bits:1024";
const std::string kP256 = "EC -pkeyopt group:P-256";

// Returns the raw signature that openssl prints. The file "message" stays behind in the pair's
// directory, and the openssl verification at the end of checkBothWays reads it from there.
std::string openSslSigns(const GenpkeyPair& pair, const std::string& options) {
    pair.dir.write("message", kMessage);
    return pair.dir.run("openssl dgst -sign key " + options + " message");
}

// Each side accepts the other's signature, and ours accepts nothing else.
void checkBothWays(const GenpkeyPair& pair, const std::string& options, ZOVKRYSignatureAlgorithm* madeSignature,
                   ZOVKRYVerificationAlgorithm* madeVerification) {
    SCOPED_TRACE(options);
    // One verification object serves all the checks below, so state left over from one of them
    // would spoil the next.
    const auto verification = owned(madeVerification);
    const auto accepts = [&](const std::string& signature) {
        return verification->verifyData(viewOf(kMessage), viewOf(signature));
    };
    const std::string theirs = openSslSigns(pair, options);
    // A wrong message comes first, so the acceptance further down also shows that a failed check
    // leaves the object usable.
    EXPECT_FALSE(verification->verifyData(viewOf("Something else."), viewOf(theirs)));
    // A zero octet after or before the signature, no signature at all, and a DER SEQUENCE of two
    // zero INTEGERs. The last is well formed for DSA and ECDSA, where r and s must not be zero;
    // for RSA it just has the wrong length.
    for (const std::string& bad : {theirs + '\0', '\0' + theirs, std::string(), fromHex("3006 020100 020100")}) {
        EXPECT_FALSE(accepts(bad)) << toHex(bad);
    }
    EXPECT_TRUE(accepts(theirs));
    // The second pass leaves out the octet at offset 4, so "What" is followed by "is signed."
    // without the space and the check must fail. The third pass repeats the first, to show that
    // the failure does not carry over.
    for (const size_t skipped : {0, 1, 0}) {
        verification->verifyDataInit();
        verification->verifyDataUpdate(viewOf(kMessage.substr(0, 4)));
        verification->verifyDataUpdate(viewOf(kMessage.substr(4 + skipped)));
        EXPECT_EQ(verification->verifyDataFinal(viewOf(theirs)), skipped == 0);
    }
    // A one-shot check in the middle of a streamed one ends it: what follows is a new message.
    verification->verifyDataInit();
    verification->verifyDataUpdate(viewOf(kMessage.substr(0, 4)));
    EXPECT_TRUE(accepts(theirs));
    // These eleven octets, " is signed.", are now a message of their own. If the "What" from
    // before the one-shot check were still counted, the signature would pass.
    verification->verifyDataUpdate(viewOf(kMessage.substr(4)));
    EXPECT_FALSE(verification->verifyDataFinal(viewOf(theirs)));
    // There is no verifyDataInit here on purpose: after verifyDataFinal the object must be ready
    // for the next message by itself.
    verification->verifyDataUpdate(viewOf(kMessage));
    EXPECT_TRUE(verification->verifyDataFinal(viewOf(theirs)));

    const auto signature = owned(madeSignature);
    signature->signDataInit();
    signature->signDataUpdate(viewOf(kMessage.substr(0, 4)));
    signature->signDataUpdate(viewOf(kMessage.substr(4)));
    pair.dir.write("ours", bytesOf(signature->signDataFinal()));
    // The exit status is zero only if openssl accepts our signature. It hashes the file "message"
    // that openSslSigns wrote, so that call has to come earlier.
    EXPECT_EQ(pair.dir.tryRun("openssl dgst -verify pub -signature ours " + options + " message").status, 0);
}

// Pastes the one name A into both makers, so that the signer and the verifier cannot be of
// different algorithms. The new objects go to checkBothWays as plain pointers, and it takes
// ownership of them.
#define CHECK_BOTH_WAYS(pair, options, A)                                                         \
    checkBothWays(pair, options, realProvider().make_##A##_SignatureAlgorithm((pair).privateKey), \
                  realProvider().make_##A##_VerificationAlgorithm((pair).publicKey))

// RSASSA-PKCS1-v1_5 (RFC 8017, 8.2.2): a well-padded signature passes only if it holds the one DER DigestInfo of the
// digest, NULL parameters included, and nothing more.
TEST(ProviderSignatures, RsaAcceptsOnlyTheDigestInfoOfItsHash) {
    const GenpkeyPair rsa(kRsa);
    rsa.dir.write("message", kMessage);
    const std::string digest = rsa.dir.run("openssl dgst -sha256 -binary message");
    // The DER in front of a SHA-256 digest: a SEQUENCE of 0x31 = 49 octets, made of 15 for the
    // algorithm identifier with its NULL, 2 for the OCTET STRING header and 32 for the digest.
    const std::string sha256 = fromHex("3031 300d 0609 608648016503040201 0500 0420");
    // Besides the correct DigestInfo there are a digest with its last bit flipped, a bare digest,
    // one octet too many, and an OCTET STRING cut to 31 octets (0x1f) with the first digest octet
    // gone. The SHA-512 row doubles the digest to get the 64 octets that its header announces.
    const struct {
        std::string info;
        bool accepted;
    } cases[] = {
        {sha256 + digest, true},
        {sha256 + digest.substr(0, digest.size() - 1) + static_cast<char>(digest.back() ^ 1), false},
        {digest, false},
        {sha256 + digest + '\0', false},
        {sha256.substr(0, sha256.size() - 1) + '\x1f' + digest.substr(1), false},
        {fromHex("302f 300b 0609 608648016503040201 0420") + digest, false},                // parameters absent
        {fromHex("3031 300d 0609 608648016503040208 0500 0420") + digest, false},           // SHA3-256
        {fromHex("3051 300d 0609 608648016503040203 0500 0440") + digest + digest, false},  // SHA-512
    };
    const auto verification = owned(realProvider().make_SHA256WithRSA_VerificationAlgorithm(rsa.publicKey));
    for (const auto& c : cases) {
        // Encrypting with the private key pads the given octets as a signature without hashing or
        // wrapping them. That is how a row can carry any content inside padding that is itself
        // correct.
        const ZOVBuffer signature =
            ZOVKRYUtility::encryptData_RSAPKCS(rsa.privateKey, viewOf(c.info), nullptr, nullptr);
        EXPECT_EQ(verification->verifyData(viewOf(kMessage), signature.get()), c.accepted) << toHex(c.info);
    }
}

// Whether what one key signs with SHA-256, the other verifies.
bool belongTogether(const Key& privateKey, const Key& publicKey) {
// This has to stay a single expression: the view from get() points into the signature buffer, a
// temporary that lives only until the whole expression ends.
#define SIGN_AND_VERIFY(A)                                            \
    owned(realProvider().make_##A##_VerificationAlgorithm(publicKey)) \
        ->verifyData(                                                 \
            viewOf(kMessage),                                         \
            owned(realProvider().make_##A##_SignatureAlgorithm(privateKey))->signData(viewOf(kMessage)).get())
    // The public key alone decides which algorithm both halves are used with. Any kind other than
    // RSA and DSA is treated as an elliptic curve key.
    switch (publicKey.getAlgorithm()) {
        case Key::ALGORITHM_RSA: return SIGN_AND_VERIFY(SHA256WithRSA);
        case Key::ALGORITHM_DSA: return SIGN_AND_VERIFY(SHA256WithDSA);
        default: return SIGN_AND_VERIFY(ECDSAWithSHA256);
    }
#undef SIGN_AND_VERIFY
}

TEST(ProviderSignatures, PassBothWaysThroughOpenSsl) {
    const GenpkeyPair rsa(kRsa), dsa("DSA"), p256(kP256), p521("EC -pkeyopt group:P-521");
    // Every hash that RSA verifies with, as each has its own DigestInfo.
    CHECK_BOTH_WAYS(rsa, "-md5", MD5WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha1", SHA1WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha224", SHA224WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha256", SHA256WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha384", SHA384WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha512", SHA512WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha3-224", SHA3_224WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha3-256", SHA3_256WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha3-384", SHA3_384WithRSA);
    CHECK_BOTH_WAYS(rsa, "-sha3-512", SHA3_512WithRSA);
    CHECK_BOTH_WAYS(dsa, "-sha1", SHA1WithDSA);
    CHECK_BOTH_WAYS(dsa, "-sha512", SHA512WithDSA);
    // The digest has 512 bits and the order of P-256 only 256, so both sides must cut it to its
    // leftmost 256 bits in the same way.
    CHECK_BOTH_WAYS(p256, "-sha3-512", ECDSAWithSHA3_512);
    // The opposite case, a digest shorter than the order. Two numbers of up to 66 octets also make
    // the signature's SEQUENCE longer than 127 octets as a rule, so its length no longer fits in
    // one octet.
    CHECK_BOTH_WAYS(p521, "-sha224", ECDSAWithSHA224);
    const GenpkeyPair other("EC -pkeyopt group:brainpoolP256r1");
    CHECK_BOTH_WAYS(other, "-sha256", ECDSAWithSHA256);
}

TEST(ProviderSignatures, PssFollowsItsParameters) {
    const GenpkeyPair pair("RSA-PSS -pkeyopt rsa_keygen_bits:1024");
    const Factory& provider = realProvider();
    // With an empty der the parameters are left as constructed, which stands for an identifier
    // that has none. The same parameters go to the signer and to the verifier.
    const auto check = [&](const std::string& der, const std::string& options) {
        ZOVASNAlgorithmID identifier;
        if (!der.empty()) readInto(identifier.parameters, der);
        checkBothWays(pair, options, provider.make_RSASSAPSS_SignatureAlgorithm(pair.privateKey, identifier.parameters),
                      provider.make_RSASSAPSS_VerificationAlgorithm(pair.publicKey, identifier.parameters));
    };
    // Absent parameters, a NULL and an empty SEQUENCE must all mean the defaults of RFC 8017:
    // SHA-1, MGF1 with SHA-1 and a salt of 20 octets.
    for (const char* defaults : {"", "0500", "3000"}) check(fromHex(defaults), "-sha1 -sigopt rsa_pss_saltlen:20");

    const std::string sha256 = tlv(0xA0, tlv(0x30, identifierDer(OID::VALUE_SHA256DigestAlgorithm)));
    // Builds field [1], the mask generation function with its own hash. The function is an
    // argument so that the refusals below can put an OID there that names no mask function.
    const auto mask = [](zov::Arcs function) {
        return tlv(0xA1,
                   tlv(0x30, identifierDer(function) + tlv(0x30, identifierDer(OID::VALUE_SHA384DigestAlgorithm))));
    };
    // The last field, [2], is the INTEGER 7 for the salt length. The message is hashed with
    // SHA-256 and the mask with SHA-384, so a side that used one hash for both would fail here.
    check(tlv(0x30, sha256 + mask(OID::VALUE_MGF1) + fromHex("a203020107")),
          "-sha256 -sigopt rsa_mgf1_md:sha384 -sigopt rsa_pss_saltlen:7");

    ZOVASNAny parameters;
    readInto(parameters, fromHex("3000"));
    // The signature is correct except that its salt has 21 octets where the defaults say 20. The
    // length must match exactly and must not be worked out from the signature.
    EXPECT_FALSE(owned(provider.make_RSASSAPSS_VerificationAlgorithm(pair.publicKey, parameters))
                     ->verifyData(viewOf(kMessage), viewOf(openSslSigns(pair, "-sha1 -sigopt rsa_pss_saltlen:21"))));
    // In order: a salt length of -2 (0xfe as a signed octet), a trailer field of 2 where only 1 is
    // defined, RSA in place of MGF1, and a NULL inside the SEQUENCE, though a NULL instead of the
    // SEQUENCE is accepted above.
    for (const std::string& bad :
         {fromHex("a2030201fe"), fromHex("a303020102"), mask(OID::VALUE_RSA), fromHex("0500")}) {
        readInto(parameters, tlv(0x30, bad));
        // Parameters that cannot be used give a null pointer, whereas an unusable key makes the
        // makers throw.
        EXPECT_EQ(provider.make_RSASSAPSS_VerificationAlgorithm(pair.publicKey, parameters), nullptr) << toHex(bad);
    }
}

TEST(ProviderSignatures, BuiltInRsaOverTheProviderEqualsOpenSsl) {
    using ID = ZOVDuvidedaKRYUtility::Algorithm::ID;
    const GenpkeyPair pair(kRsa);
    // The number goes up with each digest, so the list below must keep the order of the
    // enumeration: 4 goes with -sha256, 5 with -sha384, 6 with -sha512 and 7 with -sha224.
    int id = 4;
    for (const char* digest : {"-sha256", "-sha384", "-sha512", "-sha224"}) {
        ZOVDuvidedaKRYSignatureAlgorithm signature(pair.privateKey, static_cast<ID>(id++));
        // The outputs can be compared octet for octet because PKCS #1 v1.5 signatures contain
        // nothing random.
        EXPECT_EQ(bytesOf(signature.signData(viewOf(kMessage))), openSslSigns(pair, digest)) << digest;
    }
}

TEST(ProviderKeys, LoadInTheLibrarysOlderForms) {
    const GenpkeyPair rsa(kRsa), dsa("DSA"), ec(kP256);
    EXPECT_TRUE(belongTogether(privateKeyOf(OID::VALUE_RSA, fromHex("0500"), KeyFields(rsa.privateKey).value, 1),
                               rsa.publicKey));

    // Both halves are rebuilt in the older form, so the loading of private and of public keys is
    // tested in one go.
    const KeyFields x(dsa.privateKey), y(dsa.publicKey);
    EXPECT_TRUE(belongTogether(privateKeyOf(OID::VALUE_DSA, withFourIntegers(x.parameters), x.value),
                               publicKeyOf(OID::VALUE_DSA, withFourIntegers(y.parameters), y.value)));

    // Takes the bare private number out of openssl's structure, so that it can be wrapped again
    // with the curve stored beside it.
    ZOVASNECPrivateKey inner;
    readInto(inner, KeyFields(ec.privateKey).value);
    const std::string withCurve =
        ecPrivateKeyDer(std::string(zov::asText(inner.privateKey.bytes())), KeyFields(ec.privateKey).parameters);
    // The outer parameters are empty here, so the loader has to find the curve inside the private
    // key structure.
    EXPECT_TRUE(belongTogether(privateKeyOf(OID::VALUE_EC_ecPrivateKey, "", withCurve), ec.publicKey));
}

TEST(ProviderKeys, UnusableOnesAreRefusedByTheMaker) {
    const Factory& provider = realProvider();
    const GenpkeyPair ec(kP256);
    const KeyFields point(ec.publicKey);
    std::string offCurve = point.value;
    // Changes y by one and keeps x, so the point has the right length and form but no longer lies
    // on the curve.
    offCurve.back() ^= 1;
    const auto ecKey = [](const std::string& curve, const std::string& bits) {
        return publicKeyOf(OID::VALUE_EC_ecPublicKey, curve, bits);
    };
    // After the point off the curve come the single zero octet that encodes the point at infinity,
    // an empty point, no curve, a NULL for the curve, EC content under the RSA identifier, a
    // private key where a public one is needed, and a key with nothing in it. The RSA maker must
    // refuse them as well.
    for (const Key& key : {ecKey(point.parameters, offCurve), ecKey(point.parameters, std::string(1, '\0')),
                           ecKey(point.parameters, ""), ecKey("", point.value), ecKey(fromHex("0500"), point.value),
                           publicKeyOf(OID::VALUE_RSA, point.parameters, point.value), ec.privateKey, Key()}) {
        SCOPED_TRACE(dumpOf(key));
        EXPECT_ZOV_THROW(provider.make_ECDSAWithSHA256_VerificationAlgorithm(key), ZOVKRYException,
                         ZOVKRY_ERR_INVALID_KEY);
        EXPECT_ZOV_THROW(provider.make_ECDH_PublicKeyComputeAlgorithm(key), ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
        EXPECT_ZOV_THROW(provider.make_SHA256WithRSA_VerificationAlgorithm(key), ZOVKRYException,
                         ZOVKRY_ERR_INVALID_KEY);
    }
    // A private number must lie between 1 and the order of the curve less one. Thirty-two zero
    // octets are 0, and thirty-two 0xff octets are 2^256 - 1, which is above the order of P-256.
    for (const char fill : {'\0', '\xff'}) {
        const Key key =
            privateKeyOf(OID::VALUE_EC_ecPublicKey, point.parameters, ecPrivateKeyDer(std::string(32, fill), ""));
        EXPECT_ZOV_THROW(provider.make_ECDSAWithSHA256_SignatureAlgorithm(key), ZOVKRYException,
                         ZOVKRY_ERR_INVALID_KEY);
    }

    // With the exponent 1 every padded digest is its own signature.
    const std::string modulus = tlv(0x02, '\0' + std::string(128, '\xC5'));
    // The modulus is positive, odd and exactly 1024 bits long, so the exponent is what the refusal
    // must rest on.
    const Key identity = publicKeyOf(OID::VALUE_RSA, "", tlv(0x30, modulus + fromHex("020101")));
    EXPECT_ZOV_THROW(provider.make_SHA256WithRSA_VerificationAlgorithm(identity), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_KEY);
    EXPECT_ZOV_THROW(provider.make_RSAPKCS_EncryptionAlgorithm(identity), ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);

    // A number is zero, or past OpenSSL's limit of 16384 bits, by its value: leading zeros count for nothing.
    const auto rsaKey = [](const std::string& modulus, const std::string& exponent) {
        return publicKeyOf(OID::VALUE_RSA, "", tlv(0x30, tlv(0x02, modulus) + tlv(0x02, exponent)));
    };
    // The leading zero only keeps the number positive. The 2048 octets of 0xff after it are 2048 *
    // 8 = 16384 bits, the widest modulus still allowed.
    const std::string widest = '\0' + std::string(2048, '\xff'), f4 = fromHex("010001");
    // The octet 1 in front of 2048 others adds one bit and passes the limit. The last row is 300
    // octets longer than the row before it but has the same value, so a check that counted octets
    // would wrongly refuse it.
    const struct {
        const char* shape;
        Key key;
        bool refused;
    } numbers[] = {
        {"zeros for a modulus", rsaKey(std::string(3, '\0'), f4), true},
        {"16385 bits", rsaKey('\1' + std::string(2048, '\xff'), f4), true},
        {"16384 bits", rsaKey(widest, f4), false},
        {"16384 bits after zeros", rsaKey(std::string(300, '\0') + widest, f4), false},
    };
    for (const auto& row : numbers) {
        SCOPED_TRACE(row.shape);
        if (row.refused) {
            EXPECT_ZOV_THROW(provider.make_SHA256WithRSA_VerificationAlgorithm(row.key), ZOVKRYException,
                             ZOVKRY_ERR_INVALID_KEY);
        } else {
            // Nobody has the private half of such a modulus, so the test can only ask that the
            // maker accepts it.
            EXPECT_NE(owned(provider.make_SHA256WithRSA_VerificationAlgorithm(row.key)), nullptr);
        }
    }

    // The content is still that of a good private key and only the format says otherwise. The
    // maker must decline with a null pointer instead of throwing, as the key is not malformed.
    Key onToken = ec.privateKey;
    onToken.setFormat(Key::FORMAT_PKCS11);
    EXPECT_EQ(provider.make_ECDSAWithSHA256_SignatureAlgorithm(onToken), nullptr);
}

// DER is read in place and every other encoding by the general decoder; a key must mean the same on either road.
TEST(ProviderKeys, ReadTheSameInDerAsInOtherEncodings) {
    enum Outcome { VERIFIES, MISMATCH, REFUSED };
    const GenpkeyPair rsa(kRsa), ec(kP256);
    // Takes a callable and not a finished object, because the maker itself may throw and that has
    // to happen inside the try block.
    const auto outcome = [](auto make, const std::string& signature) {
        try {
            return owned(make())->verifyData(viewOf(kMessage), viewOf(signature)) ? VERIFIES : MISMATCH;
        } catch (const ZOVKRYException& refusal) {
            EXPECT_EQ(refusal.getError(), ZOVKRY_ERR_INVALID_KEY);
            return REFUSED;
        }
    };
    // Lengths in one octet more than they need, where DER allows only the shortest form: a long form with a leading
    // zero, and the long form of a short length.
    const auto longForm = [](unsigned char identifier, const std::string& content) {
        // Three length octets follow, the first of them zero: a content of 0x0123 octets gets 83
        // 00 01 23. The content must be shorter than 65536 octets.
        return static_cast<char>(identifier) + fromHex("8300") + static_cast<char>(content.size() >> 8) +
               static_cast<char>(content.size()) + content;
    };
    // Works only on an element whose length is a single octet: 05 00 becomes 05 81 00. The inner
    // parentheses matter, since without them the two characters would be added as numbers.
    const auto oneOctetMore = [](const std::string& element) { return element[0] + ('\x81' + element.substr(1)); };
    // The caller supplies the first octet of the BIT STRING, which counts the unused bits at its
    // end. This is why the rows put '\0' or '\1' in front of the key.
    const auto info = [](const std::string& algorithm, const std::string& bits) {
        return tlv(0x30, tlv(0x30, algorithm) + tlv(0x03, bits));
    };

    const std::string rsaSignature = openSslSigns(rsa, "-sha256");
    const std::string numbers = KeyFields(rsa.publicKey).value;
    ZOVASNRSAPublicKey parsed;
    ASSERT_EQ(readInto(parsed, numbers), 0);
    // Both numbers are encoded again as separate elements, so that the rows can lengthen, repeat,
    // drop or regroup them.
    const std::string n = tlv(0x02, zov::asText(parsed.modulus.bytes()));
    const std::string e = tlv(0x02, zov::asText(parsed.publicExponent.bytes()));
    const std::string rsaId = identifierDer(OID::VALUE_RSA), null = fromHex("0500");
    // Whatever RSA parameters follow the OID are ignored, but two of them are refused. In the
    // padded modulus, n.substr(3) drops the identifier and the length 81 81, which leaves the 129
    // octets that already begin with a zero, and another zero goes in front. One unused bit still
    // gives a key, but one that does not verify.
    const struct {
        const char* shape;
        std::string der;
        Outcome expected;
    } rsaCases[] = {
        {"DER", info(rsaId + null, '\0' + numbers), VERIFIES},
        {"no parameters", info(rsaId, '\0' + numbers), VERIFIES},
        {"PSS identifier", info(identifierDer(OID::VALUE_RSASSAPSSSignature), '\0' + numbers), VERIFIES},
        {"other parameters", info(rsaId + fromHex("3000"), '\0' + numbers), VERIFIES},
        {"long lengths", longForm(0x30, tlv(0x30, rsaId + null) + longForm(0x03, '\0' + numbers)), VERIFIES},
        {"long exponent length", info(rsaId + null, '\0' + tlv(0x30, n + oneOctetMore(e))), VERIFIES},
        {"long numbers length", info(rsaId + null, '\0' + longForm(0x30, n + e)), VERIFIES},
        {"long identifier length", tlv(0x30, oneOctetMore(tlv(0x30, rsaId + null)) + tlv(0x03, '\0' + numbers)),
         VERIFIES},
        {"long OID length", info(oneOctetMore(rsaId) + null, '\0' + numbers), VERIFIES},
        {"long NULL length", info(rsaId + fromHex("058100"), '\0' + numbers), VERIFIES},
        {"indefinite length", fromHex("3080") + tlv(0x30, rsaId + null) + tlv(0x03, '\0' + numbers) + fromHex("0000"),
         VERIFIES},
        {"padded modulus", info(rsaId + null, '\0' + tlv(0x30, tlv(0x02, '\0' + n.substr(3)) + e)), VERIFIES},
        {"unused bits", info(rsaId + null, '\1' + numbers), MISMATCH},
        {"third INTEGER", info(rsaId + null, '\0' + tlv(0x30, n + e + fromHex("020101"))), REFUSED},
        {"modulus alone", info(rsaId + null, '\0' + tlv(0x30, n)), REFUSED},
        {"numbers in a SET", info(rsaId + null, '\0' + tlv(0x31, n + e)), REFUSED},
        {"two parameters", info(rsaId + null + null, '\0' + numbers), REFUSED},
        {"EC identifier", info(identifierDer(OID::VALUE_EC_ecPublicKey) + null, '\0' + numbers), REFUSED},
        {"cut short", info(rsaId + null, '\0' + numbers).substr(0, 60), REFUSED},
    };
    for (const auto& row : rsaCases) {
        // The format says DER even for the rows that are not, so the reader has to find that out
        // from the octets themselves. The algorithm given here does not override the identifier
        // inside either, as the row with the EC identifier shows.
        const Key key(Key::TYPE_PUBLIC, Key::ALGORITHM_RSA, Key::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER, viewOf(row.der));
        EXPECT_EQ(outcome([&] { return realProvider().make_SHA256WithRSA_VerificationAlgorithm(key); }, rsaSignature),
                  row.expected)
            << row.shape;
    }

    const std::string ecSignature = openSslSigns(ec, "-sha256");
    const KeyFields point(ec.publicKey);
    const std::string ecId = identifierDer(OID::VALUE_EC_ecPublicKey) + point.parameters;
    // Unlike RSA, the curve parameters are part of the key, so a missing or a second one is
    // refused. One unused bit is refused too, where the RSA table gets a key that does not match.
    const struct {
        const char* shape;
        std::string der;
        Outcome expected;
    } ecCases[] = {
        {"DER", info(ecId, '\0' + point.value), VERIFIES},
        {"long lengths", longForm(0x30, tlv(0x30, ecId) + longForm(0x03, '\0' + point.value)), VERIFIES},
        {"unused bits", info(ecId, '\1' + point.value), REFUSED},
        {"no curve", info(identifierDer(OID::VALUE_EC_ecPublicKey), '\0' + point.value), REFUSED},
        {"two curves", info(ecId + point.parameters, '\0' + point.value), REFUSED},
    };
    for (const auto& row : ecCases) {
        const Key key(Key::TYPE_PUBLIC, Key::ALGORITHM_EC, Key::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER, viewOf(row.der));
        EXPECT_EQ(outcome([&] { return realProvider().make_ECDSAWithSHA256_VerificationAlgorithm(key); }, ecSignature),
                  row.expected)
            << row.shape;
    }
}

TEST(ProviderKeys, DsaNumbersUnderWhichAnybodyCouldSignAreRefused) {
    // An odd number of 1024 bits less one, as 0x45 has its top bit clear and so needs no leading
    // zero. It ends in 0x47, so p - 1 and p + 1 differ from it in the last octet alone.
    const std::string p = std::string(127, '\x45') + '\x47';
    const auto verificationWith = [&](const std::string& g, const std::string& y) {
        const std::string domain = tlv(0x30, tlv(0x02, p) + tlv(0x02, '\0' + std::string(20, '\xC5')) + tlv(0x02, g));
        const Key key = publicKeyOf(OID::VALUE_DSA_NEW, domain, tlv(0x02, y));
        return owned(realProvider().make_SHA256WithDSA_VerificationAlgorithm(key));
    };
    // Shows that these made-up numbers are accepted as such, so each refusal below is due to the
    // one value that was replaced.
    EXPECT_NE(verificationWith("\2", "\3"), nullptr);
    const std::string stem = p.substr(0, 127);
    // The values 1, p - 1 and p + 1, each tried as g and as y. The powers of 1 are all 1, those of
    // p - 1 are only 1 and p - 1, and p + 1 is 1 again modulo p, so comparing with a plain 1 would
    // not be enough.
    for (const std::string& trivial : {std::string("\1"), stem + '\x46', stem + '\x48'}) {
        EXPECT_ZOV_THROW(verificationWith(trivial, "\3"), ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
        EXPECT_ZOV_THROW(verificationWith("\2", trivial), ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
    }
}

// Drops an INTEGER's leading zero. The magnitude stays, but the top bit is the sign (X.690, 8.3.3), so the number is
// now negative: a reader of bare magnitudes would take both encodings for one key.
void dropLeadingZero(ZOVASNInteger& number) {
    // A copy of its own, since set_value below replaces the octets that it is taken from.
    const std::string octets(zov::asText(number.bytes()));
    // Without a zero in front of a set top bit, the edit would not change the sign and the test
    // would prove nothing. As an example, 00 C5 is 197, and C5 alone is -59.
    ASSERT_TRUE(octets.size() > 1 && octets[0] == '\0' && (octets[1] & 0x80) != 0) << toHex(octets);
    number.set_value(viewOf(octets.substr(1)));
}

// Decodes the structure, lets the caller change its fields and encodes it again, so that the
// lengths around a changed number come out right without any work on the octets.
template <class Numbers, class Edit>
std::string editedDer(const std::string& der, Edit edit, ZOVASNSecurityType security = ASN_NORMAL) {
    Numbers numbers(security);
    readInto(numbers, der);
    edit(numbers);
    return derOf(numbers);
}

TEST(ProviderKeys, NegativeOrZeroNumbersAreRefused) {
    const Factory& provider = realProvider();
    const GenpkeyPair rsa(kRsa), dsa("DSA");
    const auto refused = [](auto make) { EXPECT_ZOV_THROW(make(), ZOVKRYException, ZOVKRY_ERR_INVALID_KEY); };

    // RFC 8017, A.1.1: both numbers are positive.
    const std::string signature = openSslSigns(rsa, "-sha256");
    const auto verifies = [&](const Key& key) {
        return owned(provider.make_SHA256WithRSA_VerificationAlgorithm(key))
            ->verifyData(viewOf(kMessage), viewOf(signature));
    };
    // The unchanged key verifies, so the refusals below come from the edits and not from the
    // signature or the key's form.
    EXPECT_TRUE(verifies(rsa.publicKey));
    const std::string rsaPublic = KeyFields(rsa.publicKey).value;
    using RsaPublic = ZOVASNRSAPublicKey;
    const auto rsaPublicWith = [&](auto edit) {
        return publicKeyOf(OID::VALUE_RSA, fromHex("0500"), editedDer<RsaPublic>(rsaPublic, edit));
    };
    // The exponent 01 00 01 has no leading zero to drop, so it is negated outright: 0x1000000 -
    // 0x010001 = 0xfeffff.
    const Key publicKeys[] = {
        rsaPublicWith([](RsaPublic& n) { dropLeadingZero(n.modulus); }),
        rsaPublicWith([](RsaPublic& n) { n.publicExponent.set_value(viewOf(fromHex("feffff"))); }),  // -65537
        rsaPublicWith([](RsaPublic& n) { n.modulus.set_value(viewOf(fromHex("00"))); }),
        rsaPublicWith([](RsaPublic& n) { n.publicExponent.set_value(viewOf(fromHex("00"))); }),
    };
    for (const Key& key : publicKeys) {
        SCOPED_TRACE(toHex(KeyFields(key).value.substr(0, 12)));
        refused([&] { return verifies(key); });
        // Encryption loads the public key through a maker of its own, which has to refuse the same
        // numbers.
        refused([&] { return owned(provider.make_RSAPKCS_EncryptionAlgorithm(key)); });
    }

    // RFC 8017, A.1.2.
    using RsaPrivate = ZOVASNRSAPrivateKey;
    // Pointers to members let one loop body edit either field. Both numbers need a set top bit, or
    // dropLeadingZero would stop at its assertion.
    for (ZOVASNInteger RsaPrivate::*number : {&RsaPrivate::modulus, &RsaPrivate::prime1}) {
        const Key key = privateKeyOf(
            OID::VALUE_RSA, fromHex("0500"),
            editedDer<RsaPrivate>(
                KeyFields(rsa.privateKey).value, [&](RsaPrivate& n) { dropLeadingZero(n.*number); }, ASN_SECURE));
        refused([&] { return owned(provider.make_SHA256WithRSA_SignatureAlgorithm(key)); });
    }

    // RFC 3279, 2.3.2: p of a 1024-bit domain, and q, have their top bits set.
    const KeyFields x(dsa.privateKey), y(dsa.publicKey);
    // Picks p or q to be edited. The domain comes from the public key, and the private case below
    // combines it with the private value.
    const auto dsaDomainWith = [&](ZOVASNInteger ZOVASNDssParms::*number) {
        return editedDer<ZOVASNDssParms>(y.parameters, [&](ZOVASNDssParms& d) { dropLeadingZero(d.*number); });
    };
    refused([&] {
        return owned(provider.make_SHA256WithDSA_VerificationAlgorithm(
            publicKeyOf(OID::VALUE_DSA, dsaDomainWith(&ZOVASNDssParms::p), y.value)));
    });
    refused([&] {
        return owned(provider.make_SHA256WithDSA_SignatureAlgorithm(
            privateKeyOf(OID::VALUE_DSA, dsaDomainWith(&ZOVASNDssParms::q), x.value)));
    });

    // The prime of a group of RFC 7919 begins with 64 ones.
    const ZOVKRYKeyPair dh = owned(provider.make_DH_PublicKeyGenAlgorithm(2048))->generateKeyPair();
    const KeyFields own(dh.getPrivateKey()), peer(dh.getPublicKey());
    // With those leading ones the prime is stored with a zero in front, so dropping that zero is
    // enough to make it negative.
    const std::string negativeGroup =
        editedDer<ZOVASNDHParms>(peer.parameters, [](ZOVASNDHParms& d) { dropLeadingZero(d.prime); });
    refused([&] {
        return owned(provider.make_DH_PublicKeyComputeAlgorithm(
            publicKeyOf(OID::VALUE_DiffieHellman, negativeGroup, peer.value)));
    });
    const auto agreement = owned(provider.make_DH_PublicKeyComputeAlgorithm(dh.getPublicKey()));
    // The unchanged private key must work with this agreement, or the refusal that follows would
    // say nothing about the sign.
    EXPECT_NO_THROW(agreement->computeSharedSecret(dh.getPrivateKey()));
    // The maker sees just the peer's key; the own key arrives with this call and is checked here.
    // The error must be that of an invalid key, not the one for two keys of different groups.
    refused([&] {
        return agreement->computeSharedSecret(privateKeyOf(OID::VALUE_DiffieHellman, negativeGroup, own.value));
    });
}

TEST(ProviderKeys, LeaveNoSecretInFreedMemory) {
    // The same in either byte order, so that it is found inside OpenSSL's numbers too.
    constexpr std::string_view secret = "ZZZZZZZZZZZZZZZZ";
    // It goes in last, or the test's own strings would leave it in blocks that are used again.
    const auto endingInSecret = [&](Key key) {
        ZOVBuffer blob = key.getKeyBlob();
        // Overwrites the last octets and keeps the length, so the DER lengths in the blob stay
        // right. This requires the private number to be the last thing in the blob, as it is in
        // both keys below.
        blob.truncate(blob.getLength() - secret.size());
        key.setKeyBlob(blob.append(secret.size(), secret.data()));
        return key;
    };
    const GenpkeyPair rsa(kRsa), dsa("DSA"), ec(kP256);
    const Key ecKey = endingInSecret(privateKeyOf(OID::VALUE_EC_ecPublicKey, KeyFields(ec.publicKey).parameters,
                                                  ecPrivateKeyDer(std::string(32, 'x'), "")));
    const Key dsaKey = endingInSecret(
        privateKeyOf(OID::VALUE_DSA, KeyFields(dsa.publicKey).parameters, tlv(0x02, std::string(16, 'x'))));
    const Key aesKey = rawSecretKey(Key::ALGORITHM_AES, secret);
    const Factory& provider = realProvider();
    // Encrypted before the watch starts, so that the decryption below is what brings the secret
    // into memory.
    const ZOVBuffer wrapped =
        owned(provider.make_RSAPKCS_EncryptionAlgorithm(rsa.publicKey))->encryptData(viewOf(secret));

    // Comes after the keys and the wrapped secret are ready, so that it watches the work below and
    // not the preparations.
    const HeapWatch watch(secret);
    // The result is ignored: the private number was replaced and no longer fits the public key,
    // which only selects the algorithm. What counts is that the private key is loaded, used and
    // released.
    belongTogether(ecKey, ec.publicKey);
    belongTogether(dsaKey, dsa.publicKey);
    // The returned plaintext is the secret itself. It is a temporary, so its memory is released at
    // the end of the statement, while the watch is running.
    owned(provider.make_RSAPKCS_DecryptionAlgorithm(rsa.privateKey, nullptr))->decryptData(wrapped.get());
    owned(provider.make_AESCBC_EncryptionAlgorithm(aesKey, viewOf(""), true))->encryptData(viewOf(secret));
    owned(provider.make_SHA1_KeyedDigestAlgorithm(viewOf(secret)))->digestData(viewOf(secret));
    owned(provider.make_PFXDES3KEYWithSHA1_SecretKeyGenAlgorithm(viewOf(secret), viewOf("salt"), 2))->generateKey();
    {
        // Even a structure that its maker did not mark secure.
        ZOVASNPrivateKeyInfo info;
        ecKey.getAsn(info);
        ZOVASNUtility::getDEREncoding(info);
        Key(info).getKeySizeInBits();
    }
    // Read last, after the block above has ended and info has given up its memory.
    EXPECT_EQ(watch.leaks(), 0);
}

TEST(ProviderRsa, EitherHalfEncryptsForTheOther) {
    const Factory& provider = realProvider();
    const GenpkeyPair pair(kRsa);
    const auto encrypted = [&](const Key& key) {
        return bytesOf(owned(provider.make_RSAPKCS_EncryptionAlgorithm(key))->encryptData(viewOf(kMessage)));
    };
    const auto decrypted = [&](const Key& key, const std::string& data) {
        return bytesOf(owned(provider.make_RSAPKCS_DecryptionAlgorithm(key, nullptr))->decryptData(viewOf(data)));
    };
    const std::string secret = encrypted(pair.publicKey);
    pair.dir.write("secret", secret);
    EXPECT_EQ(pair.dir.run("openssl pkeyutl -decrypt -inkey key -in secret"), kMessage);
    EXPECT_EQ(decrypted(pair.privateKey, secret), kMessage);
    EXPECT_EQ(decrypted(pair.publicKey, encrypted(pair.privateKey)), kMessage);
    // The ciphertext grows from 128 to 132 octets. The surplus must make the decryption fail and
    // not simply be cut off.
    EXPECT_ZOV_THROW(decrypted(pair.privateKey, secret + "more"), ZOVKRYException, ZOVKRY_ERR_DECRYPTION_FAILED, "");

    // Decryption without padding gives back the whole block, which starts with the 00 02 of PKCS
    // #1 encryption padding.
    const ZOVBuffer padded =
        owned(provider.make_RSA_DecryptionAlgorithm(pair.privateKey, nullptr))->decryptData(viewOf(secret));
    EXPECT_TRUE(bytesOf(padded).starts_with(fromHex("0002")));
    // RSA without padding has no random part, so encrypting the recovered block must give exactly
    // the same ciphertext. Two PKCS #1 encryptions of one message would differ.
    EXPECT_EQ(bytesOf(owned(provider.make_RSA_EncryptionAlgorithm(pair.publicKey))->encryptData(padded.get())), secret);
}

TEST(ProviderKeyPairs, AreSoundToOpenSslAndHaveTheirSize) {
    const Factory& provider = realProvider();
    const TempDir dir;
    // Returns the parameters of the new key, so that the caller can pass them to a second
    // generator and see whether that one keeps to them. Each call overwrites the files of the one
    // before.
    const auto check = [&](ZOVKRYPublicKeyGenAlgorithm* made, unsigned long bits) {
        const ZOVKRYKeyPair pair = owned(made)->generateKeyPair();
        EXPECT_EQ(pair.getPublicKey().getKeySizeInBits(), bits);
        EXPECT_EQ(pair.getPrivateKey().getKeySizeInBits(), bits);
        EXPECT_TRUE(belongTogether(pair.getPrivateKey(), pair.getPublicKey()));
        dir.write("key", bytesOf(pair.getPrivateKey().getKeyBlob()));
        // Openssl checks the private key and derives the public half from it. The next line
        // compares that half with the one the provider returned.
        dir.run("openssl pkey -inform DER -in key -check -pubout -out pub");
        EXPECT_EQ(pemBodies(dir.read("pub")).at(0), bytesOf(pair.getPublicKey().getKeyBlob()));
        return KeyFields(pair.getPublicKey()).parameters;
    };
    // Just large enough for the SHA-256 signature in belongTogether: a DigestInfo of 51 octets and
    // 11 of padding take 62 of the 64.
    check(provider.make_RSA_PublicKeyGenAlgorithm(512), 512);
    check(provider.make_ECDSA_PublicKeyGenAlgorithm(512), 512);
    check(provider.make_DSA_PublicKeyGenAlgorithm(2048), 2048);
    ZOVASNECParameters curve;
    readInto(curve, check(provider.make_ECDSA_PublicKeyGenAlgorithm(384), 384));
    // A generator that is given a curve must use that very curve and write its parameters in the
    // same encoding.
    EXPECT_EQ(check(provider.make_ECDHE_PublicKeyGenAlgorithm(curve), 384), derOf(curve));
    ZOVASNDssParms domain;
    // A size of 0 asks for the default, which is 1024 bits. The domain made here is then used for
    // another pair, which must carry it unchanged.
    readInto(domain, check(provider.make_DSA_PublicKeyGenAlgorithm(0), 1024));
    EXPECT_EQ(check(provider.make_DSA_PublicKeyGenAlgorithm(domain), 1024), derOf(domain));

    // Sizes that are not offered give a null pointer, not an exception and not a key of some
    // nearby size.
    EXPECT_EQ(provider.make_RSA_PublicKeyGenAlgorithm(511), nullptr);
    EXPECT_EQ(provider.make_DSA_PublicKeyGenAlgorithm(768), nullptr);
    EXPECT_EQ(provider.make_ECDSA_PublicKeyGenAlgorithm(255), nullptr);
}

TEST(ProviderAgreement, EcdhEqualsOpenSslAndNeedsOneCurve) {
    const GenpkeyPair ours("EC -pkeyopt group:P-521"), theirs("EC -pkeyopt group:P-521"), stranger(kP256);
    const auto agreement = owned(realProvider().make_ECDH_PublicKeyComputeAlgorithm(theirs.publicKey));
    // The command runs in our directory, so the peer's file is named by the path of the other one.
    // Comparing whole strings also requires leading zeros of the secret to be kept.
    EXPECT_EQ(bytesOf(agreement->computeSharedSecret(ours.privateKey).getKeyBlob()),
              ours.dir.run("openssl pkeyutl -derive -inkey key -peerkey " + theirs.dir / "pub"));
    // The P-256 key is valid in itself, so it is the computation that fails, and the error is not
    // that of an invalid key.
    EXPECT_ZOV_THROW(agreement->computeSharedSecret(stranger.privateKey), ZOVKRYException,
                     ZOVKRY_ERR_COMPUTEKEY_FAILED);
}

TEST(ProviderAgreement, DhUsesTheLibrarysFormsAndChecksThePeer) {
    const Factory& provider = realProvider();
    const auto secret = [&](const Key& own, const Key& peer) {
        return bytesOf(owned(provider.make_DH_PublicKeyComputeAlgorithm(peer))->computeSharedSecret(own).getKeyBlob());
    };
    Key stranger;
    // The order matters: the first pass leaves its 512-bit public key in stranger, and the second
    // needs it as a peer from another group.
    for (const unsigned long bits : {512, 2048}) {
        const ZOVKRYKeyPair a = owned(provider.make_DH_PublicKeyGenAlgorithm(bits))->generateKeyPair();
        EXPECT_EQ(a.getPrivateKey().getKeySizeInBits(), bits);
        const std::string group = KeyFields(a.getPublicKey()).parameters;
        ZOVASNDHParms domain;
        ASSERT_EQ(readInto(domain, group), 0);
        // The second pair is generated in the group read from the first one's public key, since
        // two sides can agree only within one group.
        const ZOVKRYKeyPair b = owned(provider.make_DH_PublicKeyGenAlgorithm(domain))->generateKeyPair();
        EXPECT_EQ(secret(a.getPrivateKey(), b.getPublicKey()), secret(b.getPrivateKey(), a.getPublicKey()));

        // 4 to the power 3, padded to the length of the prime.
        const auto peer = [&](const std::string& y) { return publicKeyOf(OID::VALUE_DiffieHellman, group, y); };
        // The private value is the INTEGER 3 inside a SEQUENCE, while the public one is the bare
        // octet 4. The result is 64, or 0x40, after 63 zero octets for the 512-bit prime and 255
        // for the 2048-bit one.
        EXPECT_EQ(secret(privateKeyOf(OID::VALUE_DiffieHellman, group, fromHex("3003020103")), peer("\4")),
                  std::string(bits / 8 - 1, '\0') + '\x40');

        const std::string p(zov::asText(domain.prime.bytes()));
        std::string pLessOne = p;
        // The prime is odd, so flipping its lowest bit subtracts one.
        pLessOne.back() ^= 1;
        // The values 0, 1, p - 1 and p all lie outside the range from 2 to p - 2. With any of them
        // the secret could only be 0, 1 or p - 1, whatever the private key.
        for (const std::string& y : {fromHex("00"), fromHex("01"), pLessOne, p}) {
            EXPECT_ZOV_THROW(provider.make_DH_PublicKeyComputeAlgorithm(peer(y)), ZOVKRYException,
                             ZOVKRY_ERR_INVALID_KEY);
        }
        if (bits == 512) stranger = a.getPublicKey();
        if (bits == 2048) {
            // Both keys are sound but belong to different groups, which shows up when they are
            // combined, so the error is the one of the computation.
            EXPECT_ZOV_THROW(secret(a.getPrivateKey(), stranger), ZOVKRYException, ZOVKRY_ERR_COMPUTEKEY_FAILED);
        }
    }
}

}  // namespace
