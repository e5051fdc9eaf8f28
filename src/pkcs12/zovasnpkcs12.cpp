// The lists of a PKCS #12 file: changing them, undoing changes, copying and dumping.
#include "internal/x509/exactencoding.h"
#include "pkcs12/zovasnpkcs12_internals.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>

using namespace zov::pfx;

namespace {

// Keeps the lists of a PKCS #12 object and lets changes to them be undone. Adding and deleting go
// through the journal, which records them while a transaction is open and plays them back, newest
// first, if it closes without being kept. An item is built whole before it joins its list, so
// input that cannot be read leaves the list as it was. Compact certificates are bags in a list of
// their own, under the same journal. Assignment clears the target and adds the other object's
// items again.
constexpr char kSource[] = "zovasnpkcs12";

// Copies by writing the source's DER and reading it into the target, so the two must have the same
// syntax. The buffer is secure because the source may be a private key in the clear.
void copy(ZOVASNObject& target, const ZOVASNObject& source) {
    ZOVASNBuffer der(ASN_SECURE);
    ZOV_CHECK_ASN(source.write(der));
    ZOVASNUtility::setDEREncoding(der, target);
}

// Attributes that are absent stay absent in the item. Only an item that holds a key in the clear
// needs to ask for ASN_SECURE.
template <class Item>
std::unique_ptr<Item> makeItem(const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId,
                               ZOVASNSecurityType security = ASN_NORMAL) {
    auto item = std::make_unique<Item>(security);
    copyIfPresent(item->friendlyName, friendlyName);
    copyIfPresent(item->localKeyId, localKeyId);
    return item;
}

auto makeShroudedKey(const ZOVASNEncryptedPrivateKeyInfo& key, const ZOVASNBMPString& friendlyName,
                     const ZOVASNOctetString& localKeyId) {
    auto item = makeItem<ZOVASNP12EncryptedPrivateKeyInfoBlob>(friendlyName, localKeyId);
    copy(item->encryptedPrivateKey, key);
    return item;
}

// Gives the element that was read, without whatever followed it.
ZOVBuffer readFrom(const ZOVBuffer& encoding, ZOVASNObject& object) {
    ZOVASNCBuffer in(encoding.bytes());
    ZOV_CHECK_ASN(object.read(in));
    // The read moves `in` forward, so data_len is what it left over. Of 1200 bytes with 4 left,
    // the first 1196 are the element.
    return in.data_len == 0 ? encoding : ZOVBuffer(encoding.bytes().first(encoding.size() - in.data_len));
}

// The content octets of object identifiers, or of the arcs that a family of them has in common.
constexpr std::string_view kKeyBag = "\x2A\x86\x48\x86\xF7\x0D\x01\x0C\x0A\x01\x01";
// These literals become views by their length up to a zero octet, so an identifier that contains
// one would be cut short here.
constexpr std::string_view kSecretBag = "\x2A\x86\x48\x86\xF7\x0D\x01\x0C\x0A\x01\x05";
// No tag or length is included, so that a shared beginning matches the whole family: the pkcs-5
// entry also finds PBES2, whose identifier only adds an arc to it.
constexpr std::string_view kSignsOfPassword[] = {
    "\x2A\x86\x48\x86\xF7\x0D\x01\x0C\x0A\x01\x02",  // pkcs8ShroudedKeyBag
    "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x06",          // encryptedData
    "\x2A\x86\x48\x86\xF7\x0D\x01\x0C\x01",          // pkcs-12PbeIds
    "\x2A\x86\x48\x86\xF7\x0D\x01\x05",              // pkcs-5
};

// A search of raw bytes, which can also hit octets that stand there by chance. Callers must take a
// match as "perhaps" and choose the careful course.
bool mentions(zov::Bytes encoding, std::string_view identifier) {
    return zov::asText(encoding).find(identifier) != std::string_view::npos;
}

// What was skipped has a syntax that is unknown here, so it is searched and not parsed.
bool dependsOnPassword(const ZOVBuffer& skipped) {
    return std::any_of(std::begin(kSignsOfPassword), std::end(kSignsOfPassword),
                       [&](std::string_view sign) { return mentions(skipped.bytes(), sign); });
}

// Prints where the items lie and not what they hold, so no key gets into the output from here.
void dumpAddresses(std::ostream& out, const char* label, const ZOVASNObjectContainer& list) {
    out << label;
    for (unsigned long i = 0; i < list.size(); ++i) out << static_cast<const void*>(list[i]);
}

}  // namespace

// An absent source empties the target, so that a target used before does not keep its old value.
void zov::pfx::copyIfPresent(ZOVASNObject& target, const ZOVASNObject& source) {
    if (source.is_present()) {
        copy(target, source);
    } else if (target.is_present()) {
        target.empty();
    }
}

