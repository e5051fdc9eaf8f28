// The provider's OpenSSL context and the algorithms fetched from it.
#include "libcrypto.h"

#include <openssl/err.h>
#include <openssl/kdf.h>
#include <openssl/provider.h>

#include <array>

namespace zov::openssl {
namespace {

// In the order of the enumerations.
constexpr std::array kHashNames = {"MD5",    "SHA1",     "SHA224",   "SHA256",   "SHA384",
                                   "SHA512", "SHA3-224", "SHA3-256", "SHA3-384", "SHA3-512"};
constexpr std::array kCipherNames = {"DES-CBC",     "DES-EDE-CBC", "DES-EDE3-CBC", "RC2-CBC",     "RC4",
                                     "AES-128-CBC", "AES-192-CBC", "AES-256-CBC",  "AES-128-GCM", "AES-192-GCM",
                                     "AES-256-GCM", "AES-128-CCM", "AES-192-CCM",  "AES-256-CCM", "ChaCha20-Poly1305"};
constexpr std::array kKdfNames = {"HKDF", "PBKDF1", "PBKDF2"};
constexpr std::array kMacNames = {"HMAC"};

// A family is fetched on its first use: OpenSSL builds all of its methods for the first of them anyway.
template <auto fetchByName, const auto& names>
auto* fetched(size_t index) {
    static const auto methods = [] {
        std::array<decltype(fetchByName(nullptr, "", nullptr)), names.size()> all{};
        OSSL_LIB_CTX* const library = context();
        ERR_set_mark();
        for (size_t i = 0; i < names.size(); ++i) all[i] = fetchByName(library, names[i], nullptr);
        ERR_pop_to_mark();
        return all;
    }();
    if (!methods[index]) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, names[index]);
    return methods[index];
}

}  // namespace

OSSL_LIB_CTX* context() {
    static OSSL_LIB_CTX* const library = [] {
        // OpenSSL would otherwise shut down at exit, before the destructor of a static store has saved its keys.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        Handle<OSSL_LIB_CTX, OSSL_LIB_CTX_free> made(OSSL_LIB_CTX_new());
        check(made && OSSL_PROVIDER_load(made.get(), "default"), ZOVKRY_ERR_INVALID_IMPL_LIBRARY);
        // Without the legacy module, only single DES, RC2, RC4 and PBKDF1 are missing.
        if (!OSSL_PROVIDER_load(made.get(), "legacy")) ERR_clear_error();
        return made.release();
    }();
    return library;
}

const EVP_MD* fetch(Hash hash) { return fetched<EVP_MD_fetch, kHashNames>(static_cast<size_t>(hash)); }

const EVP_CIPHER* fetch(Cipher cipher) { return fetched<EVP_CIPHER_fetch, kCipherNames>(static_cast<size_t>(cipher)); }

EVP_MAC* fetchHmac() { return fetched<EVP_MAC_fetch, kMacNames>(0); }

const char* nameOf(Hash hash) { return kHashNames[static_cast<size_t>(hash)]; }

void fail(int error, int line) {
    // Why a decryption failed stays unsaid: the difference between two reasons can be a padding oracle.
    const char* const reason =
        error == ZOVKRY_ERR_DECRYPTION_FAILED ? nullptr : ERR_reason_error_string(ERR_peek_last_error());
    ERR_clear_error();
    raise<ZOVKRYException>(kSource, line, error, ZOVString(reason ? reason : ""));
}

OSSL_PARAM octetsParam(const char* name, Bytes value) {
    return OSSL_PARAM_construct_octet_string(name, const_cast<unsigned char*>(dataOf(value)), value.size());
}

OSSL_PARAM hashParam(const char* name, Hash hash) {
    return OSSL_PARAM_construct_utf8_string(name, const_cast<char*>(nameOf(hash)), 0);
}

ZOVBuffer derive(Kdf kdf, std::initializer_list<OSSL_PARAM> parameters, size_t length, int error) {
    const Handle<EVP_KDF_CTX, EVP_KDF_CTX_free> state(
        EVP_KDF_CTX_new(fetched<EVP_KDF_fetch, kKdfNames>(static_cast<size_t>(kdf))));
    return produce(length, ASN_SECURE, [&](unsigned char* out) {
        check(state && (length == 0 || EVP_KDF_derive(state.get(), out, length, parameters.begin()) == 1), error);
        return length;
    });
}

}  // namespace zov::openssl
