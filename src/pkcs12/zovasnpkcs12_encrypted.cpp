// The content that is encrypted under the password (RFC 7292, 5.1 and C; RFC 8018, 6.2).
#include "asn1/elements.h"
#include "crypto/iterationcount.h"
#include "crypto/pbescheme.h"
#include "internal/asn1/ber.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pbeparams.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

using namespace zov::pfx;
namespace pbe = zov::pbe;

namespace {

constexpr char kSource[] = "zovasnpkcs12";

constexpr int kUnsupportedAlgorithm = 0x04E80021;  // It has no name in the list of errors.
constexpr std::size_t kAesBlockSize = 16;

// Of the schemes for keys, contents use those of RFC 7292, which are the ones that take the password's BMP form.
template <class Test>
const pbe::Scheme* findScheme(Test matches) {
    for (const pbe::Scheme& scheme : pbe::kSchemes) {
        if (scheme.form == pbe::PasswordForm::Bmp && matches(scheme)) return &scheme;
    }
    return nullptr;
}

int refuse(const char* text, const ZOVASNObjectID& identifier, int status) {
    if (!ZOVTrace::accepting(ZOVTrace::DIR, ZOVTrace::MESSAGE)) return status;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, text << zov::nameOrArcs(identifier).view());
    return status;
}

// The key and vector of one content. CBC decrypts in pieces, each with the ciphertext block before it as its vector
// (NIST SP 800-38A, 6.2), so that a large content is never whole in memory; RC4 has no blocks, and decrypts at once.
struct Decryption {
    static constexpr std::size_t kPiece = 32 * 1024;

    Protection protection = {ZOVASNOID::Unknown, 0};
    const pbe::Cipher* cipher = nullptr;
    std::size_t blockSize = 0;  // Of a CBC cipher; 0 for RC4.
    pbe::Derived derived;

    ZOVBuffer whole(zov::Bytes ciphertext) const {
        return derived.decrypt(*cipher, ZOVASNCBuffer(ciphertext), nullptr);
    }

    ZOVBuffer piece(zov::Bytes ciphertext, zov::Bytes iv, bool last) const {
        ZOVBuffer plaintext =
            cipher->decrypt(derived.key, ZOVASNCBuffer(iv), last, ZOVASNCBuffer(ciphertext), nullptr, nullptr);
        plaintext.setSensitiveData();
        return plaintext;
    }

    void pieces(zov::Bytes ciphertext, const std::function<bool(zov::Bytes, bool)>& take) const {
        const std::size_t block = blockSize;
        const std::size_t size = ciphertext.size();
        if (block == 0 || size <= kPiece || size % block != 0 || derived.iv.size() != block) {
            take(whole(ciphertext).bytes(), true);
            return;
        }
        // The padding of the last block first: a wrong key fails there, before any bag is read, as it does when the
        // whole is decrypted at once. That block is then the last piece, and the others have no padding.
        const ZOVBuffer end = piece(ciphertext.last(block), ciphertext.subspan(size - 2 * block, block), true);
        const std::size_t body = size - block;
        for (std::size_t offset = 0; offset < body; offset += kPiece) {
            const std::size_t length = std::min(kPiece, body - offset);
            const zov::Bytes iv = offset == 0 ? derived.iv.bytes() : ciphertext.subspan(offset - block, block);
            if (!take(piece(ciphertext.subspan(offset, length), iv, false).bytes(), false)) return;
        }
        take(end.bytes(), true);
    }
};

int decryptPkcs12(const ZOVBuffer& password, const ZOVASNAlgorithmID& id, long& iterations, ZOVBuffer& salt,
                  Decryption& result) {
    ZOVASNPKCS12PBEParams parameters;
    ZOVASNUtility::asncpy(parameters, id.parameters);
    salt = ZOVBuffer(parameters.salt.bytes());
    ZOV_CHECK_ASN(parameters.iterations.get_value(iterations));
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "iteration count : " << iterations);
    zov::checkIterationCount(iterations, kSource);

    if (id.algorithm.is_equal(ZOVASNOID::VALUE_PBEWithSHA1AndDESCBC)) return kUnsupportedAlgorithm;
    const auto* scheme = findScheme([&](const pbe::Scheme& each) { return id.algorithm.is_equal(each.identifier); });
    if (!scheme) return refuse("INVALID_ALGORITHM ", id.algorithm, kUnsupportedAlgorithm);

    result.protection = {scheme->type, iterations};
    result.cipher = &scheme->cipher;
    result.derived = pbe::derive(*scheme, password, salt.get(), iterations, nullptr);
    // The derived vector of a CBC cipher is one block of it (RFC 7292, B.2 and C); RC4 takes none.
    result.blockSize = result.derived.iv.size();
    return 0;
}

