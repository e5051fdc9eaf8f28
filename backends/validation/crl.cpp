// Reading the extensions and the entries of a CRL (RFC 5280, 5.2 and 5.3).
#include "crl.h"

#include "internal/runtime/recent.h"
#include "internal/x509/revokedindex.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>

#include <algorithm>
#include <cstring>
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

[[noreturn]] void refuseMalformed() { throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a CRL entry is malformed"}; }

struct Entry {
    Bytes serial;
    Listing listing = Listing::kRevoked;
    std::optional<Bytes> certificateIssuer = {};
};

Listing listingFor(Bytes reasonCode) {
    constexpr std::string_view kCertificateHold = "\x06", kRemoveFromCrl = "\x08";
    const std::optional<Bytes> value = BerCursor<Encoding::kDefinite>(reasonCode).content(kEnumeratedIdentifier);
    if (!value) refuseMalformed();
    const std::string_view reason = asText(*value);
    if (reason == kCertificateHold) return Listing::kOnHold;
    return reason == kRemoveFromCrl ? Listing::kRemoved : Listing::kRevoked;
}

void readEntryExtensions(Bytes extensions, Entry& entry) {
    constexpr std::string_view kReasonCode = "\x55\x1D\x15", kHoldInstruction = "\x55\x1D\x17",
                               kInvalidityDate = "\x55\x1D\x18", kCertificateIssuer = "\x55\x1D\x1D";
    EntryExtension extension;
    for (bool hasReason = false; !extensions.empty();) {
        if (!takeEntryExtension<Encoding::kDefinite>(extensions, extension)) refuseMalformed();
        const std::string_view id = asText(extension.id);
        const bool critical = extension.critical && asText(*extension.critical) != std::string_view("\0", 1);

        if (id == kReasonCode) {
            if (std::exchange(hasReason, true)) throw Refusal{ZOVVAL_ERR_DUP_XTNS, "a CRL entry has two reasons"};
            entry.listing = listingFor(extension.value);
        } else if (id == kCertificateIssuer) {
            if (entry.certificateIssuer) throw Refusal{ZOVVAL_ERR_DUP_XTNS, "a CRL entry has two issuers"};
            entry.certificateIssuer = extension.value;
        } else if (critical && id != kHoldInstruction && id != kInvalidityDate) {
            throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a CRL entry has an unknown critical extension"};
        }
    }
}

/// Takes the next entry off `in`, with its serial number in shortest form. A length longer than it need be is taken,
/// as the library takes it when it looks a serial up in the same entries, so that both read one list alike; an
/// indefinite one is malformed. The date is not read: a certificate that is to be revoked tomorrow is refused today.
Entry takeEntry(Bytes& in) {
    RevokedEntry parts;
    if (!takeRevokedEntry<Encoding::kDefinite>(in, parts)) refuseMalformed();
    Entry entry{shortestForm(parts.serial)};
    if (parts.extensions) readEntryExtensions(*parts.extensions, entry);
    if (!parts.after.empty()) refuseMalformed();
    return entry;
}

// RFC 5280, 5.3.3. The names are read when the index is made; whether they include the certificate's issuer depends
// on the certificate, and is asked on each look-up.
GeneralNames readCertificateIssuer(Bytes certificateIssuer) {
    GeneralNames names = readGeneralNames(certificateIssuer);
    if (std::none_of(names.begin(), names.end(), [](const GeneralName& name) { return name.directory != nullptr; })) {
        throw Refusal{ZOVVAL_ERR_UNRECOGNIZED_ISSUERALTNAME, "a CRL entry's issuer has no directory name"};
    }
    return names;
}

void appendPart(std::string& out, Bytes part) {
    const auto length = lengthPrefix(part);
    out.append(reinterpret_cast<const char*>(length.data()), length.size()).append(asText(part));
}

void appendDer(std::string& out, const ZOVASNObject& field) {
    appendPart(out, ZOVASNUtility::getDEREncoding(field).bytes());
}

}  // namespace

bool CrlBytes::operator==(const CrlBytes& other) const {
    if (rest != other.rest || entries.size() != other.entries.size()) return false;
    // A number is given to one buffer alone, which never changes.
    if (entriesId != 0 && entriesId == other.entriesId) return true;
    return entries.empty() || entries.data() == other.entries.data() ||
           std::memcmp(entries.data(), other.entries.data(), entries.size()) == 0;
}

