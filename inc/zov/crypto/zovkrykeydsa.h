// A key that is a DSA key for its whole life.
#pragma once

#include <zov/crypto/zovkrykey.h>

class ZOVASNDssParms;

/// Taking on another algorithm, by copy, assignment or setAlgorithm, throws ZOV_ERR_INVALID_DATA and changes nothing.
/// Assignment through a ZOVKRYKey reference is the plain one, which does not check.
class ZOV_API ZOVKRYKeyDSA : public ZOVKRYKey {
public:
    ZOVKRYKeyDSA();
    ZOVKRYKeyDSA(Type type, Format format, const ZOVASNCBuffer& blob);
    /// Throw ZOV_ERR_INVALID_ARGUMENT unless the identifier is VALUE_DSA or VALUE_DSA_NEW.
    explicit ZOVKRYKeyDSA(const ZOVASNSubjectPublicKeyInfo& info);
    explicit ZOVKRYKeyDSA(const ZOVASNPrivateKeyInfo& info);
    ZOVKRYKeyDSA(const ZOVKRYKeyDSA& other);
    ~ZOVKRYKeyDSA() override;

    /// The size of p, for a key held as DER.
    unsigned long getKeySizeInBits() const override;
    static unsigned long getKeySizeInBits(const ZOVASNPrivateKeyInfo& info);
    static unsigned long getKeySizeInBits(const ZOVASNSubjectPublicKeyInfo& info);

    ZOVKRYKeyDSA& operator=(const ZOVKRYKeyDSA& other);
    void setAlgorithm(Algorithm algorithm) override;
    /// Writes the class name and the object's address.
    std::ostream& dump(std::ostream& out) const override;

    /// Reads p, q and g, from three INTEGERs or the last three of four. Throws ZOV_ERR_INVALID_DATA for a key that is
    /// not held as DER, and ZOVASNException when the parameters are absent or malformed.
    virtual void getParameters(ZOVASNDssParms& parameters) const;
    static void getParameters(ZOVASNDssParms& parameters, const ZOVASNPrivateKeyInfo& info);
    static void getParameters(ZOVASNDssParms& parameters, const ZOVASNSubjectPublicKeyInfo& info);
};
