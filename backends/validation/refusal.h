// How a check says no. It throws, so that no result can be overlooked on the way to "valid".
#pragma once

#include <zov/runtime/zoverrors.h>

#include <vector>

namespace zov::pkix {

class Certificate;

/// Rules out one certificate, CRL or path. Another may still do.
struct Refusal {
    int code;
    const char* reason;
    const Certificate* certificate = nullptr;
    /// The certificates of the path whose revocation status stayed unknown.
    std::vector<const Certificate*> undecided = {};
};

/// Ends the whole validation. It is no Refusal, or a flood of forged CRLs could crowd out the real one.
struct OverBudget {
    const char* reason;
};

/// A bound on one kind of work.
class Allowance {
public:
    constexpr Allowance(unsigned long amount, const char* complaint) : left_(amount), complaint_(complaint) {}

    void spend(unsigned long amount = 1) {
        if (amount > left_) throw OverBudget{complaint_};
        left_ -= amount;
    }

private:
    unsigned long left_;
    const char* complaint_;
};

/// What one validation may spend, together with the validations of CRL and OCSP signers inside it.
struct Budget {
    Allowance signatures{256, "too many signatures to check"};
    Allowance paths{256, "too many paths to try"};
    Allowance candidates{100'000, "too many candidate issuers"};
    Allowance lookups{512, "too many questions to sources and responders"};
    /// Each may take as long as its client's time-out.
    Allowance urls{64, "too many URLs to follow"};
    Allowance crls{20'000, "too many CRLs"};
    Allowance comparedBytes{32 << 20, "too many names to compare"};
};

}  // namespace zov::pkix
