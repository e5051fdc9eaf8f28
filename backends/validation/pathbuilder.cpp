// The search for a path.
//
// Partial paths grow from the target towards the trust points, and every candidate issuer gets its turn. The first
// way to reach a certificate is followed before the second way to reach any, so a mesh of cross-certificates is
// crossed in linear time, and only the search for further paths can run into the budget.
#include "pathbuilder.h"

#include "pathvalidation.h"
#include "revocation.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace zov::pkix {
namespace {

/// The trust point included.
constexpr std::size_t kMaxPathLength = 16;

/// A certificate, and the way back from it to the target.
struct PartialPath {
    const Certificate* top;
    const PartialPath* below;
    std::size_t length;

    // RFC 4158, 5.2. This is also why a self-signed certificate is valid only as a trust point.
    bool wouldLoopWith(const Certificate& issuer) const {
        for (const PartialPath* step = this; step; step = step->below) {
            if (step->top->hasSameHolder(issuer)) return true;
        }
        return false;
    }

    void appendTo(Path& path) const {
        for (const PartialPath* step = this; step; step = step->below) path.push_back(step->top);
    }
};

/// How far a path got before it was refused.
enum class Progress { kNoPath, kBadSignature, kUntrustedRoot, kSigned, kValidButForStatus, kRevoked };

class PathBuilder {
public:
    PathBuilder(Context& context, const Certificate* anchor) : context_(context), onlyAnchor_(anchor) {}

    Path build(PathView tail) {
        const PartialPath& start = startFrom(tail);
        try {
            if (isTrustPoint(*start.top) ? accept({tail.begin(), tail.end()}) : search(start)) return found_;
            considerUntrustedRoot();
        } catch (const OverBudget& limit) {
            // A signer's path must not fail quietly, and for the outermost one the refusal so far says more.
            if (onlyAnchor_ || progress_ == Progress::kNoPath) throw;
            context_.note({ZOVVAL_ERR_NO_CHAIN_BUILT, limit.reason});
        }
        if (progress_ != Progress::kNoPath) throw refusal_;
        const int code = context_.sourceFailure() != 0 ? context_.sourceFailure() : ZOVVAL_ERR_NO_CHAIN_BUILT;
        target_->refuse(code, "no path leads to a trust point");
    }

private:
    const PartialPath& startFrom(PathView tail) {
        target_ = tail.back();
        if (tail.size() > kMaxPathLength) target_->refuse(ZOVVAL_ERR_INVALID_CHAIN, "the chain is too long");
        const PartialPath* path = nullptr;
        for (auto each = tail.rbegin(); each != tail.rend(); ++each) {
            if (path && path->wouldLoopWith(**each)) (*each)->refuse(ZOVVAL_ERR_INVALID_CHAIN, "the chain has a loop");
            path = &extend(path, **each);
        }
        return *path;
    }

    const PartialPath& extend(const PartialPath* path, const Certificate& issuer) {
        const PartialPath made{&issuer, path, path ? path->length + 1 : 1};
        if (firstPathsUsed_ < firstPaths_.size()) return firstPaths_[firstPathsUsed_++] = made;
        if (!morePaths_) morePaths_.emplace();
        return morePaths_->emplace_back(made);
    }

    // `asked` gives the subject as the sources are asked for it; with a single anchor, nothing is asked.
    template <class Asked>
    Certificates anchorsNamed(const ZOVASNx500Name& subject, Asked asked) const {
        if (!onlyAnchor_) return context_.trustPoints(asked());
        return sameName(onlyAnchor_->subject(), subject) ? Certificates{onlyAnchor_} : Certificates{};
    }

    // A copy of an anchor in other bytes of the same DER is that anchor: only the bytes that were signed verify, so
    // the two are kept apart elsewhere.
    bool isTrustPoint(const Certificate& certificate) const {
        if (!certificate.isSelfIssued()) return false;
        ZOVBuffer encoded;
        const Certificates anchors =
            anchorsNamed(certificate.subject(), [&] { return zov::askedFor(certificate.subject(), encoded); });
        return std::any_of(anchors.begin(), anchors.end(),
                           [&](const Certificate* anchor) { return anchor->hasSameDer(certificate); });
    }

    void enqueue(unsigned int turn, const PartialPath& path) {
        queue_.push_back({turn, queuedSoFar_++, &path});
        std::push_heap(queue_.begin(), queue_.end(), Queued::later);
    }

    const PartialPath& dequeue() {
        std::pop_heap(queue_.begin(), queue_.end(), Queued::later);
        const PartialPath& path = *queue_.back().path;
        queue_.pop_back();
        return path;
    }

