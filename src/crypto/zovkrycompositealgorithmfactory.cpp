// The composite factory: loading and attaching providers, and the process's defaults.
#include "runtime/backend.h"

#include <zov/crypto/zovduvidedakryalgorithmfactory.h>
#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>

#include <algorithm>
#include <utility>

namespace {

// Builds the provider list of a composite factory and the default factories of the process. A
// description goes through load to getAlgorithmFactory, which connects the named library; the
// result is appended to the attributes, and its place in that list is the order in which the
// makers ask. A software or NEB attachment puts the built-in factory behind itself. The defaults
// live in two atomic slots that are filled on demand, and fipsExplicitLoad, set by attaching NEB
// in only-FIPS mode, decides where getDefaultImpl looks first.
constexpr char kSource[] = "src/zovkrycompositealgorithmfactory";
constexpr char kNebLibrary[] = "zov8kneb";
constexpr char kNebStepLibrary[] = "zov8nebs";
constexpr char kSoftwareLibrary[] = "zov8swcrypto";

using Attributes = ZOVKRYCompositeAlgorithmFactoryAttributes;
using Composite = ZOVKRYCompositeAlgorithmFactory;
using Info = ZOVKRYAttachInfo;
using Provider = std::unique_ptr<ZOVKRYAlgorithmFactory>;
using DefaultSlot = std::atomic<ZOVKRYAlgorithmFactory*>;

// The defaults are never deleted: callers may keep them past shut-down.
std::atomic<bool> fipsExplicitLoad{false};
DefaultSlot nonFipsDefault{nullptr};
// Holds nothing but NEB in FIPS mode; a software library factory that stands in for it goes to
// nonFipsDefault.
DefaultSlot fipsDefault{nullptr};

// The entry casts the untyped pointer back to the kind that it expects, so no base class may come between.
template <class Description>
Provider load(const char* library, const Description& description) {
    return Provider(Attributes::getAlgorithmFactory(library, const_cast<Description*>(&description)));
}

// Stands in where no caller gave settings: in the chain attached on first use, the process
// defaults and the default composite.
Info::SOFTWARE plainSoftware() { return {false, 0, 0, 0, false, false, false}; }

/// Null, with the reason in the trace, if zov8kneb cannot serve.
Provider tryNeb(bool fipsMode, const Info::SOFTWARE& settings) {
    try {
        // Only the blinding flag and the two generator selections carry over from the settings;
        // the remaining NEB fields get fixed values.
        return load(kNebLibrary, Info::NEB(false, fipsMode, settings.isNonBlinding(), settings.getPrngSelection(),
                                           settings.getTrngSelection(), 0, false, nullptr, nullptr, false, false));
    } catch (const ZOVException& e) {
        // Only a ZOVException becomes null. Anything else, such as std::bad_alloc, passes through
        // to the caller.
        ZOV_TRACE_EXCEPTION(ZOVTrace::KRY, e);
        return nullptr;
    }
}

ZOVKRYAlgorithmFactory* appendBuiltIn(Attributes& attributes) {
    return attributes.append(std::make_unique<ZOVDuvidedaKRYKRYAlgorithmFactory>());
}

// Returns the provider that was given and not the built-in one behind it, so the caller's pointer
// names what it asked to attach.
ZOVKRYAlgorithmFactory* appendBeforeBuiltIn(Attributes& attributes, Provider provider) {
    ZOVKRYAlgorithmFactory* const attached = attributes.append(std::move(provider));
    appendBuiltIn(attributes);
    return attached;
}

// Appends providers in order of preference and returns the first. If NEB loads in both modes, the
// list is FIPS NEB, non-FIPS NEB, built-in; if only non-FIPS NEB loads, it is that and the
// built-in. With neither, the software library leads, and if it fails as well, its exception
// leaves before anything is appended.
ZOVKRYAlgorithmFactory* attachSoftwareChain(Attributes& attributes, const Info::SOFTWARE& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(SOFTWARE)");
    Provider primary = tryNeb(true, info);
    if (!primary) {
        if (Provider nonFips = tryNeb(false, info)) return appendBeforeBuiltIn(attributes, std::move(nonFips));
        primary = load(kSoftwareLibrary, Info::BSAFE(info.isNonBlinding()));
    }
    ZOVKRYAlgorithmFactory* const attached = attributes.append(std::move(primary));
    // The chain works without a backup, so a failure here goes to the trace and no further.
    if (Provider backup = tryNeb(false, info)) {
        attributes.append(std::move(backup));
    } else {
        ZOV_TRACE_EVENT(ZOVTrace::KRY, ZOVTrace::EXCEPTION, "failed to load non FIPS NEB as backup");
    }
    appendBuiltIn(attributes);
    return attached;
}

// Turns ZOV_ERR_LOAD_LIBRARY_FAILED into ZOV_ERR_NOT_SUPPORTED and passes the first error along.
// Other errors are rethrown unchanged, so a caller can tell a library that did not load from one
// that failed in another way.
template <class Description>
Provider loadHardware(const char* library, const Description& info, const char* traceName, const char* refusal) {
    try {
        return load(library, info);
    } catch (const ZOVException& e) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::KRY, e);
        if (e.getError() != ZOV_ERR_LOAD_LIBRARY_FAILED) throw;
        ZOV_TRACE_MESSAGE(ZOVTrace::KRY,
                          traceName << " zov_load_library failed.  This is normal if the software is not installed.  "
                                       "Exception is being converted to a not_supported exception.");
        ZOV_THROW(ZOVKRYException, ZOV_ERR_NOT_SUPPORTED, refusal, e.getError());
    }
}