bool isAesCbc(const ZOVASNObjectID& cipher) {
    return cipher.is_equal(ZOVASNOID::VALUE_AES128CBCPAD) || cipher.is_equal(ZOVASNOID::VALUE_AES192CBCPAD) ||
           cipher.is_equal(ZOVASNOID::VALUE_AES256CBCPAD);
}

bool isAesKeyLength(const ZOVASNInteger& keyLength) {
    long length = 0;
    return keyLength.get_value(length) == 0 && (length == 16 || length == 24 || length == 32);
}

bool isAesVector(const ZOVASNAny& parameters) {
    ZOVASNOctetString vector;
    return zov::copyInto(vector, parameters) == 0 && vector.bytes().size() == kAesBlockSize;
}

// The parameters come from the file, so all of them are tested before the derivation is given any.
int decryptPbes2(const ZOVBuffer& password, const ZOVASNAlgorithmID& id, Decryption& result) {
    ZOVASNPKCS5PBES2Params scheme;
    ZOVASNUtility::asncpy(scheme, id.parameters);
    const ZOVASNAlgorithmID& function = scheme.keyDerivationFunc;
    const ZOVASNAlgorithmID& cipher = scheme.encryptionScheme;
    if (!function.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBKDF2)) {
        return refuse("INVALID_PBE_ALGORITHM ", function.algorithm, ASN_INVALID_VALUE);
    }
    if (!isAesCbc(cipher.algorithm)) return refuse("INVALID_ENC_ALGORITHM ", cipher.algorithm, ASN_INVALID_VALUE);

    ZOVASNPKCS5PBKDF2Params derivation;
    ZOVASNUtility::asncpy(derivation, function.parameters);
    long iterations = 0;
    ZOV_CHECK_ASN(derivation.iterationCount.get_value(iterations));
    zov::checkIterationCount(iterations, kSource);
    if (derivation.keyLength.is_present() && !isAesKeyLength(derivation.keyLength)) return ASN_INVALID_VALUE;
    if (!isAesVector(cipher.parameters)) return ASN_INVALID_VALUE;

    // Stored files derive the key from the BMP form, terminator included.
    result.derived.key = ZOVKRYUtility::generateKey_PBKDF2(password.get(), ZOVASNUtility::getDEREncoding(scheme).get(),
                                                           &result.derived.iv, nullptr);
    result.protection = {ZOVASNOID::PKCS5_PBES2, iterations};
    result.cipher = &pbe::kAes;
    result.blockSize = kAesBlockSize;
    return 0;
}

ZOVBuffer encryptPkcs12(const ZOVBuffer& password, const ZOVBuffer& plaintext, const Protection& protection,
                        const ZOVASNCBuffer& salt, ZOVASNAlgorithmID& id) {
    // The registry has a second type for the identifier of 128-bit RC4.
    const ZOVASNOID::Type type = protection.algorithm == ZOVASNOID::pkcs12OfflineTransportMode
                                     ? ZOVASNOID::PKCS12pbeWithSHA1And128BitRC4
                                     : protection.algorithm;
    const auto* scheme = findScheme([type](const pbe::Scheme& each) { return each.type == type; });
    if (!scheme) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);

    ZOVASNPKCS12PBEParams parameters;
    ZOV_CHECK_ASN(parameters.salt.set_value(salt.bytes()));
    ZOV_CHECK_ASN(parameters.iterations.set_value(protection.iterations));
    ZOV_CHECK_ASN(id.algorithm.set_value(scheme->identifier));
    ZOVASNUtility::asncpy(id.parameters, parameters);
    return pbe::derive(*scheme, password, salt, protection.iterations, nullptr)
        .encrypt(scheme->cipher, plaintext, nullptr);
}

