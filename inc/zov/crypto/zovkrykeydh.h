// A key that is a Diffie-Hellman key for its whole life.
#pragma once

#include <zov/crypto/zovkrykey.h>

/// Taking on another algorithm, by copy, assignment or setAlgorithm, throws ZOV_ERR_INVALID_DATA and changes nothing.
class ZOV_API ZOVKRYKeyDH : public ZOVKRYKey {
public:
    ZOVKRYKeyDH();
    ZOVKRYKeyDH(Type type, Format format, const ZOVASNCBuffer& blob);
    /// Throw ZOV_ERR_INVALID_ARGUMENT unless the identifier is VALUE_DiffieHellman.
    explicit ZOVKRYKeyDH(const ZOVASNSubjectPublicKeyInfo& info);
    explicit ZOVKRYKeyDH(const ZOVASNPrivateKeyInfo& info);
    explicit ZOVKRYKeyDH(const ZOVKRYKey& other);
    ZOVKRYKeyDH(const ZOVKRYKeyDH& other);
    ~ZOVKRYKeyDH() override;

    /// The size of the prime, for a key held as DER.
    unsigned long getKeySizeInBits() const override;
    static unsigned long getKeySizeInBits(const ZOVASNPrivateKeyInfo& info);
    static unsigned long getKeySizeInBits(const ZOVASNSubjectPublicKeyInfo& info);

    ZOVKRYKeyDH& operator=(const ZOVKRYKey& other) override;
    ZOVKRYKeyDH& operator=(const ZOVKRYKeyDH& other);
    void setAlgorithm(Algorithm algorithm) override;
    /// Writes the class name and the object's address.
    std::ostream& dump(std::ostream& out) const override;
};