// Threads that find a slot empty all load, holding no lock, since a provider's start-up may itself want a default.
// The first to finish wins, and the others' factories are deleted.
ZOVKRYAlgorithmFactory* publish(DefaultSlot& slot, Provider provider) {
    ZOVKRYAlgorithmFactory* winner = nullptr;
    // On failure compare_exchange_strong writes the slot's present value into `winner`, which is
    // what the losing thread returns while its own provider dies with the parameter. On success
    // release() gives up ownership, so that nothing deletes the published factory.
    return slot.compare_exchange_strong(winner, provider.get()) ? provider.release() : winner;
}

// Looks in the wanted slot, then tries NEB in that mode, and only then falls back to the non-FIPS
// default. The fallback is published in nonFipsDefault even when FIPS was wanted, so fipsDefault
// stays empty and a later FIPS request tries NEB again.
ZOVKRYAlgorithmFactory* processDefault(bool fipsMode) {
    DefaultSlot& slot = fipsMode ? fipsDefault : nonFipsDefault;
    if (ZOVKRYAlgorithmFactory* const known = slot.load()) return known;
    if (Provider neb = tryNeb(fipsMode, plainSoftware())) return publish(slot, std::move(neb));
    // When fipsMode is false this reads the same slot a second time, since another thread may have
    // filled it while NEB was being tried.
    if (ZOVKRYAlgorithmFactory* const known = nonFipsDefault.load()) return known;
    return publish(nonFipsDefault, Provider(Attributes::getAlgorithmFactory(kSoftwareLibrary, nullptr)));
}

}  // namespace

Attributes::ZOVKRYCompositeAlgorithmFactoryAttributes() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYCompositeAlgorithmFactoryAttributes::ctor");
}

ZOVKRYCompositeAlgorithmFactoryAttributes::~ZOVKRYCompositeAlgorithmFactoryAttributes() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYCompositeAlgorithmFactoryAttributes::dtor");
    // Destroys the providers in the order in which they were attached, which the container's own
    // destructor does not promise.
    for (Provider& provider : providers_) provider.reset();
}

// Hands over a raw pointer that the caller must own, as load and processDefault do by wrapping it
// at once. The description may be null, as it is for the software default.
ZOVKRYAlgorithmFactory* Attributes::getAlgorithmFactory(const char* libraryName, void* attachDescription) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getAlgorithmFactory");
    const ZOVString name(libraryName);
    // The step library has to be tried before zov8kneb itself. Its failure is only traced, so
    // zov8kneb is attempted either way.
    if (name == kNebLibrary) {
        try {
            ZOVLibraryManager::loadLibrary(kNebStepLibrary, ZOVString());
        } catch (...) {
            ZOV_TRACE_EVENT(ZOVTrace::KRY, ZOVTrace::EXCEPTION, "Warning:  Could not load NEB Step lib");
        }
    }
    return zov::connectBackEnd<ZOVKRYAlgorithmFactory, ZOVKRYException>(
        name.c_str(), attachDescription, {kSource, ZOVKRY_ERR_INVALID_IMPL_LIBRARY, name.c_str()});
}

ZOVKRYAlgorithmFactory* Attributes::append(std::unique_ptr<ZOVKRYAlgorithmFactory> provider) {
    if (!provider) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY);
    // The list owns the factory. When it grows, it moves the owning pointers and not the
    // factories, so pointers returned earlier and those in lastImplHandlers_ remain valid.
    return providers_.emplace_back(std::move(provider)).get();
}

bool Attributes::isAlgorithmFactoryValid(const ZOVKRYAlgorithmFactory* factory) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "isAlgorithmFactoryValid");
    // The pointer is compared and not followed, and null counts as valid.
    return !factory || std::any_of(providers_.begin(), providers_.end(),
                                   [factory](const Provider& provider) { return provider.get() == factory; });
}

Composite::ZOVKRYCompositeAlgorithmFactory() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYCompositeAlgorithmFactory::ctor");
    attributes_ = std::make_unique<Attributes>();
}

