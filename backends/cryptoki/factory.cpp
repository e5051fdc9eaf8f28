// Signing with a token's keys. Messages are hashed in software: every token has the mechanisms that take a digest, few
// have all that hash, and a card is slow to be sent a long message.
#include "factory.h"

#include "keys.h"

#include <zov/asn1/asnoidregistry.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/x509/keystructures.h>

namespace zov::cryptoki {
namespace {

// The pss member is filled by pssScheme alone and stays zeroed for the other mechanisms, which
// take no parameters.
struct Scheme {
    CK_MECHANISM_TYPE mechanism;
    ZOVASNOID::Type hash;
    CK_RSA_PKCS_PSS_PARAMS pss{};
};

// What CKM_RSA_PKCS pads and signs (RFC 8017, 9.2).
ZOVBuffer digestInfo(ZOVASNOID::Type hash, const ZOVBuffer& digest) {
    ZOVASNDigestInfo info;
    ZOVASNOID::type2oid(info.digestAlgorithm.algorithm, hash);
    // The explicit NULL is part of the encoding that PKCS #1 v1.5 signs. Without it the padded
    // bytes would differ, and a verifier that rebuilds and compares them would reject the
    // signature. For SHA-256 the 32-byte digest becomes a DigestInfo of 51 bytes.
    ZOVASNUtility::asncpy(info.digestAlgorithm.parameters, ZOVASNNull());
    ZOVASNUtility::setASNOctetString(info.digest, digest);
    return ZOVASNUtility::getDEREncoding(info);
}

// The token gives r and s side by side.
ZOVBuffer ecdsaSigValue(const ZOVBuffer& raw) {
    // X.509 and PKCS#10 carry an ECDSA signature as a SEQUENCE of two INTEGERs. For a P-256 key
    // the token's 64 bytes are 32 of r followed by 32 of s.
    ZOVASNECDSASignature signature;
    ZOVASNUtility::setASNECDSASignature(signature, raw);
    return ZOVASNUtility::getDEREncoding(signature);
}

// decodePSSParams passes over another mask function or trailer, with which the signature would not be what it claims.
bool usesMgf1AndUsualTrailer(const ZOVASNObject& parameters) {
    ZOVASNBuffer content;
    parameters.get_encoding(content);
    // Absent parameters stand for the defaults, which are MGF1 and trailer 1, so there is nothing
    // to check.
    if (content.data_len == 0) return true;
    ZOVASNRSASSAPssParms fields;
    ZOVASNUtility::asncpy(fields, parameters);
    const ZOVASNAlgorithmID& mask = fields.maskGenAlgorithm.value;
    long trailer = 0;
    return (!mask.is_present() || mask.algorithm.is_equal(ZOVASNOID::VALUE_MGF1)) &&
           fields.trailerField.value.get_value(trailer) == 0 && trailer == 1;
}

// Empty for parameters that do not decode or that the token could not be told to follow; the
// factory then answers with a null pointer instead of an exception.
std::optional<Scheme> pssScheme(const ZOVASNObject& parameters) {
    try {
        if (!usesMgf1AndUsualTrailer(parameters)) return {};
        ZOVString hash, maskHash;
        unsigned int saltLength = 0;
        ZOVASNUtility::decodePSSParams(parameters, hash, maskHash, saltLength);
        ZOVASNAlgorithmID identifier;
        ZOVASNUtility::alg2algId(identifier, hash);
        Scheme scheme{CKM_RSA_PKCS_PSS, ZOVASNOID::oid2Type(identifier.algorithm)};
        CK_MECHANISM hashing{};
        // Only scheme.pss is kept from this call. The local mechanism is dropped, and
        // Signature::sign builds another around its own copy of the parameters, because a pointer
        // to this local would not survive the return.
        ZOVASNUtility::encodePSSParams(hashing, scheme.pss, hash, maskHash, saltLength);
        return scheme;
    } catch (const ZOVException&) {
        return {};
    }
}

// It keeps the CKA_ID, not an object handle, and looks the key up again for each signature. So it
// can be made before the login, and a key deleted in the meantime is reported when signing.
class Signature final : public ZOVKRYSignatureAlgorithm {
public:
    ZOV_CLASS_IDENTITY("PKCS11KRYSignatureAlgorithm", ZOVKRYSignatureAlgorithm)

    Signature(std::shared_ptr<Token> token, const ZOVBuffer& id, const Scheme& scheme)
        : token_(std::move(token)), id_(id), scheme_(scheme), hasher_(ZOVKRYUtility::digestAlg(scheme.hash, nullptr)) {}

