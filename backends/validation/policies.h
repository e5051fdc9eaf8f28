// Certificate policies along a path (RFC 5280, 6.1, as RFC 9618 restates it).
#pragma once

#include "certificate.h"

#include <set>

namespace zov::pkix {

/// The policy state for the default inputs: any policy will do, none is required, and nothing is inhibited.
///
/// With those inputs the verdict depends only on whether the valid_policy_graph is empty, which it is exactly when
/// its deepest level is. So only that level is kept, with one node for each policy, and it grows no faster than the
/// certificates do.
class PolicyState {
public:
    /// 6.1.3 (d) to (f).
    void process(const Certificate& certificate, bool isLast);
    /// 6.1.4 (a) and (b).
    void applyMappings(const Certificate& authority);
    /// 6.1.4 (h).
    void countDown(const Certificate& authority);
    /// 6.1.4 (i) and (j).
    void applyConstraints(const Certificate& authority);
    /// 6.1.5 (a), (b) and (g).
    void wrapUp(const Certificate& target);

private:
    void checkAcceptable(const Certificate& certificate) const;

    // The valid_policy of each node; after applyMappings, the union of their expected_policy_sets.
    std::set<std::string_view> level_{kAnyPolicy};
    long explicitPolicy_ = kUnlimited;
    long policyMapping_ = kUnlimited;
    long inhibitAnyPolicy_ = kUnlimited;
};

}  // namespace zov::pkix
