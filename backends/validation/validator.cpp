// The validator of libzov8valid_64.so: RFC 5280, 6, at the current time and with the default policy inputs.
//
// It does NOT check host names, purposes (extended key usage, and the key usage of the last certificate), key sizes, or
// the strength of algorithms beyond refusing MD2 and MD5. docs/validation.md has the rules in full.
#include "pathbuilder.h"

#include "internal/x509/exactencoding.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/runtime/zovutility.h>
#include <zov/store/zovdatasource.h>

#include <algorithm>
#include <utility>

namespace zov::pkix {
namespace {

constexpr char kSource[] = "zov8valid";
constexpr char kLogTag[] = "PKIX";

/// Gives a variable a value until the end of the scope.
template <class T>
class Override {
public:
    Override(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, value)) {}
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;
    ~Override() { variable_ = saved_; }

private:
    T& variable_;
    T saved_;
};

// OCSP validates its responders with duplicates of the validator. With budgets of their own, nesting would multiply.
// One word of the static TLS that is kept for loaded modules, read without a call: a dynamic block would leave with the
// back end when it is unloaded, while a sanitized build's leak check still walks it at exit.
[[gnu::tls_model("initial-exec")]] thread_local Budget* runningBudget = nullptr;

// Whatever is not known to be local may be a directory, as behind a CRL cache.
bool isLocal(const ZOVDataSource* source) {
    static constexpr const char* kKinds[] = {
        "ZOVMemoryDataSource", "ZOVDBDataSource",    "ZOVDBTrustPoints",  "ZOVP12DataSource",
        "ZOVPKCS11DataSource", "ZOVSlotTrustPoints", "ZOVCAPIDataSource", "ZOVCspTrustPoints",
    };
    return source &&
           std::any_of(std::begin(kKinds), std::end(kKinds), [&](auto kind) { return source->isKindOf(kind); });
}

bool namesChain(const Path& path) {
    const auto isBreak = [](const Certificate* issuer, const Certificate* subject) {
        return !sameName(issuer->subject(), subject->issuer());
    };
    return std::adjacent_find(path.begin(), path.end(), isBreak) == path.end();
}

// Taking one end for the target and the rest for hints would call a reversed chain valid for the sake of its root.
Path pathThrough(const ZOVASNCertificateContainer& chain, Context& context) {
    if (chain.size() == 0) throw Refusal{ZOVVAL_ERR_INVALID_CHAIN, "the chain is empty"};
    Path path;
    for (unsigned long i = chain.size(); i-- > 0;) path.push_back(&context.adopt(*chain[i]));
    if (!namesChain(path)) std::reverse(path.begin(), path.end());
    if (!namesChain(path)) path.front()->refuse(ZOVVAL_ERR_NAMES_DONT_CHAIN, "the chain is in neither order");
    return path;
}

class Validator final : public ZOVValidator {
public:
    Validator(const ZOVVALMethod::OBJECT& settings, std::int64_t depth)
        : settings_(settings.duplicate()), depth_(depth) {}

    ZOVValidator* duplicate() const override { return new Validator(*settings_, depth_ + (validating_ ? 1 : 0)); }

    int validateCertificate(const ZOVASNx509Certificate& certificate,
                            const ZOVASNCertificateContainer* others) override {
        ZOV_TRACE_SCOPE(ZOVTrace::VAL, "zov8valid::validateCertificate");
        return judge(others, [&](Context& context) { buildPath(Path{&context.adopt(certificate)}, context); });
    }

    int validateCertificateChain(const ZOVASNCertificateContainer& chain) override {
        ZOV_TRACE_SCOPE(ZOVTrace::VAL, "zov8valid::validateCertificateChain");
        return judge(&chain, [&](Context& context) { buildPath(pathThrough(chain, context), context); });
    }

