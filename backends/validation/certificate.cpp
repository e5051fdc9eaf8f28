// Reading the extensions of a certificate (RFC 5280, 4.2).
#include "certificate.h"

#include "internal/asn1/ber.h"
#include "internal/runtime/hashmix.h"
#include "internal/x509/exactencoding.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovvebglobal.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/policies.h>

#include <algorithm>
#include <optional>

namespace zov::pkix {
namespace {

struct Reading {
    Extensions& found;
    const ZOVASNx500Name& issuer;
    bool policiesAreCritical;
};

bool isCritical(const ZOVASNx509Extensions& extensions, Arcs id) {
    return std::any_of(extensions.begin(), extensions.end(), [&](const ZOVASNx509Extension& each) {
        return hasArcs(ownArcs(each.extnID), id) && isTrue(each.critical);
    });
}

Policy policyOf(const ZOVASNObjectID& id) {
    ZOVASNBuffer octets;
    if (id.get_value(octets) != 0) throw Refusal{ZOVVAL_ERR_BAD_CERT_POLICIES, "a policy identifier is malformed"};
    return Policy(asText(octets.bytes()));
}

// The two key identifiers only order the candidate issuers, so one that cannot be read is merely no help. Nearly every
// authority key identifier holds the key identifier alone, in DER, and is read in place; any other through the schema,
// which reads the same from those, and like it the octets after the element are not looked at.
void readAuthorityKeyId(Reading& reading, Bytes der) {
    constexpr unsigned char kKeyIdentifier = primitiveContext(0);  // [0] IMPLICIT OCTET STRING (RFC 5280, 4.2.1.1)
    BerCursor<> element(der);
    if (std::optional<BerCursor<>> inside = element.enter(kSequenceIdentifier)) {
        const std::optional<Bytes> identifier = inside->content(kKeyIdentifier);
        if (identifier && inside->atEnd()) {
            reading.found.authorityKeyId = KeyIdentifier(*identifier);
            return;
        }
    }
    ZOVASNXAuthorityKeyID value;
    ZOVASNCBuffer in(der);
    if (value.read(in) == 0) reading.found.authorityKeyId = KeyIdentifier(value.keyIdentifier.value.bytes());
}

void readSubjectKeyId(Reading& reading, Bytes der) {
    if (const std::optional<Bytes> content = BerCursor<>(der).content(kOctetStringIdentifier)) {
        reading.found.subjectKeyId = KeyIdentifier(*content);
        return;
    }
    ZOVASNOctetString value;
    ZOVASNCBuffer in(der);
    if (value.read(in) == 0) reading.found.subjectKeyId = KeyIdentifier(value.bytes());
}

void readKeyUsage(Reading& reading, Bytes der) {
    ZOVASNXKeyUsage value;
    schema::decode(der, value);
    value.get_value(reading.found.keyUsage.emplace());
}

// 4.2.1.4: whoever cannot interpret a critical list of policies, its qualifiers included, must reject it. Only the two
// qualifiers of RFC 5280 are understood; a qualifier of a list that is not critical is left unread.
void checkQualifiersAreKnown(const schema::PolicyInformation& information) {
    for (const ZOVASNAny& qualifier : information.policyQualifiers) {
        schema::PolicyQualifierInfo info;
        schema::decode(ZOVASNUtility::getDEREncoding(qualifier).bytes(), info);
        if (!info.policyQualifierId.is_equal(ZOVASNOID::VALUE_PolicyQualifierId_CPSuri) &&
            !info.policyQualifierId.is_equal(ZOVASNOID::VALUE_PolicyQualifierId_UserNotice)) {
            throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a critical policy has an unknown qualifier"};
        }
    }
}

void readPolicies(Reading& reading, Bytes der) {
    schema::ListOf<schema::PolicyInformation> list;
    schema::decode(der, list);
    for (const auto& information : list) {
        reading.found.policies.push_back(policyOf(information.policyIdentifier));
        if (reading.policiesAreCritical) checkQualifiersAreKnown(information);
    }
}

void readPolicyMappings(Reading& reading, Bytes der) {
    schema::ListOf<ZOVASNPolicyMapping> list;
    schema::decode(der, list);
    for (const ZOVASNPolicyMapping& mapping : list) {
        reading.found.policyMappings.push_back(
            {policyOf(mapping.issuerDomainPolicy), policyOf(mapping.subjectDomainPolicy)});
    }
}

void readSubjectAltNames(Reading& reading, Bytes der) { reading.found.subjectAltNames = readGeneralNames(der); }
void readIssuerAltNames(Reading& reading, Bytes der) { reading.found.issuerAltNames = readGeneralNames(der); }

void readBasicConstraints(Reading& reading, Bytes der) {
    ZOVASNXBasicConstraints value;
    schema::decode(der, value);
    reading.found.isCa = isTrue(value.cA);
    reading.found.pathLength = readCount(value.pathLenConstraint);
}

GeneralNames readSubtrees(const schema::ListOf<schema::GeneralSubtree>& subtrees) {
    GeneralNames bases;
    for (const schema::GeneralSubtree& subtree : subtrees) {
        if (subtree.minimum.is_present() && readCount(subtree.minimum.value) != 0) {
            throw Refusal{ZOVVAL_ERR_NAME_CONSTRAINTS_MIN_NOT_ZERO, "a name constraint has a minimum"};
        }
        if (subtree.maximum.is_present()) {
            throw Refusal{ZOVVAL_ERR_NAME_CONSTRAINTS_MAX_PRESENT, "a name constraint has a maximum"};
        }
        bases.push_back(readGeneralName(subtree.base));
    }
    return bases;
}

void readNameConstraints(Reading& reading, Bytes der) {
    schema::NameConstraints value;
    schema::decode(der, value);
    reading.found.permittedSubtrees = readSubtrees(value.permittedSubtrees.value);
    reading.found.excludedSubtrees = readSubtrees(value.excludedSubtrees.value);
    if (reading.found.permittedSubtrees.empty() && reading.found.excludedSubtrees.empty()) {
        throw Refusal{ZOVVAL_ERR_UNSUPPORTED_NAME_CONSTRAINT, "the name constraints are empty"};
    }
}

void readPolicyConstraints(Reading& reading, Bytes der) {
    ZOVASNXPolicyConstraints value;
    schema::decode(der, value);
    if (!value.requireExplicitPolicy.is_present() && !value.inhibitPolicyMapping.is_present()) {
        throw Refusal{ZOVVAL_ERR_EMPTY_POLICY_CONSTRAINTS, "the policy constraints are empty"};
    }
    reading.found.requireExplicitPolicy = readCount(value.requireExplicitPolicy.value);
    reading.found.inhibitPolicyMapping = readCount(value.inhibitPolicyMapping.value);
}

void readInhibitAnyPolicy(Reading& reading, Bytes der) {
    ZOVASNXinhibitAnyPolicy value;
    schema::decode(der, value);
    reading.found.inhibitAnyPolicy = readCount(value);
}

void readCrlPoints(Reading& reading, Bytes der) {
    reading.found.distributionPoints = readDistributionPoints(der, reading.issuer);
}

void readDeltaPoints(Reading& reading, Bytes der) {
    reading.found.deltaPoints = readDistributionPoints(der, reading.issuer);
}

constexpr ExtensionReader<Reading> kReaders[] = {
    {ZOVASNOID::VALUE_AuthorityKeyIdentifier, readAuthorityKeyId},
    {ZOVASNOID::VALUE_SubjectKeyIdentifier, readSubjectKeyId},
    {ZOVASNOID::VALUE_KeyUsage, readKeyUsage},
    {ZOVASNOID::VALUE_CertificatePolicies, readPolicies},
    {ZOVASNOID::VALUE_PolicyMappings, readPolicyMappings},
    {ZOVASNOID::VALUE_SubjectAlternativeName, readSubjectAltNames},
    {ZOVASNOID::VALUE_IssuerAlternativeName, readIssuerAltNames},
    {ZOVASNOID::VALUE_BasicConstraints, readBasicConstraints},
    {ZOVASNOID::VALUE_NameConstraints, readNameConstraints},
    {ZOVASNOID::VALUE_PolicyConstraints, readPolicyConstraints},
    {ZOVASNOID::VALUE_inhibitAnyPolicy, readInhibitAnyPolicy},
    {ZOVASNOID::VALUE_CRLDistributionPoints, readCrlPoints},
    {kFreshestCrl, readDeltaPoints},
    // Purposes are for the caller to check, and the other two are read by OCSP.
    {ZOVASNOID::VALUE_ExtendedKeyUsage, nullptr},
    {ZOVASNOID::VALUE_AuthorityInfoAccess, nullptr},
    {ZOVASNOID::VALUE_PKIX_AD_OCSP_nocheck, nullptr},
};

// Names of different hashes differ both by the comparison and by their DER, so only names of one hash are compared.
bool issuedToItself(const ZOVASNTBSCertificate& tbs, std::size_t subjectHash, std::size_t issuerHash) {
    return subjectHash == issuerHash && sameName(tbs.subject, tbs.issuer);
}

std::size_t hashOfHolder(const ZOVASNTBSCertificate& tbs, std::size_t subjectHash) {
    return mix(subjectHash, hashBytes(tbs.subjectPublicKeyInfo.subjectPublicKey.bytes()));
}

}  // namespace

Certificate::Certificate(const ZOVASNx509Certificate& decoded)
    : Certificate(decoded, decoded.tbsCertificate.subject.matching_hash()) {}

Certificate::Certificate(const ZOVASNx509Certificate& decoded, std::size_t subjectHash)
    : decoded_(decoded),
      hashedAsLatin1_(ZOVVEBGlobal::treatT61asLatin1()),
      issuerHash_(issuer().matching_hash()),
      selfIssued_(issuedToItself(tbs(), subjectHash, issuerHash_)),
      holder_(hashOfHolder(tbs(), subjectHash)) {
    try {
        const ZOVASNx509Extensions& list = tbs().extensions.value;
        Reading reading{extensions_, issuer(), isCritical(list, ZOVASNOID::VALUE_CertificatePolicies)};
        readExtensions<Reading>(list, kReaders, reading);
    } catch (const Refusal& refusal) {
        // It counts only once the certificate is on a path.
        defect_ = refusal;
    }
}

bool Certificate::predatesExtensions() const {
    ZOVASNx509VersionType version = ZOV_X509_V3;
    return tbs().version.get_value(version) == 0 && version != ZOV_X509_V3;
}

bool Certificate::inheritsKeyParameters() const {
    const ZOVASNAlgorithmID& id = tbs().subjectPublicKeyInfo.algorithm;
    const bool dsa = id.algorithm.is_equal(ZOVASNOID::VALUE_DSA_KEY) || id.algorithm.is_equal(ZOVASNOID::VALUE_DSA);
    return dsa && (!id.parameters.is_present() || id.parameters.get_tag() == tagOf(kNullIdentifier));
}

const Extensions& Certificate::extensions() const {
    if (defect_) refuse(defect_->code, defect_->reason);
    return extensions_;
}

// Names that differ may share the hash, such as two that hold the same attributes in other RDNs.
bool Certificate::hasSameHolder(const Certificate& other) const {
    if (&other == this) return true;
    if (holder_ != other.holder_) return false;
    const Bytes key = tbs().subjectPublicKeyInfo.subjectPublicKey.bytes();
    return std::ranges::equal(key, other.tbs().subjectPublicKeyInfo.subjectPublicKey.bytes()) &&
           sameName(subject(), other.subject());
}

// ZOVASNObject::compare orders by DER, and tells two that cannot be encoded apart by their addresses.
bool Certificate::hasSameDer(const Certificate& other) const {
    return &other == this || (holder_ == other.holder_ && ZOVASNObject::compare(decoded_, other.decoded_) == 0);
}

// The DER is kept, and the hash that the constructor took after the read serves, only while the issuer stands as it
// was read, which its mark says: every road that changes a tree drops it. A name changed since, or built by the
// caller, has both derived again at each question, as a source would derive them. A read of the certificate again
// while the validation runs, which only the caller's own code (a hook, a source of its own) could do, is not seen:
// like the extensions that the constructor read, the DER then stands for the certificate that the validation began
// with, and it only steers the search, for the names on a path are compared as they stand (RFC 5280, 6.1.3 (a)(4)).
zov::AskedName Certificate::issuerAsked() const {
    const bool asRead = zov::standsAsRead(issuer());
    if (!asRead) {
        hashedAsLatin1_ = ZOVVEBGlobal::treatT61asLatin1();
        issuerHash_ = issuer().matching_hash();
    }
    if (!asRead || !issuerDerKept_) {
        ZOVBuffer encoded;
        issuerDer_ = asText(zov::derAsReadOrEncoded(issuer(), encoded));
        issuerDerKept_ = asRead;
    }
    const bool sameReading = hashedAsLatin1_ == ZOVVEBGlobal::treatT61asLatin1();
    return {issuer(), asBytes(issuerDer_), sameReading ? std::optional(issuerHash_) : std::nullopt};
}

bool Certificate::seemsIssuedBy(const Certificate& issuer) const {
    const KeyIdentifier &wanted = extensions_.authorityKeyId, &offered = issuer.extensions_.subjectKeyId;
    return wanted.empty() || offered.empty() || wanted == offered;
}

}  // namespace zov::pkix
