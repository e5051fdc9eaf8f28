// The life of a PEM store: opening, copying, inserting and writing back.
#include <zov/pem/zovpemdatastore.h>

#include "pem/certindex.h"
#include "pem/items.h"
#include "store/pem.h"
#include "store/replacefile.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs12/zovp12datastore.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <cerrno>
#include <vector>

namespace {

// Holds certificates, keys and CRLs between the opening of a PEM store and its end. The
// constructors that take input install the algorithm factory first and then read into the item
// lists; insertItem changes only memory and sets dirty_, and the destructor replaces the file if
// that flag is set and there is a file name. Read-only stores and those whose rewrite would lose
// data are stopped at insertion, not at writing. The index describes certItems_ by position, so
// whatever changes that list has to keep the index in step.
constexpr char kSource[] = "zovpemdatastore";

using Factory = ZOVSharedPtr<const ZOVKRYAlgorithmFactory>;

template <class Item>
void copyItems(const zov::ItemContainer<Item>& from, zov::ItemContainer<Item>& to) {
    // Each item is cloned, since the containers own theirs, and the order is kept, which the
    // copied index relies on.
    for (const Item* item : from) to.push_back(std::make_unique<Item>(*item));
}

// No key that the reader stores has an encrypted form.
ZOVBuffer encryptedKey(const ZOVKeyItem& item, const ZOVPasswordEncryptor& password) {
    ZOVASNPrivateKeyInfo key(ASN_SECURE);
    item.getKeyInfo(key);
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    // Pairs and lone keys alike pass through here, so a key that was read in the clear is written
    // back encrypted under the store's password.
    ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVP12DataStoreImpl::DefaultEncryptionAlgorithm, key,
                                              password.getPassword().get(), encrypted, nullptr);
    return ZOVASNUtility::getDEREncoding(encrypted);
}

constexpr std::string_view kCertificateLabel = "CERTIFICATE";
constexpr std::string_view kKeyLabel = "ENCRYPTED PRIVATE KEY";

void traceNotWritten(const ZOVString& fileName, const char* what, int error) {
    ZOV_TRACE_EVENT(ZOVTrace::DB, ZOVTrace::EXCEPTION,
                    "write-back failed:" << fileName.view() << ": " << what << " " << error);
}

}  // namespace

ZOVPemDataStore::ZOVPemDataStore(Factory factory) : certIndex_(std::make_unique<zov::pem::CertIndex>()) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore()");
    useFactory(std::move(factory));
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPasswordEncryptor& password, const unsigned char* bytes, unsigned int count,
                                 const char* label, bool readOnly, Factory factory)
    : certIndex_(std::make_unique<zov::pem::CertIndex>()), password_(password), readOnly_(readOnly) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore(const unsigned char *)");
    useFactory(std::move(factory));
    readText(password, zov::asText(zov::Bytes(bytes, bytes ? count : 0)), label);
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPasswordEncryptor& password, const char* fileName, const char* label,
                                 bool readOnly, Factory factory)
    : certIndex_(std::make_unique<zov::pem::CertIndex>()), password_(password), readOnly_(readOnly) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore(const char *fname)");
    useFactory(std::move(factory));
    ZOVBuffer content;
    // Whatever the read error was, the caller gets this one code, unlike in the bundle store,
    // which passes the error on.
    if (readFile(fileName, content) != 0) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_DATA, "not PEM or binary encoding");
    readTextOrCertificate(content.bytes(), label);
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPasswordEncryptor& password, ZOVString& text, const char* label,
                                 bool readOnly, Factory factory)
    : certIndex_(std::make_unique<zov::pem::CertIndex>()), password_(password), readOnly_(readOnly) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore(const char *fname)");
    useFactory(std::move(factory));
    readTextOrCertificate(zov::asBytes(text.view()), label);
}

// A member left out of this list gets its default and not the other's value, as dirty_ does. The
// file name and path are copied, so an insertion into the copy is written to the same file as one
// into the original.
ZOVPemDataStore::ZOVPemDataStore(const ZOVPemDataStore& other)
    : ZOVDataStore(other),
      certIndex_(std::make_unique<zov::pem::CertIndex>(*other.certIndex_)),
      crlItems_(other.crlItems_),
      password_(other.password_),
      fileName_(other.fileName_),
      path_(other.path_),
      unreadBlocks_(other.unreadBlocks_),
      longBodies_(other.longBodies_),
      crlLabels_(other.crlLabels_),
      readOnly_(other.readOnly_),
      rewriteLosesData_(other.rewriteLosesData_) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ctor(const ZOVPemDataStore& rhs)");
    ZOVDataStore::setAlgorithmFactory(other.getAlgorithmFactory()->duplicate());
    copyItems(other.certItems_, certItems_);
    copyItems(other.keyCertItems_, keyCertItems_);
    copyItems(other.keyItems_, keyItems_);
}

