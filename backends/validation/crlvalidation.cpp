// RFC 5280, 6.3.3, step by step.
//
// The RFC stops at the first CRLs that cover every reason. Here all that are at hand have their say, so that the order
// of the sources cannot hide a revocation behind an older CRL.
#include "crlvalidation.h"

#include "pathbuilder.h"

#include <algorithm>

namespace zov::pkix {
namespace {

constexpr int kUndetermined = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;

using Points = std::vector<DistributionPoint>;

struct NewerFirst {
    bool operator()(const Crl* a, const Crl* b) const { return a->isNewerThan(*b); }
};
using Crls = std::multiset<const Crl*, NewerFirst>;

bool isReplaced(const Crl& crl, const Crls& by) {
    return std::any_of(by.begin(), by.end(),
                       [&](const Crl* other) { return other->hasSameScope(crl) && other->isNewerThan(crl); });
}

// The end of 6.3.3: CRLs of the issuer count even if the certificate names no point for them.
Points pointsOf(const Certificate& certificate) {
    Points points = certificate.extensions().distributionPoints;
    points.push_back({certificate.extensions().issuerAltNames});
    points.back().names.push_back(GeneralName::borrowing(certificate.issuer()));
    return points;
}

// 6.3.3 (j) and (k). Only a hold can be lifted (5.3.1).
Listing combine(Listing complete, Listing delta) {
    return complete == Listing::kRevoked || delta == Listing::kAbsent ? complete : delta;
}

class CrlValidation {
public:
    CrlValidation(PathView path, Context& context)
        : path_(path), certificate_(*path.back()), context_(context), points_(pointsOf(certificate_)) {}

    /// The sources are asked by name first, and then by one URI after another until the status is decided.
    int run() {
        gatherByName(points_);
        int status = decide();
        for (const DistributionPoint& point : certificate_.extensions().distributionPoints) {
            for (const GeneralName& place : point.names) {
                if (status == kUndetermined && gatherByUri(place)) status = decide();
            }
        }
        if (status == kUndetermined && complete_.empty()) {
            const bool hasSources = !context_.settings().getCrlDSList()->empty();
            note(hasSources ? ZOVVAL_ERR_NO_CRLS_FOR_CRL_DIST_PTS : ZOVVAL_ERR_NO_AVAILABLE_CRL_DATASOURCE,
                 "no CRL covers it");
        }
        return status;
    }

private:
    void note(int code, const char* reason) const { context_.note({code, reason, &certificate_}); }
    bool isCa() const { return certificate_.extensions().isCa.value_or(false); }

    // 6.3.3 (a): obtaining CRLs

    void gatherByName(const Points& points) {
        for (const DistributionPoint& point : points) {
            for (const GeneralNames* places : {&point.names, &point.crlIssuer}) {
                for (const GeneralName& place : *places) {
                    if (!place.directory) continue;
                    gather(context_.fetch(place, Context::Lists::kCrls));
                    if (isCa()) gather(context_.fetch(place, Context::Lists::kArls));
                }
            }
        }
    }

    /// Whether it found anything new.
    bool gatherByUri(const GeneralName& place) {
        const std::size_t known = relevant_.size();
        if (place.form == GeneralName::kUri) gather(context_.fetch(place, Context::Lists::kCrls));
        return relevant_.size() > known;
    }

    void gather(const Context::Fetched& lists) {
        if (!gathered_.insert(&lists).second) return;
        for (const ZOVASNCertificateList* list : lists) {
            const auto isFromIssuer = [&](const auto& point) { return isIssuerFor(point, list->tbsCertList.issuer); };
            if (!seen_.insert(list).second || std::none_of(points_.begin(), points_.end(), isFromIssuer)) continue;
            try {
                keepIfRelevant(context_.adopt(*list));
            } catch (const Refusal& refusal) {
                note(refusal.code, refusal.reason);
            }
        }
    }

    void keepIfRelevant(const Crl& crl) {
        if (reasonsCoveredBy(crl) == 0) return;
        relevant_.push_back(&crl);
        if (crl.thisUpdate > context_.now()) return note(ZOVVAL_ERR_CRL_NOT_YET_VALID, "a CRL is not yet valid");
        (crl.isDelta() ? deltas_ : complete_).insert(&crl);
    }

    // 6.3.3 (b) and (d): the issuer and scope of a CRL

    bool isIssuerFor(const DistributionPoint& point, const ZOVASNx500Name& crlIssuer) const {
        return point.crlIssuer.empty() ? sameName(crlIssuer, certificate_.issuer())
                                       : contains(point.crlIssuer, crlIssuer);
    }

