// Keys and key pairs.
#include "asn1/elements.h"
#include "internal/x509/exactencoding.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykeydh.h>
#include <zov/crypto/zovkrykeydsa.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <string>

namespace {

// Keeps a key as a type, an algorithm, a format and a blob of octets, and converts between that
// and the ASN.1 key structures. Building from a structure ends in takeStructure, which writes the
// DER where it is still lacking and derives the algorithm from the identifier. getAsn goes the
// other way through decodeBlob, which checks type and format first. For the DER formats, size
// queries decode the blob afresh on each call. The tables map identifiers to algorithms, values to
// names, and digests to signature identifiers.
constexpr char kSource[] = "src/zovkrykey";

using enum ZOVKRYKey::Algorithm;

// Indexed by value; null where a value has no name.
constexpr const char* kTypeNames[] = {"TYPE_NONE", "TYPE_PUBLIC", "TYPE_PRIVATE", "TYPE_SECRET", "TYPE_SHARED_SECRET"};
// The null holds place 11, so that ALGORITHM_KYBER is found at 12; without it each later name
// would move down by one.
constexpr const char* kAlgorithmNames[] = {
    "ALGORITHM_NONE",    "ALGORITHM_RSA",       "ALGORITHM_DSA", "ALGORITHM_DH",  "ALGORITHM_DES", "ALGORITHM_DES2KEY",
    "ALGORITHM_DES3KEY", "ALGORITHM_RC2",       "ALGORITHM_RC4", "ALGORITHM_AES", "ALGORITHM_EC",  nullptr,
    "ALGORITHM_KYBER",   "ALGORITHM_DILITHIUM", "ALGORITHM_ED"};
constexpr const char* kFormatNames[] = {"FORMAT_NONE",
                                        "FORMAT_CLEAR_BUFFER",
                                        nullptr,
                                        "FORMAT_ASNSUBJECTPUBLICKEYINFO_DER",
                                        "FORMAT_ASNPRIVATEKEYINFO_DER",
                                        "FORMAT_PKCS11",
                                        "FORMAT_CAPI",
                                        "FORMAT_MSCNG",
                                        "FORMAT_NEB"};

// Prints a number where the table has no name: format 2 has a null entry and comes out as "?: 2".
// A value past the end is treated alike, and the cast shows 0xFFFFFFFF as -1.
std::ostream& dumpName(std::ostream& out, std::span<const char* const> names, unsigned int value) {
    if (value < names.size() && names[value]) return out << names[value] << std::flush;
    return out << "?: " << std::to_string(static_cast<int>(value)) << std::flush;
}

struct KeyIdentifier {
    zov::Arcs arcs;
    ZOVKRYKey::Algorithm algorithm;
    // Marks an identifier that counts only in a private key; in a public key it is passed over and
    // yields ALGORITHM_NONE.
    bool privateOnly = false;
};

// Several identifiers may lead to one algorithm, as plain RSA and RSASSA-PSS do, so the identifier
// cannot be recovered from the algorithm alone.
constexpr KeyIdentifier kKeyIdentifiers[] = {
    {ZOVASNOID::VALUE_RSA, ALGORITHM_RSA},
    {ZOVASNOID::VALUE_RSASSAPSSSignature, ALGORITHM_RSA},
    {ZOVASNOID::VALUE_EC_ecPublicKey, ALGORITHM_EC},
    {ZOVASNOID::VALUE_EC_ecPrivateKey, ALGORITHM_EC, true},
    {ZOVASNOID::VALUE_DSA, ALGORITHM_DSA},
    {ZOVASNOID::VALUE_DSA_NEW, ALGORITHM_DSA},
    {ZOVASNOID::VALUE_DiffieHellman, ALGORITHM_DH},
    {ZOVASNOID::VALUE_ZOV_Kyber, ALGORITHM_KYBER},
    {ZOVASNOID::VALUE_ZOV_Dilithium, ALGORITHM_DILITHIUM},
    {ZOVASNOID::VALUE_EC_NamedCurve_ed25519, ALGORITHM_ED},
    {ZOVASNOID::VALUE_EC_NamedCurve_ed448, ALGORITHM_ED},
};

ZOVKRYKey::Algorithm algorithmOf(const ZOVASNAlgorithmID& identifier, ZOVKRYKey::Type type) {
    for (const KeyIdentifier& known : kKeyIdentifiers) {
        if (known.privateOnly && type != ZOVKRYKey::TYPE_PRIVATE) continue;
        if (identifier.algorithm.is_equal(known.arcs)) return known.algorithm;
    }
    return ALGORITHM_NONE;
}

// Completes a key that has its type and format, and its blob where the caller had the DER of `structure`, from writing
// `structure` when the blob is empty. A public key is written as any other value, so that its tree keeps the encoding
// for the next key made from it; the blob is marked sensitive either way.
void takeStructure(ZOVKRYKey& key, const ZOVASNObject& structure, const ZOVASNAlgorithmID& identifier) {
    if (key.getKeyBlob().empty()) {
        ZOVASNBuffer written(key.getType() == ZOVKRYKey::TYPE_PRIVATE ? ASN_SECURE : ASN_NORMAL);
        ZOV_CHECK_ASN(structure.write(written));
        key.setKeyBlob(ZOVBuffer(std::move(written)));
    }
    key.setAlgorithm(algorithmOf(identifier, key.getType()));
    // A key whose algorithm is unknown keeps its blob but loses its format. No exception is thrown
    // here; getAsn and getKeySizeInBits throw later, when the key is used.
    if (key.getAlgorithm() != ALGORITHM_NONE) return;
    key.setFormat(ZOVKRYKey::FORMAT_NONE);
    ZOV_TRACE_MESSAGE(ZOVTrace::KRY, "INVALID_ALGORITHM " << zov::nameOrArcs(identifier.algorithm).view());
}

void decodeBlob(const ZOVKRYKey& key, ZOVKRYKey::Type type, ZOVKRYKey::Format format, ZOVASNObject& structure) {
    // Both checks come before the decoding, so a mismatch throws and leaves `structure` untouched.
    if (key.getType() != type) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "key contains invalid key type");
    if (key.getFormat() != format) {
        ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "key contains invalid key format");
    }
    // Every blob is sensitive, but a public key must not pass that on to the certificate that it is read into.
    const ZOVASNSecurityType security = type == ZOVKRYKey::TYPE_PRIVATE ? ASN_SECURE : ASN_NORMAL;
    ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(key.getKeyBlob().bytes(), security), structure);
}