    ZOVBuffer signData(const ZOVASNCBuffer& data) override { return sign(hasher_->digestData(data)); }
    // Between these calls the message lives only in hasher_, and the token is first used in
    // signDataFinal. One object therefore handles one message at a time.
    void signDataInit() override { hasher_->digestDataInit(); }
    void signDataUpdate(const ZOVASNCBuffer& data) override { hasher_->digestDataUpdate(data); }
    ZOVBuffer signDataFinal() override { return sign(hasher_->digestDataFinal()); }

private:
    ZOVBuffer sign(const ZOVBuffer& digest) {
        // CKM_RSA_PKCS only pads, so the hash must be named in its input. PSS names it in the
        // parameters and takes the bare digest. The default branch is ECDSA, the one other
        // mechanism that Factory passes in.
        switch (scheme_.mechanism) {
            case CKM_RSA_PKCS: return run({CKM_RSA_PKCS, nullptr, 0}, digestInfo(scheme_.hash, digest));
            case CKM_RSA_PKCS_PSS: return run({CKM_RSA_PKCS_PSS, &scheme_.pss, sizeof scheme_.pss}, digest);
            default: return ecdsaSigValue(run({CKM_ECDSA, nullptr, 0}, digest));
        }
    }

    ZOVBuffer run(const CK_MECHANISM& mechanism, const ZOVBuffer& input) const {
        // The lock spans the lookup and the signing, so that no Change in another thread can
        // destroy the key while its handle is in use.
        const auto held = token_->lock();
        return token_->sign(findPrivateKey(*token_, id_), mechanism, input.bytes());
    }

    std::shared_ptr<Token> token_;
    ZOVBuffer id_;
    Scheme scheme_;
    std::unique_ptr<ZOVKRYDigestAlgorithm> hasher_;
};

#define ZOV_SIGNATURE_MAKER(name, mechanism, hash)                                                    \
    ZOVKRYSignatureAlgorithm* make_##name##_SignatureAlgorithm(const ZOVKRYKey& key) const override { \
        return newSignature(key, {mechanism, ZOVASNOID::hash##DigestAlgorithm});                      \
    }
// ZOV_SIGNATURE_MAKERS(SHA256) defines make_SHA256WithRSA_SignatureAlgorithm and
// make_ECDSAWithSHA256_SignatureAlgorithm, both with ZOVASNOID::SHA256DigestAlgorithm.
#define ZOV_SIGNATURE_MAKERS(hash)                         \
    ZOV_SIGNATURE_MAKER(hash##WithRSA, CKM_RSA_PKCS, hash) \
    ZOV_SIGNATURE_MAKER(ECDSAWith##hash, CKM_ECDSA, hash)

class Factory final : public ZOVKRYAlgorithmFactory {
public:
    ZOV_CLASS_IDENTITY("PKCS11KRYAlgorithmFactory", ZOVKRYAlgorithmFactory)

    explicit Factory(std::shared_ptr<Token> token) : token_(std::move(token)) {}
    Factory* duplicate() const override { return new Factory(token_); }

    ZOV_SIGNATURE_MAKER(MD5WithRSA, CKM_RSA_PKCS, MD5)
    ZOV_SIGNATURE_MAKERS(SHA1)
    ZOV_SIGNATURE_MAKERS(SHA224)
    ZOV_SIGNATURE_MAKERS(SHA256)
    ZOV_SIGNATURE_MAKERS(SHA384)
    ZOV_SIGNATURE_MAKERS(SHA512)
    ZOV_SIGNATURE_MAKERS(SHA3_224)
    ZOV_SIGNATURE_MAKERS(SHA3_256)
    ZOV_SIGNATURE_MAKERS(SHA3_384)
    ZOV_SIGNATURE_MAKERS(SHA3_512)

    ZOVKRYSignatureAlgorithm* make_RSASSAPSS_SignatureAlgorithm(const ZOVKRYKey& key,
                                                                const ZOVASNObject& parameters) const override {
        const std::optional<Scheme> scheme = pssScheme(parameters);
        return scheme ? newSignature(key, *scheme) : nullptr;
    }

private:
    // What this throws sends a composite on to its next provider, which may be the key's token. A missing login is
    // therefore left for the signing to report, where the caller sees it.
    ZOVKRYSignatureAlgorithm* newSignature(const ZOVKRYKey& key, const Scheme& scheme) const {
        // Change::describe attaches this factory beside the software one, so keys in other formats
        // are expected here and are declined without an error.
        if (key.getFormat() != ZOVKRYKey::FORMAT_PKCS11) return nullptr;
        // Everything but CKM_ECDSA counts as RSA, which covers both paddings. A mechanism for
        // another kind of key would need a case here and in Signature::sign.
        const auto algorithm = scheme.mechanism == CKM_ECDSA ? ZOVKRYKey::ALGORITHM_EC : ZOVKRYKey::ALGORITHM_RSA;
        if (key.getType() != ZOVKRYKey::TYPE_PRIVATE || key.getAlgorithm() != algorithm) {
            fail(ZOVPKCS11_ERR_INVALID_KEY, "The key does not suit the signature algorithm");
        }
        return reportingAsPkcs11([&] {
            const ZOVBuffer id = idInRecord(*token_, key);
            // The handle is discarded, as the lookup only makes a missing or ambiguous key fail
            // now, while a composite can still try its next provider.
            if (!token_->awaitsLogin()) findPrivateKey(*token_, id);
            return new Signature(token_, id, scheme);
        });
    }

    std::shared_ptr<Token> token_;
};

}  // namespace

std::unique_ptr<ZOVKRYAlgorithmFactory> makeFactory(std::shared_ptr<Token> token) {
    return std::make_unique<Factory>(std::move(token));
}

}  // namespace zov::cryptoki