    bool isPublishedAt(const DistributionPoint& point, const Crl& crl) const {
        if (!isIssuerFor(point, crl.issuer()) || (!point.crlIssuer.empty() && !crl.indirect)) return false;
        const GeneralNames& names = point.names.empty() ? point.crlIssuer : point.names;
        context_.budget().comparedBytes.spend(names.size() * crl.scopeDer.size());
        return crl.pointNames.empty() || haveNameInCommon(crl.pointNames, names);
    }

    // 6.3.3 (b)(2)(iii) and (iv). The scope of a CRL for only one kind never includes a certificate of version 1 or
    // 2 (5.2.5).
    bool isInScopeOf(const Crl& crl) const {
        if (certificate_.predatesExtensions()) return crl.coversUsers && crl.coversCas;
        return isCa() ? crl.coversCas : crl.coversUsers;
    }

    Reasons reasonsCoveredBy(const Crl& crl) const {
        if (!isInScopeOf(crl)) return 0;
        Reasons reasons = 0;
        for (const DistributionPoint& point : points_) {
            if (isPublishedAt(point, crl)) reasons |= point.reasons & crl.reasons;
        }
        return reasons;
    }

    // 6.3.3 (f) and (g): the signer of a CRL

    /// The key that signed the CRL, if it is valid under this path's trust point and may sign CRLs; else null.
    const Certificate* signerOf(const Crl& crl) {
        const auto [entry, isNew] = signers_.try_emplace(&crl);
        if (isNew) entry->second = signerOnPath(crl);
        if (isNew && !entry->second) entry->second = signerOffPath(crl);
        if (!entry->second) note(ZOVVAL_ERR_SIGNATURE_MISMATCH, "a CRL is not signed by a valid key that may sign it");
        return entry->second;
    }

    const Certificate* signerOnPath(const Crl& crl) {
        // A certificate answers for itself only if its issuer says so, by naming it as the CRL issuer.
        const bool delegated = !sameName(crl.issuer(), certificate_.issuer());
        for (std::size_t length = path_.size() - (delegated ? 0 : 1); length > 0; --length) {
            const Certificate& candidate = *path_[length - 1];
            const long usage = candidate.extensions().keyUsage.value_or(&candidate == &certificate_ ? 0L : kCrlSign);
            if (!sameName(candidate.subject(), crl.issuer()) || (usage & kCrlSign) == 0) continue;
            const Certificate& key = context_.workingKey(path_.first(length));
            if (context_.isSignedBy(crl, key)) return &key;
        }
        return nullptr;
    }

    const Certificate* signerOffPath(const Crl& crl) {
        ZOVBuffer encoded;
        const zov::AskedName issuer = zov::askedFor(crl.issuer(), encoded);
        for (const auto lookUp : {&Context::authorities, &Context::users}) {
            for (const Certificate* candidate : (context_.*lookUp)(issuer)) {
                if (std::find(path_.begin(), path_.end(), candidate) != path_.end()) continue;
                if (const Certificate* key = validateSigner(*candidate, crl)) return key;
            }
        }
        return nullptr;
    }

    const Certificate* validateSigner(const Certificate& candidate, const Crl& crl) {
        try {
            // Without a key usage, any end entity that was given the CA's name would do.
            if ((candidate.extensions().keyUsage.value_or(0) & kCrlSign) == 0) return nullptr;
            if (!candidate.inheritsKeyParameters() && !context_.isSignedBy(crl, candidate)) return nullptr;
            const Certificate& key = context_.workingKey(buildPath(Path{&candidate}, context_, path_.front()));
            return context_.isSignedBy(crl, key) ? &key : nullptr;
        } catch (const Refusal& refusal) {
            context_.note(refusal);
            return nullptr;
        }
    }

    // 6.3.3 (c) and (h): delta CRLs

    bool announcesDeltas(const Crl& complete) const {
        return !complete.deltaPoints.empty() || !certificate_.extensions().deltaPoints.empty();
    }

    const Crl* newestDeltaAtHand(const Crl& complete, const Certificate& key) {
        for (const Crl* delta : deltas_) {
            if (!delta->hasSameScope(complete) || delta->isExpiredAt(context_.now())) continue;
            if (context_.isSignedBy(*delta, key)) return delta;
        }
        return nullptr;
    }

