// The revocation status of a path (RFC 5280, 6.1.3 (a)(3)).
#pragma once

#include "context.h"

namespace zov::pkix {

inline constexpr char kStatusUnknown[] = "its revocation status is unknown";

/// Refuses unless every certificate below the trust point is known not to be revoked: by OCSP if the settings have a
/// client and a responder to ask, and otherwise by CRLs. The path must have passed every other check.
void checkRevocation(PathView path, Context& context);

}  // namespace zov::pkix
