// The frame of every signature scheme: hash the message, then sign or check the digest.
#pragma once

#include "caches.h"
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

/// A verification around `int verify(Bytes digest, Bytes signature)`, which gives 1 for a match, 0 for a mismatch and
/// anything else for a failure, as OpenSSL does. A one-shot check keeps its verdict in `verdicts`, if they are
/// anywhere; one that ended in a failure rather than a mismatch is checked again next time. A streamed check keeps
/// none: its octets come in parts.
template <class Verify>
class Verification final : public ZOVKRYVerificationAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYVerificationAlgorithm", ZOVKRYVerificationAlgorithm)

    Verification(Hash hash, Verify verify, Verdicts verdicts)
        : hasher_(hash, ZOVKRY_ERR_VERIFICATION_FAILED),
          hashesWithSha256_(hash == Hash::SHA256),
          verify_(std::move(verify)),
          verdicts_(std::move(verdicts)) {}

    bool verifyData(const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) override {
        // A one-shot check ends a streamed one under way, whichever way it hashes.
        hasher_.start();
        if (!verdicts_ || signature.data_len == 0) {
            // SHA-256 by the low-level calls, as for a verdict's name below: a digest context would add its making, its
            // set-up and its freeing to each check, about a seventh of hashing a certificate's signed part.
            if (hashesWithSha256_) return matches(sha256(data.bytes()), signature) == 1;
            return matches(hasher_.digest(data.bytes()), signature) == 1;
        }
        // A name carries the signed octets as their SHA-256, which is the very digest to check when the scheme's hash
        // is SHA-256: those octets are then hashed once, whether the verdict is known or not.
        const Digest signedDigest = sha256(data.bytes());
        const VerdictName name = verdicts_.name(signature.bytes(), signedDigest);
        if (const auto known = verdicts_.find(name)) return *known;
        const int outcome = matches(hashesWithSha256_ ? Bytes(signedDigest) : hasher_.digest(data.bytes()), signature);
        if (outcome == 0 || outcome == 1) verdicts_.keep(name, outcome == 1);
        return outcome == 1;
    }
    void verifyDataInit() override { hasher_.start(); }
    void verifyDataUpdate(const ZOVASNCBuffer& data) override { hasher_.add(data.bytes()); }
    bool verifyDataFinal(const ZOVASNCBuffer& signature) override { return matches(hasher_.finish(), signature) == 1; }

private:
    // OpenSSL answers a malformed signature with a negative number; for callers it is one more mismatch. The PKCS#1
    // v1.5 check (rsa.cpp) answers 0 when memory runs out too, as RSA_verify does, which is a failure and no verdict;
    // it is told by the error that it leaves, and a mismatch may leave none, so an error that an earlier call left on
    // the thread's queue is cleared first rather than taken for this check's.
    int matches(Bytes digest, const ZOVASNCBuffer& signature) {
        if (ERR_peek_last_error() != 0) ERR_clear_error();
        int outcome = signature.data_len > 0 ? verify_(digest, signature.bytes()) : 0;
        if (outcome == 0 && ERR_GET_REASON(ERR_peek_last_error()) == ERR_R_MALLOC_FAILURE) outcome = -1;
        if (outcome != 1) ERR_clear_error();
        return outcome;
    }

    Hasher hasher_;
    const bool hashesWithSha256_;
    Verify verify_;
    const Verdicts verdicts_;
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

inline ZOVKRYVerificationAlgorithm* newVerification(Hash hash, Operation verifying, Verdicts verdicts) {
    return new Verification(
        hash,
        [operation = std::move(verifying)](Bytes digest, Bytes signature) {
            return EVP_PKEY_verify(operation.get(), signature.data(), signature.size(), digest.data(), digest.size());
        },
        std::move(verdicts));
}

}  // namespace zov::openssl
