// What the parts of the PKCS #12 codec share.
#pragma once

#include "pkcs12/certificatebag.h"

#include <zov/pkcs12/zovasnpkcs12.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zov::pfx {

/// How a content is encrypted.
struct Protection {
    ZOVASNOID::Type algorithm;
    long iterations;

    bool isAsStrongAs(const Protection& other) const {
        return algorithm == other.algorithm && iterations >= other.iterations;
    }
    bool operator==(const Protection&) const = default;
};

/// The encodings of the bags that were skipped in one encrypted content, one after the other. None if its SafeContents
/// was empty.
struct EncryptedBags {
    Protection protection;
    ZOVBuffer bags;

    /// Whether they go in a content under `content` rather than in one of their own. An empty SafeContents keeps one of
    /// its own, as it had.
    bool goIn(const Protection& content) const { return !bags.empty() && content.isAsStrongAs(protection); }
};

/// What a file held that has no place in the lists.
struct Skipped {
    ZOVBuffer plainBags;
    std::vector<EncryptedBags> encryptedBags;
    ZOVBuffer contents;  ///< Whole ContentInfos.
};

using CertificateBags = std::vector<std::unique_ptr<CertificateBag>>;

/// An encrypted content that holds certificate bags alone, as encode() writes it but for the salt. As long as all of
/// its certificates stay, in their order, and the password and the protection stay too, it is written again as it is.
struct Segment {
    Protection protection;
    std::size_t offset;  ///< Of its ContentInfo, in the content of authSafe.
    std::size_t length;
    std::size_t count;  ///< Of its certificates.
};

/// The segments of the content of authSafe, and which bags are in each. The codec keeps one, and nothing else says
/// where a bag is. A bag that comes from elsewhere, or that a transaction kept while the content was replaced, is in
/// none.
class Segments {
public:
    Segments();

    /// The segment that `bag` is in, or null.
    const Segment* of(const CertificateBag& bag) const {
        return bag.epoch_ == epoch_ && bag.segment_ < list_.size() ? &list_[bag.segment_] : nullptr;
    }
    /// Adds a segment that holds `bags`, in their order.
    void add(const Segment& segment, std::span<const std::unique_ptr<CertificateBag>> bags);
    /// Forgets every segment, for the content that they are in is about to be replaced.
    void clear();
    /// The password that the segments are encrypted under, as far as telling it again goes.
    void encryptedUnder(const ZOVBuffer& password);
    bool areEncryptedUnder(const ZOVBuffer& password) const;

private:
    ZOVBuffer passwordTag_;  // Of that password, never the password: see passwordTagOf. Empty where none is known.
    std::vector<Segment> list_;
    // Each clear() takes a new epoch from a count that the process shares, so that only the bags that were added since,
    // or copied along with this object, are in its segments.
    unsigned long epoch_;
};

/// One step to undo: delete the item at `index` if one was `added` there, then put back the one that was `removed`.
/// A step in the list of certificate bags has `bags` instead of `list`.
struct Change {
    ZOVASNObjectContainer* list;
    unsigned long index;
    bool added;
    std::unique_ptr<ZOVASNObject> removed;
    CertificateBags* bags = nullptr;
    std::unique_ptr<CertificateBag> removedBag = nullptr;
};

/// The changes that the open transactions can undo (ZOVASNPFX::Transaction). Every change of a list goes through it,
/// and is recorded before it is made, since recording may throw; outside a transaction nothing is recorded.
class Journal {
public:
    /// A transaction begins: gives where its changes start.
    std::size_t open() noexcept {
        ++open_;
        return changes_.size();
    }
    /// A transaction ends: its changes from `first` on are undone, last first, unless it kept them. The outermost
    /// to end forgets every change.
    void close(std::size_t first, bool kept);
    bool isOpen() const noexcept { return open_ > 0; }
    /// For what no transaction undoes: clear(), decode() and assignment.
    void forget() noexcept { changes_.clear(); }