// `field` holds the key itself, whose length is the size where the algorithm has no rule of its own.
template <class Info>
unsigned long sizeOf(const Info& info, ZOVKRYKey::Algorithm algorithm, zov::Bytes field) {
    switch (algorithm) {
        case ALGORITHM_RSA: return ZOVKRYUtility::getModulusBits_RSA(info);
        case ALGORITHM_DSA: return ZOVKRYKeyDSA::getKeySizeInBits(info);
        case ALGORITHM_DH: return ZOVKRYKeyDH::getKeySizeInBits(info);
        case ALGORITHM_EC: return ZOVKRYUtility::getKeyBits_EC(info);
        case ALGORITHM_KYBER: return ZOVKRYUtility::getKeyBits_Kyber(info);
        case ALGORITHM_DILITHIUM: return ZOVKRYUtility::getKeyBits_Dilithium(info);
        // ALGORITHM_ED ends here, and so does an identifier that was not recognised. A public key
        // field of 32 octets gives 256.
        default: return 8 * field.size();
    }
}

template <class Info>
void dumpStructure(std::ostream& out, const ZOVKRYKey& key, ZOVASNSecurityType security) {
    try {
        Info info(security);
        // Decoding comes before any output, so a key that fails at this step adds nothing to the
        // stream.
        key.getAsn(info);
        info.dump(out << "\n > ");
    } catch (const ZOVException&) {
        // A dump is most wanted for the key that does not decode.
    }
}

// The signature identifiers for SHA-1, SHA-256, SHA-384 and SHA-512.
constexpr zov::Arcs kDigests[] = {ZOVASNOID::VALUE_SHA1DigestAlgorithm, ZOVASNOID::VALUE_SHA256DigestAlgorithm,
                                  ZOVASNOID::VALUE_SHA384DigestAlgorithm, ZOVASNOID::VALUE_SHA512DigestAlgorithm};
