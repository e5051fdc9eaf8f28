// Basic path validation (RFC 5280, 6.1). Each operation returns, or refuses the path.
#pragma once

#include "context.h"

namespace zov::pkix {

/// 6.1.3 (a)(1), from the trust point down, so that no key is used before something trusted vouches for it.
void verifySignatures(PathView path, Context& context);

/// All other steps but revocation, for a path whose names chain. A path of one certificate is a trust point.
void validatePath(PathView path, Context& context);

}  // namespace zov::pkix
