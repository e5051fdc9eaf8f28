// Whether a name lies in a subtree, for each form of name.
#include "nameconstraints.h"

#include <zov/asn1/asnstrng.h>
#include <zov/asn1/zovasnutility.h>

#include <algorithm>

namespace zov::pkix {
namespace {

using std::string_view;

/// To be permitted a name must be inside a subtree; not to be excluded, outside all of them.
enum class Place { kOutside, kInDoubt, kInside };

Place insideIf(bool inside) { return inside ? Place::kInside : Place::kOutside; }

bool isGraphic(char c) { return c > ' ' && c < 0x7F; }

// Hosts

string_view withoutFinalDot(string_view host) { return host.ends_with('.') ? host.substr(0, host.size() - 1) : host; }

bool isLabelCharacter(char c) {
    c = toLowerAscii(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Anything else, such as a NUL or a percent sign, might be read as another host by whoever uses the certificate.
bool isHost(string_view host) {
    return !host.empty() && !host.starts_with('.') && !host.ends_with('.') && host.find("..") == string_view::npos &&
           std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || isLabelCharacter(c); });
}

bool isBelow(string_view host, string_view domain) {
    if (host.size() <= domain.size()) return false;
    const std::size_t start = host.size() - domain.size();
    return host[start - 1] == '.' && equalsIgnoringCase(host.substr(start), domain);
}

/// A base with a leading dot stands for the hosts below it, and an empty one for all.
Place placeOfHost(string_view host, string_view base, bool withSubdomains) {
    host = withoutFinalDot(host);
    base = withoutFinalDot(base);
    if (!isHost(host)) return Place::kInDoubt;
    if (base.empty()) return Place::kInside;
    const bool onlyBelow = base.starts_with('.');
    if (onlyBelow) base.remove_prefix(1);
    if (!isHost(base)) return Place::kInDoubt;
    if (isBelow(host, base)) return insideIf(onlyBelow || withSubdomains);
    return insideIf(!onlyBelow && equalsIgnoringCase(host, base));
}

Place placeOfDnsName(string_view name, string_view base) {
    if (!name.starts_with("*.")) return placeOfHost(name, base, true);

    // A wildcard is inside if every host that it matches is, and in doubt if one is.
    const string_view parent = withoutFinalDot(name.substr(2));
    const Place place = placeOfHost("any" + std::string(name.substr(1)), base, true);
    const string_view baseParent = withoutFinalDot(base.substr(std::min(base.find('.'), base.size())));
    const bool matchesBase = !base.starts_with('.') && equalsIgnoringCase(baseParent, "." + std::string(parent));
    return matchesBase ? Place::kInDoubt : place;
}

Place placeOfMailbox(string_view mailbox, string_view base) {
    const std::size_t at = mailbox.find('@');
    const string_view local = mailbox.substr(0, at);
    // Quoting gives one mailbox many spellings.
    const auto isPlain = [](char c) { return isGraphic(c) && c != '"' && c != '\\' && c != '('; };
    if (at == string_view::npos || at == 0 || !std::all_of(local.begin(), local.end(), isPlain)) return Place::kInDoubt;

    const std::size_t baseAt = base.rfind('@');
    if (baseAt == string_view::npos) return placeOfHost(mailbox.substr(at + 1), base, false);
    const Place host = placeOfHost(mailbox.substr(at + 1), base.substr(baseAt + 1), false);
    const string_view baseLocal = base.substr(0, baseAt);
    if (host != Place::kInside || local == baseLocal) return host;
    // Case counts in a local part (RFC 5280, 7.5), but few mail systems think so.
    const bool oddBase = baseLocal.empty() || !std::all_of(baseLocal.begin(), baseLocal.end(), isPlain);
    return oddBase || equalsIgnoringCase(local, baseLocal) ? Place::kInDoubt : Place::kOutside;
}

// RFC 3986, 3.1. Without one, "//a.test/?://b.test" would pass for a name on the second host.
bool isScheme(string_view text) {
    const auto isAllowed = [](char c) { return isLabelCharacter(c) || c == '+' || c == '.'; };
    return !text.empty() && std::all_of(text.begin(), text.end(), isAllowed);
}

// RFC 5280 has a URI refused unless it names its host by a domain name.
Place placeOfUri(string_view uri, string_view base) {
    const std::size_t colon = uri.find(':');
    if (colon == string_view::npos || !isScheme(uri.substr(0, colon)) || uri.substr(colon, 3) != "://")
        return Place::kInDoubt;
    string_view authority = uri.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const auto isPlain = [](char c) { return isGraphic(c) && c != '\\'; };
    if (!std::all_of(authority.begin(), authority.end(), isPlain)) return Place::kInDoubt;

    if (const std::size_t at = authority.find('@'); at != string_view::npos) authority.remove_prefix(at + 1);
    const std::size_t port = authority.find(':');
    if (port != string_view::npos && authority.find_first_not_of("0123456789", port + 1) != string_view::npos) {
        return Place::kInDoubt;
    }
    const string_view host = withoutFinalDot(authority.substr(0, port));
    const string_view lastLabel = host.substr(host.rfind('.') + 1);
    if (lastLabel.empty() || (lastLabel[0] >= '0' && lastLabel[0] <= '9')) return Place::kInDoubt;
    return placeOfHost(authority.substr(0, port), base, false);
}

// The base is an address and then its mask.
Place placeOfAddress(string_view address, string_view base) {
    const auto isAddressSize = [](std::size_t size) { return size == 4 || size == 16; };
    if (!isAddressSize(address.size()) || base.size() % 2 != 0 || !isAddressSize(base.size() / 2)) {
        return Place::kInDoubt;
    }
    if (base.size() != 2 * address.size()) return Place::kOutside;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (((address[i] ^ base[i]) & base[address.size() + i]) != 0) return Place::kOutside;
    }
    return Place::kInside;
}

// Directory names

// The library's comparison folds the case of Latin letters only, and normalises nothing (RFC 5280, 7.1; RFC 4518, 2.3).
// These characters need no more than that.
bool isComparable(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x20, 0x7E},     {0xC0, 0xDE},     {0xE0, 0x12F},    {0x134, 0x13E},
        {0x141, 0x148},   {0x14A, 0x17E},                                        // Latin
        {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},  // Kana, Han and Hangul
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges), [c](auto r) { return c >= r.first && c <= r.second; });
}