// The column of SHA-256, used for a digest that kDigests does not list.
constexpr size_t kDefaultDigest = 1;
// The signature tables must keep the column order of kDigests, because getSignatureAlg indexes
// them with the column found there.
constexpr zov::Arcs kRsaSignatures[] = {ZOVASNOID::VALUE_SHA1WithRSASignature, ZOVASNOID::VALUE_SHA256WithRSASignature,
                                        ZOVASNOID::VALUE_SHA384WithRSASignature,
                                        ZOVASNOID::VALUE_SHA512WithRSASignature};
constexpr zov::Arcs kDsaSignatures[] = {ZOVASNOID::VALUE_SHA1WithDSASignature, ZOVASNOID::VALUE_SHA256WithDSASignature,
                                        ZOVASNOID::VALUE_SHA384WithDSASignature,
                                        ZOVASNOID::VALUE_SHA512WithDSASignature};
// Dilithium has no form with SHA-1.
constexpr zov::Arcs kDilithiumSignatures[] = {
    ZOVASNOID::VALUE_ZOV_Dilithium_with_SHA256, ZOVASNOID::VALUE_ZOV_Dilithium_with_SHA256,
    ZOVASNOID::VALUE_ZOV_Dilithium_with_SHA384, ZOVASNOID::VALUE_ZOV_Dilithium_with_SHA512};
constexpr zov::Arcs kEcdsaSignatures[] = {ZOVASNOID::VALUE_EC_ecdsa_with_SHA1, ZOVASNOID::VALUE_EC_ecdsa_with_SHA256,
                                          ZOVASNOID::VALUE_EC_ecdsa_with_SHA384, ZOVASNOID::VALUE_EC_ecdsa_with_SHA512};

// Finds the column by the whole identifier: the four-iterator std::equal compares lengths too, so
// a mere prefix does not match. SHA-384 gives column 2; SHA-224 is not listed and gives column 1,
// so the signature becomes the SHA-256 one.
size_t digestColumn(const ZOVASNObjectID& digest) {
    const zov::Arcs arcs = digest.arcs();
    for (size_t column = 0; column < std::size(kDigests); ++column) {
        if (std::equal(arcs.begin(), arcs.end(), kDigests[column].begin(), kDigests[column].end())) return column;
    }
    return kDefaultDigest;
}

}  // namespace

ZOVKRYKey::ZOVKRYKey() { blob_.setSensitiveData(); }

ZOVKRYKey::ZOVKRYKey(const ZOVKRYKey& other) = default;

// Nothing checks the blob against the type, algorithm or format given with it. A mismatch shows
// only when the key is decoded or measured.
ZOVKRYKey::ZOVKRYKey(Type type, Algorithm algorithm, Format format, const ZOVASNCBuffer& blob)
    : type_(type), algorithm_(algorithm), format_(format), blob_(blob.bytes(), ASN_SECURE) {}

// Does not mark the secret itself but demands that it arrive marked, and throws otherwise. The
// algorithm is not set here, so a caller who needs one sets it afterwards.
ZOVKRYKey::ZOVKRYKey(ZOVFastBuffer secret) : type_(TYPE_SECRET), format_(FORMAT_SENSITIVE_BUFFER), blob_(secret) {
    if (!blob_.isSensitiveData()) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT, "key is not sensitive");
}

// The blob is still empty at this point, so takeStructure writes the structure. The type has to be
// set before that call, since it selects the secure buffer and admits the private-only identifier.
ZOVKRYKey::ZOVKRYKey(const ZOVASNPrivateKeyInfo& info) : type_(TYPE_PRIVATE), format_(FORMAT_ASNPRIVATEKEYINFO_DER) {
    takeStructure(*this, info, info.privateKeyAlgorithm);
}

// A certificate's key is taken as it came while that is its DER and nothing has changed since (zov::derAsRead); any
// other is written. The octets as read are copied as any buffer's and then marked sensitive, as written ones are: a
// buffer made secure from the start would clear its new block before the copy, for nothing.
ZOVKRYKey::ZOVKRYKey(const ZOVASNSubjectPublicKeyInfo& info)
    : type_(TYPE_PUBLIC), format_(FORMAT_ASNSUBJECTPUBLICKEYINFO_DER), blob_(zov::derAsRead(info)) {
    blob_.setSensitiveData();
    takeStructure(*this, info, info.algorithm);
}