    /// Each takes the item into the end of the list, or deletes one from it; an index past the end changes nothing.
    void append(ZOVASNObjectContainer& list, std::unique_ptr<ZOVASNObject> item);
    void remove(ZOVASNObjectContainer& list, unsigned long index);
    void append(CertificateBags& bags, std::unique_ptr<CertificateBag> bag);
    void remove(CertificateBags& bags, unsigned long index);
    /// Before the item at `index` is changed in place: `old` is a copy of it, which an undo puts back.
    void replacing(ZOVASNObjectContainer& list, unsigned long index, std::unique_ptr<ZOVASNObject> old);

private:
    std::vector<Change> changes_;  // Empty outside a transaction.
    unsigned int open_ = 0;
};

/// The store's way to the list of certificate bags that stands in for `certificates`, which then stays empty.
struct Compact {
    /// Comes before decode(). Nothing of a certificate is kept but its bag, and encode() writes the encrypted contents
    /// that nothing has changed as they were.
    static void enable(ZOVASNPFX& pfx);
    static const CertificateBags& certificates(const ZOVASNPFX& pfx);
    /// Both can be undone by a transaction, as the other changes.
    static void add(ZOVASNPFX& pfx, std::unique_ptr<CertificateBag> bag);
    static void remove(ZOVASNPFX& pfx, unsigned long index);
    /// ZOVASNPFX::decode() over `image`, which is let go of once the envelope is read: the file and the decrypted
    /// contents are then not in memory at once.
    static int decode(ZOVASNPFX& pfx, const ZOVBuffer& password, ZOVBuffer& image, ZOVASNOID::Type& encAlg,
                      long& encIter, ZOVASNOID::Type& macAlg, long& macIter);
    /// ZOVASNPFX::encode() with fresh salts, whose `image` shares its storage with the envelope, which refers to the
    /// AuthenticatedSafe in it: a large file is then held once. It must not be changed in place.
    static int encode(ZOVASNPFX& pfx, const ZOVBuffer& password, ZOVBuffer& image, ZOVASNOID::Type encAlg, long encIter,
                      ZOVASNOID::Type macAlg, long macIter);
};

/// Copies through memory that is wiped. An absent source leaves the target absent.
void copyIfPresent(ZOVASNObject& target, const ZOVASNObject& source);

/// The bytes that the item's certificate or CRL was read from or, if it has been edited since, its DER.
ZOVBuffer encodingOf(const ZOVASNP12CertificateBlob& item);
ZOVBuffer encodingOf(const ZOVASNP12CrlBlob& item);

/// A SEQUENCE around elements that are already encoded. It is sensitive.
ZOVBuffer sequenceOf(const ZOVASNCBuffer& elements);

/// Follows the bags of a SafeContents as they are read, to tell whether encode() would write the same bytes.
class Rewriting {
public:
    /// From the length of the content of the SafeContents, as its header gives it; none for the indefinite form.
    explicit Rewriting(std::optional<std::size_t> length);
    /// A certificate bag, and the bytes that it was read from.
    void certificate(const CertificateBag& bag, Bytes element);
    void other() { same_ = false; }
    /// Once every bag is read, from a plaintext of `size` bytes.
    bool isSame(std::size_t size) const { return same_ && size == expected_; }

private:
    std::size_t expected_ = 0;
    bool same_;
};

/// The plaintext of a SafeContents, as a content gives it: hands the pieces, in order and each once, to `take`, until
/// it refuses one. A piece lives until the next.
using Plaintext = std::function<void(const std::function<bool(Bytes piece, bool last)>& take)>;

/// Appends the bags of the keys in the clear, then those of the certificates.
void writeKeysAndCertificates(const ZOVASNPFX& pfx, ZOVASNBuffer& bags);
void writeCertificate(const CertificateBag& bag, ZOVASNBuffer& bags);

/// Encrypts the SafeContents made of `bags` into the content of `info`.
void encryptBags(const ZOVBuffer& password, const ZOVASNCBuffer& bags, const Protection& protection,
                 const ZOVASNCBuffer& salt, ZOVASNContentInfo& info);

}  // namespace zov::pfx

/// The insides of ZOVASNPFX: what a file held beside the lists, which Reading fills for decode() and Writing writes
/// for encode(), and the journal that every change of a list goes through.
struct ZOVASNPFX::Internals {
public:
    struct Reading;
    struct Writing;

