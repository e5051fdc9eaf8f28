// Hybrid encryption: key agreement or encapsulation, then AES-GCM.
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/crypto/zovkryutility_hybrid.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

namespace {

// Encrypts data to a DH, EC or Kyber public key under an AES-GCM key made for that message.
// encryptData_DH draws a random header and builds the sender, whose constructor already settles
// the AES key; the message is the header, the public part (an ephemeral key or an encapsulation),
// then the AES-GCM output. decryptData_DH takes the same layout apart from the front and computes
// the AES key from the public part. Both sides cut that key out of the shared secret with
// aesKeyOf, so a change to one direction needs the same change in the other.
constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;
using enum ZOVKRYKey::Algorithm;

// The format of messages: changing any of these makes those already sent unreadable. The nonce can be fixed because
// every message has a key of its own.
constexpr unsigned int kHeaderLength = 8;
constexpr char kNonce[] = "ZOVNONCE";
constexpr char kAdditionalData[] = "ZOVDHAESGCM";

ZOVFastBuffer bufferOf(const char* text) { return ZOVBuffer(zov::asBytes(text)); }

// The default argument is evaluated where refuse is called, so the exception carries the caller's
// line and not this one.
[[noreturn]] void refuse(const char* reason, int line = __builtin_LINE()) {
    zov::raise<ZOVKRYException>(kSource, line, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, reason);
}

// The parameters of a key, decoded as its algorithm's type.
template <class Parameters>
struct Decoded : Parameters {
    // Decoding in the constructor lets a temporary go straight to a factory method that wants
    // typed parameters.
    explicit Decoded(const ZOVASNAny& parameters) { ZOVASNUtility::asncpy(*this, parameters); }
};

// The format has no key derivation: the key is the secret's leading bytes.
zov::Bytes sizeAESKeyMaterial(zov::Bytes material) {
    // The longest size that fits wins: a secret of 66 bytes gives its first 32, one of 28 gives
    // 24, and one of 15 is refused.
    for (const size_t length : {32, 24, 16}) {
        if (material.size() >= length) return material.first(length);
    }
    refuse("AES key material too short");
}

ZOVKRYKey aesKeyOf(const ZOVKRYKey& secret) {
    const ZOVASNCBuffer material(sizeAESKeyMaterial(secret.getKeyBlob().bytes()), ASN_SECURE);
    return {ZOVKRYKey::TYPE_SECRET, ALGORITHM_AES, ZOVKRYKey::FORMAT_CLEAR_BUFFER, material};
}

// The agreement is built on the peer's public key and then given the private one. The sender
// passes its ephemeral private key with the recipient's public key, the recipient its own private
// key with the ephemeral public one, and both reach the same secret.
ZOVKRYKey agreeOnAesKey(const Factory& factory, ZOVKRYKey::Algorithm algorithm, const ZOVKRYKey& privateKey,
                        const ZOVKRYKey& peerKey) {
    // Whatever is not DH is taken for EC, so callers must have ruled out other algorithms, as both
    // computeKey methods do in their switch.
    const ZOVSharedPtr agreement(algorithm == ALGORITHM_DH ? factory.make_DH_PublicKeyComputeAlgorithm(peerKey)
                                                           : factory.make_ECDH_PublicKeyComputeAlgorithm(peerKey));
    return aesKeyOf(agreement->computeSharedSecret(privateKey));
}

}  // namespace

