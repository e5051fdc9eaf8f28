// The content that is encrypted under the password (RFC 7292, 5.1 and C; RFC 8018, 6.2).
#include "asn1/elements.h"
#include "crypto/iterationcount.h"
#include "crypto/pbescheme.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pbeparams.h>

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

struct Decrypted {
    Protection protection = {ZOVASNOID::Unknown, 0};
    ZOVBuffer plaintext;
};

int decryptPkcs12(const ZOVBuffer& password, const ZOVASNAlgorithmID& id, const ZOVASNCBuffer& ciphertext,
                  long& iterations, ZOVBuffer& salt, Decrypted& result) {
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
    result.plaintext =
        pbe::derive(*scheme, password, salt.get(), iterations, nullptr).decrypt(scheme->cipher, ciphertext, nullptr);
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
int decryptPbes2(const ZOVBuffer& password, const ZOVASNAlgorithmID& id, const ZOVASNCBuffer& ciphertext,
                 Decrypted& result) {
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
    pbe::Derived derived;
    derived.key = ZOVKRYUtility::generateKey_PBKDF2(password.get(), ZOVASNUtility::getDEREncoding(scheme).get(),
                                                    &derived.iv, nullptr);
    result.protection = {ZOVASNOID::PKCS5_PBES2, iterations};
    result.plaintext = derived.decrypt(pbe::kAes, ciphertext, nullptr);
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
    internals_->writeBags(*this, {}, true, protection, bags);
    encryptBags(password, bags, protection, salt, *info);
    return 0;
}

void ZOVASNPFX::Internals::writeBags(const ZOVASNPFX& pfx,
                                     std::span<const std::unique_ptr<CertificateBag>> certificates, bool extras,
                                     const Protection& protection, ZOVASNBuffer& out) const {
    if (extras) writeKeysAndCertificates(pfx, out);
    for (const auto& bag : certificates) writeCertificate(*bag, out);
    if (!extras) return;
    for (const EncryptedBags& group : skipped.encryptedBags) {
        if (protection.isAsStrongAs(group.protection)) out.append(group.bags.bytes());
    }
}

int ZOVASNPFX::decodeP12EncryptedData(const ZOVBuffer& password, const ZOVASNContentInfo* info, ZOVASNOID::Type& encAlg,
                                      long& encIter, ZOVBuffer& salt) {
    return internals_->decodeEncrypted(*this, password, *info, {}, encAlg, encIter, salt);
}

int ZOVASNPFX::Internals::decodeEncrypted(ZOVASNPFX& pfx, const ZOVBuffer& password, const ZOVASNContentInfo& content,
                                          zov::Bytes element, ZOVASNOID::Type& encAlg, long& encIter, ZOVBuffer& salt) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "decodeP12EncryptedData");
    const ZOVASNContentInfo* const info = &content;
    const ZOVASNEncryptedData& data = info->content.value.encryptedData;
    long dataVersion = 0;
    ZOV_RETURN_IF_ERROR(data.version.get_value(dataVersion));
    if (dataVersion != 0) return ASN_PKCS12_BAD_VERSION;

    const ZOVASNEncryptedContentInfo& inner = data.encryptedContentInfo;
    if (!inner.contentType.is_equal(ZOVASNOID::VALUE_PKCS7DataID) || !inner.encryptedContent.is_present()) {
        skipped.contents.append(ZOVASNUtility::getDEREncoding(*info));
        return 0;
    }

    const ZOVASNAlgorithmID& id = inner.contentEncryptionAlgorithm;
    const ZOVASNCBuffer ciphertext(inner.encryptedContent.value.bytes());
    Decrypted decrypted;
    ZOV_RETURN_IF_ERROR(id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBES2)
                            ? decryptPbes2(password, id, ciphertext, decrypted)
                            : decryptPkcs12(password, id, ciphertext, encIter, salt, decrypted));
    encAlg = decrypted.protection.algorithm;

    ZOVASNSafeContents contents(ASN_SECURE);
    ZOVASNCBuffer in = decrypted.plaintext.get();
    ZOV_RETURN_IF_ERROR(contents.read(in));
    EncryptedBags others = {decrypted.protection, {}};
    const std::size_t firstBag = bags.size();
    std::optional<Rewriting> rewriting;
    if (compact && !element.empty()) rewriting.emplace(decrypted.plaintext.bytes());
    readBags(pfx, contents, others.bags, rewriting ? &*rewriting : nullptr);
    if (!others.bags.empty()) skipped.encryptedBags.push_back(others);
    if (rewriting && rewriting->isSame() && bags.size() > firstBag) {
        keepSegment(pfx, element, firstBag, {decrypted.protection, password, id, ciphertext.bytes()});
    }
    return 0;
}

void ZOVASNPFX::Internals::keepSegment(const ZOVASNPFX& pfx, zov::Bytes element, std::size_t firstBag,
                                       const Encryption& encryption) {
    ZOVASNAlgorithmID written;
    if (!algorithmAsWritten(encryption.password, encryption.protection, encryption.algorithm, written)) return;
    ZOVASNContentInfo info;
    ZOV_CHECK_ASN(info.contentType.set_value(ZOVASNOID::VALUE_PKCS7EncryptedDataID));
    wrapEncrypted(written, encryption.ciphertext, info);
    if (zov::asText(ZOVASNUtility::getDEREncoding(info).bytes()) != zov::asText(element)) return;

    const zov::Bytes whole = pfx.authSafe.content.value.data.bytes();
    segments.add({encryption.protection, static_cast<std::size_t>(element.data() - whole.data()), element.size(),
                  bags.size() - firstBag},
                 std::span(bags).subspan(firstBag));
}
