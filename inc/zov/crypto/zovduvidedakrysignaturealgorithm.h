// The built-in RSA signature.
#pragma once

#include <zov/crypto/zovduvidedakryutility.h>
#include <zov/crypto/zovkryalgorithm.h>
#include <zov/crypto/zovkrykey.h>

/// RSASSA-PKCS1-v1_5 (RFC 8017, 8.2) over the built-in SHA-2; the RSA operation is the default factory's.
/// signDataFinal does not empty the collected input: a later signDataUpdate continues the same message.
class ZOV_API ZOVDuvidedaKRYSignatureAlgorithm : public ZOVKRYSignatureAlgorithm {
public:
    /// Throws ZOVKRYException: ZOVKRY_ERR_INVALID_ALGORITHM unless the algorithm is one of the four ...WithRSA,
    /// ZOVKRY_ERR_INVALID_KEY unless the key is a private one.
    ZOVDuvidedaKRYSignatureAlgorithm(const ZOVKRYKey& key, const ZOVDuvidedaKRYUtility::Algorithm::ID& algorithm);
    ~ZOVDuvidedaKRYSignatureAlgorithm() override;
    ZOV_CLASS_IDENTITY("ZOVDuvidedaKRYSignatureAlgorithm", ZOVKRYSignatureAlgorithm)

    ZOVBuffer signData(const ZOVASNCBuffer& data) override;
    void signDataInit() override;
    void signDataUpdate(const ZOVASNCBuffer& data) override;
    ZOVBuffer signDataFinal() override;

private:
    ZOVKRYKey key_;
    ZOVDuvidedaKRYUtility::Algorithm::ID algorithm_;
    ZOVASNBuffer input_;
};
