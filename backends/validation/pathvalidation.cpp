// RFC 5280, 6.1, step by step.
#include "pathvalidation.h"

#include "nameconstraints.h"
#include "policies.h"

#include <algorithm>

namespace zov::pkix {
namespace {

/// Runs a check that knows nothing of certificates, and lays its refusal at this one's door.
template <class Check>
auto blaming(const Certificate& certificate, Check check) {
    // Only a Refusal is caught. An OverBudget or any other exception passes through unchanged.
    try {
        return check();
    } catch (const Refusal& refusal) {
        certificate.refuse(refusal.code, refusal.reason);
    }
}

// 4.1.2.1, 4.1.2.8 and 4.1.2.9
void checkVersion(const Certificate& certificate) {
    const ZOVASNTBSCertificate& tbs = certificate.tbs();
    ZOVASNx509VersionType version = ZOV_X509_V1;
    if (tbs.version.get_value(version) != 0) certificate.refuse(ZOVVAL_ERR_UNKNOWN_VERSION, "its version is unknown");
    // Version 2 may have unique identifiers but no extensions, so the two tests split at different
    // versions: version 1 can fail either, version 2 only the second, version 3 neither.
    if (version == ZOV_X509_V1 && (tbs.issuerUniqueID.is_present() || tbs.subjectUniqueID.is_present())) {
        certificate.refuse(ZOVVAL_ERR_VER_EXCLUDES_UNIQUE_IDS, "its version has no unique identifiers");
    }
    if (version != ZOV_X509_V3 && tbs.extensions.value.size() > 0) {
        certificate.refuse(ZOVVAL_ERR_VER_EXCLUDES_EXTNS, "its version has no extensions");
    }
}

// 4.1.2.6
void checkHasName(const Certificate& certificate) {
    // An empty subject will do if there is an alternative name, but not for a CA: applyLimits
    // refuses that one whatever its alternative names.
    if (certificate.subject().size() == 0 && certificate.extensions().subjectAltNames.empty()) {
        certificate.refuse(ZOVVAL_ERR_MISSING_SUBJECTALTNAME, "it names nobody");
    }
}

// 6.1.3 (a)(4), on the certificates as validated: a source files its certificates as it likes, and the search trusts
// where a memory source says it filed one.
void checkIssuerName(const Certificate& certificate, const Certificate& issuer) {
    if (!sameName(certificate.issuer(), issuer.subject())) {
        certificate.refuse(ZOVVAL_ERR_NAMES_DONT_CHAIN, "its issuer is not the subject of the certificate before it");
    }
}

// 6.1.3 (a)(2)
void checkValidity(const Certificate& certificate, Instant now) {
    const ZOVASNValidity& validity = certificate.tbs().validity;
    const Instant notBefore = blaming(certificate, [&] { return readInstant(validity.notBefore); });
    const Instant notAfter = blaming(certificate, [&] { return readInstant(validity.notAfter); });
    // Tested first, since with reversed dates every moment is before the one or after the other,
    // and would be reported as not yet valid or expired. Both ends belong to the period: a
    // certificate is still valid when now equals notAfter.
    if (notAfter < notBefore) certificate.refuse(ZOVVAL_ERR_BAD_VALIDITY_RANGE, "it ends before it begins");
    if (now < notBefore) certificate.refuse(ZOVVAL_ERR_CERT_NOT_YET_VALID, "it is not yet valid");
    if (now > notAfter) certificate.refuse(ZOVVAL_ERR_CERT_EXPIRED, "it has expired");
}

// 6.1.4 (k)
void checkIsCa(const Certificate& authority) {
    const std::optional<bool> isCa = authority.extensions().isCa;
    if (!isCa) authority.refuse(ZOVVAL_ERR_NONCA_SIGNED, "it issued a certificate, but has no basic constraints");
    if (!*isCa) authority.refuse(ZOVVAL_ERR_BASIC_CONTRAINTS_NOT_CA, "it issued a certificate, but is no CA");
}

// Old roots have no basic constraints. But neither has many a server's self-signed certificate, and whoever trusts that
// has not made a CA of it (4.2.1.9).
bool isOldRoot(const Certificate& anchor) {
    // A missing key usage counts as 0 here, so an anchor with extensions has to assert keyCertSign
    // to pass. checkMaySignCertificates takes the opposite default: there a missing key usage
    // forbids nothing.
    return anchor.predatesExtensions() || (anchor.extensions().keyUsage.value_or(0) & kKeyCertSign) != 0;
}

// 6.1.4 (n)
void checkMaySignCertificates(const Certificate& authority) {
    if ((authority.extensions().keyUsage.value_or(kKeyCertSign) & kKeyCertSign) == 0) {
        authority.refuse(ZOVVAL_ERR_NO_SIGN_AUTH, "its key usage lacks keyCertSign");
    }
}

// Walks one path once, from the trust point at index 0 to the target at the end. policies_ and
// maxPathLength_ carry what the certificates so far allow down to the next, so an object serves
// for a single run.
class PathValidation {
public:
    PathValidation(PathView path, Context& context) : path_(path), context_(context) {}

