// Choosing between OCSP and CRLs, and making one verdict of a path's statuses.
#include "revocation.h"

#include "crlvalidation.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/validation/zovocspmanager.h>
#include <zov/x509/extensionvalues.h>

#include <algorithm>

namespace zov::pkix {
namespace {

constexpr char kSource[] = "zov8valid";
constexpr int kUndetermined = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
/// How many CRL signers may wait for each other.
constexpr std::size_t kMaxPending = 8;

bool usesOcsp(const ZOVVALMethod::OBJECT& settings) {
    return settings.ocspClient && (settings.ocspUseAIA || !settings.ocspResponderURL.empty());
}

// Any other code is about the response or its signer, and would read as if it were about the certificate.
int asStatus(int ocspResult) {
    switch (ocspResult) {
        case 0:
        case ZOVVAL_ERR_REVOKED_CERT:
        case ZOVVAL_ERR_OCSP_UNKNOWNRESPONSE:
        case ZOVVAL_ERR_OCSP_BAD_NONCE:
        case ZOVVAL_ERR_OCSP_MISSING_NONCE:
        case ZOVVAL_ERR_OCSP_OLDBUTGOOD:
        case ZOVVAL_ERR_OCSP_OLDBUTREVOKED: return ocspResult;
        default: return kUndetermined;
    }
}

unsigned long countResponders(const Certificate& certificate) {
    unsigned long count = 0;
    for (const ZOVASNx509Extension& extension : certificate.tbs().extensions.value) {
        if (!extension.extnID.is_equal(ZOVASNOID::VALUE_AuthorityInfoAccess)) continue;
        ZOVASNSequenceOf<ZOVASNAccessDescription> accesses;
        if (ZOVASNCBuffer in(extension.extnValue.bytes()); accesses.read(in) != 0) continue;
        for (const ZOVASNAccessDescription& access : accesses) {
            if (access.accessMethod.is_equal(ZOVASNOID::VALUE_PKIX_AD_OCSP)) ++count;
        }
    }
    return count;
}

int statusByOcsp(PathView path, Context& context) {
    context.budget().lookups.spend();
    const Certificate& certificate = *path.back();
    // The manager may try every one of them.
    if (context.settings().ocspUseAIA) context.budget().urls.spend(countResponders(certificate));
    const Certificate& issuer = context.workingKey(path.first(path.size() - 1));
    ZOVOCSPManager manager;
    manager.validator = &context.validator();
    manager.algorithmFactory = context.settings().getKryAlgFactory();
    try {
        const int result = manager.validateNotRevoked(certificate.decoded(), issuer.decoded(), nullptr, nullptr);
        if (asStatus(result) != result) context.note({result, "its OCSP response is not acceptable", &certificate});
        return asStatus(result);
    } catch (const ZOVException& failure) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
        context.note({codeFor(failure), "its OCSP responder cannot be asked", &certificate});
        return kUndetermined;
    }
}

class Pending {
public:
    Pending(Certificates& pending, const Certificate* certificate) : pending_(pending) {
        pending.push_back(certificate);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { pending_.pop_back(); }

private:
    Certificates& pending_;
};

/// Of the path's last certificate: 0, ZOVVAL_ERR_REVOKED_CERT, or why it is not known.
int statusOf(PathView path, Context& context) {
    auto& [found, revoked, pending] = context.statuses;
    const Certificate* const certificate = path.back();
    const std::tuple key(path.front(), path[path.size() - 2], certificate);
    if (revoked.contains(certificate)) return ZOVVAL_ERR_REVOKED_CERT;
    if (const auto known = found.find(key); known != found.end()) return known->second;
    // A status must not rest on itself.
    if (std::find(pending.begin(), pending.end(), certificate) != pending.end()) return kUndetermined;
    if (pending.size() == kMaxPending) throw OverBudget{"too many CRL signers depend on each other"};

    // While other certificates are pending, their CRLs cannot be used, so the answer may not be the last word.
    const bool isFinal = pending.empty();
    const Pending scope(pending, certificate);
    const int status = usesOcsp(context.settings()) ? statusByOcsp(path, context) : statusByCrls(path, context);
    if (status == ZOVVAL_ERR_REVOKED_CERT) revoked.insert(certificate);
    if (isFinal) found.emplace(key, status);
    return status;
}

}  // namespace

void checkRevocation(PathView path, Context& context) {
    // From the top, so that nothing is fetched on the word of a revoked CA; and on past an unknown status, because
    // "revoked" is the answer that stops a manager from asking its next validator.
    Refusal unknown{0, kStatusUnknown};
    for (std::size_t i = 1; i < path.size(); ++i) {
        const int status = statusOf(path.first(i + 1), context);
        if (status == ZOVVAL_ERR_REVOKED_CERT) path[i]->refuse(status, "it is revoked");
        if (status == 0) continue;
        unknown.code = status;
        unknown.certificate = path[i];
        unknown.undecided.push_back(path[i]);
    }
    if (unknown.code != 0) throw unknown;
}

}  // namespace zov::pkix