// The DER of the list is that of the signed part, the algorithm and the signature; and the DER of the signed part is
// that of its fields in turn, of which the entries are told by their identifier, length and content.
CrlBytes bytesOf(const ZOVASNCertificateList& list) {
    const ZOVASNTBSCertList& tbs = list.tbsCertList;
    const zov::RawRevokedCertificates& entries = tbs.revokedCertificates;
    CrlBytes bytes{{}, entries.bytes(), entries.sharedId()};
    const ZOVASNObject* const before[] = {&tbs.version, &tbs.signature, &tbs.issuer, &tbs.thisUpdate, &tbs.nextUpdate};
    for (const ZOVASNObject* field : before) appendDer(bytes.rest, *field);
    const std::uint64_t head[] = {entries.is_present(), static_cast<std::uint64_t>(entries.get_class()),
                                  entries.get_tag(), entries.is_constructed(), bytes.entries.size()};
    appendPart(bytes.rest, {reinterpret_cast<const unsigned char*>(head), sizeof head});
    const ZOVASNObject* const after[] = {&tbs.crlExtensions, &list.signatureAlgorithm, &list.signatureValue};
    for (const ZOVASNObject* field : after) appendDer(bytes.rest, *field);
    return bytes;
}

// The index of the entries is the library's own design, shared through internal/; it holds offsets into entries that
// it does not own and knows nothing of refusals or signatures. So the facts keep beside it only what it cannot give:
// a copy of the entries, so that a list that comes back from another buffer, or from none, is known by its bytes and
// the offsets still point into octets that are there; the numbers of the buffers that lend them; the first refusal,
// which answers every look-up; and the signature verdicts. The fields but the entries are the facts' name in the memo.
class CrlFacts {
public:
    /// How the facts are tied to the bytes that they were worked out from.
    enum class Keeping {
        kForThisValidation,  ///< Not shared: the entries are those of the one CRL that it serves.
        kCopy,               ///< Shared by the CRLs whose entries equal a copy that it keeps, or are lent by a buffer
                             ///< whose number it knows.
        kByNumber,  ///< Too big to copy: shared by the CRLs whose entries the buffer of `bytes.entriesId` lends.
    };

    /// Reads the entries where `bytes` points; later it reads those of the CRL that it is asked about, or its copy.
    CrlFacts(const CrlBytes& bytes, bool indirect, Keeping keeping);

    bool isShared() const { return keeping_ != Keeping::kForThisValidation; }
    /// Whether it holds what `bytes` say, when they have the same fields but the entries as those that it was made of:
    /// whether the entries are lent by a buffer whose number it knows, or else equal its copy, which takes
    /// milliseconds for a big list to tell, and after which it knows the buffer that lends them by its number.
    bool serves(const CrlBytes& bytes) const;
    /// The memory that it takes, roughly, with all the verdicts and numbers that it may come to keep.
    std::size_t footprint() const {
        return copy_.size() + (serials_ ? serials_->footprint() : 0) + kMaxVerdictBytes + kMaxNumberBytes +
               sizeof *this;
    }

    Listing find(const Crl& crl, const Certificate& certificate) const;

    /// The verdict on the signature by the key of this SubjectPublicKeyInfo DER, if one is kept.
    std::optional<bool> verdictFor(std::string_view spki) const { return verdicts_.find(spki); }
    void remember(std::string spki, bool verdict) const {
        const std::size_t bytes = spki.size();
        verdicts_.keep(std::move(spki), verdict, bytes);
    }

private:
    void index(Bytes entries, bool indirect);
    /// The entries to read for `crl`: the same octets as those that the index was made of.
    Bytes entriesFor(const Crl& crl) const;
    /// Whether the certificateIssuer in force, that of the entry at `named` or else the CRL's issuer, includes the
    /// certificate's issuer.
    bool ofItsIssuer(Bytes entries, std::optional<std::uint32_t> named, const Crl& crl,
                     const Certificate& certificate) const;

    // A CRL is signed by one key, and checked against the few that path building offers with its issuer's name. Its
    // verdicts are kept here rather than left to the provider's, whose name for a verdict is a digest of the signed
    // octets: that would hash a big list on every validation, where these are found by the key alone, the facts
    // standing for every other octet. Each is charged the DER of its key, so that the bytes hold 16 keys of RSA-16384.
    static constexpr std::size_t kMaxVerdicts = 16;
    static constexpr std::size_t kMaxVerdictBytes = std::size_t{32} << 10;
    // Every source that is made anew lends the same entries from another buffer.
    static constexpr std::size_t kMaxNumbers = 8;
    static constexpr std::size_t kNumberCharge = sizeof(std::uint64_t);
    static constexpr std::size_t kMaxNumberBytes = kMaxNumbers * kNumberCharge;

    Keeping keeping_;
    std::size_t size_;
    std::string copy_;
    std::optional<Refusal> refusal_;
    std::optional<SerialIndex> serials_;