    zov::pfx::Journal& journal() noexcept { return journal_; }
    const zov::pfx::Skipped& skipped() const noexcept { return skipped_; }
    /// Takes a CRL into the end of `list`, through the journal.
    void addCrl(ZOVASNP12CrlBlobContainer& list, const ZOVBuffer& crl, const ZOVASNBMPString& friendlyName,
                const ZOVASNOctetString& localKeyId);

    /// The certificate bags that stand in for the list of certificates in compact mode (zov::pfx::Compact).
    void makeCompact() noexcept { compact_ = true; }
    const zov::pfx::CertificateBags& bags() const noexcept { return bags_; }
    void appendBag(std::unique_ptr<zov::pfx::CertificateBag> bag) { journal_.append(bags_, std::move(bag)); }
    void removeBag(unsigned long index) { journal_.remove(bags_, index); }

    /// For assignment: all that `other` kept of its file, and its bags and segments, but no change to undo.
    void copyFrom(const Internals& other);
    /// For clear(): nothing is kept, and no change can be undone. The content of authSafe must have let go of the
    /// image first.
    void clear();

private:
    // The file that encode() wrote last. The content of authSafe refers to the AuthenticatedSafe in it, rather than
    // holding a second copy, until it changes.
    ZOVBuffer image_;
    zov::pfx::Skipped skipped_;
    zov::pfx::Journal journal_;
    // In compact mode, bags_ stands in for the list of certificates, and segments_ says which encrypted contents of
    // the file hold them as encode() would write them.
    bool compact_ = false;
    zov::pfx::CertificateBags bags_;
    zov::pfx::Segments segments_;
};

/// decode(), and the steps of it that ZOVASNPFX's own members take.
struct ZOVASNPFX::Internals::Reading {
    /// Adds the items of `contents` to `pfx`, and the encodings of its other bags to those skipped in the plain
    /// contents, as decodeP12SafeContents() reads them.
    static void readPlainBags(ZOVASNPFX& pfx, const ZOVASNSafeContents& contents);
    /// Adds the item of one bag, read from `element`, or its encoding to `skippedBags`.
    static void readBag(ZOVASNPFX& pfx, const ZOVASNSafeBag& bag, ZOVBuffer& skippedBags,
                        zov::pfx::Rewriting* rewriting, zov::Bytes element);
    /// Reads the bags of a SafeContents one by one, in place, as its plaintext comes: no tree of the whole list is
    /// built, and no piece is kept once its bags are read. Gives what readPlainBags() over the decoded SafeContents
    /// gives: a content that does not decode is a status, and none of its items stay. `same`, if any, tells whether
    /// encode() would write the same plaintext, and `empty`, if any, whether the SafeContents has no bag at all.
    static int readContents(ZOVASNPFX& pfx, const zov::pfx::Plaintext& plaintext, ZOVBuffer& skippedBags,
                            bool* same = nullptr, bool* empty = nullptr);
    /// decodeP12Data(), with `empty` as readContents() gives it.
    static int readData(ZOVASNPFX& pfx, const ZOVASNContentInfo& info, bool* empty);

    /// decode(). `owner`, if any, holds `data`, and is let go of once the envelope is read.
    static int decode(ZOVASNPFX& pfx, const ZOVBuffer& password, const ZOVASNCBuffer& data, ZOVBuffer* owner,
                      ZOVASNOID::Type& encAlg, long& encIter, ZOVASNOID::Type& macAlg, long& macIter);