/// Whether two such values that fail to match are sure to be different names.
bool isComparable(const ZOVASNAny& value) {
    ZOVASNDirectoryString string;
    ZOVASNBuffer der, universal;
    if (value.write(der) != 0) return false;
    if (ZOVASNCBuffer in(der.bytes()); string.read(in) != 0 || string.get_value_Univ(universal) != 0) return false;
    for (Bytes rest = universal.bytes(); rest.size() >= 4; rest = rest.subspan(4)) {
        if (rest[0] != 0 || rest[1] != 0 || !isComparable(static_cast<char32_t>(rest[2] << 8 | rest[3]))) return false;
    }
    return true;
}

Place placeOfAttribute(const ZOVASNAVA& attribute, const ZOVASNAVA& base) {
    if (ZOVASNObjectID::compare(attribute.type, base.type) != 0) return Place::kOutside;
    if (ZOVASNAVA::compare(attribute, base) == 0 || ZOVASNObject::compare(attribute, base) == 0) return Place::kInside;
    return isComparable(attribute.value) && isComparable(base.value) ? Place::kOutside : Place::kInDoubt;
}

// An RDN is a set, so the order of its attributes must not help a name out of an excluded subtree.
Place placeOfAttributes(const ZOVASNRDN& rdn, const ZOVASNRDN& other) {
    Place all = Place::kInside;
    for (const ZOVASNAVA& attribute : rdn) {
        Place best = Place::kOutside;
        for (const ZOVASNAVA& candidate : other) best = std::max(best, placeOfAttribute(attribute, candidate));
        all = std::min(all, best);
    }
    return all;
}

Place placeOfDirectoryName(const ZOVASNx500Name& name, const ZOVASNx500Name& base) {
    if (name.size() < base.size()) return Place::kOutside;
    Place place = Place::kInside;
    for (unsigned int i = 0; i < base.size() && place != Place::kOutside; ++i) {
        place = std::min(place, placeOfAttributes(*name[i], *base[i]));
        // The name must also have every attribute of the base.
        if (place == Place::kInside) place = placeOfAttributes(*base[i], *name[i]);
    }
    return place;
}

// Any form