ZOVKRYPublicKeyDH_WithAES_Algorithm::ZOVKRYPublicKeyDH_WithAES_Algorithm(const ZOVKRYKey& key, const Factory* factory)
    : key_(key), factory_(factory ? factory : ZOVKRYUtility::getDefaultAlgorithmFactory()) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYPublicKeyDH_WithAES_Algorithm");
    if (key.getFormat() == ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER) {
        ZOVASNSubjectPublicKeyInfo info;
        key.getAsn(info);
        ZOVASNUtility::asncpy(parameters_, info.algorithm.parameters);
    } else if (key.getFormat() == ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER) {
        ZOVASNPrivateKeyInfo info(ASN_SECURE);
        key.getAsn(info);
        ZOVASNUtility::asncpy(parameters_, info.privateKeyAlgorithm.parameters);
    } else {
        // Not an error yet: hasParameters_ stays false, which stops the sender in computeKey. The
        // recipient generates no key from the parameters and does not ask for them.
        return;
    }
    hasParameters_ = true;

    // Decoding them proves their form.
    switch (key.getAlgorithm()) {
        // The decoded temporaries are dropped at once; parameters_ stays encoded, and computeKey
        // decodes it again when it needs the typed form.
        case ALGORITHM_DH: Decoded<ZOVASNDHParms>{parameters_}; break;
        case ALGORITHM_EC: Decoded<ZOVASNECParameters>{parameters_}; break;
        case ALGORITHM_KYBER: Decoded<ZOVASNKyberParms>{parameters_}; break;
        default: refuse("Unsupported algorithm");
    }
}

ZOVKRYPublicKeyDH_WithAES_Algorithm::~ZOVKRYPublicKeyDH_WithAES_Algorithm() = default;

// The order matters: computeKey reads key_, factory_ and parameters_, which the base constructor
// has set by then, and aead_ takes its key from keyPair_, so keyPair_ must be declared before
// aead_ in the class.
ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm::ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm(
    const ZOVKRYKey& publicKey, const ZOVFastBuffer& header, const Factory* factory)
    : ZOVKRYPublicKeyDH_WithAES_Algorithm(publicKey, factory),
      keyPair_(computeKey()),
      aead_(factory_->make_AESGCM_EncryptionAlgorithm(keyPair_.getPrivateKey(), header.get(), true)) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm");
    if (publicKey.getType() != ZOVKRYKey::TYPE_PUBLIC) refuse("Unsupported type");
}

ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm::~ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm() = default;

// The halves of the returned pair do not belong together: the public one is what the recipient
// must be sent, the private one is the AES key.
ZOVKRYKeyPair ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm::computeKey() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "computeKey");
    if (!hasParameters_) refuse("no parameters");

    // Takes ownership of the generator. The ephemeral private key ends with this lambda; its
    // public half and the AES key are what leave it.
    const auto agreeWithKeyFrom = [this](ZOVKRYPublicKeyGenAlgorithm* generator) -> ZOVKRYKeyPair {
        const ZOVKRYKeyPair ephemeral = ZOVSharedPtr(generator)->generateKeyPair();
        return {ephemeral.getPublicKey(),
                agreeOnAesKey(*factory_, key_.getAlgorithm(), ephemeral.getPrivateKey(), key_)};
    };
    switch (key_.getAlgorithm()) {
        case ALGORITHM_DH:
            return agreeWithKeyFrom(factory_->make_DH_PublicKeyGenAlgorithm(Decoded<ZOVASNDHParms>(parameters_)));
        case ALGORITHM_EC:
            return agreeWithKeyFrom(
                factory_->make_ECDHE_PublicKeyGenAlgorithm(Decoded<ZOVASNECParameters>(parameters_)));
        case ALGORITHM_KYBER: {
            const ZOVSharedPtr kem(factory_->make_Kyber_KemAlgorithm(Decoded<ZOVASNKyberParms>(parameters_)));
            // Must run before getEncapsulation, which hands out the result of this call. The
            // encapsulation then takes the place that the ephemeral public key has for DH and EC.
            const ZOVKRYKey secret = kem->encapsulate(key_);
            return {kem->getEncapsulation(), aesKeyOf(secret)};
        }
        default: refuse("Unsupported algorithm");
    }
}

