// The certificates and keys of a PKCS #12 file, indexed so that no question about one of them has to visit the rest.
#pragma once

#include "pkcs12/certificatebag.h"
#include "store/searchkey.h"
#include "store/termindex.h"

#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/pkcs12/zovasnpkcs12.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace zov::p12 {

/// The two attributes of a bag (RFC 7292, 4.2). An absent one equals nothing.
struct Attributes {
    Attributes(const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId);
    Attributes(const P12Item& bag) : Attributes(bag.friendlyName, bag.localKeyId) {}
    Attributes(const pfx::CertificateBag& bag) : name(bag.name()), id(bag.id()) {}
    explicit Attributes(const ZOVASNBMPString& friendlyName) : Attributes(friendlyName, ZOVASNOctetString()) {}

    std::optional<std::string_view> name;
    std::optional<std::string_view> id;
};

/// What a certificate and a key have in common, from the weakest tie to the strongest.
enum class Tie { kNone, kName, kId, kBoth };
Tie tieBetween(const Attributes& a, const Attributes& b);

struct Certificate {
    unsigned long order;
    const pfx::CertificateBag& bag;
    bool isPlaceholder;

    // Decoded anew each time.
    std::unique_ptr<ZOVASNx500Name> subject() const { return bag.subject(); }
    std::unique_ptr<ZOVASNSubjectPublicKeyInfo> publicKey() const { return bag.publicKey(); }
};

/// Of the request that a placeholder carries.
void getRequestInfo(const pfx::CertificateBag& placeholder, ZOVASNCertificationRequestInfo& info);

class Key {
public:
    Key(unsigned long position, const ZOVASNP12PrivateKeyInfoBlob& plain);
    Key(unsigned long position, const ZOVASNP12EncryptedPrivateKeyInfoBlob& shrouded,
        const ZOVPasswordEncryptor& password);

    bool isShrouded() const { return password_ != nullptr; }
    /// The key, without a label. Decrypting can take a second, so it is done once; a failure is thrown each time.
    const ZOVKeyItem& item() const;
    /// False also if the key cannot be decrypted.
    bool holds(const ZOVKRYKey& key) const;

    const unsigned long order;  ///< Keys in the clear come before shrouded ones.
    const P12Item& bag;

private:
    const ZOVPasswordEncryptor* password_ = nullptr;
    mutable std::optional<ZOVKeyItem> item_;
    mutable std::exception_ptr failure_;
};

using zov::Entries;
using zov::Index;
using zov::Selection;
using zov::Terms;

/// Follows the changes that are made through it. After any other, or one that threw, it has to be told to forget().
class Catalog {
public:
    Catalog(ZOVASNPFX& pfx, const ZOVPasswordEncryptor& password);
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    /// Drops every entry, and with them the decrypted keys.
    void forget() noexcept;
    /// Reads the lists, unless it knows them already.
    void load();
    /// Grows with every attempt at a change.
    unsigned long revision() const { return revision_; }

    const Entries<Certificate>& certificates() const { return certificates_; }
    const Entries<Key>& keys() const { return keys_; }

    /// Those with either attribute.
    Selection<Certificate> certificatesTiedTo(const Attributes& key);
    Selection<Key> keysTiedTo(const Attributes& certificate);
    bool isTiedToCertificate(const Key& key);
    /// Whether the key is an item by itself. A request that has a key of its own does not hide one of the same name,
    /// which is what a pair under renewal leaves behind when its certificate is deleted.
    bool isAlone(const Key& key);
    /// The certificate's own key, which is the first of those with the strongest tie; null if it has none.
    const Key* keyOf(const Attributes& certificate);
    /// The certificates whose own key this is.
    Selection<Certificate> ownersOf(const Key& key);
    /// The key that the certificate shows with as a pair: its own key, unless an earlier certificate shows with it.
    /// Null for a placeholder and for a certificate without a key.
    const Key* pairedKeyOf(const Certificate& certificate);

    /// The first match for a unique index, or null.
    const Certificate* find(const SearchKey& key);
    /// Those whose subject or public key is the key's; none for another field.
    Selection<Certificate> certificatesWith(const SearchKey& key);
    /// Whether the certificate shows as an item by itself: it is no placeholder, has no key, and no earlier such one
    /// has its label.
    bool showsAlone(const Certificate& certificate);
    Selection<Certificate> copiesOf(const ZOVASNx509Certificate& certificate);
    /// The keys whose label as an item is this DER, shown by themselves or not.
    Selection<Key> keysLabelled(const ZOVBuffer& label);
    /// The placeholders that may have this label or this request information.
    Selection<Certificate> requestsLike(const ZOVBuffer& label, const ZOVBuffer& info);
    /// Those that may form a pair with the given half. Only a signature can tell, which is too slow to try on all.
    Selection<Key> keysThatMayFit(const ZOVASNSubjectPublicKeyInfo& publicKey);
    Selection<Certificate> certificatesThatMayFit(const ZOVKRYKey& privateKey);

    /// In the list of certificates.
    unsigned long positionOf(const Certificate& certificate) const;
    const Key& lastShroudedKey() const { return keys_.rbegin()->second; }

    void add(const ZOVBuffer& certificate, const ZOVASNBMPString& name, const ZOVASNOctetString& id, bool trusted);
    void add(const ZOVASNPrivateKeyInfo& key, const ZOVASNBMPString& name, const ZOVASNOctetString& id);
    void add(const ZOVASNEncryptedPrivateKeyInfo& key, const ZOVASNBMPString& name, const ZOVASNOctetString& id);
    void remove(const Certificate& certificate);
    void remove(const Key& key);

private:
    void enter(const pfx::CertificateBag& bag);
    void enter(Key key);
    auto certificateIndexes();
    auto keyIndexes();

    ZOVASNPFX& pfx_;
    const ZOVPasswordEncryptor& password_;
    bool loaded_ = false;
    unsigned long revision_ = 0;
    unsigned long nextOrder_ = 0;

    Entries<Certificate> certificates_;
    Entries<Key> keys_;
    Index<Certificate> certificatesByTie_, bySignature_, bySignedPart_, byIssuerAndSerial_, bySubject_, byPublicKey_,
        byLabelText_, requests_, certificatesByPublicValue_;
    Index<Key> keysByTie_, keysByPublicValue_, keysByLabel_;
};

}  // namespace zov::p12