    const Crl* obtainDelta(const Crl& complete, const Certificate& key) {
        const auto announced = {&complete.deltaPoints, &certificate_.extensions().deltaPoints};
        for (const Points* points : announced) gatherByName(*points);
        const Crl* delta = newestDeltaAtHand(complete, key);
        for (const Points* points : announced) {
            for (const DistributionPoint& point : *points) {
                for (const GeneralName& place : point.names) {
                    if (!delta && gatherByUri(place)) delta = newestDeltaAtHand(complete, key);
                }
            }
        }
        return delta;
    }

    // 6.3.3 (i) to (l): the status

    struct Answer {
        Listing listing;
        bool upToDate;               ///< Whether an absence from the list counts.
        const Crl* delta = nullptr;  ///< The one that was applied.
    };

    Answer consult(const Crl& complete, const Certificate& key) {
        const Crl* const delta = obtainDelta(complete, key);
        const bool expired = complete.isExpiredAt(context_.now());
        const Listing listing = complete.find(certificate_);

        const bool superseded = delta && (!complete.number || *complete.number < *delta->number);
        if (superseded) {
            // 5.2.4. A delta over a later base shows that this CRL has missed something.
            const bool fits = complete.number && *delta->baseNumber <= *complete.number;
            if (!fits) note(ZOVVAL_ERR_CRL_EXPIRED, "a CRL is older than the base of its delta");
            return {combine(listing, delta->find(certificate_)), fits, delta};
        }
        if (expired) {
            note(ZOVVAL_ERR_CRL_EXPIRED, "a CRL has expired");
            return {Listing::kAbsent, false};
        }
        // Otherwise whoever withholds the delta would undo every revocation in it.
        const bool lacksDelta = !delta && announcesDeltas(complete);
        if (lacksDelta) note(ZOVVAL_ERR_NO_CRLS_FOR_CRL_DIST_PTS, "a CRL lacks its current delta");
        return {listing, !lacksDelta};
    }

    bool lists(const Crl& crl) const {
        try {
            return crl.find(certificate_) >= Listing::kOnHold;
        } catch (const Refusal&) {
            return false;
        }
    }

    // A CRL that has expired or is dated ahead, and a delta without its base, clear nobody. But if one is the issuer's
    // latest word on the certificate, an older CRL that has longer to run does not outweigh it.
    bool isContradicted(const Crls& cleared) {
        return std::any_of(relevant_.begin(), relevant_.end(), [&](const Crl* crl) {
            const bool consulted = !crl->isDelta() && crl->isCurrentAt(context_.now());
            if (consulted || isReplaced(*crl, cleared)) return false;
            if (!lists(*crl) || !signerOf(*crl)) return false;
            note(kUndetermined, "a CRL that cannot be used lists it");
            return true;
        });
    }

    int decide() {
        Reasons covered = 0;
        bool inDoubt = false;
        Crls cleared, applied;
        // A copy, since looking for a delta may turn up more.
        for (const Crl* crl : Crls(complete_)) {
            const bool replaced = isReplaced(*crl, cleared);
            if (crl->isExpiredAt(context_.now()) && (replaced || !announcesDeltas(*crl))) {
                note(ZOVVAL_ERR_CRL_EXPIRED, "a CRL has expired");
                continue;
            }
            const Certificate* const key = signerOf(*crl);
            if (!key) continue;

            try {
                const Answer answer = consult(*crl, *key);
                if (answer.listing == Listing::kRevoked || (answer.listing == Listing::kOnHold && !replaced)) {
                    return ZOVVAL_ERR_REVOKED_CERT;
                }
                if (!answer.upToDate) continue;
                covered |= reasonsCoveredBy(*crl);
                cleared.insert(crl);
                if (answer.delta) applied.insert(answer.delta);
            } catch (const Refusal& refusal) {
                // It is authentic, and what cannot be read in it may be this certificate.
                note(refusal.code, refusal.reason);
                inDoubt = inDoubt || !replaced;
            }
        }
        cleared.merge(applied);
        return covered == kAllReasons && !inDoubt && !isContradicted(cleared) ? 0 : kUndetermined;
    }

    PathView path_;
    const Certificate& certificate_;
    Context& context_;
    const Points points_;

    std::set<const Context::Fetched*> gathered_;
    std::set<const ZOVASNCertificateList*> seen_;
    // Those that claim to cover the certificate; and of them, by kind, those that are not dated ahead.
    std::vector<const Crl*> relevant_;
    Crls complete_;
    Crls deltas_;
    std::map<const Crl*, const Certificate*> signers_;
};

}  // namespace

int statusByCrls(PathView path, Context& context) { return CrlValidation(path, context).run(); }

}  // namespace zov::pkix
