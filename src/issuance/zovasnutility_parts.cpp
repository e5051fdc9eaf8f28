// What is new in each certificate: its key pair, its serial number and its validity period.
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

#include "internal/asn1/ber.h"

#include <algorithm>
#include <climits>

namespace {

constexpr char kSource[] = "zovasnutility";

constexpr int kBadKeySize = 1;
constexpr int kUnknownKeyAlgorithm = 2;
constexpr unsigned int kDefaultModulusBits = 1024;
constexpr unsigned int kSmallestRsaBits = 512;
constexpr unsigned int kP521Bits = 512;
constexpr unsigned int kRandomSerialBytes = 8;
constexpr unsigned int kDefaultDays = 365;

template <class Parameters>
ZOVKRYKeyPair generateWithin(const ZOVASNCBuffer& der, const ZOVKRYAlgorithmFactory* factory,
                             ZOVKRYKeyPair (*generate)(const Parameters&, const ZOVKRYAlgorithmFactory*)) {
    Parameters parameters;
    ZOVASNUtility::setDEREncoding(der, parameters);
    return generate(parameters, factory);
}

}  // namespace

int ZOVASNUtility::makeKeyPair(ZOVKRYKey& privateKey, ZOVKRYKey& publicKey, const ZOVString& algorithm,
                               unsigned int bits, const ZOVASNCBuffer* parameters,
                               const ZOVKRYAlgorithmFactory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeKeyPair");
    const auto named = [&](const char* name) { return algorithm.compare_ignorecase(name) == 0; };
    const unsigned int modulusBits = bits == 0 ? kDefaultModulusBits : bits;
    const unsigned int curveBits = bits == 0 ? kP521Bits : bits;

    ZOVKRYKeyPair pair;
    if (algorithm.empty() || named("rsa")) {
        if (modulusBits < kSmallestRsaBits) return kBadKeySize;
        pair = ZOVKRYUtility::generateKeyPair_RSA(modulusBits, factory);
    } else if (named("dsa")) {
        pair = parameters ? generateWithin<ZOVASNDssParms>(*parameters, factory, ZOVKRYUtility::generateKeyPair_DSA)
                          : ZOVKRYUtility::generateKeyPair_DSA(modulusBits, factory);
    } else if (named("ecdsa")) {
        if (!parameters && curveBits != 256 && curveBits != 384 && curveBits != kP521Bits) return kBadKeySize;
        pair = parameters
                   ? generateWithin<ZOVASNECParameters>(*parameters, factory, ZOVKRYUtility::generateKeyPair_ECDSA)
                   : ZOVKRYUtility::generateKeyPair_ECDSA(curveBits, factory);
    } else if (named("dh")) {
        pair = parameters ? generateWithin<ZOVASNDHParms>(*parameters, factory, ZOVKRYUtility::generateKeyPair_DH)
                          : ZOVKRYUtility::generateKeyPair_DH(modulusBits, factory);
    } else {
        return kUnknownKeyAlgorithm;
    }
    publicKey = pair.getPublicKey();
    privateKey = pair.getPrivateKey();
    return 0;
}

// A redundant first octet is not DER (X.690, 8.3.2), and strict readers refuse the whole certificate for it.
void ZOVASNUtility::makeSerialNumber(ZOVASNInteger& serial, const ZOVString& hex) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeSerialNumber");
    if (hex.empty()) {
        ZOVFastBuffer random = ZOVKRYUtility::generateRandomData(kRandomSerialBytes, nullptr, nullptr);
        random.assignAt(0, std::max(random[0] & 0x7F, 1));
        ZOV_CHECK_ASN(serial.set_value(random.get()));
        return;
    }
    const ZOVBuffer octets = ZOVUtility::hexStringToBinary(hex);
    ZOV_CHECK_ASN(serial.set_value(ZOVASNCBuffer(zov::shortestForm(octets.bytes()))));
}

void ZOVASNUtility::makeCertificateValidity(ZOVASNValidity& validity, unsigned int days) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "makeCertificateValidity");
    if (days > INT_MAX) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    ZOVVariantTime start;
    zov_time(start);
    ZOVVariantTime end = start;
    start.add_days(-1);
    end.add_days(static_cast<int>(days == 0 ? kDefaultDays : days));
    // The end goes first, because it is the one that may be refused.
    ZOV_CHECK_ASN(validity.notAfter.set_value(end));
    ZOV_CHECK_ASN(validity.notBefore.set_value(start));
}

int ZOVASNUtility::validateValidityTimeFrame(const ZOVASNx509Certificate& certificate, const ZOVASNMerinTime& time) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "validateValidityTimeFrame");
    // ZOVASNMerinTime::compare orders unreadable times by their encodings, which could pass for "valid".
    const ZOVASNValidity& validity = certificate.tbsCertificate.validity;
    ZOVVariantTime start, end, moment;
    if (validity.notBefore.get_value(start) != 0 || validity.notAfter.get_value(end) != 0 ||
        time.get_value(moment) != 0 || ZOVVariantTime::compare(end, start) < 0) {
        return ZOVVAL_ERR_BAD_VALIDITY_RANGE;
    }
    if (ZOVVariantTime::compare(moment, start) < 0) return ZOVVAL_ERR_CERT_NOT_YET_VALID;
    if (ZOVVariantTime::compare(moment, end) > 0) return ZOVVAL_ERR_CERT_EXPIRED;
    return 0;
}
