// The names of the signature algorithms that ZOVKRYUtility::signData serves.
#pragma once

#include <zov/asn1/asnoidregistry.h>

#include <string_view>

namespace zov {

/// The identifier that goes by a name such as "rsawithsha256", in any case; empty if there is none.
Arcs signatureNamed(std::string_view name);

}  // namespace zov