    void run() {
        // The path needs at least its trust point, as size() - 1 would wrap round for an empty
        // one. With three certificates n is 2: certificate 1 is processed and prepared as an
        // issuer, certificate 2 is only processed, so the target need not be a CA.
        const std::size_t n = path_.size() - 1;
        checkTrustPoint(*path_[0]);
        if (n == 0) return;

        initialize(*path_[0]);
        for (std::size_t i = 1; i <= n; ++i) {
            processCertificate(i);
            if (i < n) prepareForNext(*path_[i]);
        }
        policies_.wrapUp(*path_[n]);  // 6.1.5
    }

private:
    // RFC 5280 asks only for its name and key, but whoever trusts a certificate trusts it as it is written.
    void checkTrustPoint(const Certificate& anchor) const {
        checkValidity(anchor, context_.now());
        anchor.checkExtensions();
    }

    // 6.1.2, with the limits that the trust point sets itself (RFC 5937, 3.2)
    void initialize(const Certificate& anchor) {
        // An anchor that has basic constraints must say that it is a CA. One without them passes
        // only as an old root; otherwise checkIsCa refuses it.
        if (anchor.extensions().isCa.has_value() || !isOldRoot(anchor)) checkIsCa(anchor);
        applyLimits(anchor);
    }

    // 6.1.3
    void processCertificate(std::size_t i) {
        const Certificate& certificate = *path_[i];
        const bool isLast = i + 1 == path_.size();
        checkIssuerName(certificate, *path_[i - 1]);
        checkVersion(certificate);
        certificate.checkExtensions();  // Also 6.1.4 (o) and 6.1.5 (f).
        checkHasName(certificate);
        checkValidity(certificate, context_.now());
        if (isLast || !certificate.isSelfIssued()) {
            // Constraints are not accumulated: the certificate is held against every authority
            // above it, the trust point included. For i = 2 these are certificates 0 and 1.
            for (const Certificate* authority : path_.first(i)) {
                checkNameConstraints(certificate, *authority, context_.budget());
            }
        }
        policies_.process(certificate, isLast);
    }

    // 6.1.4
    void prepareForNext(const Certificate& authority) {
        policies_.applyMappings(authority);
        policies_.countDown(authority);
        checkIsCa(authority);
        // Counted before its own limits apply, because a path length limits only the CAs below. A
        // CA with path length 0 under a remaining allowance of 1 brings that to 0 and passes; with
        // the limits applied first it would rule itself out.
        countTowardsPathLength(authority);
        applyLimits(authority);
    }

    // 6.1.4 (l)
    void countTowardsPathLength(const Certificate& authority) {
        // A self-issued CA uses up nothing, so it passes even when the allowance is 0.
        if (authority.isSelfIssued()) return;
        if (maxPathLength_ == 0) {
            authority.refuse(ZOVVAL_ERR_BASIC_CONSTRAINTS_PATHLENGTH_EXCEEEDED, "it is one CA too many");
        }
        --maxPathLength_;
    }

    // 6.1.4 (i), (j), (m) and (n)
    void applyLimits(const Certificate& authority) {
        if (authority.subject().size() == 0) authority.refuse(ZOVVAL_ERR_NULL_CA_SUBJECT, "it is a CA without a name");
        policies_.applyConstraints(authority);
        // A lower CA can tighten the limit but not widen it.
        maxPathLength_ = std::min(maxPathLength_, authority.extensions().pathLength);
        checkMaySignCertificates(authority);
    }

    PathView path_;
    Context& context_;
    PolicyState policies_;
    long maxPathLength_ = kUnlimited;
};

}  // namespace

void verifySignatures(PathView path, Context& context) {
    // Starts at 1: the trust point's own signature is not checked here, and a path of one
    // certificate has nothing to verify.
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Certificate& certificate = *path[i];
        const ZOVASNx509Certificate& decoded = certificate.decoded();
        blaming(certificate, [&] {
            checkSignatureFields(decoded.tbsCertificate.signature, decoded.signatureAlgorithm, decoded.signatureValue);
        });
        if (!context.isSignedBy(certificate, context.workingKey(path.first(i)))) {
            certificate.refuse(ZOVVAL_ERR_SIGNATURE_MISMATCH, "its signature does not verify");
        }
    }
}

void validatePath(PathView path, Context& context) { PathValidation(path, context).run(); }

}  // namespace zov::pkix