// An item stands for its certificate or CRL as it stands, which keeps the bytes that it was read from until it changes
// by any road: `encoding` is the caller's to set, and says nothing of a tree that was changed or read again since.
ZOVBuffer zov::pfx::encodingOf(const ZOVASNP12CertificateBlob& item) { return zov::exactEncoding(item.certificate); }

ZOVBuffer zov::pfx::encodingOf(const ZOVASNP12CrlBlob& item) { return zov::exactEncoding(item.crl); }

// Lifetime

// A file may carry keys in the clear in its plain contents, hence the secure authSafe.
ZOVASNPFX::ZOVASNPFX(ZOVASNSecurityType) : authSafe(ASN_SECURE), internals_(std::make_unique<Internals>()) {
    // The order is that of the fields in the encoding. The lists of items are not registered, so
    // copying, clearing and dumping have to deal with them separately.
    register_members(*this, version, authSafe, optional(macData));
}

// Delegates first because the assignment needs internals_ to exist.
ZOVASNPFX::ZOVASNPFX(const ZOVASNPFX& other) : ZOVASNPFX(ASN_NORMAL) { *this = other; }
// Defaulted here, where Internals is a complete type and can be deleted.
ZOVASNPFX::~ZOVASNPFX() = default;
ZOVASNPFX* ZOVASNPFX::duplicate() const { return new ZOVASNPFX(*this); }

ZOVASNPFX& ZOVASNPFX::operator=(const ZOVASNPFX& other) {
    // Without this, clear() would destroy the very items that are to be copied.
    if (this == &other) return *this;
    clear();
    // Copies the registered fields only, and only if they can be encoded; the lists below are
    // copied in either case.
    if (other.is_valid(false)) copy(*this, other);

    for (unsigned long i = 0; i < other.certificates.size(); ++i) {
        const auto& item = *other.certificates[i];
        addCert(encodingOf(item), item.friendlyName, item.localKeyId, item.trusted);
    }
    for (unsigned long i = 0; i < other.privateKeys.size(); ++i) {
        const auto& item = *other.privateKeys[i];
        addPrivateKey(item.privateKey, item.friendlyName, item.localKeyId);
    }
    for (unsigned long i = 0; i < other.encryptedPrivateKeys.size(); ++i) {
        const auto& item = *other.encryptedPrivateKeys[i];
        addEncryptedPrivateKey(item.encryptedPrivateKey, item.friendlyName, item.localKeyId);
    }
    for (unsigned long i = 0; i < other.crls.size(); ++i) {
        const auto& item = *other.crls[i];
        // Goes to Internals and not to the public addCrl(), which takes a decoded list and not its
        // bytes.
        internals_->addCrl(crls, encodingOf(item), item.friendlyName, item.localKeyId);
    }
    // Comes last, as the additions above go through the journal, which is made to forget them
    // here.
    internals_->copyFrom(*other.internals_);
    return *this;
}

void ZOVASNPFX::Internals::copyFrom(const Internals& other) {
    skipped_ = other.skipped_;
    compact_ = other.compact_;
    // Appends, so bags_ must be empty before, as clear() leaves it. Each bag is copied with its
    // segment and epoch, which keep their meaning only because segments_ is copied along with
    // them.
    for (const auto& bag : other.bags_) bags_.push_back(std::make_unique<CertificateBag>(*bag));
    segments_ = other.segments_;
    journal_.forget();
}

void ZOVASNPFX::clear() {
    // The content lets go of the file that encode() wrote, which can then go too.
    ZOV_CHECK_ASN(authSafe.content.value.data.set_value(zov::Bytes()));
    // Before the lists are emptied, as the journal's records refer to places in them.
    internals_->clear();
    empty();
    ZOVASNObjectContainer* const lists[] = {&certificates, &privateKeys, &encryptedPrivateKeys, &crls};
    for (ZOVASNObjectContainer* list : lists) {
        while (list->size() > 0) delete list->pop_front();
    }
}

// compact_ is left alone, so an object that is cleared and filled again stays compact.
void ZOVASNPFX::Internals::clear() {
    image_ = ZOVBuffer();
    journal_.forget();
    skipped_ = {};
    bags_.clear();
    // Bags that a transaction still holds must not point into segments to come.
    segments_.clear();
}

// Looks only at what was skipped when reading. Such bytes are written back as they came, so
// anything in them that is encrypted would still need the old password. One sign in any of the
// three places is enough to refuse.
bool ZOVASNPFX::canChangePassword() const {
    const Skipped& skipped = internals_->skipped();
    return !dependsOnPassword(skipped.plainBags) && !dependsOnPassword(skipped.contents) &&
           std::none_of(skipped.encryptedBags.begin(), skipped.encryptedBags.end(),
                        [](const EncryptedBags& group) { return dependsOnPassword(group.bags); });
}

// Transactions