    // Of the buffers that lend these entries, named by their numbers' octets. Only the memo's facts fill it.
    mutable SharedRecent<bool> numbers_{kMaxNumbers, kMaxNumberBytes};
    // By the whole SubjectPublicKeyInfo DER of the key. Only shared facts, and only for the default provider, fill it.
    mutable SharedRecent<bool> verdicts_{kMaxVerdicts, kMaxVerdictBytes};
};

namespace {

std::string_view nameOf(const std::uint64_t& number) { return {reinterpret_cast<const char*>(&number), sizeof number}; }

}  // namespace

CrlFacts::CrlFacts(const CrlBytes& bytes, bool indirect, Keeping keeping)
    : keeping_(keeping), size_(bytes.entries.size()) {
    if (keeping != Keeping::kForThisValidation && bytes.entriesId != 0) {
        numbers_.keep(std::string(nameOf(bytes.entriesId)), true, kNumberCharge);
    }
    Bytes entries = bytes.entries;
    if (keeping == Keeping::kCopy) {
        copy_.assign(asText(entries));
        entries = asBytes(copy_);
    }
    try {
        index(entries, indirect);
    } catch (const Refusal& refusal) {
        // None of the refusals depends on the certificate, so that the first is every look-up's answer.
        refusal_ = refusal;
        serials_.reset();
    }
}

// A number is given to one buffer alone, which never changes, so that the octets that it lends were compared once.
bool CrlFacts::serves(const CrlBytes& bytes) const {
    if (!isShared() || bytes.entries.size() != size_) return false;
    if (bytes.entriesId != 0 && numbers_.find(nameOf(bytes.entriesId))) return true;
    if (keeping_ != Keeping::kCopy || (size_ != 0 && std::memcmp(copy_.data(), bytes.entries.data(), size_) != 0)) {
        return false;
    }
    if (bytes.entriesId != 0) numbers_.keep(std::string(nameOf(bytes.entriesId)), true, kNumberCharge);
    return true;
}

