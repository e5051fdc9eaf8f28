// Reading the extensions and the entries of a CRL (RFC 5280, 5.2 and 5.3).
#include "crl.h"

#include <zov/asn1/asnreaders.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace zov::pkix {
namespace {

CrlNumber crlNumberOf(Bytes der) {
    ZOVASNInteger value;
    schema::decode(der, value);
    const Bytes octets = shortestForm(value.bytes());
    if (octets.empty() || octets[0] >= 0x80) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a CRL number is negative"};
    return {octets.size(), std::string(asText(octets))};
}

void readNumber(Crl& crl, Bytes der) { crl.number = crlNumberOf(der); }
void readBaseNumber(Crl& crl, Bytes der) { crl.baseNumber = crlNumberOf(der); }
void readDeltaPoints(Crl& crl, Bytes der) { crl.deltaPoints = readDistributionPoints(der, crl.issuer()); }

void readScope(Crl& crl, Bytes der) {
    schema::IssuingDistributionPoint value;
    schema::decode(der, value);
    const bool onlyAttributes = isTrue(value.onlyContainsAttributeCerts.value);
    crl.scopeDer = asText(der);
    crl.pointNames = readPointName(value.distributionPoint.value, crl.issuer());
    crl.reasons = readReasons(value.onlySomeReasons.value);
    crl.coversUsers = !onlyAttributes && !isTrue(value.onlyContainsCACerts.value);
    crl.coversCas = !onlyAttributes && !isTrue(value.onlyContainsUserCerts.value);
    crl.indirect = isTrue(value.indirectCRL.value);
}

constexpr ExtensionReader<Crl> kReaders[] = {
    {ZOVASNOID::VALUE_CRLNumber, readNumber},
    {ZOVASNOID::VALUE_DeltaCRLIndicator, readBaseNumber},
    {ZOVASNOID::VALUE_IssuingDistributionPoint, readScope},
    {kFreshestCrl, readDeltaPoints},
    {ZOVASNOID::VALUE_AuthorityKeyIdentifier, nullptr},
    {ZOVASNOID::VALUE_IssuerAlternativeName, nullptr},
    {ZOVASNOID::VALUE_AuthorityInfoAccess, nullptr},
};

void checkVersion(const ZOVASNTBSCertList& tbs) {
    const long version = tbs.version.is_present() ? readCount(tbs.version) : long{ZOV_X509_V1};
    if (version > ZOV_X509_V2) throw Refusal{ZOVVAL_ERR_UNKNOWN_VERSION, "a CRL's version is unknown"};
    const ZOVASNx509Extensions& extensions = tbs.crlExtensions.value;
    if (version == ZOV_X509_V1 &&
        std::any_of(extensions.begin(), extensions.end(), [](const auto& each) { return isTrue(each.critical); })) {
        throw Refusal{ZOVVAL_ERR_VER_EXCLUDES_CRIT_EXTNS, "a CRL of version 1 has a critical extension"};
    }
}

/// Steps through elements in place: a CRL may have a million entries, too many to make objects of.
class Elements {
public:
    enum Identifier : unsigned char {
        kBoolean = 0x01,
        kInteger = 0x02,
        kOctetString = 0x04,
        kObjectId = 0x06,
        kEnumerated = 0x0A,
        kUtcTime = 0x17,
        kGeneralizedTime = 0x18,
        kSequence = 0x30
    };

    explicit Elements(Bytes content) : rest_(content) {}

    bool atEnd() const { return rest_.empty(); }
    bool nextIs(Identifier identifier) const { return !atEnd() && rest_[0] == identifier; }
    void expectEnd() const { expect(atEnd()); }

    /// The content of the next element.
    Bytes take(Identifier identifier) {
        expect(nextIs(identifier));
        auto* cursor = const_cast<unsigned char*>(rest_.data() + 1);
        unsigned int remaining = static_cast<unsigned int>(rest_.size() - 1), definite = 0, length = 0;
        expect(zovasn_GetLength(&cursor, &remaining, &definite, &length) == 0 && definite != 0 && length <= remaining);
        rest_ = {cursor + length, remaining - length};
        return {cursor, length};
    }

private:
    static void expect(bool holds) {
        if (!holds) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a CRL entry is malformed"};
    }