ZOVBuffer encryptPbes2(const ZOVBuffer& password, const ZOVBuffer& plaintext, const Protection& protection,
                       const ZOVASNCBuffer& salt, ZOVASNAlgorithmID& id) {
    ZOVASNBuffer parameters;
    pbe::Derived derived;
    derived.key =
        ZOVKRYUtility::generateKey_PBKDF2(password.get(), protection.iterations, salt, parameters, &derived.iv,
                                          ZOVASNOID::HMACWithSHA384DigestAlgorithm, ZOVASNOID::AES256CBCPAD, nullptr);
    ZOV_CHECK_ASN(id.algorithm.set_value(ZOVASNOID::VALUE_PKCS5_PBES2));
    ZOVASNUtility::setDEREncoding(parameters, id.parameters);
    return derived.encrypt(pbe::kAes, plaintext, nullptr);
}

// EncryptedData ::= SEQUENCE { version, encryptedContentInfo }   (RFC 5652, 8), as the content of `info`.
void wrapEncrypted(const ZOVASNAlgorithmID& algorithm, zov::Bytes ciphertext, ZOVASNContentInfo& info) {
    ZOVASNEncryptedData data;
    ZOVASNEncryptedContentInfo& inner = data.encryptedContentInfo;
    ZOVASNUtility::asncpy(inner.contentEncryptionAlgorithm, algorithm);
    ZOV_CHECK_ASN(data.version.set_value(0L));
    ZOV_CHECK_ASN(inner.contentType.set_value(ZOVASNOID::VALUE_PKCS7DataID));
    ZOV_CHECK_ASN(inner.encryptedContent.value.set_value(ciphertext));

    ZOVASNUtility::asncpy(info.content.value.encryptedData, data);
    ZOV_CHECK_ASN(info.content.value.select(ZOVASNContent::ENCRYPTED_DATA));
}

// The identifier that encryptBags() gives for this protection, with the salt and the vector that `read` has. False if
// `read` has parts that it would not write.
bool algorithmAsWritten(const ZOVBuffer& password, const Protection& protection, const ZOVASNAlgorithmID& read,
                        ZOVASNAlgorithmID& written) {
    if (protection.algorithm != ZOVASNOID::PKCS5_PBES2) {
        ZOVASNPKCS12PBEParams parameters;
        ZOVASNUtility::asncpy(parameters, read.parameters);
        encryptPkcs12(password, ZOVBuffer(), protection, ZOVASNCBuffer(parameters.salt.bytes()), written);
        return true;
    }
    ZOVASNPKCS5PBES2Params scheme;
    ZOVASNUtility::asncpy(scheme, read.parameters);
    ZOVASNPKCS5PBKDF2Params derivation;
    ZOVASNUtility::asncpy(derivation, scheme.keyDerivationFunc.parameters);
    ZOVASNOctetString vector;
    if (zov::copyInto(vector, scheme.encryptionScheme.parameters) != 0 || vector.bytes().size() != kAesBlockSize) {
        return false;
    }
    ZOVASNBuffer parameters;
    ZOVBuffer iv(vector.bytes());
    ZOVKRYUtility::generateKey_PBKDF2(password.get(), protection.iterations, ZOVASNCBuffer(derivation.salt.bytes()),
                                      parameters, &iv, ZOVASNOID::HMACWithSHA384DigestAlgorithm,
                                      ZOVASNOID::AES256CBCPAD, nullptr);
    ZOV_CHECK_ASN(written.algorithm.set_value(ZOVASNOID::VALUE_PKCS5_PBES2));
    ZOVASNUtility::setDEREncoding(parameters, written.parameters);
    return true;
}

}  // namespace