    /// An EncryptedData content (RFC 5652, 8) as it was read.
    struct Sealed {
        ZOVASNAlgorithmID algorithm;
        zov::Bytes ciphertext;
        /// The ContentInfo as the file has it, for a content that may become a segment; empty otherwise.
        zov::Bytes element;
        /// The DER of the shell that it was decoded through (Shell), which outlives this; empty if it had none.
        std::string_view shell;
    };
    /// A ContentInfo of encrypted data with no octets in its ciphertext, and the octets where they lie.
    struct Shell {
        std::string der;
        zov::Bytes ciphertext;
    };
    /// The shell of the ContentInfo of encrypted data at `element`, if every header down to its ciphertext is in DER:
    /// the lengths around the ciphertext are made shorter by its size, and every other octet stays. Decoding the shell
    /// then judges the content as decoding the whole does, without a copy of a ciphertext as large as the file.
    static std::optional<Shell> shellOf(zov::Bytes element);
    /// From a decoded ContentInfo of the type encryptedData, which is the whole `element` or its `shell`. A content of
    /// another inner type is kept as it is, and gives 0 and no `sealed`.
    static int unseal(ZOVASNPFX& pfx, const ZOVASNContentInfo& info, zov::Bytes element, const Shell* shell,
                      std::optional<Sealed>& sealed);
    /// decodeP12EncryptedData(). In compact mode, a `sealed` with an element may become a segment.
    static int decodeEncrypted(ZOVASNPFX& pfx, const ZOVBuffer& password, const Sealed& sealed, ZOVASNOID::Type& encAlg,
                               long& encIter, ZOVBuffer& salt);

    /// How an encrypted content that was read is protected.
    struct Encryption {
        zov::pfx::Protection protection;
        const ZOVBuffer& password;
        const ZOVASNAlgorithmID& algorithm;
    };
    /// Makes the content of `sealed`, whose bags are all certificates from `firstBag` on and as encode() writes them,
    /// a segment if the rest of it is what encode() would write but for the salt.
    static void keepSegment(ZOVASNPFX& pfx, const Sealed& sealed, std::size_t firstBag, const Encryption& encryption);
};

/// encode(), and the steps of it that ZOVASNPFX's own members take.
struct ZOVASNPFX::Internals::Writing {
    /// encode(), which gives the file that it writes in `image`.
    static int encode(ZOVASNPFX& pfx, const ZOVBuffer& password, ZOVBuffer& image, ZOVASNOID::Type encAlg, long encIter,
                      const ZOVBuffer* encSalt, ZOVASNOID::Type macAlg, long macIter, const ZOVBuffer* macSalt);

    /// In compact mode, encode() writes the certificate bags as runs, in their order, each in an encrypted content of
    /// its own. The keys in the clear and the skipped bags that are as well protected go in one of them.
    struct Piece {
        std::size_t begin, end;  ///< The bags.
        bool reused;             ///< A segment, written again as it is.
        bool extras;             ///< With the keys in the clear and the skipped bags.
        bool salted;             ///< Takes the salt that encode() was given.
    };
    static std::span<const std::unique_ptr<zov::pfx::CertificateBag>> bagsOf(const Internals& self,
                                                                             const Piece& piece) {
        return std::span(self.bags_).subspan(piece.begin, piece.end - piece.begin);
    }
    /// The bags of one encrypted content: `certificates` and, with `extras`, the keys in the clear and the certificates
    /// of the list before them and the skipped bags that `protection` keeps as safe after them.
    static void writeBags(const ZOVASNPFX& pfx, std::span<const std::unique_ptr<zov::pfx::CertificateBag>> certificates,
                          bool extras, const zov::pfx::Protection& protection, ZOVASNBuffer& out);
    /// Where encode() wrote a piece, in its contents.
    struct Written {
        std::size_t offset, length;
    };
    /// The runs that encode() writes under `password` and `protection`.
    static std::vector<Piece> planContents(const ZOVASNPFX& pfx, const ZOVBuffer& password,
                                           const zov::pfx::Protection& protection);
    /// Appends the content of each piece to `contents`.
    static std::vector<Written> writeContents(const ZOVASNPFX& pfx, const std::vector<Piece>& plan,
                                              const ZOVBuffer& password, const zov::pfx::Protection& protection,
                                              const ZOVBuffer* salt, ZOVASNBuffer& contents);
    /// After encode() has put `contents` into authSafe, but for its first `before` bytes, the pieces that hold
    /// certificates alone are its segments.
    static void placeSegments(ZOVASNPFX& pfx, const std::vector<Piece>& plan, const std::vector<Written>& written,
                              std::size_t before, const zov::pfx::Protection& protection, const ZOVBuffer& password);
};
