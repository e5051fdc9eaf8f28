// Providers that hand every request to another one.
#pragma once

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkrymakers.h>
#include <zov/crypto/zovkryutility.h>

#include <memory>

namespace zovtest {

/// Hands every request to target(), which is the default provider unless a derived class says otherwise.
class ForwardingFactory : public ZOVKRYAlgorithmFactory {
public:
#define ZOVTEST_FORWARD(Kind, name, ID, parameters, arguments) \
    ZOVKRY##Kind##Algorithm* name parameters const override { return target().name arguments; }
    ZOV_KRY_MAKERS(ZOVTEST_FORWARD)
#undef ZOVTEST_FORWARD

protected:
    virtual const ZOVKRYAlgorithmFactory& target() const { return *ZOVKRYUtility::getDefaultAlgorithmFactory(); }
};

/// Hands every request to a duplicate of the default provider, its own, which renew() replaces by a new one: what the
/// one before kept of imported keys and verdicts goes with it. Work measured or tried over it from a renewal on is
/// then cold, as if no key had been used before.
class RenewedProvider final : public ForwardingFactory {
public:
    RenewedProvider() { renew(); }

    void renew() { own_.reset(ZOVKRYUtility::getDefaultAlgorithmFactory()->duplicate()); }

    ZOVKRYAlgorithmFactory* duplicate() const override { return own_->duplicate(); }

private:
    const ZOVKRYAlgorithmFactory& target() const override { return *own_; }

    std::unique_ptr<ZOVKRYAlgorithmFactory> own_;
};

}  // namespace zovtest