// Duplicates the providers in order and translates the record of last handlers: where the source's
// entry points to its second provider, the new entry points to the duplicate of that one. The
// entries must not be copied as they are, or they would refer to factories that the source owns.
// ready_ is not carried over; the first-use step leaves a list with entries alone.
Composite::ZOVKRYCompositeAlgorithmFactory(const Composite& other)
    : ZOVKRYAlgorithmFactory(other), tdeaKeyValidation(other.tdeaKeyValidation) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYCompositeAlgorithmFactory::ctor");
    attributes_ = std::make_unique<Attributes>();
    Attributes& source = *other.attributes_;
    std::unique_lock lock(source.firstUse_, std::defer_lock);
    // Until ready_ is set, another thread may be appending in attachSoftwareChainIfEmpty, so the
    // list is then read under the same mutex. Once it is set, that step is over and the lock is
    // not needed for it.
    if (!source.ready_) lock.lock();
    for (const Provider& provider : source.providers_) {
        const ZOVKRYAlgorithmFactory* const copy = attributes_->append(Provider(provider->duplicate()));
        for (size_t id = 0; id < source.lastImplHandlers_.size(); ++id) {
            if (source.lastImplHandlers_[id] == provider.get()) attributes_->lastImplHandlers_[id] = copy;
        }
    }
}

ZOVKRYCompositeAlgorithmFactory::~ZOVKRYCompositeAlgorithmFactory() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVKRYCompositeAlgorithmFactory::dtor");
    attributes_.reset();
}

Composite* Composite::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "duplicate");
    return new Composite(*this);
}

// Called by a maker that finds ready_ unset. Emptiness is tested under the lock, so of several
// threads only the first attaches the chain. ready_ is set last, after the providers are in place;
// if attaching throws, it stays false and the next maker call tries again.
void Composite::attachSoftwareChainIfEmpty() const {
    const std::lock_guard lock(attributes_->firstUse_);
    if (attributes_->providers_.empty()) attachSoftwareChain(*attributes_, plainSoftware());
    attributes_->ready_ = true;
}

ZOVKRYAlgorithmFactory* Composite::attachImpl(const Info::SOFTWARE& info) {
    return attachSoftwareChain(*attributes_, info);
}

ZOVKRYAlgorithmFactory* Composite::attachImpl(const Info::NEB& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(NEB)");
    Provider provider = load(kNebLibrary, info);
    // Set only after the load has succeeded, so a failed attachment does not change the default
    // for the whole process.
    if (info.inOnlyFIPSMode()) fipsExplicitLoad = true;
    return appendBeforeBuiltIn(*attributes_, std::move(provider));
}

ZOVKRYAlgorithmFactory* Composite::attachImpl(const Info::BSAFE& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(BSAFE)");
    return appendBeforeBuiltIn(*attributes_, load(kSoftwareLibrary, info));
}

// No built-in factory goes behind a hardware provider. As the list is then no longer empty, first
// use adds no software chain either; a caller who wants one attaches it too.
ZOVKRYAlgorithmFactory* Composite::attachImpl(const Info::NCIPHER& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(NCIPHER)");
    return attributes_->append(
        loadHardware("zov8hsma", info, "Ncipher", "NCIPHER hardware attachment failed during load library"));
}

ZOVKRYAlgorithmFactory* Composite::attachImpl(const Info::RAINBOW& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(RAINBOW)");
    return attributes_->append(
        loadHardware("zov8hsmb", info, "Rainbow", "Rainbow hardware attachment failed during load library"));
}

ZOVKRYAlgorithmFactory* Composite::attachImpl(const Info::DUVIDEDA&) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(DUVIDEDA)");
    return appendBuiltIn(*attributes_);
}

ZOVKRYAlgorithmFactory* Composite::attachImpl(std::unique_ptr<ZOVKRYAlgorithmFactory> factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "attachImpl(factoryPtr)");
    // append refuses null as well, but with ZOVKRY_ERR_INVALID_IMPL_LIBRARY; here the fault is the
    // caller's argument.
    if (!factory) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);
    return attributes_->append(std::move(factory));
}

ZOVKRYAlgorithmFactory* Composite::getDefaultImpl() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getDefaultImpl");
    // Read once, so that the trace and the choice agree even if another thread changes the flag in
    // between.
    const bool fipsMode = fipsExplicitLoad;
    ZOV_TRACE_MESSAGE(ZOVTrace::KRY, (fipsMode ? "NEB_FIPS_ExplicitLoad is set" : "NEB_FIPS_ExplicitLoad is not set"));
    return processDefault(fipsMode);
}

ZOVKRYAlgorithmFactory* Composite::getDefaultNonFIPSImpl() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getDefaultNonFIPSImpl");
    return processDefault(false);
}

ZOVSharedPtr<Composite> Composite::getDefaultCompositeImpl() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getDefaultCompositeImpl");
    ZOVSharedPtr<Composite> composite(std::make_unique<Composite>());
    // Attached now and not left to first use, so a load failure reaches the caller of this method
    // and not of some later maker.
    composite->attachImpl(plainSoftware());
    return composite;
}

// Clears the flag only. Factories already published stay in their slots, and getDefaultImpl goes
// back to the non-FIPS one.
void Composite::resetGlobals() { fipsExplicitLoad = false; }
