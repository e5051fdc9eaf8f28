// Provider libraries that exist only as entries in the library manager.
#pragma once

#include "support/test_provider.h"

#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/runtime/zovlibrarymanager.h>

namespace zovtest {

using Texts = std::vector<std::string>;

/// Stands in for zov8kneb and zov8swcrypto. Their providers are named "fips", "neb" and "software".
class TestLibraries {
public:
    TestLibraries() { current_ = this; }
    ~TestLibraries() { current_ = nullptr; }

    std::atomic<bool> fipsServes{true};
    std::atomic<bool> nebServes{true};
    std::atomic<bool> softwareServes{true};
    /// Sees each entry call: the provider asked for, and the description or null.
    std::function<void(const std::string& name, const ZOVKRYAttachInfo::OBJECT*)> onEntry;
    TestProvider::Answer answer = allDigests;

private:
    void* enter(const std::string& name, bool serves, const ZOVKRYAttachInfo::OBJECT* description) const {
        if (onEntry) onEntry(name, description);
        return serves ? static_cast<ZOVKRYAlgorithmFactory*>(new TestProvider(name, answer)) : nullptr;
    }
    static void* nebEntry(void* description) {
        const auto* const info = static_cast<const ZOVKRYAttachInfo::NEB*>(description);
        return info->inFIPSMode() ? current_->enter("fips", current_->fipsServes, info)
                                  : current_->enter("neb", current_->nebServes, info);
    }
    static void* softwareEntry(void* description) {
        return current_->enter("software", current_->softwareServes,
                               static_cast<ZOVKRYAttachInfo::BSAFE*>(description));
    }

    static inline TestLibraries* current_ = nullptr;
    ZOVLibraryManager::Registration neb_{"zov8kneb", nebEntry};
    ZOVLibraryManager::Registration software_{"zov8swcrypto", softwareEntry};
};

inline std::string nameOf(const ZOVKRYAlgorithmFactory* factory) {
    return factory ? std::string(factory->getInstanceName().view()) : "null";
}

}  // namespace zovtest
