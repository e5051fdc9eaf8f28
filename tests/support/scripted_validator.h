// A validator whose verdicts a test dictates, for what lies around the engine.
#pragma once

#include "support/pki.h"

#include <zov/revocation/zovmemdatasrc.h>
#include <zov/validation/zovvalidator.h>

#include <functional>

namespace zovtest {

// Stands in for the validation engine where a test needs fixed verdicts. Validating a certificate,
// validating a chain and building a chain all end in the one script, while the settings supply the
// sources that callers ask for. A duplicate takes over the script and the settings but counts one
// level deeper, and the script gets the validator that was called, so it can tell the levels
// apart.
inline std::unique_ptr<ZOVMemoryDataSource> sourceHolding(const std::vector<const Identity*>& identities) {
    auto certificates = std::make_unique<ZOVASNCertificateContainer>();
    for (const Identity* identity : identities) {
        auto copy = std::make_unique<ZOVASNx509Certificate>();
        // The container takes ownership of what it holds, so it gets a copy and the Identity keeps
        // its own certificate.
        ZOVASNUtility::asncpy(*copy, *identity->certificate);
        certificates->push_back(std::move(copy));
    }
    return std::make_unique<ZOVMemoryDataSource>(certificates.release(), nullptr);
}

class ScriptedValidator : public ZOVValidator {
public:
    /// Is given the validator that was asked, which may be a duplicate.
    using Script = std::function<int(ScriptedValidator&, const ZOVASNx509Certificate&)>;

    explicit ScriptedValidator(int verdict = 0)
        : script([verdict](auto&, auto&) { return verdict; }), settings(nullptr, nullptr, nullptr, nullptr) {}
    /// One level deeper than the original.
    ScriptedValidator(const ScriptedValidator& other)
        : ZOVValidator(), script(other.script), settings(other.settings), depth(other.depth + 1) {}

    // The new object belongs to the caller.
    ZOVValidator* duplicate() const override { return new ScriptedValidator(*this); }
    int validateCertificate(const ZOVASNx509Certificate& certificate, const ZOVASNCertificateContainer*) override {
        return script(*this, certificate);
    }
    // The script sees only the first certificate of the chain, which therefore must not be empty.
    int validateCertificateChain(const ZOVASNCertificateContainer& chain) override { return script(*this, *chain[0]); }
    ZOVVALChainResult buildCertificateChain(const ZOVASNx509Certificate& certificate,
                                            const ZOVASNCertificateContainer*) override {
        // The chain in the result is empty whatever the verdict.
        return {ZOVSharedPtr(new ZOVASNCertificateContainer), script(*this, certificate)};
    }
    ZOVVALMethod::OBJECT* getValMethod() const override { return &settings; }
    std::int64_t getRecursionDepth() const override { return depth; }
    void getTrustPointSources(ZOVPrioritySet<ZOVDataSource*>& sources) const override {
        sources.insert(*settings.getTrustPointList());
    }
    void getCertificateSources(ZOVPrioritySet<ZOVDataSource*>& sources) const override {
        sources.insert(*settings.getCertDSList());
    }

    Script script;
    // Mutable because getValMethod is const yet hands out a pointer through which the settings can
    // be changed.
    mutable ZOVVALMethod::X509 settings;
    // 0 for the original, 1 for its duplicate and 2 for a duplicate of that.
    std::int64_t depth = 0;
};

}  // namespace zovtest
