// Digests, HMAC (RFC 2104) and HKDF (RFC 5869).
#include "algorithms.h"
#include "hasher.h"

#include <openssl/kdf.h>

namespace zov::openssl {
namespace {

// The incremental calls track how sensitive their input was, while the one-shot call takes the
// marking straight from its data.
class Digest final : public ZOVKRYDigestAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYDigestAlgorithm", ZOVKRYDigestAlgorithm)

    explicit Digest(Hash hash) : hasher_(hash, ZOVKRY_ERR_DIGEST_FAILED) {}

    ZOVBuffer digestData(const ZOVASNCBuffer& data) override {
        return ZOVBuffer(hasher_.digest(data.bytes()), data.security);
    }
    void digestDataInit() override {
        hasher_.start();
        security_ = ASN_NORMAL;
    }
    void digestDataUpdate(const ZOVASNCBuffer& data) override {
        // One secure piece is enough to mark the whole digest secure, and later ordinary pieces do
        // not undo that; digestDataInit resets it.
        if (data.isSecure()) security_ = ASN_SECURE;
        hasher_.add(data.bytes());
    }
    ZOVBuffer digestDataFinal() override { return ZOVBuffer(hasher_.finish(), security_); }

    // Only key derivations iterate, so the result is a secret.
    ZOVBuffer digestDataIterated(const ZOVASNCBuffer& data, unsigned long count) override {
        // Only a view: first of the caller's data, then of the previous digest, so the hasher is
        // fed its own last result. A count of 3 gives H(H(H(data))), and 0 returns the data
        // unchanged.
        Bytes value = data.bytes();
        for (; count > 0; --count) value = hasher_.digest(value);
        return ZOVBuffer(value, ASN_SECURE);
    }

private:
    Hasher hasher_;
    ZOVASNSecurityType security_ = ASN_NORMAL;
};

// The context is created once with its hash, and each message restarts it with the stored key. The
// running_ flag records whether a message is open, which lets Update and Final start one
// themselves if Init was not called.
class Hmac final : public ZOVKRYDigestAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYKeyedDigestAlgorithm", ZOVKRYDigestAlgorithm)

    Hmac(Hash hash, Bytes key) : state_(EVP_MAC_CTX_new(fetchHmac())), key_(key, ASN_SECURE) {
        const OSSL_PARAM parameters[] = {hashParam(OSSL_MAC_PARAM_DIGEST, hash), OSSL_PARAM_END};
        check(state_ && EVP_MAC_CTX_set_params(state_.get(), parameters) == 1, kError);
    }

    // Uses the same context as the incremental calls, so it discards a sequence that is still
    // open.
    ZOVBuffer digestData(const ZOVASNCBuffer& data) override {
        digestDataInit();
        digestDataUpdate(data);
        return digestDataFinal();
    }
    void digestDataInit() override {
        check(EVP_MAC_init(state_.get(), dataOf(key_.bytes()), key_.size(), nullptr) == 1, kError);
        running_ = true;
    }
    void digestDataUpdate(const ZOVASNCBuffer& data) override {
        if (!running_) digestDataInit();
        check(EVP_MAC_update(state_.get(), dataOf(data.bytes()), data.data_len) == 1, kError);
    }
    ZOVBuffer digestDataFinal() override {
        // Final without any earlier call therefore gives the MAC of the empty message.
        if (!running_) digestDataInit();
        // Cleared before the final step, so that even after a failure the next call begins a new
        // message.
        running_ = false;
        // The room fits the longest digest OpenSSL has; with SHA-256 the callback returns 32.
        return produce(EVP_MAX_MD_SIZE, ASN_SECURE, [&](unsigned char* out) {
            size_t length = 0;
            check(EVP_MAC_final(state_.get(), out, &length, EVP_MAX_MD_SIZE) == 1, kError);
            return length;
        });
    }

private:
    static constexpr int kError = ZOVKRY_ERR_KEYEDDIGEST_FAILED;

    Handle<EVP_MAC_CTX, EVP_MAC_CTX_free> state_;
    ZOVBuffer key_;
    bool running_ = false;
};

// The two steps are separate: extract turns the stored material into a pseudorandom key, and
// expand stretches whichever such key the caller passes in.
class Hkdf final : public ZOVKRYHKDFAlgorithm {
public:
    ZOV_CLASS_IDENTITY("OpenSSLKRYHKDFAlgorithm", ZOVKRYHKDFAlgorithm)

    Hkdf(Hash hash, Bytes material) : hash_(hash), material_(material, ASN_SECURE) {}

    // HMAC pads its key with zeros, so the empty salt is the salt of zeros.
    ZOVBuffer extract() override { return extract(ZOVASNCBuffer()); }
    // RFC 5869, 2.2. OpenSSL's HKDF would refuse empty keying material.
    ZOVBuffer extract(const ZOVASNCBuffer& salt) override {
        // The salt takes the place of the HMAC key and the keying material is the message, not the
        // other way round.
        return Hmac(hash_, salt.bytes()).digestData(material_.get());
    }

    ZOVBuffer expand(const ZOVBuffer& pseudorandomKey, const ZOVASNCBuffer& info, int length) override {
        // Expansion numbers its blocks with a single byte, so 255 blocks is the limit: 255 * 32 =
        // 8160 bytes for SHA-256. Testing for a negative length first keeps the later conversion
        // to size_t from yielding a huge value.
        if (length < 0 || length > 255 * EVP_MD_get_size(fetch(hash_))) {
            ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);
        }
        // A variable because the parameter refers to it by address. Expand-only makes OpenSSL take
        // the key as already extracted.
        int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
        return derive(Kdf::HKDF,
                      {OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode), hashParam(OSSL_KDF_PARAM_DIGEST, hash_),
                       octetsParam(OSSL_KDF_PARAM_KEY, pseudorandomKey.bytes()),
                       octetsParam(OSSL_KDF_PARAM_INFO, info.bytes()), OSSL_PARAM_END},
                      static_cast<size_t>(length), ZOVKRY_ERR_KEYEDDIGEST_FAILED);
    }

private:
    Hash hash_;
    ZOVBuffer material_;
};

}  // namespace

ZOVKRYDigestAlgorithm* newDigest(Hash hash) { return new Digest(hash); }

ZOVKRYDigestAlgorithm* newHmac(Hash hash, Bytes key) { return new Hmac(hash, key); }

ZOVKRYHKDFAlgorithm* newHkdf(Hash hash, Bytes material) { return new Hkdf(hash, material); }

}  // namespace zov::openssl