// SmtpUTF8Mailbox is a mail address, and subject to the constraints on those (RFC 9598, 6). So may be
// a name whose type cannot be read.
bool isInternationalMailbox(const GeneralName& name) {
    static constexpr unsigned int kSmtpUtf8Mailbox[] = {1, 3, 6, 1, 5, 5, 7, 8, 9};
    if (name.form != GeneralName::kOther) return false;
    ZOVASNObjectID type;
    ZOVASNCBuffer in(asBytes(name.octets));
    return type.read(in) != 0 || type.is_equal(kSmtpUtf8Mailbox);
}

bool constrains(const GeneralName& base, const GeneralName& name) {
    return base.form == name.form || (base.form == GeneralName::kMail && isInternationalMailbox(name));
}

class ConstraintCheck {
public:
    ConstraintCheck(const Certificate& certificate, const Extensions& constraints, Budget& budget)
        : certificate_(certificate), constraints_(constraints), budget_(budget) {}

    void check(const GeneralName& name) const {
        if (nearest(name, constraints_.permittedSubtrees).value_or(Place::kInside) != Place::kInside) {
            certificate_.refuse(ZOVVAL_ERR_NAME_NOT_PERMITTED, "a name is outside the permitted subtrees");
        }
        if (nearest(name, constraints_.excludedSubtrees).value_or(Place::kOutside) != Place::kOutside) {
            certificate_.refuse(ZOVVAL_ERR_NAME_EXCLUDED, "a name is, or may be, in an excluded subtree");
        }
    }

private:
    /// Nothing if no subtree is of the name's form.
    std::optional<Place> nearest(const GeneralName& name, const GeneralNames& subtrees) const {
        // Telling the type of an otherName means reading it.
        budget_.comparedBytes.spend(subtrees.size() * (name.form == GeneralName::kOther ? name.octets.size() + 1 : 1));
        std::optional<Place> best;
        for (const GeneralName& base : subtrees) {
            if (!constrains(base, name)) continue;
            budget_.comparedBytes.spend(costOf(name, base));
            best = std::max(best.value_or(Place::kOutside), placeOf(name, base));
        }
        return best;
    }

    static unsigned long costOf(const GeneralName& name, const GeneralName& base) {
        if (!name.directory) return name.octets.size() + base.octets.size();
        const auto sizeOf = [](const ZOVASNx500Name& each) { return ZOVASNUtility::getDEREncoding(each).size(); };
        unsigned long widest = 1;
        for (const auto* each : {name.directory.get(), base.directory.get()}) {
            for (const ZOVASNRDN& rdn : *each) widest = std::max<unsigned long>(widest, rdn.size());
        }
        return widest * (sizeOf(*name.directory) + sizeOf(*base.directory));
    }

    Place placeOf(const GeneralName& name, const GeneralName& base) const {
        switch (name.form) {
            case GeneralName::kDirectory: return placeOfDirectoryName(*name.directory, *base.directory);
            case GeneralName::kMail: return placeOfMailbox(name.octets, base.octets);
            case GeneralName::kDns: return placeOfDnsName(name.octets, base.octets);
            case GeneralName::kUri: return placeOfUri(name.octets, base.octets);
            case GeneralName::kIpAddress: return placeOfAddress(name.octets, base.octets);
            default: certificate_.refuse(ZOVVAL_ERR_UNSUPPORTED_NAME_CONSTRAINT, "a name's form cannot be checked");
        }
    }

    const Certificate& certificate_;
    const Extensions& constraints_;
    Budget& budget_;
};

}  // namespace

void checkNameConstraints(const Certificate& certificate, const Certificate& authority, Budget& budget) {
    const Extensions& constraints = authority.extensions();
    if (constraints.permittedSubtrees.empty() && constraints.excludedSubtrees.empty()) return;

    const ConstraintCheck check(certificate, constraints, budget);
    if (certificate.subject().size() > 0) check.check(GeneralName::borrowing(certificate.subject()));
    for (const GeneralName& name : certificate.extensions().subjectAltNames) check.check(name);
    // RFC 5280 asks for this only without alternative names, but mail programs believe the subject in either case.
    for (const ZOVASNRDN& rdn : certificate.subject()) {
        for (const ZOVASNAVA& attribute : rdn) {
            if (!attribute.type.is_equal(ZOVASNOID::VALUE_EmailAddress)) continue;
            check.check({GeneralName::kMail, std::string(asText(attribute.value.bytes()))});
        }
    }
}

}  // namespace zov::pkix