ZOVASNPFX::Transaction::Transaction(ZOVASNPFX& pfx) noexcept
    : pfx_(pfx), firstChange_(pfx.internals_->journal().open()) {}

// Runs on an exception too, so changes are undone on every way out that has not set kept_.
ZOVASNPFX::Transaction::~Transaction() { pfx_.internals_->journal().close(firstChange_, kept_); }

// `first` is the number of records there were when the transaction opened. If an inner one opens
// at 3 and adds 2, undoing it pops back to 3; keeping it leaves all 5, which an outer one can
// still undo. Newest first, because each index holds only for the list as it was right after that
// change.
void zov::pfx::Journal::close(std::size_t first, bool kept) {
    for (; !kept && changes_.size() > first; changes_.pop_back()) {
        Change& change = changes_.back();
        if (change.bags) {
            // A record with `bags` set is about the compact list, and its `list` is null.
            CertificateBags& bags = *change.bags;
            if (change.added) bags.erase(bags.begin() + static_cast<long>(change.index));
            if (change.removedBag)
                bags.insert(bags.begin() + static_cast<long>(change.index), std::move(change.removedBag));
            continue;
        }
        // A record from replacing() has both parts: the changed item is deleted, and then the old
        // one goes in at the same index.
        if (change.added) delete change.list->erase(change.index);
        // Released, as the list owns it from here on.
        ZOVASNObject* const removed = change.removed.release();
        // If insert() does not take the index, the item goes to the end and is not lost.
        if (removed && !change.list->insert(change.index, removed)) change.list->push_back(removed);
    }
    // Only when the outermost transaction closes are the records dropped, and with them the
    // removed items that they still own.
    if (--open_ == 0) changes_.clear();
}

// The index recorded is the size before the addition, which is where the item will stand.
void zov::pfx::Journal::append(ZOVASNObjectContainer& list, std::unique_ptr<ZOVASNObject> item) {
    if (isOpen()) changes_.push_back({&list, list.size(), true, nullptr});
    list.push_back(item.get());
    // Let go of only after push_back() has returned, so that the item is still freed if that
    // throws.
    static_cast<void>(item.release());
}

void zov::pfx::Journal::remove(ZOVASNObjectContainer& list, unsigned long index) {
    if (!isOpen()) {
        delete list.erase(index);
    } else if (index < list.size()) {
        // The record is made before the item is taken out: if the journal cannot grow, the list is
        // unchanged.
        changes_.push_back({&list, index, false, nullptr});
        changes_.back().removed.reset(list.erase(index));
    }
}

void zov::pfx::Journal::append(CertificateBags& bags, std::unique_ptr<CertificateBag> bag) {
    if (isOpen()) changes_.push_back({nullptr, bags.size(), true, nullptr, &bags});
    bags.push_back(std::move(bag));
}

void zov::pfx::Journal::remove(CertificateBags& bags, unsigned long index) {
    if (index >= bags.size()) return;
    const auto position = bags.begin() + static_cast<long>(index);
    if (isOpen()) {
        changes_.push_back({nullptr, index, false, nullptr, &bags});
        // Leaves a null pointer in the list, which the erase below removes. Outside a transaction,
        // that erase destroys the bag itself.
        changes_.back().removedBag = std::move(*position);
    }
    bags.erase(position);
}

// For an item that is changed in place: `old` must be a separate copy of it from before the
// change. Outside a transaction the copy is simply destroyed.
void zov::pfx::Journal::replacing(ZOVASNObjectContainer& list, unsigned long index, std::unique_ptr<ZOVASNObject> old) {
    if (isOpen()) changes_.push_back({&list, index, true, std::move(old)});
}

void zov::pfx::Compact::enable(ZOVASNPFX& pfx) { pfx.internals_->makeCompact(); }

const CertificateBags& zov::pfx::Compact::certificates(const ZOVASNPFX& pfx) { return pfx.internals_->bags(); }

void zov::pfx::Compact::add(ZOVASNPFX& pfx, std::unique_ptr<CertificateBag> bag) {
    pfx.internals_->appendBag(std::move(bag));
}

void zov::pfx::Compact::remove(ZOVASNPFX& pfx, unsigned long index) { pfx.internals_->removeBag(index); }

void ZOVASNPFX::Internals::addCrl(ZOVASNP12CrlBlobContainer& list, const ZOVBuffer& crl,
                                  const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId) {
    auto item = makeItem<ZOVASNP12CrlBlob>(friendlyName, localKeyId);
    // Reading comes before the journal is touched, so a malformed CRL throws and leaves the list
    // alone.
    item->encoding = readFrom(crl, item->crl);
    journal_.append(list, std::move(item));
}

