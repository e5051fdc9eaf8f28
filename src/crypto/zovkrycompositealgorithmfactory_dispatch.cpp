// The composite factory: how a maker finds its provider, and the record of who served what.
#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Routes a maker call to a provider. The macro further down turns each maker into a lambda that
// puts the same question to one provider, and Dispatch runs it, first on the provider recorded for
// that operation and then down the list in order of attachment until one gives an object. Whoever
// served is recorded in lastImplHandlers_, which getLastImplHandlerMap reports. A ZOVException
// from a provider counts as a refusal, so a search in which none can serve ends in null.
constexpr char kSource[] = "src/zovkrycompositealgorithmfactory";

using Attributes = ZOVKRYCompositeAlgorithmFactoryAttributes;
using Composite = ZOVKRYCompositeAlgorithmFactory;

// The operations that share the name "Unknown Method".
constexpr bool isUnnamed(int id) {
    switch (id) {
        case Composite::AFMID_RANDOMDATAGEN_ALTERNATE:
        case Composite::AFMID_PUBLICKEYGEN_ECDHE:
        case Composite::AFMID_SECRETKEYGEN_OpenSSL:
        case Composite::AFMID_SECRETKEYGEN_PBKDF2:
        case Composite::AFMID_HKDF_SHA256:
        case Composite::AFMID_HKDF_SHA384:
        case Composite::AFMID_HKDF_SHA512:
        case Composite::AFMID_ENCRYPTION_AESCCM:
        case Composite::AFMID_DECRYPTION_AESCCM: return true;
        // Identifiers beyond either bound count as unnamed too, which keeps
        // getAlgorithmFactoryMethodIDString from indexing the name table with them.
        default: return id < Composite::AFMID_RANDOMDATAGEN_DEFAULT || id > Composite::AFMID_DECODE_BASE64;
    }
}

constexpr auto kMethodNames = [] {
    // The size rests on the highest identifier in the maker list. One above it would index past
    // the end, which a constant expression does not allow, so the build would stop. Identifiers
    // that the list lacks stay null.
    std::array<const char*, Composite::AFMID_VERIFICATION_DilithiumWithSHA512 + 1> names{};
#define ZOV_NAME_METHOD(Kind, name, ID, parameters, arguments) names[Composite::AFMID_##ID] = "AFMID_" #ID;
    ZOV_KRY_MAKERS(ZOV_NAME_METHOD)
    return names;
}();

}  // namespace

/// One call of a maker. The makers differ only in the question that they put to a provider, so they share its code.
class ZOVKRYCompositeAlgorithmFactory::Dispatch {
public:
    Dispatch(const Composite& composite, AlgorithmFactoryMethodID id, const char* label)
        : composite_(composite), id_(id), label_(label) {}

    /// Notes what matters among the maker's arguments.
    template <class... Arguments>
    Dispatch& given(const Arguments&...) {
        return *this;
    }
    // Chosen when a key leads the arguments. Only its address is kept, which suffices because the
    // Dispatch ends with the maker's own statement.
    template <class... Rest>
    Dispatch& given(const ZOVKRYKey& key, const Rest&...) {
        key_ = &key;
        return *this;
    }
    Dispatch& given(const ZOVASNDssParms&) {
        label_ = "make_DSA_PublicKeyGenAlgorithm(ZOVASNDssParms)";
        return *this;
    }

    /// The first object that `make(provider)` gives, or null.
    template <class Make>
    auto first(const Make& make) {
        // Erases the lambda's type, so that run exists once and not once for each maker; the
        // captureless function below restores the type. `make` must outlive the run, which it does
        // as a local of the maker.
        make_ = &make;
        call_ = [](const void* erased, const ZOVKRYAlgorithmFactory& provider) -> ZOVKRYAlgorithm* {
            return (*static_cast<const Make*>(erased))(provider);
        };
        // The object came from `make`, so casting to that return type restores what run had
        // widened. Inside decltype the call is never carried out.
        return static_cast<decltype(make(composite_))>(run());
    }

private:
    [[gnu::noinline]] ZOVKRYAlgorithm* run() const;
    bool keyIsRefused() const;
    ZOVKRYAlgorithm* ask(const ZOVKRYAlgorithmFactory& provider, const char* failure) const;

