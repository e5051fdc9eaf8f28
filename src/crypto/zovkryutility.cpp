// The default factories, and the frame of the one-shot operations.
#include "zovkryutility_oneshot.h"

#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Hands out the default factories and settles, for each one-shot call, which factory serves it,
// what is traced and whether a refusal carries the operation's name.
constexpr char kSource[] = "zovkryutility";

}  // namespace

ZOVKRYAlgorithmFactory* ZOVKRYUtility::getDefaultAlgorithmFactory() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getDefaultAlgorithmFactory");
    return ZOVKRYCompositeAlgorithmFactory::getDefaultImpl();
}

ZOVKRYAlgorithmFactory* ZOVKRYUtility::getDefaultNonFIPSAlgorithmFactory() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getDefaultNonFIPSAlgorithmFactory");
    return ZOVKRYCompositeAlgorithmFactory::getDefaultNonFIPSImpl();
}

zov::OneShot::OneShot(const char* name, const ZOVKRYAlgorithmFactory* factory, OneShotStyle style, int line)
    : factory_(factory), refusal_(style.namedRefusal ? name : "") {
    if (style.traced) call_.emplace(kSource, line, ZOVTrace::KRY, name);
    if (factory_) return;
    factory_ = ZOVKRYUtility::getDefaultAlgorithmFactory();
    // Reached only when the caller gave no factory: such a call can have two trace entries, one
    // with its own factory has at most one.
    if (style.traced && style.callAgain) callAgain_.emplace(kSource, line, ZOVTrace::KRY, name);
}

void zov::OneShot::refuse(int line) const {
    // The text is empty unless the style asked for a named refusal.
    raise<ZOVKRYException>(kSource, line, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, refusal_);
}