    bool search(const PartialPath& start) {
        enqueue(0, start);
        while (!queue_.empty() && !context_.statuses.revoked.contains(target_)) {
            const PartialPath& path = dequeue();
            if (path.length == kMaxPathLength || hasKnownBadSignature(path)) continue;
            if (!root_ && path.top->isSelfIssued() && path.top->seemsIssuedBy(*path.top)) root_ = path.top;

            const Certificates anchors = anchorsNamed(path.top->issuer(), [&] { return path.top->issuerAsked(); });
            if (tryAnchors(path, anchors)) return true;
            queueIssuers(path, anchors);
        }
        return false;
    }

    bool hasKnownBadSignature(const PartialPath& path) const {
        for (const PartialPath* step = &path; step->below; step = step->below) {
            if (context_.isKnownNotSignedBy(*step->below->top, *step->top)) return true;
        }
        return false;
    }

    bool tryAnchors(const PartialPath& partial, const Certificates& anchors) {
        for (const bool likely : {true, false}) {
            for (const Certificate* anchor : anchors) {
                if (partial.top->seemsIssuedBy(*anchor) != likely || partial.wouldLoopWith(*anchor)) continue;
                if (context_.isKnownNotSignedBy(*partial.top, *anchor) && progress_ != Progress::kNoPath) continue;
                Path path{anchor};
                partial.appendTo(path);
                if (accept(std::move(path))) return true;
            }
        }
        return false;
    }

    void queueIssuers(const PartialPath& path, const Certificates& anchors) {
        for (const Certificate* issuer : context_.authorities(path.top->issuerAsked())) {
            context_.budget().candidates.spend();
            const auto isCopyOf = [&](const Certificate* anchor) {
                return issuer->isSelfIssued() && issuer->hasSameHolder(*anchor);
            };
            if (path.wouldLoopWith(*issuer) || std::any_of(anchors.begin(), anchors.end(), isCopyOf)) continue;
            const unsigned int turn = timesQueued_[issuer]++ + (path.top->seemsIssuedBy(*issuer) ? 0 : 1);
            enqueue(turn, extend(&path, *issuer));
        }
    }

    bool accept(Path path) {
        context_.budget().paths.spend();
        Progress progress = Progress::kBadSignature;
        try {
            verifySignatures(path, context_);
            progress = Progress::kSigned;
            validatePath(path, context_);
            // Only now may a URL from one of its certificates be followed.
            progress = Progress::kValidButForStatus;
            if (context_.settings().revocationChecking) checkRevocation(path, context_);
        } catch (const Refusal& refusal) {
            remember(refusal, refusal.code == ZOVVAL_ERR_REVOKED_CERT ? Progress::kRevoked : progress);
            return false;
        } catch (const OverBudget&) {
            if (progress == Progress::kValidButForStatus) {
                remember({ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED, kStatusUnknown, target_, {target_}}, progress);
            }
            throw;
        }
        found_ = std::move(path);
        return true;
    }

    void remember(const Refusal& refusal, Progress progress) {
        if (progress <= progress_) return;
        progress_ = progress;
        refusal_ = refusal;
    }

    void considerUntrustedRoot() {
        if (progress_ < Progress::kUntrustedRoot && root_ && context_.isSignedBy(*root_, *root_)) {
            remember({ZOVVAL_ERR_ROOT_NOT_TRUSTED, "it is self-signed and no trust point", root_},
                     Progress::kUntrustedRoot);
        }
    }

    Context& context_;
    const Certificate* onlyAnchor_;
    const Certificate* target_ = nullptr;

    // Every partial path, where it stays until the search ends, as the paths above it and the queue point to it. The
    // first few lie in the builder itself, which the search for a short chain never outgrows.
    std::array<PartialPath, 8> firstPaths_;
    std::size_t firstPathsUsed_ = 0;
    // A deque allocates a block as it is made, so it is made for a search that outgrows them.
    std::optional<std::deque<PartialPath>> morePaths_;

    /// A path waiting for its turn; `order` counts the paths queued before it.
    struct Queued {
        unsigned int turn;
        std::size_t order;
        const PartialPath* path;

        static bool later(const Queued& a, const Queued& b) {
            return a.turn != b.turn ? a.turn > b.turn : a.order > b.order;
        }
    };
    // A heap with the least turn on top, and of those the first come: first come, first served within a turn.
    std::vector<Queued> queue_;
    std::size_t queuedSoFar_ = 0;
    std::map<const Certificate*, unsigned int> timesQueued_;
    const Certificate* root_ = nullptr;  // The first that looked self-signed.

    Path found_;
    Progress progress_ = Progress::kNoPath;
    Refusal refusal_{};
};

}  // namespace

Path buildPath(PathView tail, Context& context, const Certificate* anchor) {
    return PathBuilder(context, anchor).build(tail);
}

}  // namespace zov::pkix
