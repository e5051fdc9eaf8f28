// Who may sign an OCSP response (RFC 6960, 4.2.2.2).

#include <zov/ocsp/zovocspresponse.h>

#include "asn1/elements.h"
#include "ocsp/ocspsupport.h"
#include "runtime/falseonerror.h"
#include "validation/ocspvalidator.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryalgorithm.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/store/zovdatasource.h>

#include <algorithm>

namespace {

// Decides whether an OCSP basic response was signed by someone entitled to answer for the issuer
// of the certificate asked about. The search goes through three groups in a fixed order and stops
// at the first signer accepted: certificates carried in the response, the issuer itself, then
// certificates from the validator's trust point and certificate sources. A candidate must verify
// the response signature and, unless it is the issuer, also pass a nested validation on a
// duplicate of the caller's validator. The steps share one refusal record, whose code becomes the
// result when nobody is accepted.
constexpr char kSource[] = "src/zovocsp";
// A fixed limit for signers from local sources; delegates carried in the response are held to the
// configured maximum instead.
constexpr std::int64_t kDeepestLocalSigner = 10;

using Certificate = ZOVASNx509Certificate;

// An extension of another type, or one whose value does not decode, counts as not listing the
// purpose, so a malformed value grants nothing.
bool listsPurpose(const ZOVASNx509Extension& extension, zov::Arcs purpose) {
    if (!extension.extnID.is_equal(ZOVASNOID::VALUE_ExtendedKeyUsage)) return false;
    ZOVASNSequenceOf<ZOVASNObjectID> purposes;
    if (zov::readExtensionValue(extension, purposes) != 0) return false;
    return std::any_of(purposes.begin(), purposes.end(),
                       [&](const ZOVASNObjectID& id) { return id.is_equal(purpose); });
}

// The value may be empty or decode as the expected type. With other content the extension is not
// counted, and revocation checking stays as configured.
bool isNoCheckExtension(const ZOVASNx509Extension& extension) {
    if (!extension.extnID.is_equal(ZOVASNOID::VALUE_PKIX_AD_OCSP_nocheck)) return false;
    ZOVASNOCSPNoCheckExtension value;
    return extension.extnValue.bytes().empty() || zov::readExtensionValue(extension, value) == 0;
}

// By the signed part: anyone can turn an ECDSA signature into another valid one.
bool isSameCertificate(const Certificate& a, const Certificate& b) {
    return ZOVASNObject::compare(a.tbsCertificate, b.tbsCertificate) == 0;
}

// Serves trace text only. The loop over included certificates calls it outside its guarded tests,
// so a name that cannot be printed must give a placeholder here instead of an exception that ends
// the search.
ZOVString printableSubject(const Certificate& certificate) {
    try {
        return ZOVASNUtility::getRFC2253String(certificate.tbsCertificate.subject, false, ZOV_UTF8_STRING);
    } catch (const ZOVException&) {
        return "(Undecipherable)";
    }
}

// A depth equal to the limit still passes: with a limit of 10, depth 10 goes on and depth 11 is
// refused.
bool isTooDeep(const ZOVValidator& validator, std::int64_t limit) {
    if (validator.getRecursionDepth() <= limit) return false;
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "TILT! OCSP Recursion too deep");
    return true;
}

/// Why no signer was accepted. Its code is never 0, nor one that reads as the status of the certificate asked about.
class SignerRefusal {
public:
    /// Notes the result of checking a candidate, and tells whether it passed.
    bool passes(int result) {
        if (result == 0) return true;
        // These codes speak of the responder being checked. Handed up unchanged, a revoked
        // responder would read as a revoked subject, so ZOVVAL_ERR_REVOKED_CERT is stored as
        // undetermined, while other failures keep their code.
        const bool isStatus = result == ZOVVAL_ERR_REVOKED_CERT || result == ZOVVAL_ERR_OCSP_OLDBUTGOOD ||
                              result == ZOVVAL_ERR_OCSP_OLDBUTREVOKED;
        // A later failure replaces an earlier one, so the caller learns the reason noted last.
        code_ = isStatus ? ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED : result;
        return false;
    }
    int code() const { return code_; }

private:
    // Reported when no failure was noted, for example if the response carries no certificates, the
    // issuer's key does not fit and there are no sources.
    int code_ = ZOVVAL_ERR_SIGNATURE_MISMATCH;
};