    const Composite& composite_;
    AlgorithmFactoryMethodID id_;
    const char* label_;
    const ZOVKRYKey* key_ = nullptr;
    const void* make_ = nullptr;
    ZOVKRYAlgorithm* (*call_)(const void*, const ZOVKRYAlgorithmFactory&) = nullptr;
};

ZOVKRYAlgorithm* Composite::Dispatch::run() const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, label_);
    Attributes& attributes = *composite_.attributes_;
    if (!attributes.ready_) composite_.attachSoftwareChainIfEmpty();
    // The key is judged before any provider sees it, and a refusal looks to the caller like an
    // operation that nobody offers.
    if (keyIsRefused()) {
        ZOV_TRACE_EVENT(ZOVTrace::KRY, ZOVTrace::EXCEPTION, "Fatal: TDEA Key fails validation");
        return nullptr;
    }
    // A recorded provider that fails now does not end the search. The loop below starts from the
    // front, may ask it once more, and records whoever serves in its place.
    if (const ZOVKRYAlgorithmFactory* const cached = composite_.getLastImplHandler(id_)) {
        if (auto* const made = ask(*cached, "cached factory failing. Moving on to re-search factory vector"))
            return made;
    }
    for (const auto& provider : attributes.providers_) {
        if (auto* const made = ask(*provider, "selected factory failing. Moving to next in vector")) {
            attributes.setLastImplHandler(id_, provider.get());
            return made;
        }
    }
    return nullptr;
}

bool Composite::Dispatch::keyIsRefused() const {
    const bool tdea = id_ == AFMID_ENCRYPTION_DES3KEYEDECBCIV8 || id_ == AFMID_DECRYPTION_DES3KEYEDECBCIV8;
    // key_ is followed only for these two operations and only while tdeaKeyValidation is on; for
    // others it may still be null.
    return tdea && composite_.tdeaKeyValidation && !ZOVKRYUtility::TDEAValidate(*key_);
}

ZOVKRYAlgorithm* Composite::Dispatch::ask(const ZOVKRYAlgorithmFactory& provider, const char* failure) const {
    try {
        // An ephemeral key does not belong on a token.
        if (id_ == AFMID_PUBLICKEYGEN_ECDHE && provider.isKindOf("PKCS11KRYAlgorithmFactory")) return nullptr;
        return call_(make_, provider);
    } catch (const ZOVException&) {
        ZOV_TRACE_EVENT(ZOVTrace::KRY, ZOVTrace::EXCEPTION, failure);
        return nullptr;
    }
}

// `arguments` brings its own parentheses, so `provider.name arguments` and `given arguments` both
// become calls with the maker's parameters.
#define ZOV_DEFINE_DISPATCHING_MAKER(Kind, name, ID, parameters, arguments)                                \
    ZOVKRY##Kind##Algorithm* Composite::name parameters const {                                            \
        const auto make = [&](const ZOVKRYAlgorithmFactory& provider) { return provider.name arguments; }; \
        return (Dispatch(*this, AFMID_##ID, #name).given arguments).first(make);                           \
    }
ZOV_KRY_MAKERS(ZOV_DEFINE_DISPATCHING_MAKER)

void Attributes::setLastImplHandler(Composite::AlgorithmFactoryMethodID id, const ZOVKRYAlgorithmFactory* provider) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "setLastImplHandler");
    // An identifier outside the record is dropped silently, just as getLastImplHandler answers
    // null for it.
    if (isMethodID(id)) lastImplHandlers_[id] = provider;
}

const ZOVKRYAlgorithmFactory* Composite::getLastImplHandler(AlgorithmFactoryMethodID id) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getLastImplHandler");
    return Attributes::isMethodID(id) ? attributes_->lastImplHandlers_[id].load() : nullptr;
}

void Composite::getLastImplHandlerMap(std::map<ZOVString, ZOVString>& handlers) const {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getLastImplHandlerMap");
    // The unnamed operations share one key in the map, so the last of them visited decides what
    // stands there.
    for (int id = 1; id <= Attributes::kLastMethodID; ++id) {
        const ZOVKRYAlgorithmFactory* const provider = attributes_->lastImplHandlers_[id];
        handlers[getAlgorithmFactoryMethodIDString(id)] = provider ? provider->getInstanceName() : ZOVString("Unused");
    }
}

ZOVString Composite::getAlgorithmFactoryMethodIDString(int id) const {
    return isUnnamed(id) ? "Unknown Method" : kMethodNames[id];
}