// ContentInfo ::= SEQUENCE { contentType, content [0] EXPLICIT ANY }, EncryptedData ::= SEQUENCE { version,
// encryptedContentInfo }, EncryptedContentInfo ::= SEQUENCE { contentType, contentEncryptionAlgorithm,
// encryptedContent [0] IMPLICIT OCTET STRING OPTIONAL }   (RFC 5652, 3, 6.1 and 8)
std::optional<ZOVASNPFX::Internals::Reading::Shell> ZOVASNPFX::Internals::Reading::shellOf(zov::Bytes element) {
    // Down from the ContentInfo: how many fields come before the element that holds the ciphertext, and its identifier.
    constexpr struct {
        int before;
        unsigned char identifier;
    } kPath[] = {{1, zov::constructedContext(0)},
                 {0, zov::kSequenceIdentifier},
                 {1, zov::kSequenceIdentifier},
                 {2, zov::primitiveContext(0)}};
    // Each element on the way, and the fields around the next one as the file has them; the last is the ciphertext's.
    struct Level {
        unsigned char identifier;
        zov::Bytes before, after;
    };
    std::array<Level, std::size(kPath) + 1> levels{};
    zov::BerCursor<zov::Encoding::kDer> in(element);
    zov::BerElement at;
    if (!in.nextIs(zov::kSequenceIdentifier) || !in.take(at)) return std::nullopt;
    levels[0].identifier = zov::kSequenceIdentifier;
    for (std::size_t level = 0; level < std::size(kPath); ++level) {
        zov::BerCursor<zov::Encoding::kBer> fields(at.content);
        for (int i = 0; i < kPath[level].before; ++i) {
            if (!fields.skip()) return std::nullopt;
        }
        zov::BerCursor<zov::Encoding::kDer> inner(fields.rest());
        const zov::Bytes content = at.content;
        if (!inner.nextIs(kPath[level].identifier) || !inner.take(at)) return std::nullopt;
        levels[level].before = content.first(static_cast<std::size_t>(at.whole.data() - content.data()));
        levels[level].after = inner.rest();
        levels[level + 1].identifier = kPath[level].identifier;
    }

    // The lengths from the ciphertext out, which has none left, and then the octets from the ContentInfo in.
    std::array<std::size_t, std::size(kPath) + 1> lengths{};
    for (std::size_t level = std::size(kPath); level-- > 0;) {
        const std::size_t below = zov::DerHeader(levels[level + 1].identifier, lengths[level + 1]).size();
        lengths[level] = levels[level].before.size() + below + lengths[level + 1] + levels[level].after.size();
    }
    Shell shell{{}, at.content};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        shell.der.append(zov::asText(zov::DerHeader(levels[level].identifier, lengths[level]).bytes()));
        shell.der.append(zov::asText(levels[level].before));
    }
    for (std::size_t level = levels.size(); level-- > 0;) shell.der.append(zov::asText(levels[level].after));
    return shell;
}

void zov::pfx::encryptBags(const ZOVBuffer& password, const ZOVASNCBuffer& bags, const Protection& protection,
                           const ZOVASNCBuffer& salt, ZOVASNContentInfo& info) {
    ZOVASNAlgorithmID algorithm;
    const auto encrypt = protection.algorithm == ZOVASNOID::PKCS5_PBES2 ? encryptPbes2 : encryptPkcs12;
    const ZOVBuffer ciphertext = encrypt(password, sequenceOf(bags), protection, salt, algorithm);
    wrapEncrypted(algorithm, ciphertext.bytes(), info);
}

int ZOVASNPFX::encodeP12EncryptedData(const ZOVBuffer& password, ZOVASNContentInfo* info, ZOVASNOID::Type encAlg,
                                      long encIter, const ZOVASNCBuffer& salt) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "encodeP12EncryptedData");
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "iteration count:" << encIter);
    zov::checkIterationCount(encIter, kSource);

    const Protection protection = {encAlg, encIter};
    ZOVASNBuffer bags(ASN_SECURE);
    Internals::Writing::writeBags(*this, {}, true, protection, bags);
    encryptBags(password, bags, protection, salt, *info);
    return 0;
}

void ZOVASNPFX::Internals::Writing::writeBags(const ZOVASNPFX& pfx,
                                              std::span<const std::unique_ptr<CertificateBag>> certificates,
                                              bool extras, const Protection& protection, ZOVASNBuffer& out) {
    if (extras) writeKeysAndCertificates(pfx, out);
    for (const auto& bag : certificates) writeCertificate(*bag, out);
    if (!extras) return;
    for (const EncryptedBags& group : pfx.internals_->skipped_.encryptedBags) {
        if (group.goIn(protection)) out.append(group.bags.bytes());
    }
}

int ZOVASNPFX::decodeP12EncryptedData(const ZOVBuffer& password, const ZOVASNContentInfo* info, ZOVASNOID::Type& encAlg,
                                      long& encIter, ZOVBuffer& salt) {
    std::optional<Internals::Reading::Sealed> sealed;
    ZOV_RETURN_IF_ERROR(Internals::Reading::unseal(*this, *info, {}, nullptr, sealed));
    return sealed ? Internals::Reading::decodeEncrypted(*this, password, *sealed, encAlg, encIter, salt) : 0;
}