// A subclass with a file format of its own must have called writeBack by now, or its file would be
// replaced with PEM text.
ZOVPemDataStore::~ZOVPemDataStore() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "~ZOVPemDataStore()");
    writeTextBack();
}

ZOVDataStore* ZOVPemDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::duplicate(void) const");
    return new ZOVPemDataStore(*this);
}

void ZOVPemDataStore::useFactory(Factory factory) {
    if (factory) {
        ZOVDataStore::setAlgorithmFactory(std::move(factory));
    } else {
        ZOVDataStore::setAlgorithmFactory(ZOVKRYUtility::getDefaultNonFIPSAlgorithmFactory()->duplicate());
    }
}

int ZOVPemDataStore::readFile(const char* fileName, ZOVBuffer& content) {
    if (fileName) fileName_ = fileName;
    path_ = zov::resolvePath(fileName_);
    // Marked before the file's bytes arrive, since they may include keys in the clear.
    content.setSensitiveData();
    return ZOVUtility::readBinaryFile(fileName_, content);
}

bool ZOVPemDataStore::isReadOnly() const { return readOnly_; }

// CRLs do not count: a store that holds nothing else is empty.
bool ZOVPemDataStore::isEmpty() const { return certItems_.size() + keyCertItems_.size() + keyItems_.size() == 0; }

ZOVString ZOVPemDataStore::getLabel() const { return fileName_; }

int ZOVPemDataStore::insertItem(const ZOVCertItem& item) {
    if (readOnly_) ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "read only");
    // Without a file name nothing is written back, so nothing can be lost and the insertion goes
    // ahead.
    if (rewriteLosesData_ && !fileName_.empty()) {
        ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "a rewrite would lose part of the file");
    }
    // A duplicate returns before dirty_ is set, so inserting it causes no rewrite of the file.
    if (contains(item)) return 0;
    certItems_.push_back(std::make_unique<ZOVCertItem>(item));
    dirty_ = true;
    // Into an empty store goes even an item that does not decode, and the index can then no longer answer.
    ZOVSharedPtr<ZOVASNx509Certificate> certificate;
    try {
        certificate = item.getCertificate();
    } catch (const ZOVException&) {
        // As the list walk will throw.
    }
    if (certificate) {
        // Not known to be exact, as the caller's item may hold bytes after its certificate.
        // checkedDER then decodes it at write-back and cuts it: with 1003 bytes and a rest of 3,
        // the first 1000 are written.
        certIndex_->append(*certificate, false);
    } else {
        certIndex_->spoil();
    }
    return 1;
}

namespace {

// Destructors call this through noexcept methods, where an escaping exception would end the
// process. Every failure is therefore traced and dropped.
template <class Replace>
void replaceTracingFailure(const ZOVString& fileName, Replace replace) noexcept {
    try {
        const int error = replace().error;
        if (error != 0) traceNotWritten(fileName, "errno", error);
    } catch (const ZOVException& e) {
        traceNotWritten(fileName, "error", e.getError());
    } catch (...) {
        traceNotWritten(fileName, "error", ZOVDB_ERR_DB_WRITE_FAILED);
    }
}

}  // namespace

void ZOVPemDataStore::writeBack(ZOVBuffer (*encode)(const ZOVPemDataStore&)) noexcept {
    // The flag is cleared before the attempt, so a failed write is not repeated by a later call.
    if (!std::exchange(dirty_, false) || fileName_.empty()) return;
    // The encoding runs inside the lambda, so what it throws is traced too, and the file has not
    // been touched by then.
    replaceTracingFailure(fileName_, [&] { return zov::replaceFile(path_, encode(*this).bytes()); });
}

