// The secret keys of one database, and all that is done with them.
#pragma once

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovpasswordencryptor.h>

#include <array>
#include <cstdint>
#include <optional>

namespace zov::keydb {

/// The keys under a password, as the file holds them.
struct WrappedKeys {
    std::int64_t iterations = 0;
    ZOVBuffer salt;
    ZOVBuffer keys;
    /// Of the other three, so that damage is not taken for a wrong password.
    ZOVBuffer checksum;
};

/// What stands for a search key in the file.
using Digest = std::array<unsigned char, 16>;

/// All its algorithms come from its own duplicate of the factory.
class Keyring {
public:
    /// New, random keys.
    explicit Keyring(const ZOVKRYAlgorithmFactory& factory);
    /// Throws ZOVDB_ERR_INVALID_DB_PASSWORD or ZOVDB_ERR_DB_CORRUPTION.
    Keyring(const ZOVKRYAlgorithmFactory& factory, const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password);
    Keyring(const Keyring& other);

    /// Both are slow by design. The second throws as the constructor does, also for the keys of another database.
    WrappedKeys wrap(const ZOVPasswordEncryptor& password) const;
    void checkWrapping(const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password) const;

    /// A record opens only as the kind and with the number that it was sealed with.
    ZOVBuffer seal(unsigned char kind, std::uint32_t id, Bytes record) const;
    std::optional<ZOVBuffer> open(unsigned char kind, std::uint32_t id, Bytes sealed) const;

    Digest digest(Bytes searchKey) const;

private:
    ZOVBuffer unwrap(const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password) const;
    ZOVKRYKey wrappingKey(const WrappedKeys& wrapped, const ZOVPasswordEncryptor& password) const;
    ZOVBuffer checksumOf(const WrappedKeys& wrapped) const;
    ZOVKRYKey dataKey() const;
    ZOVBuffer encrypt(const ZOVKRYKey& key, Bytes context, Bytes plaintext) const;
    std::optional<ZOVBuffer> decrypt(const ZOVKRYKey& key, Bytes context, Bytes sealed) const;

    std::unique_ptr<const ZOVKRYAlgorithmFactory> factory_;
    ZOVBuffer keys_;  // The data key, then the search key.
};

/// Takes a time that depends only on the lengths.
bool sameSecret(const ZOVBuffer& a, const ZOVBuffer& b);

}  // namespace zov::keydb
