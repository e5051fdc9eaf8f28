// Attaching tokens and system providers to a composite factory.
#include <zov/crypto/zovkrycompositealgorithmfactory.h>

#include "runtime/owned.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/token/zovbackendmanagers.h>
#include <zov/token/zovcspmanager.h>
#include <zov/token/zovslotmanager.h>

namespace {

constexpr char kSource[] = "src/zovkrycompositealgorithmfactory";

using zov::owned;

}  // namespace

ZOVKRYAlgorithmFactory* ZOVKRYCompositeAlgorithmFactory::attachImpl(const ZOVKRYAttachInfo::PKCS11& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(PKCS11)");
    const auto manager = owned(ZOVPKCS11Manager::connectPKCS11(info.getDllName()));
    const auto slot = owned(manager->getSlotManager(info.getSlotId(), 0, info.is_enable_mechDirect(), 0));
    if (info.getPin().getLength() != 0) slot->login(info.getPin());
    return attributes_->append(owned(slot->getAlgorithmFactory(info)));
}

ZOVKRYAlgorithmFactory* ZOVKRYCompositeAlgorithmFactory::attachImpl(const ZOVKRYAttachInfo::MSCAPI& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(MSCAPI)");
    const auto manager = owned(ZOVCAPIManager::connectCAPI());
    const auto provider = owned(manager->getCspManager(info.getCspName(), 1, 0));
    return attributes_->append(owned(provider->getAlgorithmFactory()));
}

ZOVKRYAlgorithmFactory* ZOVKRYCompositeAlgorithmFactory::attachImpl(const ZOVKRYAttachInfo::MSCNG& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(MSCNG)");
    const auto manager = owned(ZOVMSCNGManager::connectMSCNG());
    return attributes_->append(owned(manager->getAlgorithmFactory(info)));
}