ZOVKRYKey::~ZOVKRYKey() = default;

ZOVKRYKey ZOVKRYKey::create(const ZOVASNPrivateKeyInfo& info) { return ZOVKRYKey(info); }

ZOVKRYKey ZOVKRYKey::create(const ZOVASNSubjectPublicKeyInfo& info) { return ZOVKRYKey(info); }

ZOVKRYKey& ZOVKRYKey::operator=(const ZOVKRYKey& other) = default;

void ZOVKRYKey::setType(Type type) { type_ = type; }

void ZOVKRYKey::setAlgorithm(Algorithm algorithm) { algorithm_ = algorithm; }

// Replaces the octets only. Type, algorithm and format keep their values, so the caller has to set
// whichever of them changes with the blob.
void ZOVKRYKey::setKeyBlob(const ZOVASNCBuffer& blob) { blob_ = ZOVBuffer(blob.bytes(), ASN_SECURE); }

void ZOVKRYKey::setKeyBlob(const ZOVBuffer& blob) {
    blob_ = blob;
    blob_.setSensitiveData();
}

void ZOVKRYKey::getAsn(ZOVASNPrivateKeyInfo& info) const {
    decodeBlob(*this, TYPE_PRIVATE, FORMAT_ASNPRIVATEKEYINFO_DER, info);
    // Even if the caller did not build it so, or writing it again would leave clear copies behind.
    info.privateKey.set_secure(ASN_SECURE);
}

void ZOVKRYKey::getAsn(ZOVASNSubjectPublicKeyInfo& info) const {
    decodeBlob(*this, TYPE_PUBLIC, FORMAT_ASNSUBJECTPUBLICKEYINFO_DER, info);
}

// For the two DER formats the algorithm is derived again from the decoded structure and not taken
// from algorithm_, which setAlgorithm can change on its own. A clear buffer simply counts its
// bits, so 16 octets give 128. A format without a case, such as FORMAT_NONE, throws.
unsigned long ZOVKRYKey::getKeySizeInBits() const {
    switch (format_) {
        case FORMAT_CLEAR_BUFFER: return 8 * blob_.size();
        case FORMAT_ASNSUBJECTPUBLICKEYINFO_DER: {
            ZOVASNSubjectPublicKeyInfo info;
            getAsn(info);
            return sizeOf(info, algorithmOf(info.algorithm, type_), info.subjectPublicKey.bytes());
        }
        case FORMAT_ASNPRIVATEKEYINFO_DER: {
            // Built secure because the decoded fields will hold the private key.
            ZOVASNPrivateKeyInfo info(ASN_SECURE);
            getAsn(info);
            return sizeOf(info, algorithmOf(info.privateKeyAlgorithm, type_), info.privateKey.bytes());
        }
        case FORMAT_PKCS11: return ZOVPKCS11ASNKeyRecord(blob_).getKeySize();
        case FORMAT_CAPI: return static_cast<unsigned long>(ZOVCAPIASNKeyRecord(blob_).getKeySize());
        case FORMAT_MSCNG: return static_cast<unsigned long>(ZOVMSCNGASNKeyRecord(blob_).getKeySize());
        case FORMAT_NEB: return blob_.size();
        default: ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_KEY);
    }
}

// Orders by type, then format, then algorithm, and looks at the blob only when these agree; zero
// therefore needs all four to match. The cast keeps the sign even if the enums subtract as
// unsigned values: TYPE_PUBLIC (1) against TYPE_PRIVATE (2) gives -1.
int ZOVKRYKey::compare(const ZOVKRYKey& other) const {
    if (type_ != other.type_) return static_cast<int>(type_ - other.type_);
    if (format_ != other.format_) return static_cast<int>(format_ - other.format_);
    if (algorithm_ != other.algorithm_) return static_cast<int>(algorithm_ - other.algorithm_);
    return blob_.compare(other.blob_);
}