    ZOVVALChainResult buildCertificateChain(const ZOVASNx509Certificate& certificate,
                                            const ZOVASNCertificateContainer* others) override {
        ZOV_TRACE_SCOPE(ZOVTrace::VAL, "zov8valid::buildCertificateChain");
        ZOVVALChainResult outcome;
        outcome.result = judge(others, [&](Context& context) {
            auto chain = std::make_unique<ZOVASNCertificateContainer>();
            const Path path = buildPath(Path{&context.adopt(certificate)}, context);
            // Copies of the DER would lose the bytes that an issuer signed where those are not DER, and with them
            // the signature: each is decoded from the bytes as signed.
            for (auto each = path.rbegin(); each != path.rend(); ++each) {
                chain->push_back(std::make_unique<ZOVASNx509Certificate>());
                const ZOVBuffer asSigned = zov::exactEncoding((*each)->decoded());
                ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(asSigned.bytes()), *chain->back());
            }
            outcome.chain = ZOVSharedPtr<ZOVASNCertificateContainer>(std::move(chain));
        });
        return outcome;
    }

    ZOVVALMethod::OBJECT* getValMethod() const override { return settings_.get(); }
    std::int64_t getRecursionDepth() const override { return depth_; }

    void getTrustPointSources(ZOVPrioritySet<ZOVDataSource*>& sources) const override {
        sources.insert(*settings_->getTrustPointList());
    }

    void getCertificateSources(ZOVPrioritySet<ZOVDataSource*>& sources) const override {
        for (ZOVDataSource* source : *settings_->getCertDSList()) {
            if (isLocal(source)) sources.insert(source);
        }
    }

private:
    /// The one place that says "valid": when `validate` returns.
    template <class Validate>
    int judge(const ZOVASNCertificateContainer* offered, Validate validate) {
        Budget ownBudget;
        const Override budget(runningBudget, runningBudget ? runningBudget : &ownBudget);
        const Override validating(validating_, true);
        Context context(*this, recent_, offered, *runningBudget);
        try {
            validate(context);
            return 0;
        } catch (const Refusal& refusal) {
            return report(refusal, context);
        } catch (const OverBudget& limit) {
            return report({ZOVVAL_ERR_NO_CHAIN_BUILT, limit.reason}, context);
        } catch (const ZOVException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
            return report({codeFor(failure), "the validation could not be completed"}, context);
        }
    }

    int report(const Refusal& refusal, const Context& context) {
        for (const Refusal& note : context.notes()) log(note);
        log(refusal);
        for (const Certificate* certificate : refusal.undecided) {
            tolerateNames([&] { settings_->addUnknownRevocationSubjectNames(certificate->decoded()); });
        }
        if (refusal.certificate) {
            tolerateNames([&] { settings_->addValFailSubjectNames(refusal.certificate->decoded()); });
        }
        return refusal.code;
    }

    void log(const Refusal& refusal) {
        const ZOVString error = ZOVUtility::getErrorString(refusal.code);
        ZOV_TRACE_EVENT(ZOVTrace::VAL, ZOVTrace::VALCHAIN, error.view() << ": " << refusal.reason);
        const auto withCertificate = [&] {
            settings_->log(kLogTag, error, refusal.reason, refusal.certificate->decoded());
        };
        if (!refusal.certificate || !tolerateNames(withCertificate)) {
            settings_->log(kLogTag, error, refusal.reason, ZOVString());
        }
    }

    // A peer's name that cannot be printed must not turn a verdict into an exception.
    template <class Record>
    static bool tolerateNames(Record record) {
        try {
            record();
            return true;
        } catch (const ZOVException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
            return false;
        }
    }

    const std::unique_ptr<ZOVVALMethod::OBJECT> settings_;
    const std::int64_t depth_;
    bool validating_ = false;
    // Its own, used on its thread as it is, and ended with it; a duplicate starts without (recentcertificates.h).
    RecentCertificates recent_;
};

void* createValidator(void* settings) {
    if (!settings) return nullptr;
    return static_cast<ZOVValidator*>(new Validator(*static_cast<const ZOVVALMethod::X509*>(settings), 0));
}

const ZOVLibraryManager::Registration registration("zov8valid", createValidator);

}  // namespace
}  // namespace zov::pkix
