// Each part of a certificate into the library's type for it.

#include "decoding.h"

#include "support/der.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/x509/distributionpoint.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/policies.h>
#include <zov/x509/x509.h>

#include <algorithm>
#include <utility>

namespace bench {

namespace {

template <class Value>
bool readValue(const ZOVASNx509Extension& extension) {
    Value value;
    ZOVASNCBuffer in(extension.extnValue.bytes());
    return value.read(in) == 0;
}

// Each extension that the library has a type for; with `forValidation`, only those that path validation reads.
bool readKnownExtension(const ZOVASNx509Extension& extension, bool forValidation) {
    using Names = ZOVASNSequenceOf<ZOVASNGeneralName>;
    switch (ZOVASNOID::oid2Type(extension.extnID)) {
        // Not read by validation.
        case ZOVASNOID::PrivateKeyUsagePeriod:
            return forValidation || readValue<ZOVASNXPrivateKeyUsagePeriod>(extension);
        case ZOVASNOID::IssuerAlternativeName: return forValidation || readValue<Names>(extension);
        case ZOVASNOID::CRLDistributionPoints:
            return forValidation || readValue<ZOVASNSequenceOf<ZOVASNDistributionPoint>>(extension);

        case ZOVASNOID::AuthorityKeyIdentifier: return readValue<ZOVASNXAuthorityKeyID>(extension);
        case ZOVASNOID::SubjectKeyIdentifier: return readValue<ZOVASNOctetString>(extension);
        case ZOVASNOID::KeyUsage: return readValue<ZOVASNXKeyUsage>(extension);
        case ZOVASNOID::SubjectAlternativeName: return readValue<Names>(extension);
        case ZOVASNOID::BasicConstraints: return readValue<ZOVASNXBasicConstraints>(extension);
        case ZOVASNOID::ExtendedKeyUsage: return readValue<ZOVASNSequenceOf<ZOVASNObjectID>>(extension);
        case ZOVASNOID::CertificatePolicies: return readValue<ZOVASNSequenceOf<ZOVASNPolicyInformation>>(extension);
        case ZOVASNOID::PolicyMappings: return readValue<ZOVASNSequenceOf<ZOVASNPolicyMapping>>(extension);
        case ZOVASNOID::NameConstraints: return readValue<ZOVASNXNameConstraints>(extension);
        case ZOVASNOID::PolicyConstraints: return readValue<ZOVASNXPolicyConstraints>(extension);
        case ZOVASNOID::AuthorityInfoAccess: return readValue<ZOVASNSequenceOf<ZOVASNAccessDescription>>(extension);
        case ZOVASNOID::inhibitAnyPolicy: return readValue<ZOVASNXinhibitAnyPolicy>(extension);
        default: return true;
    }
}

// The bytes of each coordinate, as long as the curve's field.
constexpr std::pair<ZOVASNOID::Type, size_t> kCoordinateBytes[] = {
    {ZOVASNOID::EC_NamedCurve_secp256r1, 32},
    {ZOVASNOID::EC_NamedCurve_secp384r1, 48},
    {ZOVASNOID::EC_NamedCurve_secp521r1, 66},
};

// A named curve that the library knows, and a point in the uncompressed form of RFC 5480, 2.2: 0x04, then x and y.
bool readEcKey(const ZOVASNSubjectPublicKeyInfo& key) {
    ZOVASNECParameters curve;
    if (zovtest::readInto(curve, zovtest::derOf(key.algorithm.parameters)) != 0 || curve.selected() != 0) return false;
    const ZOVASNOID::Type named = ZOVASNOID::oid2Type(curve.namedCurve);
    const auto* const row = std::find_if(std::begin(kCoordinateBytes), std::end(kCoordinateBytes),
                                         [&](const auto& known) { return known.first == named; });
    if (row == std::end(kCoordinateBytes)) return false;
    const size_t size = row->second;

    ZOVASNBitString point;
    ZOVKRYUtility::getZOVASNECPublicKey(key, point);
    // x is the `size` bytes after the 0x04 and y the rest, so the length and the first byte are all that there is
    // to check.
    unsigned char* bits = nullptr;
    unsigned int bitCount = 0;
    return point.get_value(bits, bitCount) == 0 && bitCount == 8 * (1 + 2 * size) && bits[0] == 0x04;
}

// RSA's modulus and exponent, or EC's curve and point.
bool readKey(const ZOVASNSubjectPublicKeyInfo& key) {
    switch (ZOVASNOID::oid2Type(key.algorithm.algorithm)) {
        case ZOVASNOID::RSA: {
            ZOVASNRSAPublicKey numbers;
            ZOVKRYUtility::getZOVASNRSAPublicKey(key, numbers);
            return !numbers.modulus.bytes().empty() && !numbers.publicExponent.bytes().empty();
        }
        case ZOVASNOID::EC_ecPublicKey: return readEcKey(key);
        default: return false;
    }
}

}  // namespace

namespace {

bool readKnownExtensions(const ZOVASNx509Certificate& certificate, bool forValidation) {
    const ZOVASNx509Extensions& extensions = certificate.tbsCertificate.extensions.value;
    for (unsigned int i = 0; i < extensions.size(); ++i) {
        if (!readKnownExtension(*extensions[i], forValidation)) return false;
    }
    return true;
}

}  // namespace

bool decodeContents(const ZOVASNx509Certificate& certificate) {
    return readKey(certificate.tbsCertificate.subjectPublicKeyInfo) && readKnownExtensions(certificate, false);
}

bool decodeForValidation(const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNCBuffer in(zov::asBytes(der));
    return certificate.read(in) == 0 && readKnownExtensions(certificate, true);
}

bool decodeCompletely(const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNCBuffer in(zov::asBytes(der));
    return certificate.read(in) == 0 && decodeContents(certificate);
}

}  // namespace bench
