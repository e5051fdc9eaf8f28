// Finding a valid path from a certificate to a trust point (RFC 4158).
#pragma once

#include "context.h"

namespace zov::pkix {

/// The first path that passes every check and ends in `tail`, which is not empty and has issuers before their
/// subjects. `anchor`, unless null, is the only trust point that will do.
///
/// If there is none, this throws the refusal of the path that came nearest to being valid.
Path buildPath(PathView tail, Context& context, const Certificate* anchor = nullptr);

}  // namespace zov::pkix
