// The steps of RFC 5280, 6.1 that concern policies.
#include "policies.h"

#include <algorithm>

namespace zov::pkix {
namespace {

// Stops at 0, the value that the tests for a limit in force look for.
void decrement(long& counter) {
    if (counter > 0) --counter;
}

}  // namespace

void PolicyState::process(const Certificate& certificate, bool isLast) {
    const bool anyIsExpected = level_.contains(kAnyPolicy);
    const bool anyCounts = inhibitAnyPolicy_ > 0 || (!isLast && certificate.isSelfIssued());

    std::set<std::string_view> next;
    bool assertsAny = false;
    for (const Policy& policy : certificate.extensions().policies) {
        if (policy == kAnyPolicy) {
            assertsAny = true;
        } else if (anyIsExpected || level_.contains(policy)) {
            next.insert(policy);  // (d)(1)
        }
    }
    // Takes over from the old level what is not yet in next. From {A, B}, a certificate asserting
    // A and anyPolicy leaves {A, B}, and one asserting A alone leaves {A}. An empty level stays
    // empty, whatever later certificates assert.
    if (assertsAny && anyCounts) next.merge(level_);  // (d)(2)
    level_ = std::move(next);
    checkAcceptable(certificate);
}

void PolicyState::applyMappings(const Certificate& authority) {
    const auto& mappings = authority.extensions().policyMappings;
    const bool anyIsValid = level_.contains(kAnyPolicy);

    // Collected apart, so that the erasing below cannot take a policy just mapped to. With {A} and
    // the mappings A to B and B to C, mapped is {B}; A and B are erased, then B is merged in.
    std::set<std::string_view> mapped;
    for (const auto& [issuerDomain, subjectDomain] : mappings) {
        if (issuerDomain == kAnyPolicy || subjectDomain == kAnyPolicy) {
            authority.refuse(ZOVVAL_ERR_BAD_CERT_POLICIES, "it maps to or from anyPolicy");
        }
        if (policyMapping_ > 0 && (anyIsValid || level_.contains(issuerDomain))) mapped.insert(subjectDomain);
    }
    // Mapped under (b)(1) or deleted under (b)(2), the issuer's policy is no longer expected.
    for (const auto& mapping : mappings) level_.erase(mapping.issuerDomain);
    level_.merge(mapped);
}

void PolicyState::countDown(const Certificate& authority) {
    if (authority.isSelfIssued()) return;
    decrement(explicitPolicy_);
    decrement(policyMapping_);
    decrement(inhibitAnyPolicy_);
}

void PolicyState::applyConstraints(const Certificate& authority) {
    const Extensions& extensions = authority.extensions();
    explicitPolicy_ = std::min(explicitPolicy_, extensions.requireExplicitPolicy);
    policyMapping_ = std::min(policyMapping_, extensions.inhibitPolicyMapping);
    inhibitAnyPolicy_ = std::min(inhibitAnyPolicy_, extensions.inhibitAnyPolicy);
}

void PolicyState::wrapUp(const Certificate& target) {
    // Unlike countDown, this counts a self-issued target too. A counter of 1 drops to 0 here, so
    // that an empty level now refuses the path. Of the target's own requireExplicitPolicy only 0
    // matters.
    decrement(explicitPolicy_);
    if (target.extensions().requireExplicitPolicy == 0) explicitPolicy_ = 0;
    checkAcceptable(target);
}

void PolicyState::checkAcceptable(const Certificate& certificate) const {
    if (explicitPolicy_ == 0 && level_.empty()) {
        certificate.refuse(ZOVVAL_ERR_CERT_POLICIES_NOT_ACCEPTABLE, "a policy is required, and none is valid");
    }
}

}  // namespace zov::pkix