/// The search for an acceptable signer of one response. Each `accepts` tells whether it has found one.
struct SignerSearch {
    // The search borrows these objects and owns none of them, so they must outlive it.
    const ZOVASNOcspResponse& response;
    const ZOVASNOcspBasicResponse& basic;
    const Certificate& subject;
    const Certificate& issuer;
    const ZOVValidator* validator;
    const ZOVKRYAlgorithmFactory* factory;
    SignerRefusal refusal = {};

    // Zero means only that the key fits the signature, not that its holder may sign. The result is
    // not noted here, so each caller decides whether a failure counts as the reason for refusal.
    int verifyWith(const Certificate& signer) const {
        return response.validateBasicResponseSignature(basic, signer.tbsCertificate.subjectPublicKeyInfo, factory);
    }

    // A certificate must not vouch for its own status, even if it carries the OCSP signing
    // purpose.
    bool isSubject(const Certificate& candidate) const {
        if (!isSameCertificate(candidate, subject)) return false;
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Ignored illegal OCSP signer == subject");
        return true;
    }

    /// `nested` is a duplicate of the validator, whose settings this changes.
    bool isValidResponder(const Certificate& responder, ZOVValidator& nested,
                          const ZOVASNCertificateContainer* others) {
        ZOVVALMethod::OBJECT& settings = *nested.getValMethod();
        // The configured responder cannot vouch for itself.
        settings.ocspResponderURL.clear();
        // The extension exempts the responder from revocation checking. Both switches must be off
        // before the validation below starts, and they affect the duplicate only.
        if (response.isNoCertCRLChecking(responder)) {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "id-pkix-ocsp-nocheck asserted");
            settings.revocationChecking = settings.ocspUseAIA = false;
        }
        return refusal.passes(nested.validateCertificate(responder, others));
    }

    // Expects that the caller has already checked the delegate's purpose, its issuer and its
    // signature on the response; what remains is the validation of the certificate itself.
    bool acceptsDelegate(const Certificate& delegate) {
        const std::unique_ptr<ZOVValidator> nested = zov::duplicateOf(validator);
        // Revoked responders that vouch for each other end up here.
        if (isTooDeep(*nested, nested->getValMethod()->getMaxRecursion())) {
            // The code is not 0, so this call notes the reason and returns false in one step.
            return refusal.passes(ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED);
        }
        ZOVASNCertificateContainer others;
        // Makes the issuer available for the delegate's chain, as a copy because the search only
        // borrows the original.
        others.push_back(zov::copyNew<Certificate>(issuer));
        return isValidResponder(delegate, *nested, &others);
    }

    bool acceptsIncludedCertificate() {
        // The list is not signed. Each repeat of a delegate would cost another digest of the whole response, and
        // another validation at every level of nesting.
        std::vector<const Certificate*> tried;
        for (const Certificate& candidate : basic.certs.value) {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "trying included cert: " << printableSubject(candidate));
            const auto isCandidate = [&](const Certificate* other) { return isSameCertificate(*other, candidate); };
            // One that decodes but cannot be encoded throws, and must not keep the others from being tried.
            const bool eligible = zov::falseOnError([&] {
                // The comparisons come before the issuer's signature check, which needs a public
                // key operation. Being signed directly by the same issuer is what ties a delegate
                // to the CA it answers for.
                return !isSubject(candidate) && std::none_of(tried.begin(), tried.end(), isCandidate) &&
                       response.validateResponderCertExtensions(candidate) &&
                       ZOVKRYUtility::isSignedBy(candidate, issuer, factory);
            });
            if (!eligible) continue;
            // Noted before the response signature is tried, so that a repeat of a certificate that
            // fails there is skipped too. The pointers stay valid because the list is not changed
            // during the search.
            tried.push_back(&candidate);
            const bool signedIt = zov::falseOnError([&] { return refusal.passes(verifyWith(candidate)); });
            if (signedIt && acceptsDelegate(candidate)) return true;
        }
        return false;
    }

    // The issuer needs neither the signing purpose nor a nested validation, as it answers for its
    // own certificates. A mismatch is not noted, so the reason an included delegate was refused
    // survives this step.
    bool acceptsIssuer() const {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "trying issuer");
        return zov::falseOnError([&] { return verifyWith(issuer) == 0; });
    }

    bool acceptsLocal(const Certificate& candidate, ZOVValidator& outer) {
        // A mismatch is passed over without a note, since a source can hold several certificates
        // under one name, and only those that signed the response are worth validating.
        if (isSubject(candidate) || verifyWith(candidate) != 0) return false;
        // A self-signed candidate is validated with the settings as they are and needs no signing
        // purpose. Others need the purpose and go through the responder rules.
        if (ZOVKRYUtility::isSelfSigned(candidate, factory)) {
            return refusal.passes(outer.validateCertificate(candidate, nullptr));
        }
        if (!response.validateResponderCertExtensions(candidate)) return false;
        // A second duplicate, because isValidResponder changes settings that later candidates
        // still need unchanged in `outer`.
        const std::unique_ptr<ZOVValidator> inner = zov::duplicateOf(&outer);
        return !isTooDeep(*inner, kDeepestLocalSigner) && isValidResponder(candidate, *inner, nullptr);
    }

    // Makes the algorithm just to see whether the factory can, and frees it at once. A null
    // factory stands for the default one.
    bool hasSha1() const {
        const ZOVKRYAlgorithmFactory& maker = factory ? *factory : *ZOVKRYUtility::getDefaultAlgorithmFactory();
        return std::unique_ptr<ZOVKRYDigestAlgorithm>(maker.make_SHA1_DigestAlgorithm()) != nullptr;
    }

    bool hasKeyHash(const Certificate& candidate, const ZOVASNOctetString& keyHash) const {
        // The key hash in a responder ID is defined as SHA-1, whatever digest the response
        // signature uses.
        const ZOVBuffer own = zov::hashOfKey(candidate, ZOVASNOID::SHA1DigestAlgorithm, factory);
        return own.compare(ZOVASNCBuffer(keyHash.bytes())) == 0;
    }

    bool acceptsTrustedCertificate() {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "trying Trusted certificates from keyStore");
        const std::unique_ptr<ZOVValidator> outer = zov::duplicateOf(validator);
        ZOVPrioritySet<ZOVDataSource*> sources;
        outer->getTrustPointSources(sources);
        outer->getCertificateSources(sources);

        const ZOVASNOcspResponderID& id = basic.tbsResponseData.responderID;
        const bool byKey = id.selected() == ZOVASNOcspResponderID::kByKey;
        // Without SHA-1 no candidate could be matched by key, and this says so instead of
        // reporting a mismatch. With no sources the digest would not be needed, so the earlier
        // reason is kept.
        if (byKey && !sources.empty() && !hasSha1()) return refusal.passes(ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
        // A source would throw at a name that decodes but cannot be encoded.
        if (ZOVASNBuffer name; !byKey && !refusal.passes(id.byName.value.write(name))) return false;
        // A key hash gives no name to ask by. The sources then get this unfilled name, and the
        // hash comparison in the loop does the selecting.
        const ZOVASNx500Name everyName;
        for (ZOVDataSource* source : sources) {
            const std::unique_ptr<const ZOVASNCertificateContainer> found(
                source->getCACertificates(byKey ? everyName : id.byName.value));
            for (unsigned long i = 0; found && i < found->size(); ++i) {
                const Certificate& candidate = *(*found)[i];
                if (byKey && !candidate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.is_present()) {
                    return refusal.passes(ASN_VALUE_NOT_SET);
                }
                if (byKey && !hasKeyHash(candidate, id.byKey.value)) continue;
                // An error with one candidate counts as a refusal, and the search goes on to the
                // next.
                if (zov::falseOnError([&] { return acceptsLocal(candidate, *outer); })) return true;
            }
        }
        return false;
    }
};

}  // namespace

