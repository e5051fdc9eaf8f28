// Reading and comparing general names and distribution points.
#include "names.h"

#include <zov/asn1/zovasnutility.h>

#include <algorithm>

namespace zov::pkix {
namespace {

// In DER these four forms wrap further elements and so carry the constructed bit, while the others
// hold plain content. `readGeneralName` refuses an element whose bit disagrees.
bool isConstructed(GeneralName::Form form) {
    return form == GeneralName::kOther || form == GeneralName::kX400 || form == GeneralName::kDirectory ||
           form == GeneralName::kEdiParty;
}

// Octets are compared byte for byte, so two DNS names that differ in case alone count as
// different. The `pkix::` below is needed, since this overload hides the one for directory names.
bool sameName(const GeneralName& a, const GeneralName& b) {
    if (a.form != b.form) return false;
    return a.directory ? pkix::sameName(*a.directory, *b.directory) : a.octets == b.octets;
}

GeneralNames readEach(const schema::GeneralNames& list) {
    GeneralNames names;
    names.reserve(list.size());
    for (const ZOVASNAny& element : list) names.push_back(readGeneralName(element));
    return names;
}

// The result refers into `names`, which must outlive it.
const ZOVASNx500Name& firstDirectoryName(const GeneralNames& names) {
    for (const GeneralName& name : names) {
        if (name.directory) return *name.directory;
    }
    throw Refusal{ZOVVAL_ERR_UNRECOGNIZED_DISTRIBUTION_POINT, "a CRL issuer has no directory name"};
}

}  // namespace

bool sameName(const ZOVASNx500Name& a, const ZOVASNx500Name& b) {
    return ZOVASNx500Name::compare(a, b) == 0 || ZOVASNObject::compare(a, b) == 0;
}

GeneralName GeneralName::borrowing(const ZOVASNx500Name& name) {
    // The pointer shares ownership with an empty owner, so nothing is counted or freed, yet it is
    // not null and `directory` still tests as set.
    return {kDirectory, {}, {std::shared_ptr<void>(), &name}};
}

bool contains(const GeneralNames& names, const ZOVASNx500Name& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const GeneralName& each) { return each.directory && sameName(*each.directory, name); });
}

bool haveNameInCommon(const GeneralNames& a, const GeneralNames& b) {
    const auto same = [](const GeneralName& x, const GeneralName& y) { return sameName(x, y); };
    // If either list is empty the search ends at `a.end()`, which gives false.
    return std::find_first_of(a.begin(), a.end(), b.begin(), b.end(), same) != a.end();
}

GeneralName readGeneralName(const ZOVASNAny& element) {
    const bool known = element.get_class() == ASN_CONTEXT_SPECIFIC && element.get_tag() <= GeneralName::kRegisteredId;
    // For an unknown element `kOther` is a mere placeholder, as the next test throws before it can
    // be returned.
    const auto form = known ? static_cast<GeneralName::Form>(element.get_tag()) : GeneralName::kOther;
    if (!known || element.is_constructed() != isConstructed(form)) {
        throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a general name is malformed"};
    }
    if (form != GeneralName::kDirectory) return {form, std::string(asText(element.bytes()))};

    auto directory = std::make_shared<ZOVASNx500Name>();
    // A directory name is a CHOICE and its tag therefore explicit, so the content is itself a
    // complete encoding that has to be decoded.
    schema::decode(element.bytes(), *directory);
    return {form, {}, std::move(directory)};
}

GeneralNames readGeneralNames(Bytes der) {
    schema::GeneralNames list;
    schema::decode(der, list);
    return readEach(list);
}

Reasons readReasons(const ZOVASNNamedBits& flags) {
    if (!flags.is_present()) return kAllReasons;
    Reasons reasons = 0;
    // 0x1FE has bits 1 to 8 set, so the loop stops at bit 9, where the shift leaves 0. A bit that
    // cannot be read counts as unset. Flags with named bits 1 and 3 give 0x0A, and a field that is
    // present with no bit set gives 0, not all reasons.
    for (unsigned int bit = 1; kAllReasons >> bit != 0; ++bit) {
        if (bool set = false; flags.get_bit(bit, set) == 0 && set) reasons |= 1U << bit;
    }
    return reasons;
}

GeneralNames readPointName(const schema::DistributionPointName& name, const ZOVASNx500Name& crlIssuer) {
    if (!name.is_present()) return {};
    if (name.selected() == 0) return readEach(name.fullName.value);

    auto full = std::make_shared<ZOVASNx500Name>();
    // The issuer's name is copied because the relative part is added to it: three RDNs and the
    // fragment make a name of four.
    ZOVASNUtility::asncpy(*full, crlIssuer);
    ZOVASNUtility::asncpy(*full->add_child(), name.nameRelativeToCRLIssuer.value);
    return {{GeneralName::kDirectory, {}, std::move(full)}};
}

std::vector<DistributionPoint> readDistributionPoints(Bytes der, const ZOVASNx500Name& issuer) {
    // Every CRL is held against every point. Each relative name is a copy of the issuer's, which may be huge, and is
    // made before any signature has been checked.
    constexpr unsigned int kMaxPoints = 64;
    constexpr long kMaxRelative = 4;
    const auto isRelative = [](const schema::DistributionPoint& point) {
        return point.distributionPoint.value.is_present() && point.distributionPoint.value.selected() == 1;
    };
    schema::ListOf<schema::DistributionPoint> list;
    schema::decode(der, list);
    // This comes before the loop that makes the copies. 64 points with 4 relative ones pass; a
    // 65th point or a fifth relative one is refused.
    if (list.size() > kMaxPoints || std::count_if(list.begin(), list.end(), isRelative) > kMaxRelative) {
        throw Refusal{ZOVVAL_ERR_UNKNOWN_CRL_DIST_PTS, "too many distribution points"};
    }

    std::vector<DistributionPoint> points;
    for (const schema::DistributionPoint& each : list) {
        DistributionPoint& point = points.emplace_back();
        if (each.cRLIssuer.is_present()) point.crlIssuer = readEach(each.cRLIssuer.value);
        const schema::DistributionPointName& name = each.distributionPoint.value;
        // A relative name extends the point's own CRL issuer if it gives one, else `issuer`. Only
        // in the first case is a directory name demanded of `crlIssuer`, so a point with a full
        // name is not refused here for lacking one.
        const bool relativeToOther = isRelative(each) && !point.crlIssuer.empty();
        point.names = readPointName(name, relativeToOther ? firstDirectoryName(point.crlIssuer) : issuer);
        point.reasons = readReasons(each.reasons.value);
    }
    return points;
}

}  // namespace zov::pkix
