// The order in which a bundle's certificates are stored.
#pragma once

#include <vector>

class ZOVASNx509Certificate;

namespace zov::pem {

using Certificates = std::vector<const ZOVASNx509Certificate*>;

/// The chain that grows from the first certificate, issuers before subjects, and then the others in their own order.
/// It goes by names alone. `bundle` must not be empty.
Certificates inChainOrder(const Certificates& bundle);

}  // namespace zov::pem
