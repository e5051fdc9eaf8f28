// Sealing records (AES-256-GCM), hiding search keys (HMAC-SHA256) and wrapping both keys under a password (RFC 8018).
#include "keyring.h"

#include "connection.h"

#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovkryutility.h>

#include <algorithm>

namespace zov::keydb {
namespace {

// One 64-byte buffer holds both secrets of a database: the first 32 bytes encrypt records, the
// last 32 key the HMAC over search keys. The buffer is either drawn at random or recovered by
// unwrap from stored wrapped keys, and wrap produces that stored form again. Records and wrapped
// keys share one path through encrypt and decrypt, which put a fresh nonce in front of the
// ciphertext and authenticate a five-byte context that is not stored with it. The methods are
// const and share only that buffer and the factory.
constexpr size_t kKeyLength = 32;
constexpr size_t kSaltLength = 16;
constexpr size_t kNonceLength = 12;
constexpr size_t kFixedFieldLength = 4;  // Providers take the nonce in two parts (RFC 5116, 3.2).
constexpr std::int64_t kIterations = 600'000;
constexpr std::int64_t kMostIterations = 20'000'000;  // A forged header must not keep its reader busy for hours.
constexpr unsigned char kKindOfKeys = 0;

ZOVASNCBuffer view(Bytes bytes) { return ZOVASNCBuffer(bytes); }

// The number is written high byte first, so kind 2 with number 258 gives 02 00 00 01 02. The fixed
// length keeps two different pairs from giving the same bytes.
std::array<unsigned char, 5> contextOf(unsigned char kind, std::uint32_t number) {
    const auto byte = [number](int shift) { return static_cast<unsigned char>(number >> shift); };
    return {kind, byte(24), byte(16), byte(8), byte(0)};
}

// HMAC pads its key with zeros, so PBKDF2 alone would accept the password with zero bytes appended. The store would
// then encrypt private keys under that other password.
auto contextOf(const ZOVPasswordEncryptor& password) { return contextOf(kKindOfKeys, password.getLength()); }

}  // namespace

bool sameSecret(const ZOVBuffer& a, const ZOVBuffer& b) {
    if (a.size() != b.size()) return false;
    unsigned int difference = 0;
    // Differences are collected instead of returning at the first one, so the time does not tell
    // how many leading bytes agree.
    for (size_t i = 0; i < a.size(); ++i) difference |= a.bytes()[i] ^ b.bytes()[i];
    return difference == 0;
}

Keyring::Keyring(const ZOVKRYAlgorithmFactory& factory)
    : factory_(factory.duplicate()), keys_(ZOVKRYUtility::generateRandomData(2 * kKeyLength, nullptr, &factory)) {
    keys_.setSensitiveData();
}

// unwrap runs here before keys_ exists. It may, because it uses only factory_, which the class
// declares first; with the two members swapped it would read a pointer that is not set yet.
Keyring::Keyring(const ZOVKRYAlgorithmFactory& factory, const WrappedKeys& wrapped,
                 const ZOVPasswordEncryptor& password)
    : factory_(factory.duplicate()), keys_(unwrap(wrapped, password)) {}

Keyring::Keyring(const Keyring& other) : factory_(other.factory_->duplicate()), keys_(other.keys_) {}

// The order matters: wrappingKey reads the iterations and the salt, and the checksum covers all
// three other fields. The salt is new each time, so wrapping again under the same password derives
// another key.
WrappedKeys Keyring::wrap(const ZOVPasswordEncryptor& password) const {
    WrappedKeys wrapped;
    wrapped.iterations = kIterations;
    wrapped.salt = ZOVKRYUtility::generateRandomData(kSaltLength, nullptr, factory_.get());
    wrapped.keys = encrypt(wrappingKey(wrapped, password), contextOf(password), keys_.bytes());
    wrapped.checksum = checksumOf(wrapped);
    return wrapped;
}

void Keyring::checkWrapping(const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password) const {
    // A password that fits is not proof enough: another database under the same password unwraps
    // as well, but to other random keys.
    if (!sameSecret(unwrap(wrapped, password), keys_)) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_PASSWORD, "Another database has taken this one's place");
    }
}

