// Keys, key pairs, key sizes and the DES key checks.
#include "key_forms.h"
#include "support/expect.h"
#include "support/trace.h"

#include <zov/crypto/zovkrykeydh.h>
#include <zov/crypto/zovkrykeydsa.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/x509/keystructures.h>

#include <algorithm>

using namespace zovtest;

namespace {

using Key = ZOVKRYKey;
using OID = ZOVASNOID;

// The 256 octets of 0xC5 give a 2048-bit modulus, the size that the Diffie-Hellman cases expect.
// The zero octet in front keeps the INTEGER positive, because 0xC5 has its top bit set, and it
// must not count towards the size.
const std::string kDhParameters = tlv(0x30, tlv(0x02, '\0' + std::string(256, '\xC5')) + fromHex("020102"));

// Each pair has to survive both ways: the key built from the DER reports its algorithm and size,
// and the structure taken back out of it must encode to the very octets it came from.
TEST(Key, RoundTripsTheKeysOfOpenSslWithTheirSizes) {
    // Sizes are what getKeySizeInBits must report. The 1028-bit row tells a count in half-bytes
    // from one in whole bytes: 1028 is 257 half-bytes, while whole bytes would give 1032. For
    // ED25519 the private field has 2 + 32 octets, which makes 34 * 8 = 272. A curve that the size
    // lookup does not know gives 0 and no exception.
    const struct {
        const char* options;
        Key::Algorithm algorithm;
        unsigned long publicBits, privateBits;
    } cases[] = {
        {"RSA -pkeyopt rsa_keygen_bits:2048", Key::ALGORITHM_RSA, 2048, 2048},
        {"RSA-PSS -pkeyopt rsa_keygen_bits:1028", Key::ALGORITHM_RSA, 1028, 1028},
        {"DSA", Key::ALGORITHM_DSA, 1024, 1024},
        {"EC -pkeyopt group:P-256", Key::ALGORITHM_EC, 256, 256},
        {"EC -pkeyopt group:P-384", Key::ALGORITHM_EC, 384, 384},
        {"EC -pkeyopt group:P-521", Key::ALGORITHM_EC, 512, 512},
        {"EC -pkeyopt group:brainpoolP256r1", Key::ALGORITHM_EC, 0, 0},
        // The private field holds an OCTET STRING, whose two header bytes count.
        {"ED25519", Key::ALGORITHM_ED, 256, 272},
        {"ED448", Key::ALGORITHM_ED, 456, 472},
    };
    for (const auto& c : cases) {
        // The checks in this loop carry no message of their own, so this is what names the failing
        // row.
        SCOPED_TRACE(c.options);
        const GenpkeyPair pair(c.options);
        EXPECT_EQ(pair.publicKey.getAlgorithm(), c.algorithm);
        EXPECT_EQ(pair.privateKey.getAlgorithm(), c.algorithm);
        EXPECT_EQ(pair.publicKey.getKeySizeInBits(), c.publicBits);
        EXPECT_EQ(pair.privateKey.getKeySizeInBits(), c.privateBits);
        EXPECT_TRUE(pair.privateKey.getKeyBlob().isSensitiveData());

        // Sensitivity is checked on the blob above and again on the encoding of the private
        // structure, since getDEREncoding returns a separate buffer that must be marked too.
        ZOVASNSubjectPublicKeyInfo publicInfo;
        pair.publicKey.getAsn(publicInfo);
        EXPECT_EQ(derOf(publicInfo), pair.publicDer);
        ZOVASNPrivateKeyInfo privateInfo;
        pair.privateKey.getAsn(privateInfo);
        EXPECT_EQ(derOf(privateInfo), pair.privateDer);
        EXPECT_TRUE(ZOVASNUtility::getDEREncoding(privateInfo).isSensitiveData());
    }
}

// An identifier that does not fit leaves a key with neither algorithm nor format, and its size
// cannot be asked for, but the blob is kept. EC_ecPrivateKey is a known identifier and works for
// private keys in the size test below; here it is refused because it stands in a public key.
TEST(Key, UnknownIdentifierKeepsTheBytesButHasNoFormat) {
    // The capture has to exist before the keys are made, because making them is what writes the
    // messages. Both keys are built, from left to right, before the loop body first runs, which
    // fixes the order of the two expected texts. The exact comparison also shows that the failing
    // size calls add no message at this level.
    const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::MESSAGE);
    const unsigned int standardDh[] = {1, 2, 840, 10046, 2, 1};
    for (const Key& key :
         {privateKeyOf(standardDh, kDhParameters, "x"), publicKeyOf(OID::VALUE_EC_ecPrivateKey, "", "x")}) {
        EXPECT_EQ(key.getAlgorithm(), Key::ALGORITHM_NONE);
        EXPECT_EQ(key.getFormat(), Key::FORMAT_NONE);
        EXPECT_FALSE(key.getKeyBlob().empty());
        EXPECT_ZOV_THROW(key.getKeySizeInBits(), ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
    }
    EXPECT_EQ(trace.texts(),
              (std::vector<std::string>{"INVALID_ALGORITHM 1.2.840.10046.2.1", "INVALID_ALGORITHM EC_ecPrivateKey"}));
}

// The format decides first how a size is found: from the length of the blob, from a number stored
// in a key record, or from the decoded key structure. Within a structure the algorithm decides
// whether the modulus, the parameters or the curve counts.
TEST(Key, SizeFollowsTheFormatAndTheStructure) {
    const std::string p256 = identifierDer(OID::VALUE_EC_NamedCurve_secp256r1);
    const std::string p384 = identifierDer(OID::VALUE_EC_NamedCurve_secp384r1);
    // The blob is stored under the given format without regard to its content, so the same sixteen
    // octets can be held in two formats and give two sizes.
    const auto held = [](Key::Format format, const ZOVBuffer& blob) {
        return Key(Key::TYPE_PRIVATE, Key::ALGORITHM_RSA, format, blob.get());
    };
    const ZOVBuffer id = bufferOf("id");
    // Sixteen octets are 128 bits as a clear buffer, but FORMAT_NEB reports the plain count, 16.
    // The Kyber and Dilithium parameters are INTEGERs: 0x0300 is 768 and 0x0200 is 512. For a
    // private EC key the curve in the algorithm's parameters wins over the one inside the key, so
    // P-256 outside and P-384 inside give 256. Only when the outer one yields no size does the
    // inner one count, which gives 384. An RSA modulus without content gives 0.
    const std::pair<Key, unsigned long> cases[] = {
        {held(Key::FORMAT_CLEAR_BUFFER, bufferOf("0123456789abcdef")), 128},
        {held(Key::FORMAT_NEB, bufferOf("0123456789abcdef")), 16},
        {held(Key::FORMAT_PKCS11, ZOVPKCS11ASNKeyRecord("token", id, 2048, {}).getBuffer()), 2048},
        {held(Key::FORMAT_CAPI, ZOVCAPIASNKeyRecord("token", id, 3072, {}, {}, {}).getBuffer()), 3072},
        {held(Key::FORMAT_MSCNG, ZOVMSCNGASNKeyRecord("token", id, 4096, {}).getBuffer()), 4096},
        {publicKeyOf(OID::VALUE_DiffieHellman, kDhParameters, "y"), 2048},
        {privateKeyOf(OID::VALUE_DiffieHellman, kDhParameters, "x"), 2048},
        {publicKeyOf(OID::VALUE_ZOV_Kyber, fromHex("02020300"), "y"), 768},
        {privateKeyOf(OID::VALUE_ZOV_Dilithium, fromHex("02020200"), "x"), 512},
        {publicKeyOf(OID::VALUE_EC_ecPublicKey, identifierDer(OID::VALUE_EC_NamedCurve_x448), "y"), 448},
        {publicKeyOf(OID::VALUE_EC_ecPublicKey, fromHex("0500"), "y"), 0},
        {privateKeyOf(OID::VALUE_EC_ecPublicKey, p256, ecPrivateKeyDer("x", p384)), 256},
        {privateKeyOf(OID::VALUE_EC_ecPublicKey, fromHex("06052b8104000a"), ecPrivateKeyDer("x", p384)), 384},
        {privateKeyOf(OID::VALUE_EC_ecPrivateKey, "", ecPrivateKeyDer("x", p256)), 256},
        {privateKeyOf(OID::VALUE_EC_ecPrivateKey, "", ecPrivateKeyDer("x", "")), 0},
        {publicKeyOf(OID::VALUE_RSA, "", fromHex("3005 0200 020103")), 0},
    };
    for (const auto& [key, bits] : cases) EXPECT_EQ(key.getKeySizeInBits(), bits) << dumpOf(key);

    // Absent parameters are an error, unlike the NULL parameters (0500) above, for which an EC key
    // reports 0. Octets that cannot be decoded raise an exception too and are not reported as size
    // 0.
    EXPECT_ZOV_THROW(publicKeyOf(OID::VALUE_ZOV_Kyber, "", "y").getKeySizeInBits(), ZOVASNException, ASN_NO_MORE_DATA);
    EXPECT_THROW(publicKeyOf(OID::VALUE_EC_ecPublicKey, "", "y").getKeySizeInBits(), ZOVASNException);
    EXPECT_THROW(privateKeyOf(OID::VALUE_RSA, "", "junk").getKeySizeInBits(), ZOVASNException);
}

// The type is tested before the format. The raw AES key is wrong in both, so the first call names
// the type; once setType has put that right, the clear-buffer format is what remains to be
// refused.
TEST(Key, GivesAStructureOnlyForItsOwnTypeAndFormat) {
    ZOVASNPrivateKeyInfo info;
    Key key = rawSecretKey(Key::ALGORITHM_AES, "secret");
    EXPECT_ZOV_THROW(key.getAsn(info), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "key contains invalid key type");
    key.setType(Key::TYPE_PRIVATE);
    EXPECT_ZOV_THROW(key.getAsn(info), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "key contains invalid key format");
}

// The order of the steps matters. Building a key straight from an unmarked buffer is refused,
// whereas setKeyBlob accepts the buffer and marks the caller's own object as sensitive. That is
// why the same construction succeeds afterwards.
TEST(Key, BlobIsAlwaysSensitiveAndCopiesAreIndependent) {
    const ZOVBuffer plain = bufferOf("secret");
    EXPECT_ZOV_THROW(Key{ZOVFastBuffer(plain)}, ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "key is not sensitive");

    Key key;
    key.setKeyBlob(plain);
    EXPECT_TRUE(plain.isSensitiveData());
    EXPECT_EQ(Key(ZOVFastBuffer(plain)).getFormat(), Key::FORMAT_SENSITIVE_BUFFER);

    // The copy is taken before the blob is replaced and must still hold the old octets. Even an
    // empty blob has to be marked sensitive.
    const Key copy = key;
    key.setKeyBlob(viewOf(""));
    EXPECT_TRUE(key.getKeyBlob().empty());
    EXPECT_TRUE(key.getKeyBlob().isSensitiveData());
    EXPECT_EQ(bytesOf(copy.getKeyBlob()), "secret");
}

// A key from a SubjectPublicKeyInfo holds its DER: the octets that it was read from while nothing has changed since
// and they are DER, and what writing it gives otherwise, after every kind of change and for every other encoding.
TEST(Key, FromAKeyInfoHoldsItsDerThroughEveryChange) {
    using Info = ZOVASNSubjectPublicKeyInfo;
    // An uncompressed P-256 point has this shape: 0x04 and two coordinates of 32 octets. It need
    // not lie on the curve, since these checks only compare encodings.
    const std::string point = '\x04' + std::string(64, '\x5A');
    const std::string ecKey = fromHex("06072A8648CE3D0201"), p256 = fromHex("06082A8648CE3D030107");
    // The zero octet that opens the BIT STRING says that no bits of its last octet are unused.
    const std::string received = tlv(0x30, tlv(0x30, ecKey + p256) + tlv(0x03, '\0' + point));
    // A valid key of another algorithm and length, 32 octets against 91, so that reading it over
    // the first one replaces every part.
    const std::string rsa = tlv(0x30, tlv(0x30, fromHex("06092A864886F70D010101 0500")) +
                                          tlv(0x03, '\0' + tlv(0x30, fromHex("020300C5C5 0203010001"))));
    // An encoding that fails, as of an emptied structure, gives no key either way.
    const auto quietly = [](const auto& make) {
        // Turning an exception into text lets two failures compare as equal, while a failure on
        // one side only still shows up as a difference.
        try {
            return make();
        } catch (const ZOVException&) {
            return std::string("(thrown)");
        }
    };
    // The key must hold exactly what encoding the structure gives now. The second check guards the
    // test itself: if a change had no effect, the old octets would pass the first check and prove
    // nothing.
    const auto check = [&](const Info& info, const std::string& unwanted, const std::string& label) {
        const std::string written = quietly([&] { return derOf(info); });
        EXPECT_EQ(quietly([&] { return bytesOf(Key::create(info).getKeyBlob()); }), written) << label;
        EXPECT_NE(written, unwanted) << label;
    };

    // Flipping one bit always yields a different value without changing the length: the last 0x5A
    // of the point becomes 0x5B.
    const auto flipLast = [](unsigned char* octets, unsigned int length) { octets[length - 1] ^= 1; };
    // Each entry alters the structure by another route: through a setter, through a pointer into
    // the stored value, through a hook that runs during reading, by reading anew, or by emptying
    // it. An ASSERT that fails in one of these lambdas leaves only the lambda, so the check after
    // it still runs.
    const std::pair<const char*, std::function<void(Info&)>> changes[] = {
        {"key set", [&](Info& info) { ASSERT_EQ(info.subjectPublicKey.set_value(viewOf("\x04\x01")), 0); }},
        {"parameters set", [&](Info& info) { ASSERT_EQ(info.algorithm.parameters.set_value(viewOf("\x05")), 0); }},
        {"identifier set", [&](Info& info) { ASSERT_EQ(info.algorithm.algorithm.set_value(OID::VALUE_RSA), 0); }},
        {"key through its pointer",
         [&](Info& info) {
             // Writing through the pointer calls no setter, so the structure gets no notice of the
             // change. The BIT STRING counts in bits, hence the division by eight: 520 bits are 65
             // octets.
             unsigned char* bits = nullptr;
             unsigned int count = 0;
             ASSERT_EQ(info.subjectPublicKey.get_value(bits, count), 0);
             flipLast(bits, count / 8);
         }},
        {"parameters through their pointer",
         [&](Info& info) {
             unsigned char* octets = nullptr;
             unsigned int length = 0;
             ASSERT_EQ(info.algorithm.parameters.get_value(octets, length), 0);
             flipLast(octets, length);
         }},
        {"a child's hook on reading again",
         [&](Info& info) {
             // The octets read are the same as before, but the hook then changes the value. A key
             // that took the octets just read would miss that.
             info.subjectPublicKey.set_postread([](ZOVASNObject* key, ZOVASNCBuffer&, int) {
                 static_cast<ZOVASNBitString*>(key)->set_value(viewOf("\x04\x02"));
             });
             ASSERT_EQ(readInto(info, received), 0);
         }},
        {"its own hook on reading again",
         [&](Info& info) {
             info.set_postread([](ZOVASNObject* read, ZOVASNCBuffer&, int) {
                 static_cast<Info*>(read)->algorithm.algorithm.set_value(OID::VALUE_RSA);
             });
             ASSERT_EQ(readInto(info, received), 0);
         }},
        {"read again", [&](Info& info) { ASSERT_EQ(readInto(info, rsa), 0); }},
        {"read again and failed", [&](Info& info) { ASSERT_NE(readInto(info, rsa.substr(0, 20)), 0); }},
        {"emptied", [&](Info& info) { info.empty(); }},
    };
    // Every change starts from a freshly read structure, so no hook or value carries over. A key
    // is also made before the change, which shows that an earlier call does not settle what a
    // later one returns.
    for (const auto& [label, change] : changes) {
        Info info;
        ASSERT_EQ(readInto(info, received), 0);
        EXPECT_EQ(bytesOf(Key::create(info).getKeyBlob()), received);
        change(info);
        check(info, received, label);
    }

    // Read in other forms than DER, each of which writing changes.
    const std::pair<const char*, std::string> encodings[] = {
        {"long length", fromHex("3081") + received.substr(1)},
        {"long length of the parameters",
         tlv(0x30, tlv(0x30, ecKey + fromHex("068108") + p256.substr(2)) + tlv(0x03, '\0' + point))},
        {"identifier with a leading 0x80",
         tlv(0x30, tlv(0x30, fromHex("06082A808648CE3D0201") + p256) + tlv(0x03, '\0' + point))},
        {"unused bits set", tlv(0x30, tlv(0x30, ecKey + p256) + tlv(0x03, '\x01' + point.substr(0, 64) + '\x5B'))},
    };
    // These forms are readable but not DER. The length 0x59 fits in one octet and needs no 0x81
    // before it; the 0x80 only pads a component of the identifier; and with one unused bit the
    // last octet 0x5B has that bit set, where DER wants zero. The key must therefore hold the
    // rewritten octets and not those received.
    for (const auto& [label, ber] : encodings) {
        Info info;
        ASSERT_EQ(readInto(info, ber), 0) << label;
        check(info, ber, label);
    }
}

// Each neighbouring pair differs so that an earlier criterion has to overrule a later one. "zz"
// under DES comes before "z" under AES because the algorithm outranks the bytes. Of two blobs that
// differ in length the shorter comes first, so "z" precedes "aa".
TEST(Key, ComparesByTypeThenFormatThenAlgorithmThenBytes) {
    const Key ascending[] = {
        {Key::TYPE_PUBLIC, Key::ALGORITHM_EC, Key::FORMAT_NEB, viewOf("zz")},
        {Key::TYPE_SECRET, Key::ALGORITHM_DES, Key::FORMAT_CLEAR_BUFFER, viewOf("zz")},
        {Key::TYPE_SECRET, Key::ALGORITHM_AES, Key::FORMAT_CLEAR_BUFFER, viewOf("z")},
        {Key::TYPE_SECRET, Key::ALGORITHM_AES, Key::FORMAT_CLEAR_BUFFER, viewOf("aa")},
        {Key::TYPE_SECRET, Key::ALGORITHM_RSA, Key::FORMAT_NEB, viewOf("a")},
    };
    // Both directions are compared, since a comparison that is not antisymmetric would break
    // sorted containers. A copy must compare as equal.
    for (size_t i = 1; i < std::size(ascending); ++i) {
        EXPECT_LT(ascending[i - 1].compare(ascending[i]), 0) << i;
        EXPECT_GT(ascending[i].compare(ascending[i - 1]), 0) << i;
        EXPECT_EQ(ascending[i].compare(Key(ascending[i])), 0) << i;
    }
}

// An algorithm number without a name is printed as "?" and the number, and the blob of the secret
// key leaves its place in the dump blank.
TEST(Key, DumpShowsNoSecret) {
    EXPECT_EQ(
        dumpOf(rawSecretKey(Key::Algorithm{11}, "secret")),
        "ZOVKRYKey\n Algorithm: ?: 11\n Format   : FORMAT_CLEAR_BUFFER\n Type     : TYPE_SECRET\n KeyRecord: \n > ");

    // Everything but hex digits is dropped and the rest is lowercased, so the search finds the
    // value however the dump groups, breaks or capitalises it.
    const auto shows = [](const Key& key) {
        std::string text = dumpOf(key);
        std::erase_if(text, [](char c) { return !std::isxdigit(c); });
        std::transform(text.begin(), text.end(), text.begin(), zov::toLowerAscii);
        return text.find("a5a5a5a5") != std::string::npos;
    };
    const std::string value(32, '\xA5');
    const std::string curve = identifierDer(OID::VALUE_EC_NamedCurve_secp256r1);
    // The public key proves that the search can find the value at all; without it the three
    // negative checks could pass for the wrong reason. The RSA case holds octets that are no RSA
    // structure, so a key that cannot be decoded must not be printed raw either.
    EXPECT_TRUE(shows(publicKeyOf(OID::VALUE_EC_ecPublicKey, curve, value)));
    EXPECT_FALSE(shows(privateKeyOf(OID::VALUE_EC_ecPublicKey, curve, ecPrivateKeyDer(value, ""))));
    EXPECT_FALSE(shows(privateKeyOf(OID::VALUE_RSA, "", value)));
    EXPECT_FALSE(shows(privateKeyOf(OID::VALUE_EC_NamedCurve_x25519, "", value)));

    // A record only refers to a key in a token, by label and identifier, so its fields are shown
    // although the key is private.
    const ZOVBuffer record = ZOVPKCS11ASNKeyRecord("my token", bufferOf("id"), 2048, {}).getBuffer();
    EXPECT_TRUE(dumpOf(Key(Key::TYPE_PRIVATE, Key::ALGORITHM_RSA, Key::FORMAT_PKCS11, record.get()))
                    .ends_with("\n  TokenLabel: my token\n  ObjectId  :   " + dumpOf(bufferOf("id")) +
                               "\n  KeySize   :   2048"));
}

// The digest is kept where the key's algorithm has a signature for it. Otherwise SHA-256 takes its
// place: MD5 with RSA, SHA-1 with Dilithium and an unknown digest with EC all end there, without
// an exception.
TEST(Key, ChoosesASignatureForAnyAlgorithmAndDigest) {
    const std::tuple<Key::Algorithm, OID::Type, OID::Type> cases[] = {
        {Key::ALGORITHM_RSA, OID::SHA1DigestAlgorithm, OID::SHA1WithRSASignature},
        {Key::ALGORITHM_RSA, OID::MD5DigestAlgorithm, OID::SHA256WithRSASignature},
        {Key::ALGORITHM_DSA, OID::SHA512DigestAlgorithm, OID::SHA512WithDSASignature},
        {Key::ALGORITHM_DILITHIUM, OID::SHA1DigestAlgorithm, OID::ZOV_Dilithium_with_SHA256},
        {Key::ALGORITHM_DH, OID::SHA384DigestAlgorithm, OID::EC_ecdsa_with_SHA384},
        {Key::ALGORITHM_EC, OID::Unknown, OID::EC_ecdsa_with_SHA256},
    };
    for (const auto& [algorithm, digestType, expected] : cases) {
        ZOVASNObjectID digest;
        OID::type2oid(digest, digestType);
        ZOVASNAlgorithmID signature;
        Key::getSignatureAlg(signature, algorithm, digest);
        EXPECT_EQ(OID::oid2Type(signature.algorithm), expected);
    }
}

// Copies refer to the same private key object, as the equal addresses show. Assigning a pair that
// already shares the key must not lose it. setPrivateKey gives its own pair a new object instead
// of writing into the shared one, so the copy keeps "first".
TEST(KeyPair, CopiesShareOnePrivateKey) {
    ZOVKRYKeyPair pair;
    EXPECT_ZOV_THROW(pair.getPrivateKey(), ZOVException, ZOV_ERR_INVALID_DATA);
    pair.setPrivateKey(rawSecretKey(Key::ALGORITHM_AES, "first"));
    const ZOVKRYKeyPair copy = pair;
    pair = copy;
    EXPECT_EQ(&pair.getPrivateKey(), &copy.getPrivateKey());
    pair.setPrivateKey(rawSecretKey(Key::ALGORITHM_AES, "second"));
    EXPECT_EQ(bytesOf(copy.getPrivateKey().getKeyBlob()), "first");
}

TEST(DomainKeys, RefuseAnotherAlgorithmAndStayUnchanged) {
    const Key original = privateKeyOf(OID::VALUE_DiffieHellman, kDhParameters, "x");
    const Key rsa = publicKeyOf(OID::VALUE_RSA, "", "y");
    ZOVKRYKeyDH dh(original);
    // Assigning through the base type must not get round the algorithm check. The comparison
    // afterwards shows that the refusal comes before any field has changed.
    Key& asPlain = dh;
    EXPECT_ZOV_THROW(asPlain = rsa, ZOVException, ZOV_ERR_INVALID_DATA, "key alg missmatch: error 1");
    EXPECT_EQ(dh.compare(original), 0);
    EXPECT_ZOV_THROW(ZOVKRYKeyDH{rsa}, ZOVException, ZOV_ERR_INVALID_DATA);
    EXPECT_ZOV_THROW(ZOVKRYKeyDSA().setAlgorithm(Key::ALGORITHM_DH), ZOVException, ZOV_ERR_INVALID_DATA);

    // From a structure the refusal is a ZOVKRYException with ZOV_ERR_INVALID_ARGUMENT, not the
    // ZOV_ERR_INVALID_DATA that a key of the wrong algorithm gives. Callers that tell errors apart
    // have to expect both.
    ZOVASNSubjectPublicKeyInfo info;
    rsa.getAsn(info);
    EXPECT_ZOV_THROW(ZOVKRYKeyDH{info}, ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "not DH");
    EXPECT_ZOV_THROW(ZOVKRYKeyDSA{info}, ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "not DSA");
}

TEST(DomainKeys, CopiesAreEqualAndStaySensitive) {
    // Copy construction and assignment to a default-constructed key are separate paths, and both
    // have to carry the mark. The blob "x" is no DER, so neither path may depend on decoding it.
    const auto check = []<class DomainKey>(const DomainKey& original) {
        DomainKey copy(original), assigned;
        assigned = original;
        for (const DomainKey* each : {&copy, &assigned}) {
            EXPECT_EQ(each->compare(original), 0);
            EXPECT_TRUE(each->getKeyBlob().isSensitiveData());
        }
    };
    check(ZOVKRYKeyDH(Key::TYPE_PRIVATE, Key::FORMAT_ASNPRIVATEKEYINFO_DER, viewOf("x")));
    check(ZOVKRYKeyDSA(Key::TYPE_PRIVATE, Key::FORMAT_ASNPRIVATEKEYINFO_DER, viewOf("x")));
}

TEST(DomainKeys, DsaParametersComeInTwoLayoutsOrNotAtAll) {
    // The integers 23, 11 and 4 form a tiny but consistent set for p, q and g: 11 divides 22, and
    // 4 to the power 11 is 1 modulo 23.
    const std::string three = fromHex("3009 020117 02010b 020104");
    // The parameters are decoded and encoded again, so the result is in the three-integer layout
    // whichever layout went in.
    const auto parametersOf = [](const std::string& der) {
        ZOVASNPrivateKeyInfo info;
        privateKeyOf(OID::VALUE_DSA, der, "x").getAsn(info);
        ZOVASNDssParms parameters;
        ZOVKRYKeyDSA::getParameters(parameters, info);
        return derOf(parameters);
    };
    EXPECT_EQ(parametersOf(three), three);
    EXPECT_EQ(parametersOf(withFourIntegers(three)), three);
    EXPECT_ZOV_THROW(parametersOf(withFourIntegers(withFourIntegers(three))), ZOVASNException, ASN_UNCONSUMED_DATA);

    // A DSA key may carry no parameters of its own, which is reported as missing data. A
    // default-constructed key fails earlier, because its format is not one that holds a structure.
    ZOVASNDssParms parameters;
    const ZOVKRYKeyDSA inherited(Key::TYPE_PUBLIC, Key::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER,
                                 publicKeyOf(OID::VALUE_DSA_NEW, "", "y").getKeyBlob().get());
    EXPECT_ZOV_THROW(inherited.getParameters(parameters), ZOVASNException, ASN_NO_MORE_DATA);
    EXPECT_ZOV_THROW(ZOVKRYKeyDSA().getParameters(parameters), ZOVException, ZOV_ERR_INVALID_DATA, "wrong format");
}

// Leading zero digits do not count: 0100 has three digits left, so 12 bits. A zero still takes one
// half-byte, 4 bits, while an INTEGER without content gives 0. One that was never set is an error
// instead.
TEST(KeyStructures, IntegersCountInHalfBytes) {
    const std::pair<const char*, unsigned long> cases[] = {{"", 0},      {"00", 4},     {"0f", 4},  {"10", 8},
                                                           {"0100", 12}, {"000001", 4}, {"00ff", 8}};
    for (const auto& [content, bits] : cases) {
        ZOVASNInteger integer;
        ASSERT_EQ(readInto(integer, tlv(0x02, fromHex(content))), 0);
        EXPECT_EQ(ZOVKRYUtility::getZOVASNIntegerBits(integer), bits) << content;
    }
    EXPECT_ZOV_THROW(ZOVKRYUtility::getZOVASNIntegerBits(ZOVASNInteger()), ZOVASNException, ASN_VALUE_NOT_SET);
}

TEST(KeyStructures, DecodersTakeOnlyTheirOwnAlgorithm) {
    const GenpkeyPair rsa("RSA -pkeyopt rsa_keygen_bits:512");
    ZOVASNPrivateKeyInfo rsaInfo, ecInfo;
    rsa.privateKey.getAsn(rsaInfo);
    privateKeyOf(OID::VALUE_EC_ecPrivateKey, "", ecPrivateKeyDer("scalar", "")).getAsn(ecInfo);
    ZOVASNSubjectPublicKeyInfo publicInfo;
    rsa.publicKey.getAsn(publicInfo);

    // Both private structures are filled first, then offered a key of the wrong algorithm, and
    // only then compared. The last two checks thus also show that a refused call leaves the
    // earlier content in place.
    ZOVASNRSAPublicKey rsaPublic;
    ZOVASNRSAPrivateKey rsaPrivate;
    ZOVASNECPrivateKey ecPrivate;
    ZOVKRYUtility::getZOVASNRSAPublicKey(publicInfo, rsaPublic);
    ZOVKRYUtility::getZOVASNRSAPrivateKey(rsaInfo, rsaPrivate);
    ZOVKRYUtility::getZOVASNECPrivateKey(ecInfo, ecPrivate);
    EXPECT_ZOV_THROW(ZOVKRYUtility::getZOVASNRSAPrivateKey(ecInfo, rsaPrivate), ZOVASNException, -1);
    EXPECT_ZOV_THROW(ZOVKRYUtility::getZOVASNECPrivateKey(rsaInfo, ecPrivate), ZOVASNException, -1);
    EXPECT_EQ(derOf(rsaPrivate.modulus), derOf(rsaPublic.modulus));
    EXPECT_EQ(zov::asText(ecPrivate.privateKey.bytes()), "scalar");
}

TEST(KeyStructures, BitStringsConvertWholeOrNotAtAll) {
    // Four bits of the second octet are unused, yet both octets are returned. Converting nothing
    // replaces the old value and leaves just the count of unused bits, 030100.
    ZOVASNBitString bits;
    ASSERT_EQ(readInto(bits, fromHex("0303 04 abc0")), 0);
    EXPECT_EQ(toHex(bytesOf(ZOVKRYUtility::convertBitString(bits))), "abc0");
    ZOVKRYUtility::convertBitString(viewOf(""), bits);
    EXPECT_EQ(toHex(derOf(bits)), "030100");

    // So many bits would wrap to 8. The bytes are never read.
    const unsigned char byte = 0;
    EXPECT_ZOV_THROW(ZOVKRYUtility::convertBitString(ZOVASNCBuffer(&byte, (1U << 29) + 1), bits), ZOVASNException,
                     ASN_VALUE_OVERFLOW);
}

// The key, without parity, whose key-schedule halves repeat these two 4-bit patterns (FIPS 46-3, Permuted Choice 1).
std::string desKeyWithHalves(unsigned int c, unsigned int d) {
    // Positions count from 1 at the top bit of the first octet. The first 28 entries fill one half
    // and the other 28 the second. No multiple of 8 occurs, so the parity bits stay zero.
    constexpr int kChoice[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                 35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                 46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
    std::string key(8, '\0');
    for (int i = 0; i < 56; ++i) {
        const int at = kChoice[i] - 1;
        // The pattern is used from its highest bit down and restarts every four entries; as 28 is
        // a multiple of four, the second half begins at the start of its own pattern. For i = 0
        // the entry 57 gives at = 56, so bit 3 of c goes to the top bit of key[7].
        if ((i < 28 ? c : d) >> (3 - i % 4) & 1) key[at / 8] = static_cast<char>(key[at / 8] | 0x80 >> at % 8);
    }
    return key;
}

TEST(DesKeys, RefusesExactlyTheKeysWithShortPatternsInAnyPlace) {
    const auto valid = [](const std::string& bytes) {
        return ZOVKRYUtility::TDEAValidate(rawSecretKey(Key::ALGORITHM_DES3KEY, bytes));
    };
    const std::string good = fromHex("0123456789abcdef");
    // All 256 pairs of patterns are tried. Eight patterns for each half make 64 refused keys, the
    // number of weak, semi-weak and possibly weak DES keys taken together.
    for (unsigned int c = 0; c < 16; ++c) {
        for (unsigned int d = 0; d < 16; ++d) {
            // The eight patterns are those with an even number of ones.
            const bool refused = !__builtin_parity(c) && !__builtin_parity(d);
            // The tested part goes to the front, the middle or the end, depending on c + d: for c
            // = 5 and d = 3, 8 % 3 * 8 is 16, the last place. The string is built anew each time
            // because insert changes it. Accepted parts have no parity set, so parity plays no
            // role in this check.
            std::string key = good + good;
            EXPECT_EQ(valid(key.insert((c + d) % 3 * 8, desKeyWithHalves(c, d))), !refused) << c << " " << d;
        }
    }
    // Three equal parts are accepted, but two parts are not, and neither is a key whose type is
    // not secret.
    EXPECT_TRUE(valid(good + good + good));
    EXPECT_FALSE(valid(good + good));
    EXPECT_FALSE(ZOVKRYUtility::TDEAValidate(
        {Key::TYPE_PRIVATE, Key::ALGORITHM_DES3KEY, Key::FORMAT_CLEAR_BUFFER, viewOf(good + good + good)}));

    // Only the lowest bit of an octet may change, to make the number of ones odd: 00 becomes 01
    // and ff becomes fe, while 01, fe and 10 already fit. The length need not be a multiple of
    // eight, and the result is marked although the input was not.
    const ZOVBuffer corrected = ZOVKRYUtility::DesParityCorrect(bufferOf(fromHex("0001fffe10")));
    EXPECT_EQ(toHex(bytesOf(corrected)), "0101fefe10");
    EXPECT_TRUE(corrected.isSensitiveData());
}

}  // namespace
