// What the provider shares in its use of libcrypto: the context, fetched algorithms, handles and failures.
//
// The provider uses the EVP interfaces, except for RSA PKCS#1 verification and elliptic curves. There OpenSSL 3.0's
// key import looks names up under global locks and builds the curve anew, which costs as much as the operation itself
// and does not scale over threads. The older RSA and EC_KEY interfaces reach the same code directly.
#pragma once

#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/runtime/zovdiagnostics.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace zov::openssl {

inline constexpr char kSource[] = "zovkryopenssl";

/// The provider's own context, so that the legacy algorithms never appear in the application's. It is never freed.
OSSL_LIB_CTX* context();

enum class Hash { MD5, SHA1, SHA224, SHA256, SHA384, SHA512, SHA3_224, SHA3_256, SHA3_384, SHA3_512 };

enum class Cipher {
    DES_CBC,
    DES_EDE_CBC,
    DES_EDE3_CBC,
    RC2_CBC,
    RC4,
    AES_128_CBC,
    AES_192_CBC,
    AES_256_CBC,
    AES_128_GCM,
    AES_192_GCM,
    AES_256_GCM,
    AES_128_CCM,
    AES_192_CCM,
    AES_256_CCM,
    CHACHA20_POLY1305,
};

enum class Kdf { HKDF, PBKDF1, PBKDF2 };

/// Each is fetched once and kept. They throw ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED for what this OpenSSL lacks.
const EVP_MD* fetch(Hash hash);
const EVP_CIPHER* fetch(Cipher cipher);
EVP_MAC* fetchHmac();

/// OpenSSL's name for it.
const char* nameOf(Hash hash);

template <auto release>
struct Releaser {
    template <class T>
    void operator()(T* object) const noexcept {
        release(object);
    }
};
template <class T, auto release>
using Handle = std::unique_ptr<T, Releaser<release>>;

/// An OpenSSL object that a shared key makes when it is first needed, such as the RSA or EC_KEY of a public key that
/// checks a signature, and keeps: `make`, which gives a Handle<T, release>, runs once for all the threads that ask,
/// under a lock of this object's own, and only until it succeeds: if it throws, nothing is kept and the next call tries
/// again (a once flag would not do, as some once routines never run again after a throw). What get() returns lives as
/// long as this.
template <class T, auto release>
class MadeOnFirstUse {
public:
    MadeOnFirstUse() = default;
    MadeOnFirstUse(const MadeOnFirstUse&) = delete;
    MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;
    ~MadeOnFirstUse() {
        if (T* const made = object_.load(std::memory_order_relaxed)) release(made);
    }

    template <class Make>
    T* get(Make make) const {
        if (T* const made = object_.load(std::memory_order_acquire)) [[likely]]
            return made;
        const std::lock_guard held(lock_);
        if (T* const made = object_.load(std::memory_order_relaxed)) return made;
        Handle<T, release> made = make();
        object_.store(made.get(), std::memory_order_release);
        return made.release();
    }

private:
    mutable std::mutex lock_;
    mutable std::atomic<T*> object_{nullptr};  ///< Set once, under lock_, and never changed after.
};

/// Throws ZOVKRYException with OpenSSL's reason as the message, and leaves the thread's error queue empty.
[[noreturn, gnu::cold]] void fail(int error, int line = __builtin_LINE());

inline void check(bool succeeded, int error, int line = __builtin_LINE()) {
    if (!succeeded) fail(error, line);
}

/// OpenSSL reads a null pointer as "not given", which is not the same as empty.
inline const unsigned char* dataOf(Bytes bytes) noexcept {
    static constexpr unsigned char kNothing = 0;
    return bytes.empty() ? &kNothing : bytes.data();
}

/// The library's buffers are shorter than 2^31 bytes.
inline int lengthOf(Bytes bytes) noexcept { return static_cast<int>(bytes.size()); }

/// Parameters that borrow their values.
OSSL_PARAM octetsParam(const char* name, Bytes value);
OSSL_PARAM hashParam(const char* name, Hash hash);

/// A result of at most `capacity` bytes: `fill` is given their address, never null, and returns how many it wrote.
template <class Fill>
ZOVBuffer produce(size_t capacity, ZOVASNSecurityType security, Fill&& fill) {
    ZOVASNBuffer out(security);
    const auto length = fill(out.appendUninitialized(capacity > 0 ? capacity : 1));
    out.truncate(static_cast<unsigned int>(length));
    return ZOVBuffer(std::move(out));
}

/// `length` sensitive bytes from a derivation function; the list ends with OSSL_PARAM_END.
ZOVBuffer derive(Kdf kdf, std::initializer_list<OSSL_PARAM> parameters, size_t length, int error);

/// Whether the key lives on a token or in another provider, for which a maker answers null.
inline bool isForeign(const ZOVKRYKey& key) {
    return key.getFormat() >= ZOVKRYKey::FORMAT_PKCS11 && key.getFormat() <= ZOVKRYKey::FORMAT_NEB;
}

}  // namespace zov::openssl