ZOVBuffer Keyring::unwrap(const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password) const {
    // The range is tested before checksumOf narrows the count to 32 bits, so nothing is cut off,
    // and before the slow derivation starts.
    if (wrapped.iterations < 1 || wrapped.iterations > kMostIterations || wrapped.salt.size() != kSaltLength ||
        wrapped.checksum.compare(checksumOf(wrapped)) != 0) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "The keys of the database are damaged");
    }
    const auto keys = decrypt(wrappingKey(wrapped, password), contextOf(password), wrapped.keys.bytes());
    // The checksum has matched by now, so a failure is put down to the password. The length check
    // lets dataKey and digest each take their 32 bytes.
    if (!keys || keys->size() != 2 * kKeyLength) {
        ZOV_THROW(ZOVDBException, ZOVDB_ERR_INVALID_DB_PASSWORD, "The password is not the database's");
    }
    return *keys;
}

// The cipher that is named only gives the key its length.
ZOVKRYKey Keyring::wrappingKey(const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password) const {
    ZOVASNBuffer parameters;
    ZOVBuffer unusedVector;
    return ZOVKRYUtility::generateKey_PBKDF2(password.getPassword().get(), wrapped.iterations, wrapped.salt.get(),
                                             parameters, &unusedVector, ZOVASNOID::HMACWithSHA256DigestAlgorithm,
                                             ZOVASNOID::AES256CBCPAD, factory_.get());
}

// This hash has no key, so it only tells damage from a wrong password. The GCM tag is what
// authenticates the keys.
ZOVBuffer Keyring::checksumOf(const WrappedKeys& wrapped) const {
    ZOVASNBuffer input;
    input.append(Bytes(contextOf(kKindOfKeys, static_cast<std::uint32_t>(wrapped.iterations))));
    input.append(wrapped.salt.bytes());
    input.append(wrapped.keys.bytes());
    return ZOVKRYUtility::digestData_SHA256(input, factory_.get());
}

ZOVKRYKey Keyring::dataKey() const {
    return {ZOVKRYKey::TYPE_SECRET, ZOVKRYKey::ALGORITHM_AES, ZOVKRYKey::FORMAT_CLEAR_BUFFER,
            ZOVASNCBuffer(keys_.bytes().first(kKeyLength), ASN_SECURE)};
}

ZOVBuffer Keyring::seal(unsigned char kind, std::uint32_t id, Bytes record) const {
    return encrypt(dataKey(), contextOf(kind, id), record);
}

std::optional<ZOVBuffer> Keyring::open(unsigned char kind, std::uint32_t id, Bytes sealed) const {
    return decrypt(dataKey(), contextOf(kind, id), sealed);
}

Digest Keyring::digest(Bytes searchKey) const {
    const ZOVASNCBuffer key(keys_.bytes().last(kKeyLength), ASN_SECURE);
    const ZOVBuffer mac = ZOVKRYUtility::digestData_SHA256(key, view(searchKey), factory_.get());
    Digest digest;
    // Only the first 16 of the 32 bytes of the HMAC are kept.
    std::copy_n(mac.getValue(digest.size()), digest.size(), digest.begin());
    return digest;
}

ZOVBuffer Keyring::encrypt(const ZOVKRYKey& key, Bytes context, Bytes plaintext) const {
    // GCM must not see a nonce twice under one key, so each call draws a new one.
    const ZOVBuffer random = ZOVKRYUtility::generateRandomData(kNonceLength, nullptr, factory_.get());
    const Bytes nonce = random.bytes();
    ZOVBuffer sealed(nonce);
    sealed += ZOVKRYUtility::encryptData_AESGCM(key, view(nonce.first(kFixedFieldLength)),
                                                view(nonce.subspan(kFixedFieldLength)), view(context), false,
                                                ZOVASNCBuffer(plaintext, ASN_SECURE), nullptr, factory_.get());
    return sealed;
}

std::optional<ZOVBuffer> Keyring::decrypt(const ZOVKRYKey& key, Bytes context, Bytes sealed) const {
    // Shorter input has no whole nonce, and first and subspan below would go out of range.
    if (sealed.size() < kNonceLength) return std::nullopt;
    const Bytes nonce = sealed.first(kNonceLength);
    try {
        ZOVBuffer plaintext = ZOVKRYUtility::decryptData_AESGCM(
            key, view(nonce.first(kFixedFieldLength)), view(nonce.subspan(kFixedFieldLength)), view(context), false,
            view(sealed.subspan(kNonceLength)), nullptr, factory_.get());
        plaintext.setSensitiveData();
        return plaintext;
    } catch (const ZOVKRYException& e) {
        // A provider without the algorithm says nothing about the data. Returning nullopt here
        // would make sound records look damaged and the right password look wrong.
        if (e.getError() == ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED) throw;
        return std::nullopt;
    }
}

}  // namespace zov::keydb
