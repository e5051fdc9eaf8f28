// Extension values as RFC 5280 has them. The library's own classes follow RFC 2459, and so fail on X.400 addresses,
// unknown policy qualifiers and the later fields of distribution points.
#pragma once

#include "refusal.h"

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asntemplates.h>
#include <zov/x500/asnnames.h>

namespace zov::pkix::schema {

/// Decodes `der`, which must be one element and no more, or refuses.
inline void decode(Bytes der, ZOVASNObject& value) {
    ZOVASNCBuffer in(der);
    if (value.read(in) != 0 || in.data_len != 0) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "an extension is malformed"};
}

template <class T, unsigned int tag>
using Implicit = ZOVASNImplicit<T, ASN_CONTEXT_SPECIFIC, tag>;
template <class T, unsigned int tag>
using Explicit = ZOVASNExplicit<T, ASN_CONTEXT_SPECIFIC, tag>;

/// SEQUENCE SIZE (1..MAX) OF T. An empty list would pass for an absent one, which restricts nothing.
template <class T>
struct ListOf : ZOVASNSequenceOf<T> {
    using ZOVASNSequenceOf<T>::ZOVASNSequenceOf;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override {
        const int status = ZOVASNSequenceOf<T>::decode_value(in, length);
        return status == 0 && this->size() == 0 ? ASN_ELEMENTS_MISSING : status;
    }
};

/// The alternatives are told apart by their tags, in names.cpp.
using GeneralNames = ListOf<ZOVASNAny>;

// 4.2.1.4
struct PolicyInformation : ZOVASNSequence {
    explicit PolicyInformation(ZOVASNSecurityType security) : ZOVASNSequence(security) {
        register_children(policyIdentifier, optional(policyQualifiers));
    }

    ZOVASNObjectID policyIdentifier;
    ZOVASNSequenceOf<ZOVASNAny> policyQualifiers;
};

struct PolicyQualifierInfo : ZOVASNSequence {
    PolicyQualifierInfo() { register_children(policyQualifierId, qualifier); }

    ZOVASNObjectID policyQualifierId;
    ZOVASNAny qualifier;
};

// 4.2.1.10
struct GeneralSubtree : ZOVASNSequence {
    explicit GeneralSubtree(ZOVASNSecurityType security) : ZOVASNSequence(security) {
        register_children(base, optional(minimum), optional(maximum));
    }

    ZOVASNAny base;
    Implicit<ZOVASNInteger, 0> minimum;
    Implicit<ZOVASNInteger, 1> maximum;
};

struct NameConstraints : ZOVASNSequence {
    NameConstraints() { register_children(optional(permittedSubtrees), optional(excludedSubtrees)); }

    Implicit<ListOf<GeneralSubtree>, 0> permittedSubtrees;
    Implicit<ListOf<GeneralSubtree>, 1> excludedSubtrees;
};

// 4.2.1.13
struct DistributionPointName : ZOVASNChoice {
    explicit DistributionPointName(ZOVASNSecurityType security) : ZOVASNChoice(security) {
        register_children(fullName, nameRelativeToCRLIssuer);
    }

    Implicit<GeneralNames, 0> fullName;
    Implicit<ZOVASNRDN, 1> nameRelativeToCRLIssuer;
};

struct DistributionPoint : ZOVASNSequence {
    explicit DistributionPoint(ZOVASNSecurityType security) : ZOVASNSequence(security) {
        register_children(optional(distributionPoint), optional(reasons), optional(cRLIssuer));
    }

    Explicit<DistributionPointName, 0> distributionPoint;
    Implicit<ZOVASNNamedBits, 1> reasons;
    Implicit<GeneralNames, 2> cRLIssuer;
};

// 5.2.5
struct IssuingDistributionPoint : ZOVASNSequence {
    IssuingDistributionPoint() {
        register_children(optional(distributionPoint), optional(onlyContainsUserCerts), optional(onlyContainsCACerts),
                          optional(onlySomeReasons), optional(indirectCRL), optional(onlyContainsAttributeCerts));
    }

    Explicit<DistributionPointName, 0> distributionPoint;
    Implicit<ZOVASNBoolean, 1> onlyContainsUserCerts;
    Implicit<ZOVASNBoolean, 2> onlyContainsCACerts;
    Implicit<ZOVASNNamedBits, 3> onlySomeReasons;
    Implicit<ZOVASNBoolean, 4> indirectCRL;
    Implicit<ZOVASNBoolean, 5> onlyContainsAttributeCerts;
};

}  // namespace zov::pkix::schema
