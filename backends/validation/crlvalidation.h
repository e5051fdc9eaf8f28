// CRL validation (RFC 5280, 6.3), with use-deltas set.
#pragma once

#include "context.h"

namespace zov::pkix {

/// The status of the last certificate of a validated path: ZOVVAL_ERR_REVOKED_CERT, 0 if authentic and current CRLs
/// cover every reason without listing it, and otherwise ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED.
int statusByCrls(PathView path, Context& context);

}  // namespace zov::pkix