    Bytes rest_;
};

struct Entry {
    Bytes serial;
    Listing listing = Listing::kRevoked;
    std::optional<Bytes> certificateIssuer = {};
};

Listing listingFor(Bytes reasonCode) {
    constexpr std::string_view kCertificateHold = "\x06", kRemoveFromCrl = "\x08";
    const std::string_view reason = asText(Elements(reasonCode).take(Elements::kEnumerated));
    if (reason == kCertificateHold) return Listing::kOnHold;
    return reason == kRemoveFromCrl ? Listing::kRemoved : Listing::kRevoked;
}

void readEntryExtensions(Elements extensions, Entry& entry) {
    constexpr std::string_view kReasonCode = "\x55\x1D\x15", kHoldInstruction = "\x55\x1D\x17",
                               kInvalidityDate = "\x55\x1D\x18", kCertificateIssuer = "\x55\x1D\x1D";
    for (bool hasReason = false; !extensions.atEnd();) {
        Elements fields(extensions.take(Elements::kSequence));
        const std::string_view id = asText(fields.take(Elements::kObjectId));
        const bool critical =
            fields.nextIs(Elements::kBoolean) && asText(fields.take(Elements::kBoolean)) != std::string_view("\0", 1);
        const Bytes value = fields.take(Elements::kOctetString);
        fields.expectEnd();

        if (id == kReasonCode) {
            if (std::exchange(hasReason, true)) throw Refusal{ZOVVAL_ERR_DUP_XTNS, "a CRL entry has two reasons"};
            entry.listing = listingFor(value);
        } else if (id == kCertificateIssuer) {
            if (entry.certificateIssuer) throw Refusal{ZOVVAL_ERR_DUP_XTNS, "a CRL entry has two issuers"};
            entry.certificateIssuer = value;
        } else if (critical && id != kHoldInstruction && id != kInvalidityDate) {
            throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a CRL entry has an unknown critical extension"};
        }
    }
}

// The date is not read: a certificate that is to be revoked tomorrow is refused today.
Entry readEntry(Elements fields) {
    Entry entry{shortestForm(fields.take(Elements::kInteger))};
    fields.take(fields.nextIs(Elements::kUtcTime) ? Elements::kUtcTime : Elements::kGeneralizedTime);
    if (!fields.atEnd()) readEntryExtensions(Elements(fields.take(Elements::kSequence)), entry);
    fields.expectEnd();
    return entry;
}

// RFC 5280, 5.3.3.
bool namesIssuerOf(const Certificate& certificate, Bytes certificateIssuer) {
    const GeneralNames names = readGeneralNames(certificateIssuer);
    if (std::none_of(names.begin(), names.end(), [](const GeneralName& name) { return name.directory != nullptr; })) {
        throw Refusal{ZOVVAL_ERR_UNRECOGNIZED_ISSUERALTNAME, "a CRL entry's issuer has no directory name"};
    }
    return contains(names, certificate.issuer());
}

}  // namespace

Crl::Crl(const ZOVASNCertificateList& list) : decoded(list), thisUpdate(readInstant(list.tbsCertList.thisUpdate)) {
    const ZOVASNTBSCertList& tbs = list.tbsCertList;
    checkVersion(tbs);
    checkSignatureFields(tbs.signature, list.signatureAlgorithm, list.signatureValue);
    if (tbs.nextUpdate.is_present()) nextUpdate = readInstant(tbs.nextUpdate);
    readExtensions<Crl>(tbs.crlExtensions.value, kReaders, *this);
    if (isDelta() && !number) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a delta CRL has no number"};
}

bool Crl::isNewerThan(const Crl& other) const {
    return std::tie(thisUpdate, number) > std::tie(other.thisUpdate, other.number);
}

Listing Crl::find(const Certificate& certificate) const {
    const std::string_view serial = asText(shortestForm(certificate.tbs().serialNumber.bytes()));
    bool ofItsIssuer = sameName(issuer(), certificate.issuer());
    Listing listing = Listing::kAbsent;
    for (Elements entries(decoded.tbsCertList.revokedCertificates.bytes()); !entries.atEnd();) {
        const Entry entry = readEntry(Elements(entries.take(Elements::kSequence)));
        if (entry.certificateIssuer) {
            if (!indirect) throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a direct CRL names another issuer"};
            ofItsIssuer = namesIssuerOf(certificate, *entry.certificateIssuer);
        }
        if (ofItsIssuer && asText(entry.serial) == serial) listing = std::max(listing, entry.listing);
    }
    return listing;
}

}  // namespace zov::pkix
