// The base factory, which offers nothing.
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkrymakers.h>

namespace {

// Expands the maker list into base-class definitions that swallow their arguments and return null,
// which the composite factory reads as a refusal before it asks the next provider.
template <class... Arguments>
std::nullptr_t notOffered(const Arguments&...) {
    return nullptr;
}

}  // namespace

ZOVKRYAlgorithmFactory::~ZOVKRYAlgorithmFactory() = default;

#define ZOV_DEFINE_NULL_MAKER(Kind, name, ID, parameters, arguments) \
    ZOVKRY##Kind##Algorithm* ZOVKRYAlgorithmFactory::name parameters const { return notOffered arguments; }
ZOV_KRY_MAKERS(ZOV_DEFINE_NULL_MAKER)