// The AES key dates from construction, so calls on one object share it and repeat the same public
// part. encryptData_DH, whose nonce is fixed, therefore builds a new object for each message.
ZOVBuffer ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm::encryptData(const ZOVFastBuffer& nonce,
                                                                     const ZOVFastBuffer& data,
                                                                     const ZOVFastBuffer& additionalData) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "encryptData");
    // No length goes before the blob: the recipient reads it as a SubjectPublicKeyInfo, and DER
    // tells where that ends.
    ZOVBuffer result = keyPair_.getPublicKey().getKeyBlob();
    result += aead_->encryptData(nonce.get(), data.get(), additionalData.get());
    return result;
}

// The header is kept for later because the AES key, and with it the AES-GCM object, depends on the
// public part of the message.
ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm::ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm(
    const ZOVKRYKey& privateKey, const ZOVFastBuffer& header, const Factory* factory)
    : ZOVKRYPublicKeyDH_WithAES_Algorithm(privateKey, factory), header_(header.get()) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm");
    if (privateKey.getType() != ZOVKRYKey::TYPE_PRIVATE) refuse("Unsupported type");
}

ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm::~ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm() = default;

ZOVKRYKey ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm::computeKey(const ZOVKRYKey& peerKey) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "computeKey");
    switch (key_.getAlgorithm()) {
        case ALGORITHM_DH:
        case ALGORITHM_EC: return agreeOnAesKey(*factory_, key_.getAlgorithm(), key_, peerKey);
        // For Kyber, peerKey is not a key of the sender but the encapsulation, carried in the same
        // container.
        case ALGORITHM_KYBER: return aesKeyOf(ZOVSharedPtr(factory_->make_KemAlgorithm(key_))->decapsulate(peerKey));
        default: refuse("Unsupported algorithm");
    }
}

ZOVBuffer ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm::decryptData(const ZOVFastBuffer& nonce,
                                                                     const ZOVFastBuffer& data,
                                                                     const ZOVFastBuffer& additionalData) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "decryptData");
    ZOVASNCBuffer rest = data.get();
    ZOVASNSubjectPublicKeyInfo ephemeral;
    // Reading moves rest past the public part, so that what remains is the AES-GCM output passed
    // on below.
    ZOV_CHECK_ASN(ephemeral.read(rest));
    const ZOVKRYKey aesKey = computeKey(ZOVKRYKey(ephemeral));
    const ZOVSharedPtr aead(factory_->make_AESGCM_DecryptionAlgorithm(aesKey, header_.get(), true, nullptr));
    return aead->decryptData(nonce.get(), rest, additionalData.get());
}

ZOVBuffer ZOVKRYUtility::encryptData_DH(const ZOVKRYKey& publicKey, const ZOVFastBuffer& data, ZOVBuffer* /*ivOut*/,
                                        const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "encryptData_DH");
    // These bytes go both into the AES-GCM object and, in clear, to the front of the message,
    // where decryptData_DH finds them.
    ZOVFastBuffer header = generateRandomData(kHeaderLength, nullptr, factory);
    header.setSensitiveData();
    ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm sender(publicKey, header, factory);
    ZOVBuffer message = header;
    message += sender.encryptData(bufferOf(kNonce), data, bufferOf(kAdditionalData));
    return message;
}

ZOVBuffer ZOVKRYUtility::decryptData_DH(const ZOVKRYKey& privateKey, const ZOVFastBuffer& message,
                                        const ZOVASNCBuffer* /*extraData*/, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "decryptData_DH");
    // Must come before the cuts below, which need at least 8 bytes. A message of exactly 8 passes
    // with an empty body.
    if (message.size() < kHeaderLength) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY, "start > data_len");
    const ZOVBuffer header(message.bytes().first(kHeaderLength));
    const ZOVBuffer body(message.bytes().subspan(kHeaderLength));
    ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm recipient(privateKey, header, factory);
    return recipient.decryptData(bufferOf(kNonce), body, bufferOf(kAdditionalData));
}
