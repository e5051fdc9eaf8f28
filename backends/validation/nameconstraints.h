// Name constraints (RFC 5280, 4.2.1.10).
#pragma once

#include "certificate.h"

namespace zov::pkix {

/// RFC 5280, 6.1.3 (b) and (c): every name of `certificate` is within the permitted subtrees of `authority`, and
/// outside its excluded ones. Doing this for each authority of a path is the same as intersecting their subtrees.
///
/// Directory names, mail addresses, DNS names, URIs and IP addresses are understood. A name that is constrained but
/// of another form, or is malformed, is refused.
void checkNameConstraints(const Certificate& certificate, const Certificate& authority, Budget& budget);

}  // namespace zov::pkix