/// Certificates, pairs, lone keys, CRLs and the unread blocks, as PEM blocks. The keys are encrypted before the file is
/// made, and the blocks go to it through one buffer of a fixed size: a text held whole would cost the pages of a second
/// copy of the file.
class ZOVPemDataStore::TextWriter {
public:
    // The keys are encrypted once and kept, because the length given to replaceFile has to match
    // what writeTo writes later, and a second encryption need not give the same bytes. The store
    // must not change between the two.
    explicit TextWriter(const ZOVPemDataStore& store) : store_(store) {
        pairKeys_.reserve(store.keyCertItems_.size());
        loneKeys_.reserve(store.keyItems_.size());
        for (const ZOVKeyCertItem* item : store.keyCertItems_) {
            pairKeys_.push_back(encryptedKey(item->getKeyItem(), store.password_));
        }
        for (const ZOVKeyItem* item : store.keyItems_) loneKeys_.push_back(encryptedKey(*item, store.password_));
        // Needs both key lists filled, as visit takes the keys from them. An item that does not
        // decode throws already here, before replaceFile is called.
        visit(
            [&](const ZOVBuffer& der, std::string_view label) { length_ += zov::pemLength(der.size(), label.size()); });
        length_ += store.unreadBlocks_.size();
    }

    size_t length() const { return length_; }

    bool writeTo(const zov::FileDescriptor& file) {
        // Certificates, CRLs and encrypted keys are no secrets; the unread blocks, which may be, go straight to the
        // file.
        ZOVASNBuffer piece;
        // Room for 262144 bytes and 65536 more. A block is added only while fewer than 262144 are
        // waiting, so one of up to 65536 bytes of PEM text fits without growing the buffer.
        piece.reserve(kPiece + kPiece / 4);
        int error = 0;
        const auto flush = [&] {
            // After the first error nothing more is written, but visit runs on and the buffer is
            // still emptied. The first errno is kept and restored at the end, as later calls may
            // change it.
            if (error == 0 && !file.writeAll(piece.bytes())) error = errno;
            piece.truncate(0);
        };
        visit([&](const ZOVBuffer& der, std::string_view label) {
            zov::appendPem(piece, der.get(), label);
            if (piece.data_len >= kPiece) flush();
        });
        flush();
        if (error == 0 && !file.writeAll(store_.unreadBlocks_.bytes())) error = errno;
        errno = error;
        return error == 0;
    }

private:
    static constexpr unsigned int kPiece = 1 << 18;

    /// Calls `block` with each DER and its label, in the order of the file.
    template <class Block>
    void visit(Block block) const {
        // A DER with an entry in longBodies_ is replaced by the body kept there. Since this
        // happens inside visit, the length and the written text both count the same bytes.
        const auto asRead = [&](const ZOVBuffer& der) -> const ZOVBuffer& {
            const auto longBody = store_.longBodies_.find(der);
            return longBody == store_.longBodies_.end() ? der : longBody->second;
        };
        for (unsigned long at = 0; at < store_.certItems_.size(); ++at) {
            block(asRead(zov::pem::checkedDER(store_.certItems_, *store_.certIndex_, at)), kCertificateLabel);
        }
        for (unsigned long at = 0; at < pairKeys_.size(); ++at) {
            // The index covers certItems_ only, so the certificate of a pair is written as its
            // item holds it. Its key follows directly, from the same position in pairKeys_.
            block(asRead(store_.keyCertItems_[at]->getCertItem().getCertificateDER()), kCertificateLabel);
            block(pairKeys_[at], kKeyLabel);
        }
        for (const ZOVBuffer& der : loneKeys_) block(der, kKeyLabel);
        for (unsigned long at = 0; at < store_.crlItems_.size(); ++at) {
            // The labels run parallel to crlItems_, so each CRL needs its label at the same
            // position.
            block(asRead(store_.crlItems_[at]->getCrlDER()), store_.crlLabels_[at]);
        }
    }

    const ZOVPemDataStore& store_;
    std::vector<ZOVBuffer> pairKeys_;
    std::vector<ZOVBuffer> loneKeys_;
    size_t length_ = 0;
};

void ZOVPemDataStore::writeTextBack() noexcept {
    if (!std::exchange(dirty_, false) || fileName_.empty()) return;
    replaceTracingFailure(fileName_, [&] {
        // Built inside the lambda, so a failed key encryption is traced and leaves the old file in
        // place.
        TextWriter text(*this);
        return zov::replaceFile(path_, text.length(),
                                [&](const zov::FileDescriptor& file) { return text.writeTo(file); });
    });
}