int ZOVASNPFX::addCert(const ZOVASNx509Certificate& certificate, const ZOVASNBMPString& friendlyName,
                       const ZOVASNOctetString& localKeyId, bool trusted) {
    // Passes on the bytes, so the item gets a decoding of its own and does not depend on the
    // caller's object.
    return addCert(zov::exactEncoding(certificate), friendlyName, localKeyId, trusted);
}

int ZOVASNPFX::addCert(const ZOVBuffer& certificate, const ZOVASNBMPString& friendlyName,
                       const ZOVASNOctetString& localKeyId, bool trusted) {
    auto item = makeItem<ZOVASNP12CertificateBlob>(friendlyName, localKeyId);
    item->encoding = readFrom(certificate, item->certificate);
    item->trusted = trusted;
    internals_->journal().append(certificates, std::move(item));
    // Always 0, as a certificate that cannot be read is reported by an exception.
    return 0;
}

int ZOVASNPFX::addPrivateKey(const ZOVASNPrivateKeyInfo& key, const ZOVASNBMPString& friendlyName,
                             const ZOVASNOctetString& localKeyId) {
    // Secure, as this key is not encrypted.
    auto item = makeItem<ZOVASNP12PrivateKeyInfoBlob>(friendlyName, localKeyId, ASN_SECURE);
    copy(item->privateKey, key);
    internals_->journal().append(privateKeys, std::move(item));
    return 0;
}

int ZOVASNPFX::addEncryptedPrivateKey(const ZOVASNEncryptedPrivateKeyInfo& key, const ZOVASNBMPString& friendlyName,
                                      const ZOVASNOctetString& localKeyId) {
    internals_->journal().append(encryptedPrivateKeys, makeShroudedKey(key, friendlyName, localKeyId));
    return 0;
}

int ZOVASNPFX::addCrl(const ZOVASNCertificateList& crl, const ZOVASNBMPString& friendlyName,
                      const ZOVASNOctetString& localKeyId) {
    internals_->addCrl(crls, zov::exactEncoding(crl), friendlyName, localKeyId);
    return 0;
}

int ZOVASNPFX::deleteCert(unsigned int index) {
    // Inside a transaction the journal keeps the item, so that it can be put back; otherwise it is
    // deleted at once. The status does not tell whether there was one.
    internals_->journal().remove(certificates, index);
    return 0;
}

int ZOVASNPFX::deletePrivateKey(unsigned int index) {
    internals_->journal().remove(privateKeys, index);
    return 0;
}

int ZOVASNPFX::deleteEncryptedPrivateKey(unsigned int index) {
    internals_->journal().remove(encryptedPrivateKeys, index);
    return 0;
}

int ZOVASNPFX::deleteCrl(unsigned int index) {
    internals_->journal().remove(crls, index);
    return 0;
}

int ZOVASNPFX::updateEncryptedPrivateKey(unsigned int index, const ZOVASNEncryptedPrivateKeyInfo& key,
                                         const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId) {
    ZOVASNP12EncryptedPrivateKeyInfoBlob* const item = encryptedPrivateKeys[index];
    // No item at the index is not an error: nothing changes.
    if (!item) return 0;

    // Arguments that cannot be copied fail here, while the old key is still whole.
    const auto replacement = makeShroudedKey(key, friendlyName, localKeyId);
    if (internals_->journal().isOpen()) {
        // The journal gets a copy, because the item itself is overwritten below.
        internals_->journal().replacing(
            encryptedPrivateKeys, index,
            makeShroudedKey(item->encryptedPrivateKey, item->friendlyName, item->localKeyId));
    }
    // Overwrites the item and does not swap it for another, so pointers to it stay good.
    copy(*item, *replacement);
    return 0;
}

std::ostream& ZOVASNPFX::dump(std::ostream& out) const {
    zov::printIntegerHex(out << " version:", version);
    authSafe.contentType.dump(out << ", authSafes:{ contentType: ");
    out << " content: ";
    const zov::Bytes contents = authSafe.content.value.data.bytes();
    // The contents may hold keys or secrets in the clear. If either identifier occurs, the value
    // is left out of the dump; a chance match costs no more than that.
    if (mentions(contents, kKeyBag) || mentions(contents, kSecretBag)) {
        zov::dumpWithoutValue(out, authSafe.content);
    } else {
        authSafe.content.dump(out);
    }
    macData.mac.digestAlgorithm.dump(out << " }, macData:{ mac: { digestAlgorithm: ");
    macData.mac.digest.dump(out << " digest: ");
    macData.macSalt.dump(out << "} macSalt: ");
    zov::printIntegerHex(out << " macIterationCount: ", macData.iterations) << '}';
    dumpAddresses(out, " certificates:", certificates);
    dumpAddresses(out, " private keys:", privateKeys);
    dumpAddresses(out, " encrypted private keys:", encryptedPrivateKeys);
    dumpAddresses(out, " crls:", crls);
    return out;
}
