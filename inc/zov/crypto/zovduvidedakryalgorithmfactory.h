// The built-in provider, which a composite places behind the provider libraries.
#pragma once

#include <zov/crypto/zovkryalgorithmfactory.h>

/// Serves the makers below and no others. It has no state.
class ZOV_API ZOVDuvidedaKRYKRYAlgorithmFactory : public ZOVKRYAlgorithmFactory {
public:
    ZOVDuvidedaKRYKRYAlgorithmFactory();
    ZOVDuvidedaKRYKRYAlgorithmFactory(const ZOVDuvidedaKRYKRYAlgorithmFactory& other);
    ~ZOVDuvidedaKRYKRYAlgorithmFactory() override;

    ZOVDuvidedaKRYKRYAlgorithmFactory* duplicate() const override;

    ZOVKRYDigestAlgorithm* make_SHA256_DigestAlgorithm() const override;
    ZOVKRYDigestAlgorithm* make_SHA384_DigestAlgorithm() const override;
    ZOVKRYDigestAlgorithm* make_SHA512_DigestAlgorithm() const override;
    ZOVKRYDigestAlgorithm* make_SHA224_DigestAlgorithm() const override;
    /// Null for an empty key.
    ZOVKRYDigestAlgorithm* make_SHA256_KeyedDigestAlgorithm(const ZOVASNCBuffer& key) const override;
    /// These objects take their HMAC from the default factory, so they do need a provider library. Expanding to fewer
    /// than 0 or more than 255 hash lengths throws ZOVKRYException with ZOV_ERR_INVALID_ARGUMENT.
    ZOVKRYHKDFAlgorithm* make_HKDF_SHA256Algorithm(const ZOVASNCBuffer& keyingMaterial) const override;
    ZOVKRYHKDFAlgorithm* make_HKDF_SHA384Algorithm(const ZOVASNCBuffer& keyingMaterial) const override;

    ZOV_CLASS_IDENTITY("ZOVDuvidedaKRYKRYAlgorithmFactory", ZOVKRYAlgorithmFactory)
};