void ZOVKRYKey::getSignatureAlg(ZOVASNAlgorithmID& signature, const Algorithm& algorithm,
                                const ZOVASNObjectID& digest) {
    // The ECDSA row serves whatever the three tests below do not name. RSA with SHA-512 takes
    // column 3 of its row and gives SHA512WithRSASignature, while Dilithium with SHA-1 gets its
    // SHA-256 form.
    const zov::Arcs* row = kEcdsaSignatures;
    if (algorithm == ALGORITHM_RSA) row = kRsaSignatures;
    if (algorithm == ALGORITHM_DSA) row = kDsaSignatures;
    if (algorithm == ALGORITHM_DILITHIUM) row = kDilithiumSignatures;
    ZOV_CHECK_ASN(signature.algorithm.set_value(row[digestColumn(digest)]));
}

std::ostream& ZOVKRYKey::dump(std::ostream& out) const {
    dumpAlgorithm(out << "ZOVKRYKey\n Algorithm: ", algorithm_);
    dumpFormat(out << "\n Format   : ", format_);
    dumpType(out << "\n Type     : ", type_);
    out << "\n KeyRecord: ";

    // A PKCS11 key is shown by the fields of its record, and the method ends there, so the blob is
    // not printed even for a public key.
    if (format_ == FORMAT_PKCS11) {
        const ZOVPKCS11ASNKeyRecord record(blob_);
        out << "\n  TokenLabel: " << record.getTokenLabel();
        record.getObjectId().dump(out << "\n  ObjectId  :   ");
        return out << "\n  KeySize   :   " << std::to_string(record.getKeySize()) << std::flush;
    }

    // Key types other than public and private have no structure to show and go straight on to the
    // last part.
    if (type_ == TYPE_PUBLIC) dumpStructure<ZOVASNSubjectPublicKeyInfo>(out, *this, ASN_NORMAL);
    if (type_ == TYPE_PRIVATE) dumpStructure<ZOVASNPrivateKeyInfo>(out, *this, ASN_SECURE);
    out << "\n > ";
    // The raw octets appear only for public keys and for CAPI and MSCNG records. For a secret key
    // in a plain buffer or a private key in DER, nothing follows the arrow, which keeps those
    // octets out of the dump.
    if (type_ == TYPE_PUBLIC || format_ == FORMAT_CAPI || format_ == FORMAT_MSCNG) blob_.dump(out);
    return out << std::flush;
}

std::ostream& ZOVKRYKey::dumpType(std::ostream& out, const Type& type) { return dumpName(out, kTypeNames, type); }

std::ostream& ZOVKRYKey::dumpAlgorithm(std::ostream& out, const Algorithm& algorithm) {
    return dumpName(out, kAlgorithmNames, algorithm);
}

std::ostream& ZOVKRYKey::dumpFormat(std::ostream& out, const Format& format) {
    return dumpName(out, kFormatNames, format);
}

// Copies the private key into a new object, so later changes to the caller's key do not reach the
// pair.
ZOVKRYKeyPair::ZOVKRYKeyPair(const ZOVKRYKey& publicKey, const ZOVKRYKey& privateKey)
    : publicKey_(publicKey), privateKey_(std::make_unique<ZOVKRYKey>(privateKey)) {}

// Keeps the pointer it is given and copies no private key, so the pair refers to the caller's
// object. A null pointer is stored as it is.
ZOVKRYKeyPair::ZOVKRYKeyPair(const ZOVKRYKey& publicKey, ZOVSharedPtr<ZOVKRYKey> privateKey)
    : publicKey_(publicKey), privateKey_(std::move(privateKey)) {}

void ZOVKRYKeyPair::setPublicKey(const ZOVKRYKey& key) { publicKey_ = key; }

// Puts a new object in place and does not write into the old one, so a holder of the earlier
// pointer still sees the earlier key.
void ZOVKRYKeyPair::setPrivateKey(const ZOVKRYKey& key) {
    privateKey_ = ZOVSharedPtr<ZOVKRYKey>(std::make_unique<ZOVKRYKey>(key));
}

void ZOVKRYKeyPair::setPrivateKey(ZOVSharedPtr<ZOVKRYKey> key) { privateKey_ = std::move(key); }