int ZOVASNPFX::Internals::Reading::unseal(ZOVASNPFX& pfx, const ZOVASNContentInfo& info, zov::Bytes element,
                                          const Shell* shell, std::optional<Sealed>& sealed) {
    const ZOVASNEncryptedData& data = info.content.value.encryptedData;
    long dataVersion = 0;
    ZOV_RETURN_IF_ERROR(data.version.get_value(dataVersion));
    if (dataVersion != 0) return ASN_PKCS12_BAD_VERSION;

    const ZOVASNEncryptedContentInfo& inner = data.encryptedContentInfo;
    if (!inner.contentType.is_equal(ZOVASNOID::VALUE_PKCS7DataID) || !inner.encryptedContent.is_present()) {
        // Kept as the file has it, ciphertext and all: a BER encoding has other octets than its DER.
        pfx.internals_->skipped_.contents.append(element.empty() ? ZOVASNUtility::getDEREncoding(info)
                                                                 : ZOVBuffer(element, ASN_SECURE));
        return 0;
    }
    sealed.emplace();
    ZOVASNUtility::asncpy(sealed->algorithm, inner.contentEncryptionAlgorithm);
    sealed->ciphertext = shell ? shell->ciphertext : inner.encryptedContent.value.bytes();
    sealed->element = element;
    if (shell) sealed->shell = shell->der;
    return 0;
}

int ZOVASNPFX::Internals::Reading::decodeEncrypted(ZOVASNPFX& pfx, const ZOVBuffer& password, const Sealed& sealed,
                                                   ZOVASNOID::Type& encAlg, long& encIter, ZOVBuffer& salt) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12EncryptedData");
    Internals& self = *pfx.internals_;
    const ZOVASNAlgorithmID& id = sealed.algorithm;
    Decryption decryption;
    ZOV_RETURN_IF_ERROR(id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBES2)
                            ? decryptPbes2(password, id, decryption)
                            : decryptPkcs12(password, id, encIter, salt, decryption));
    encAlg = decryption.protection.algorithm;

    const zov::Bytes ciphertext = sealed.ciphertext;
    const Plaintext plaintext = [&](const auto& take) { decryption.pieces(ciphertext, take); };
    EncryptedBags others = {decryption.protection, {}};
    const std::size_t firstBag = self.bags_.size();
    const bool rewrite = self.compact_ && !sealed.element.empty();
    bool same = false, empty = false;
    ZOV_RETURN_IF_ERROR(readContents(pfx, plaintext, others.bags, rewrite ? &same : nullptr, &empty));
    // An empty SafeContents is written again as one, under its own protection and the password of the file.
    if (!others.bags.empty() || empty) self.skipped_.encryptedBags.push_back(others);
    if (same && self.bags_.size() > firstBag) {
        keepSegment(pfx, sealed, firstBag, {decryption.protection, password, id});
    }
    return 0;
}

void ZOVASNPFX::Internals::Reading::keepSegment(ZOVASNPFX& pfx, const Sealed& sealed, std::size_t firstBag,
                                                const Encryption& encryption) {
    ZOVASNAlgorithmID written;
    if (!algorithmAsWritten(encryption.password, encryption.protection, encryption.algorithm, written)) return;
    // DER has one encoding for each value, so the content is as encode() writes it if its shell is what wrapEncrypted()
    // writes around no ciphertext: the ciphertext itself is the one that was read.
    ZOVASNContentInfo info;
    ZOV_CHECK_ASN(info.contentType.set_value(ZOVASNOID::VALUE_PKCS7EncryptedDataID));
    wrapEncrypted(written, {}, info);
    if (sealed.shell.empty() || zov::asText(ZOVASNUtility::getDEREncoding(info).bytes()) != sealed.shell) return;

    const zov::Bytes element = sealed.element;
    const zov::Bytes whole = pfx.authSafe.content.value.data.bytes();
    Internals& self = *pfx.internals_;
    self.segments_.add({encryption.protection, static_cast<std::size_t>(element.data() - whole.data()), element.size(),
                        self.bags_.size() - firstBag},
                       std::span(self.bags_).subspan(firstBag));
}