bool ZOVASNOcspResponse::validateResponderCertExtensions(const ZOVASNx509Certificate& cert) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateResponderCertExtensions");
    // Not anyExtendedKeyUsage, or any end entity that has it could answer for all certificates of its CA.
    for (const ZOVASNx509Extension& extension : cert.tbsCertificate.extensions.value) {
        if (listsPurpose(extension, ZOVASNOID::VALUE_ExtendedKeyUsage_ocspSigning)) return true;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response missing extended key usage extenstion or is invalid");
    return false;
}

// The marker is accepted in two places: as a purpose listed in the extended key usage, or as an
// extension of its own.
bool ZOVASNOcspResponse::isNoCertCRLChecking(const ZOVASNx509Certificate& cert) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::isNoCertCRLChecking");
    const ZOVASNx509Extensions& extensions = cert.tbsCertificate.extensions.value;
    return std::any_of(extensions.begin(), extensions.end(), [](const ZOVASNx509Extension& extension) {
        return listsPurpose(extension, ZOVASNOID::VALUE_PKIX_AD_OCSP_nocheck) || isNoCheckExtension(extension);
    });
}

int ZOVASNOcspResponse::validateBasicResponseSignature(const ZOVASNOcspBasicResponse& basic,
                                                       const ZOVASNSubjectPublicKeyInfo& key,
                                                       const ZOVKRYAlgorithmFactory* factory) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateBasicResponseSignature");
    ZOVASNBuffer der;
    // Captures `der` by reference, so each call checks whatever encoding the buffer holds at that
    // moment.
    const auto verifies = [&] {
        return ZOVKRYUtility::verifyData(key, basic.signatureAlgorithm, der, basic.signature, factory);
    };
    ZOV_RETURN_IF_ERROR(basic.tbsResponseData.write(der));
    if (zov::falseOnError(verifies)) return 0;

    // Some responders write the version out although it is the DEFAULT, and sign that.
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "trying BER encoding on the default value");
    ZOVASNOcspBasicTBSResponseData spelledOut;
    // DER leaves out a value equal to its default. With another default in place, version 1 is no
    // longer left out, so this must come before the data is written again.
    ZOV_RETURN_IF_ERROR(spelledOut.version.set_default_value(ZOV_OCSP_NO_VERSION));
    ZOV_RETURN_IF_ERROR(zov::decodeInto(spelledOut, der.bytes()));
    // The first encoding omits a default version, so it decodes as absent and has to be set by
    // hand.
    if (!spelledOut.version.value.is_present()) ZOV_RETURN_IF_ERROR(spelledOut.version.set_value(ZOV_OCSP_V1));
    // Empties the first encoding so that the second check sees the new one alone.
    der.clear();
    ZOV_RETURN_IF_ERROR(spelledOut.write(der));
    return zov::falseOnError(verifies) ? 0 : ZOVVAL_ERR_SIGNATURE_MISMATCH;
}

int ZOVASNOcspResponse::validateBasicResponseSignature(const ZOVASNOcspBasicResponse& basic,
                                                       const ZOVASNx509Certificate& subject,
                                                       const ZOVASNx509Certificate& issuer,
                                                       const ZOVValidator* validator,
                                                       const ZOVKRYAlgorithmFactory* factory) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateBasicResponseSignature");
    SignerSearch search{*this, basic, subject, issuer, validator, factory};
    // The order matters: the nested validations of local certificates are reached only when the
    // response's own certificates and the issuer have failed.
    if (search.acceptsIncludedCertificate() || search.acceptsIssuer() || search.acceptsTrustedCertificate()) return 0;
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response signature check fail");
    return search.refusal.code();
}