// The entries in the order of the list, each read whole so that a refusal comes before any look-up.
void CrlFacts::index(Bytes all, bool indirect) {
    if (all.size() > UINT32_MAX) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a CRL's entries are too long"};
    SerialIndex::Builder serials(all.size());
    for (Bytes rest = all; !rest.empty();) {
        const auto offset = static_cast<std::uint32_t>(rest.data() - all.data());
        const Entry entry = takeEntry(rest);
        serials.add(entry.serial, offset);
        if (entry.certificateIssuer) {
            if (!indirect) throw Refusal{ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a direct CRL names another issuer"};
            readCertificateIssuer(*entry.certificateIssuer);
            serials.addIssuer(offset);
        }
    }
    serials_ = std::move(serials).finish();
}

Bytes CrlFacts::entriesFor(const Crl& crl) const {
    if (keeping_ == Keeping::kCopy) return asBytes(copy_);
    const Bytes entries = crl.decoded.tbsCertList.revokedCertificates.bytes();
    // Only a CRL with these very entries is ever asked about, so that this never holds.
    if (entries.size() != size_) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a CRL changed while it was read"};
    return entries;
}

bool CrlFacts::ofItsIssuer(Bytes entries, std::optional<std::uint32_t> named, const Crl& crl,
                           const Certificate& certificate) const {
    if (!named) return sameName(crl.issuer(), certificate.issuer());
    // Decoded anew, since threads share no decoded names.
    Bytes rest = entries.subspan(*named);
    return contains(readCertificateIssuer(*takeEntry(rest).certificateIssuer), certificate.issuer());
}

// Of several entries with the serial number, the strongest listing counts, whatever their order.
Listing CrlFacts::find(const Crl& crl, const Certificate& certificate) const {
    if (refusal_) throw *refusal_;
    const Bytes entries = entriesFor(crl);
    const Bytes serial = shortestForm(certificate.tbs().serialNumber.bytes());
    Listing listing = Listing::kAbsent;
    serials_->forEachCandidate(serial, [&](std::uint32_t offset, std::optional<std::uint32_t> issuer) {
        Bytes rest = entries.subspan(offset);
        const Entry entry = takeEntry(rest);
        if (entry.listing > listing && asText(entry.serial) == asText(serial) &&
            ofItsIssuer(entries, issuer, crl, certificate)) {
            listing = entry.listing;
        }
        return true;
    });
    return listing;
}

namespace {

// The memo: the facts of the CRLs seen last, which every validation of the process shares on any thread, since a
// server validates against the same few lists again and again and reading a big one takes tens of milliseconds. It is
// the back end's, made on first use; it ends with the process, since a back end once loaded stays mapped, and nothing
// else empties it. The least recently used facts leave when a bound is reached, and those of a list leave when another
// list with the same fields but other entries is read: only one of the two can be authentic, and the last read is the
// likelier to come back. A validation keeps the facts that it uses for as long as it runs (Crl::facts_).
//
// The facts are named by the CRL's fields but the entries (CrlBytes::rest, which tells the entries' identifier and
// length too), and serve a CRL only when its entries are those that they were read from, compared in full or told by
// the number of the buffer that lends them (CrlFacts::serves): so they answer for every octet of the CRL.
//
// A gateway's issuers number in the tens. Each CRL is charged its footprint and its name: a copy of its entries, and
// an index of about 8 octets an entry. Entries of more than half the bound are not copied, and shared only by the
// buffer that lends them; those of more than the bound are read for each validation.
constexpr std::size_t kMemoCrls = 64;
constexpr std::size_t kMemoBytes = std::size_t{256} << 20;

/// Whether the facts of a CRL of this size may be kept, and how.
std::optional<CrlFacts::Keeping> keepingFor(const CrlBytes& bytes) {
    if (bytes.entries.size() <= kMemoBytes / 2) return CrlFacts::Keeping::kCopy;
    if (bytes.entriesId != 0 && bytes.entries.size() <= kMemoBytes) return CrlFacts::Keeping::kByNumber;
    return std::nullopt;
}

/// The facts of the CRL of these bytes: those in the memo, or read now and kept there if they may be.
std::shared_ptr<const CrlFacts> memoised(const CrlBytes& bytes, bool indirect) {
    static SharedRecent<std::shared_ptr<const CrlFacts>> memo(kMemoCrls, kMemoBytes);
    const std::optional<std::shared_ptr<const CrlFacts>> kept = memo.find(bytes.rest);
    // Compared outside the memo's lock, since a big list takes milliseconds.
    if (kept && (*kept)->serves(bytes)) return *kept;
    const std::optional<CrlFacts::Keeping> keeping = keepingFor(bytes);
    auto made =
        std::make_shared<const CrlFacts>(bytes, indirect, keeping.value_or(CrlFacts::Keeping::kForThisValidation));
    if (!keeping) return made;
    const std::size_t charge = made->footprint() + bytes.rest.size();
    if (kept) {
        memo.replace(bytes.rest, made, charge);
    } else {
        // Facts that another thread kept under this name meanwhile stay, and these serve this validation alone.
        memo.keep(bytes.rest, made, charge);
    }
    return made;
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

const CrlFacts& Crl::facts() const {
    if (facts_) return *facts_;
    std::optional<CrlBytes> bytes;
    try {
        bytes = bytesOf(decoded);
    } catch (const ZOVException&) {
        // Then nothing can tell it apart from another, and it is read for this validation alone.
    }
    facts_ = bytes ? memoised(*bytes, indirect)
                   : std::make_shared<const CrlFacts>(CrlBytes{{}, decoded.tbsCertList.revokedCertificates.bytes()},
                                                      indirect, CrlFacts::Keeping::kForThisValidation);
    return *facts_;
}

Listing Crl::find(const Certificate& certificate) const { return facts().find(*this, certificate); }

// The entries' content octets end where the extensions begin, which end the signed part (RFC 5280, 5.1).
bool Crl::holdsEntries(Bytes tbs) const {
    const Bytes entries = decoded.tbsCertList.revokedCertificates.bytes();
    const std::size_t after = ZOVASNUtility::getDEREncoding(decoded.tbsCertList.crlExtensions).bytes().size();
    if (tbs.size() < after || tbs.size() - after < entries.size()) return false;
    return std::equal(entries.begin(), entries.end(), tbs.end() - static_cast<std::ptrdiff_t>(after + entries.size()));
}

bool Crl::isSignedBy(const Certificate& key, const ZOVKRYAlgorithmFactory* factory,
                     const std::function<std::optional<bool>()>& verify) const {
    // Another factory may answer otherwise, and one at the same address later may be another factory.
    const CrlFacts* const kept = factory == ZOVKRYUtility::getDefaultAlgorithmFactory() ? &facts() : nullptr;
    std::optional<std::string> spki;
    if (kept && kept->isShared()) {
        try {
            spki = std::string(asText(ZOVASNUtility::getDEREncoding(key.tbs().subjectPublicKeyInfo).bytes()));
        } catch (const ZOVException&) {
        }
    }
    if (spki) {
        if (const std::optional<bool> known = kept->verdictFor(*spki)) return *known;
    }
    const std::optional<bool> verdict = verify();
    if (spki && verdict) kept->remember(std::move(*spki), *verdict);
    return verdict.value_or(false);
}

}  // namespace zov::pkix
