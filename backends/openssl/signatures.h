// The frame of every signature scheme: hash the message, then sign or check the digest.
#pragma once

#include "hasher.h"
#include "keys.h"

#include <openssl/err.h>

namespace zov::openssl {

/// A signature around `ZOVBuffer sign(Bytes digest)`.
template <class Sign>
class Signature final : public ZOVKRYSignatureAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYSignatureAlgorithm", ZOVKRYSignatureAlgorithm)

    Signature(Hash hash, Sign sign) : hasher_(hash, ZOVKRY_ERR_SIGNATURE_FAILED), sign_(std::move(sign)) {}

    ZOVBuffer signData(const ZOVASNCBuffer& data) override { return sign_(hasher_.digest(data.bytes())); }
    void signDataInit() override { hasher_.start(); }
    void signDataUpdate(const ZOVASNCBuffer& data) override { hasher_.add(data.bytes()); }
    ZOVBuffer signDataFinal() override { return sign_(hasher_.finish()); }

private:
    Hasher hasher_;
    Sign sign_;
};

/// A verification around `int verify(Bytes digest, Bytes signature)`, which gives 1 for a match, as OpenSSL does.
template <class Verify>
class Verification final : public ZOVKRYVerificationAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYVerificationAlgorithm", ZOVKRYVerificationAlgorithm)

    Verification(Hash hash, Verify verify)
        : hasher_(hash, ZOVKRY_ERR_VERIFICATION_FAILED), verify_(std::move(verify)) {}

    bool verifyData(const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) override {
        return matches(hasher_.digest(data.bytes()), signature);
    }
    void verifyDataInit() override { hasher_.start(); }
    void verifyDataUpdate(const ZOVASNCBuffer& data) override { hasher_.add(data.bytes()); }
    bool verifyDataFinal(const ZOVASNCBuffer& signature) override { return matches(hasher_.finish(), signature); }

private:
    // OpenSSL answers a malformed signature with a negative number; for callers it is one more mismatch.
    bool matches(Bytes digest, const ZOVASNCBuffer& signature) {
        if (signature.data_len > 0 && verify_(digest, signature.bytes()) == 1) return true;
        ERR_clear_error();
        return false;
    }

    Hasher hasher_;
    Verify verify_;
};

/// EVP_PKEY_sign and its relatives, which all have one form.
using Transform = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

inline ZOVBuffer apply(Transform transform, const Operation& operation, Bytes input, ZOVASNSecurityType security,
                       int error) {
    size_t length = static_cast<size_t>(EVP_PKEY_get_size(EVP_PKEY_CTX_get0_pkey(operation.get())));
    return produce(length, security, [&](unsigned char* out) {
        check(transform(operation.get(), out, &length, dataOf(input), input.size()) == 1, error);
        return length;
    });
}

/// The objects for an operation begun with EVP_PKEY_sign_init or EVP_PKEY_verify_init.
inline ZOVKRYSignatureAlgorithm* newSignature(Hash hash, Operation signing) {
    return new Signature(hash, [operation = std::move(signing)](Bytes digest) {
        return apply(EVP_PKEY_sign, operation, digest, ASN_NORMAL, ZOVKRY_ERR_SIGNATURE_FAILED);
    });
}

inline ZOVKRYVerificationAlgorithm* newVerification(Hash hash, Operation verifying) {
    return new Verification(hash, [operation = std::move(verifying)](Bytes digest, Bytes signature) {
        return EVP_PKEY_verify(operation.get(), signature.data(), signature.size(), digest.data(), digest.size());
    });
}

}  // namespace zov::openssl
