// The indexes over the certificates and keys of a PKCS #12 file.
#include "pkcs12/catalog.h"

#include "pkcs12/labels.h"
#include "pkcs12/zovasnpkcs12_internals.h"
#include "store/keyitem.h"
#include "store/pairvalue.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovexception.h>
#include <zov/x509/keystructures.h>

#include <array>

namespace zov::p12 {
namespace {

// Answers which certificates and keys of the file belong together, by making strings, called
// terms, from the entries and looking these up. load() walks the lists of the PFX, and enter()
// files each bag in an entry map and in the indexes over it; questions then build the same terms
// from what they are given. The bags stay in the PFX and the entries only refer to them, so add()
// and remove() have to keep lists, maps and indexes in step.
constexpr unsigned long kShroudedOrder = 1UL << 63;

std::string stringOf(Bytes bytes) { return std::string(asText(bytes)); }

std::optional<std::string_view> valueOf(const ZOVASNOctetString& attribute) {
    if (!attribute.is_present()) return std::nullopt;
    return asText(attribute.bytes());
}

// The strongest tie comes first. Each term is made in `term`, so that hashing them needs no allocation.
template <class Use>
void forEachTieTerm(const Attributes& bag, std::string& term, Use use) {
    // An id of ab with the name cd gives 2:abcd, then iab, then ncd. The length in front keeps
    // this apart from the id a with the name bcd, which gives 1:abcd, and the first character
    // keeps the three kinds of term apart. An absent attribute gives no term, so two bags without
    // an id do not meet through it.
    if (bag.name && bag.id)
        use(term.assign(std::to_string(bag.id->size())).append(1, ':').append(*bag.id).append(*bag.name));
    if (bag.id) use(term.assign("i").append(*bag.id));
    if (bag.name) use(term.assign("n").append(*bag.name));
}

Terms tieTerms(const Attributes& bag) {
    Terms terms;
    std::string term;
    forEachTieTerm(bag, term, [&](const std::string& made) { terms.push_back(made); });
    return terms;
}

template <class Entry>
Terms tieTermsOf(const Entry& entry) {
    return tieTerms(entry.bag);
}

// Has to yield the hashes of exactly the terms that tieTerms makes, which holds because both go
// through forEachTieTerm. It fills up to three slots and returns how many.
template <class Entry>
std::size_t tieHashesOf(const Entry& entry, typename Index<Entry>::Hashes& hashes) {
    thread_local std::string term;
    std::size_t count = 0;
    forEachTieTerm(entry.bag, term, [&](const std::string& made) { hashes[count++] = hashBytes(made); });
    return count;
}

template <class Entry>
bool hasTieTerm(const Entry& entry, std::string_view wanted) {
    thread_local std::string term;
    bool found = false;
    forEachTieTerm(entry.bag, term, [&](const std::string& made) { found = found || made == wanted; });
    return found;
}

std::size_t signatureHashOf(const Certificate& entry, Index<Certificate>::Hashes& hashes) {
    hashes[0] = entry.bag.signatureHash();
    return 1;
}

template <SearchField field>
Terms searchTermsOf(const Certificate& entry) {
    return {entry.bag.searchTerm(field)};
}

template <SearchField field>
bool hasSearchTerm(const Certificate& entry, std::string_view term) {
    return entry.bag.hasSearchTerm(field, term);
}

// The certificates by the search value of one field.
template <SearchField field>
Index<Certificate> bySearchValue(const Entries<Certificate>& certificates,
                                 std::size_t (*hashesOf)(const Certificate&, Index<Certificate>::Hashes&) = nullptr) {
    return {certificates, searchTermsOf<field>, hashesOf, hasSearchTerm<field>};
}

// Of several certificates with one label that have no key, only the first shows.
Terms labelTextTermsOf(const Certificate& entry) {
    if (entry.isPlaceholder) return {};
    auto text = labelText(entry.bag);
    if (!text) return {};
    return {std::string(text->view())};
}

// As the key shows as an item by itself.
Terms labelTermsOf(const Key& entry) { return {stringOf(storedLabel(keyLabel(entry.bag.friendlyName)).bytes())}; }

// A request is filed under its information and its label. Without a name of its own, its label depends on the keys.
constexpr char kAnyLabel[] = "";

Terms requestTermsOf(const Certificate& entry) {
    if (!entry.isPlaceholder) return {};
    ZOVASNCertificationRequestInfo info;
    getRequestInfo(entry.bag, info);
    ZOVASNBMPString name;
    entry.bag.getFriendlyName(name);
    const ZOVBuffer label = storedLabel(encodeLabel(latin1Of(name)));
    // Both terms go into one index, so requestsLike() can find a request by either. A request
    // without a stored label is filed under kAnyLabel, which that search asks for too.
    return {stringOf(ZOVASNUtility::getDEREncoding(info).bytes()), label.empty() ? kAnyLabel : stringOf(label.bytes())};
}

// A public value is what both halves of a pair show: the RSA modulus, or the x coordinate of the EC point.
constexpr char kUnknownValue[] = "";

template <class RsaKey>
std::string modulusIn(Bytes der) {
    RsaKey key(ASN_SECURE);
    ZOVASNCBuffer in(der, ASN_SECURE);
    if (key.read(in) != 0) return kUnknownValue;
    return std::string(modulusDigits(key.modulus.bytes()));
}

std::string abscissaIn(Bytes point) { return std::string(abscissaOf(point).value_or(kUnknownValue)); }

std::string publicValueOf(const ZOVASNSubjectPublicKeyInfo& info) {
    switch (ZOVKRYKey(info).getAlgorithm()) {
        case ZOVKRYKey::ALGORITHM_RSA: return modulusIn<ZOVASNRSAPublicKey>(info.subjectPublicKey.bytes());
        case ZOVKRYKey::ALGORITHM_EC: return abscissaIn(info.subjectPublicKey.bytes());
        default: return kUnknownValue;
    }
}

std::string publicValueOf(const ZOVKRYKey& privateKey) {
    if (privateKey.getFormat() != ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER) return kUnknownValue;
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    privateKey.getAsn(info);
    if (privateKey.getAlgorithm() == ZOVKRYKey::ALGORITHM_RSA) {
        return modulusIn<ZOVASNRSAPrivateKey>(info.privateKey.bytes());
    }
    ZOVASNECPrivateKey key(ASN_SECURE);
    ZOVASNCBuffer in(info.privateKey.bytes(), ASN_SECURE);
    if (privateKey.getAlgorithm() != ZOVKRYKey::ALGORITHM_EC || key.read(in) != 0) return kUnknownValue;
    // The point is the public key that the EC private key carries; nothing is computed from the
    // private number.
    return abscissaIn(key.publicKey.value.bytes());
}

Terms valueTermsOf(const Certificate& entry) { return {publicValueOf(*entry.publicKey())}; }

// Works on the decrypted key, so making this term for a shrouded key runs the decryption through
// item(). A key that fails is filed under kUnknownValue, and keysThatMayFit() keeps returning it.
Terms valueTermsOf(const Key& entry) {
    try {
        return {publicValueOf(entry.item().getKey())};
    } catch (const ZOVException&) {
        // Whoever tries this key meets the failure again.
        return {kUnknownValue};
    }
}

template <class Entry>
Selection<Entry> mayFit(const Entries<Entry>& entries, Index<Entry>& index, const std::string& value) {
    // An unknown entry cannot be ruled out, so it comes along with the exact matches. With three
    // keys of values A, B and unknown, asking for A gives the first and the third; asking with an
    // unknown value gives all three.
    if (value != kUnknownValue) return index.anyOf({value, kUnknownValue});
    Selection<Entry> all;
    for (const auto& listed : entries) all.push_back(&listed.second);
    return all;
}

unsigned int positionIn(const ZOVASNObjectContainer& list, const P12Item& bag) {
    unsigned int position = 0;
    while (position < list.size() && list[position] != &bag) ++position;
    return position;
}

unsigned long positionIn(const pfx::CertificateBags& list, const pfx::CertificateBag& bag) {
    unsigned long position = 0;
    while (position < list.size() && list[position].get() != &bag) ++position;
    return position;
}

}  // namespace

Attributes::Attributes(const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId)
    : name(valueOf(friendlyName)), id(valueOf(localKeyId)) {}

Tie tieBetween(const Attributes& a, const Attributes& b) {
    const bool sameName = a.name && a.name == b.name;
    // Presence is tested first, because two absent ids compare equal and would otherwise count as
    // a tie. Equal ids outrank equal names: the same id under different names is kId, the same
    // name under different ids only kName.
    if (a.id && a.id == b.id) return sameName ? Tie::kBoth : Tie::kId;
    return sameName ? Tie::kName : Tie::kNone;
}

void getRequestInfo(const pfx::CertificateBag& placeholder, ZOVASNCertificationRequestInfo& info) {
    ZOVKeyCertReqItem(ZOVKeyItem(), *placeholder.certificate(), ZOVBuffer()).getCertificationRequestInfo(info);
}

// Keys

Key::Key(unsigned long position, const ZOVASNP12PrivateKeyInfoBlob& plain)
    : order(position), bag(plain), item_(std::in_place, ZOVKRYKey(plain.privateKey), ZOVBuffer()) {}

// The top bit puts shrouded keys behind those in the clear, whatever their position: 5 becomes
// 2^63 + 5 and sorts after a clear key at 9. The password is kept by address, has to outlive the
// key, and also marks it as shrouded.
Key::Key(unsigned long position, const ZOVASNP12EncryptedPrivateKeyInfoBlob& shrouded,
         const ZOVPasswordEncryptor& password)
    : order(kShroudedOrder | position), bag(shrouded), password_(&password) {}

const ZOVKeyItem& Key::item() const {
    if (failure_) std::rethrow_exception(failure_);
    if (item_) return *item_;
    try {
        // The cast holds because a key in the clear fills item_ in its constructor, so only a
        // shrouded one gets this far.
        const auto& shrouded = static_cast<const ZOVASNP12EncryptedPrivateKeyInfoBlob&>(bag);
        return item_.emplace(decryptKey(shrouded.encryptedPrivateKey, password_->getPassword()));
    } catch (const ZOVException&) {
        // Remembered so that later calls fail at once instead of decrypting again. Exceptions of
        // other types are not kept, and the next call tries anew.
        failure_ = std::current_exception();
        throw;
    }
}

bool Key::holds(const ZOVKRYKey& key) const {
    try {
        return item().getKey().compare(key) == 0;
    } catch (const ZOVException&) {
        return false;
    }
}

// Following the lists

Catalog::Catalog(ZOVASNPFX& pfx, const ZOVPasswordEncryptor& password)
    : pfx_(pfx),
      password_(password),
      certificatesByTie_(certificates_, tieTermsOf<Certificate>, tieHashesOf<Certificate>, hasTieTerm<Certificate>),
      bySignature_(bySearchValue<SearchField::Signature>(certificates_, signatureHashOf)),
      bySignedPart_(bySearchValue<SearchField::UnsignedCertificate>(certificates_)),
      byIssuerAndSerial_(bySearchValue<SearchField::IssuerAndSerialNumber>(certificates_)),
      bySubject_(bySearchValue<SearchField::SubjectName>(certificates_)),
      byPublicKey_(bySearchValue<SearchField::PublicKey>(certificates_)),
      byLabelText_(certificates_, labelTextTermsOf),
      requests_(certificates_, requestTermsOf),
      certificatesByPublicValue_(certificates_, valueTermsOf),
      keysByTie_(keys_, tieTermsOf<Key>, tieHashesOf<Key>, hasTieTerm<Key>),
      keysByPublicValue_(keys_, valueTermsOf),
      keysByLabel_(keys_, labelTermsOf) {}

auto Catalog::certificateIndexes() {
    return std::array{&certificatesByTie_, &bySignature_, &bySignedPart_, &byIssuerAndSerial_,        &bySubject_,
                      &byPublicKey_,       &byLabelText_, &requests_,     &certificatesByPublicValue_};
}

auto Catalog::keyIndexes() { return std::array{&keysByTie_, &keysByPublicValue_, &keysByLabel_}; }

// The indexes refer to entries in the maps and are therefore emptied first. nextOrder_ runs on, so
// a reload gives the entries new order numbers.
void Catalog::forget() noexcept {
    for (auto* index : certificateIndexes()) index->clear();
    for (auto* index : keyIndexes()) index->clear();
    certificates_.clear();
    keys_.clear();
    loaded_ = false;
}

void Catalog::load() {
    if (loaded_) return;
    // Clears what an earlier load() that threw may have left half entered; loaded_ is set only at
    // the end for the same reason.
    forget();
    for (const auto& bag : pfx::Compact::certificates(pfx_)) enter(*bag);
    for (unsigned long i = 0; i < pfx_.privateKeys.size(); ++i) enter(Key(nextOrder_++, *pfx_.privateKeys[i]));
    for (unsigned long i = 0; i < pfx_.encryptedPrivateKeys.size(); ++i) {
        enter(Key(nextOrder_++, *pfx_.encryptedPrivateKeys[i], password_));
    }
    loaded_ = true;
}

void Catalog::enter(const pfx::CertificateBag& bag) {
    const Certificate entry{nextOrder_++, bag, bag.isPlaceholder()};
    // Orders of certificates only grow, so the end is the right hint. The indexes get the entry
    // inside the map, not the local copy, since they hand out its address.
    const Certificate& entered = certificates_.emplace_hint(certificates_.end(), entry.order, entry)->second;
    for (auto* index : certificateIndexes()) index->add(entered);
}

void Catalog::enter(Key key) {
    const unsigned long order = key.order;
    const Key& entered = keys_.emplace(order, std::move(key)).first->second;
    for (auto* index : keyIndexes()) index->add(entered);
}

void Catalog::add(const ZOVBuffer& certificate, const ZOVASNBMPString& name, const ZOVASNOctetString& id,
                  bool trusted) {
    // Raised before anything can throw, so that a failed attempt shows too. The bag goes into the
    // PFX first, because the entry refers to the one stored there.
    ++revision_;
    pfx::Compact::add(pfx_, std::make_unique<pfx::CertificateBag>(certificate, name, id, trusted));
    enter(*pfx::Compact::certificates(pfx_).back());
}

void Catalog::add(const ZOVASNPrivateKeyInfo& key, const ZOVASNBMPString& name, const ZOVASNOctetString& id) {
    ++revision_;
    pfx_.addPrivateKey(key, name, id);
    enter(Key(nextOrder_++, *pfx_.privateKeys.back()));
}

void Catalog::add(const ZOVASNEncryptedPrivateKeyInfo& key, const ZOVASNBMPString& name, const ZOVASNOctetString& id) {
    ++revision_;
    pfx_.addEncryptedPrivateKey(key, name, id);
    enter(Key(nextOrder_++, *pfx_.encryptedPrivateKeys.back(), password_));
}

void Catalog::remove(const Certificate& certificate) {
    ++revision_;
    // The indexes let go of the entry while its bag still exists, since terms are made from the
    // bag. The entry is erased last, because the parameter may refer to it; such a reference is
    // dead once this returns.
    for (auto* index : certificateIndexes()) index->remove(certificate);
    pfx::Compact::remove(pfx_, positionIn(pfx::Compact::certificates(pfx_), certificate.bag));
    certificates_.erase(certificates_.find(certificate.order));
}

void Catalog::remove(const Key& key) {
    ++revision_;
    for (auto* index : keyIndexes()) index->remove(key);
    if (key.isShrouded()) {
        pfx_.deleteEncryptedPrivateKey(positionIn(pfx_.encryptedPrivateKeys, key.bag));
    } else {
        pfx_.deletePrivateKey(positionIn(pfx_.privateKeys, key.bag));
    }
    keys_.erase(keys_.find(key.order));
}

// Questions

unsigned long Catalog::positionOf(const Certificate& certificate) const {
    return positionIn(pfx::Compact::certificates(pfx_), certificate.bag);
}

Selection<Certificate> Catalog::certificatesTiedTo(const Attributes& key) {
    return certificatesByTie_.anyOf(tieTerms(key));
}

Selection<Key> Catalog::keysTiedTo(const Attributes& certificate) { return keysByTie_.anyOf(tieTerms(certificate)); }

bool Catalog::isTiedToCertificate(const Key& key) {
    const Terms terms = tieTerms(key.bag);
    return std::any_of(terms.begin(), terms.end(), [&](const auto& term) { return certificatesByTie_.first(term); });
}

bool Catalog::isAlone(const Key& key) {
    // A certificate hides the key through any tie. A request does so through a shared id, or when
    // its own key is tied to it by name only. If a request and key K1 share the id 01 and the name
    // web, K2 with the id 02 and the name web stays alone, because the request has K1. The key
    // must be in the catalog, so that keyOf() finds at least this one and is not null.
    const auto hidesIt = [&](const Certificate* entry) {
        return !entry->isPlaceholder || tieBetween(entry->bag, key.bag) >= Tie::kId ||
               tieBetween(entry->bag, keyOf(entry->bag)->bag) < Tie::kId;
    };
    return std::ranges::none_of(
        tieTerms(key.bag), [&](const std::string& term) { return certificatesByTie_.first(term, hidesIt) != nullptr; });
}

const Key* Catalog::keyOf(const Attributes& certificate) {
    if (keys_.empty()) return nullptr;
    // Terms come strongest first, so the first hit decides: a key with the same id and name wins
    // over one with the same id alone, even if that one comes earlier.
    for (const std::string& term : tieTerms(certificate)) {
        if (const Key* key = keysByTie_.first(term)) return key;
    }
    return nullptr;
}

Selection<Certificate> Catalog::ownersOf(const Key& key) {
    Selection<Certificate> owners = certificatesTiedTo(key.bag);
    // A tie is not enough: a certificate that shares only the name may have a closer key. Keys are
    // compared by address, so the argument must be the catalog's own entry.
    std::erase_if(owners, [&](const Certificate* certificate) { return keyOf(certificate->bag) != &key; });
    return owners;
}

const Key* Catalog::pairedKeyOf(const Certificate& certificate) {
    const Key* const key = certificate.isPlaceholder ? nullptr : keyOf(certificate.bag);
    if (!key) return nullptr;
    // As the walk over all pairs gives them, a key shows with the first of its certificates only.
    const auto earlier = [&](const Certificate* owner) {
        return owner->order < certificate.order && !owner->isPlaceholder && keyOf(owner->bag) == key;
    };
    // With certificates of order 3 and 5 that both have this key as their own, 3 gets the key and
    // 5 gets null.
    return std::ranges::none_of(certificatesTiedTo(key->bag), earlier) ? key : nullptr;
}

const Certificate* Catalog::find(const SearchKey& key) {
    if (key.value().empty()) return nullptr;
    const std::string term = stringOf(key.value().bytes());
    switch (key.field()) {
        case SearchField::Signature: return bySignature_.first(term);
        case SearchField::UnsignedCertificate: return bySignedPart_.first(term);
        case SearchField::IssuerAndSerialNumber: return byIssuerAndSerial_.first(term);
        default: break;
    }
    ZOVASNUTF8String label;
    ZOVASNUtility::setDEREncoding(key.value().get(), label);
    ZOVASNBMPString name;
    if (toFriendlyName(label, name) != 0) return nullptr;
    // Attributes with a name alone give a single term, so front() is the name term. The match can
    // be a placeholder too.
    return certificatesByTie_.first(tieTerms(Attributes(name)).front());
}

Selection<Certificate> Catalog::certificatesWith(const SearchKey& key) {
    if (key.value().empty()) return {};
    const std::string term = stringOf(key.value().bytes());
    switch (key.field()) {
        case SearchField::SubjectName: return bySubject_.anyOf({term});
        case SearchField::PublicKey: return byPublicKey_.anyOf({term});
        default: return {};
    }
}

bool Catalog::showsAlone(const Certificate& certificate) {
    const auto isAlone = [&](const Certificate& entry) { return !entry.isPlaceholder && !keyOf(entry.bag); };
    if (!isAlone(certificate)) return false;
    const Terms text = labelTextTermsOf(certificate);
    if (text.empty()) return true;
    // Of keyless certificates with orders 1, 4 and 6 and one label, only 1 shows. If 1 had a key,
    // it would no longer count and 4 would show.
    return !byLabelText_.anyBefore(certificate, text.front(),
                                   [&](const Certificate* entry) { return isAlone(*entry); });
}

Selection<Certificate> Catalog::copiesOf(const ZOVASNx509Certificate& certificate) {
    auto copies = bySignature_.anyOf({stringOf(searchValue(SearchField::Signature, certificate).bytes())});
    std::erase_if(copies,
                  [&](auto* copy) { return ZOVASNObject::compare(*copy->bag.certificate(), certificate) != 0; });
    return copies;
}

Selection<Key> Catalog::keysLabelled(const ZOVBuffer& label) { return keysByLabel_.anyOf({stringOf(label.bytes())}); }

Selection<Certificate> Catalog::requestsLike(const ZOVBuffer& label, const ZOVBuffer& info) {
    // kAnyLabel brings in the requests without a label of their own, which cannot be ruled out
    // here, so the caller has to check what it gets.
    return requests_.anyOf({stringOf(label.bytes()), stringOf(info.bytes()), kAnyLabel});
}

Selection<Key> Catalog::keysThatMayFit(const ZOVASNSubjectPublicKeyInfo& publicKey) {
    if (keys_.empty()) return {};
    return mayFit(keys_, keysByPublicValue_, publicValueOf(publicKey));
}

Selection<Certificate> Catalog::certificatesThatMayFit(const ZOVKRYKey& privateKey) {
    // Placeholders are included, since their certificates are filed by public value like the
    // others.
    return mayFit(certificates_, certificatesByPublicValue_, publicValueOf(privateKey));
}

}  // namespace zov::p12
