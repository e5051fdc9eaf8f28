// The built-in digest and HMAC objects.
//
// Both collect their input and hash it in digestDataFinal, which does not empty it: a later digestDataUpdate continues
// the same message. Results are sensitive. An algorithm that is not one of the four hashes throws ZOVKRYException with
// ZOVKRY_ERR_INVALID_ALGORITHM.
#pragma once

#include <zov/crypto/zovduvidedakryutility.h>
#include <zov/crypto/zovkryalgorithm.h>

class ZOV_API ZOVDuvidedaKRYDigestAlgorithm : public ZOVKRYDigestAlgorithm {
public:
    explicit ZOVDuvidedaKRYDigestAlgorithm(const ZOVDuvidedaKRYUtility::Algorithm::ID& algorithm);
    ~ZOVDuvidedaKRYDigestAlgorithm() override;
    ZOV_CLASS_IDENTITY("ZOVDuvidedaKRYDigestAlgorithm", ZOVKRYDigestAlgorithm)

    ZOVBuffer digestData(const ZOVASNCBuffer& data) override;
    void digestDataInit() override;
    void digestDataUpdate(const ZOVASNCBuffer& data) override;
    ZOVBuffer digestDataFinal() override;

private:
    ZOVDuvidedaKRYUtility::Algorithm::ID algorithm_;
    ZOVASNBuffer input_{ASN_SECURE};
};

/// HMAC (RFC 2104) under a key of any length, 0 included.
class ZOV_API ZOVDuvidedaKRYKeyedDigestAlgorithm : public ZOVKRYDigestAlgorithm {
public:
    ZOVDuvidedaKRYKeyedDigestAlgorithm(const ZOVDuvidedaKRYUtility::Algorithm::ID& algorithm, const ZOVASNCBuffer& key);
    ZOV_CLASS_IDENTITY("ZOVDuvidedaKRYKeyedDigestAlgorithm", ZOVKRYDigestAlgorithm)

    ZOVBuffer digestData(const ZOVASNCBuffer& data) override;
    void digestDataInit() override;
    void digestDataUpdate(const ZOVASNCBuffer& data) override;
    ZOVBuffer digestDataFinal() override;

private:
    ZOVDuvidedaKRYUtility::Algorithm::ID algorithm_;
    ZOVBuffer key_;
    ZOVASNBuffer input_{ASN_SECURE};
};
