// Algorithm identifiers, and the public keys that carry one.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asntemplates.h>

/// AlgorithmIdentifier (RFC 5280, 4.1.1.2). NULL parameters and absent ones are different values.
class ZOV_API ZOVASNAlgorithmID : public ZOVASNSequence {
public:
    explicit ZOVASNAlgorithmID(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNAlgorithmID() override;

    /// The algorithm's name and its parameters, decoded where the algorithm is a known one.
    std::ostream& dump(std::ostream& out) const override;

    using ZOVASNSequence::set_default_value;
    /// Makes a copy of `value` the DEFAULT and returns 0. Throws ZOVASNException when `value` cannot be encoded.
    virtual int set_default_value(const ZOVASNAlgorithmID& value);
    /// Copies this identifier, or its DEFAULT when it is absent. With neither, the result is an error.
    virtual int get_value(ZOVASNAlgorithmID& copy) const;

    ZOVASNObjectID algorithm;
    ZOVASNAny parameters;  ///< OPTIONAL
};

/// SubjectPublicKeyInfo (RFC 5280, 4.1.2.7).
class ZOV_API ZOVASNSubjectPublicKeyInfo : public ZOVASNSequence {
public:
    explicit ZOVASNSubjectPublicKeyInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSubjectPublicKeyInfo() override;
    ZOV_ASN_IDENTITY();

    /// The algorithm and the key. A key that does not decode is shown raw.
    std::ostream& dump(std::ostream& out) const override;
    /// As the sequence reads.
    int read(ZOVASNCBuffer& in) override;

    ZOVASNAlgorithmID algorithm;
    ZOVASNBitString subjectPublicKey;
};

/// RSASSA-PSS-params (RFC 4055, 3.1). Read the two identifiers with get_value(), which knows their DEFAULTs.
class ZOV_API ZOVASNRSASSAPssParms : public ZOVASNSequence {
public:
    explicit ZOVASNRSASSAPssParms(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRSASSAPssParms() override;

    ZOVASNExplicit<ZOVASNAlgorithmID, 2, 0u> hashAlgorithm;     ///< DEFAULT SHA-1
    ZOVASNExplicit<ZOVASNAlgorithmID, 2, 1u> maskGenAlgorithm;  ///< DEFAULT MGF1 with SHA-1
    ZOVASNExplicit<ZOVASNInteger, 2, 2u> saltLength;            ///< DEFAULT 20
    ZOVASNExplicit<ZOVASNInteger, 2, 3u> trailerField;          ///< DEFAULT 1
};
