// The store over a certificate bundle.
#include <zov/pem/zovp7datastore.h>

#include "asn1/elements.h"
#include "internal/asn1/ber.h"
#include "internal/x509/exactencoding.h"
#include "pem/chainorder.h"
#include "pem/items.h"
#include "store/pem.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/contentinfo.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// Reads the certificates of a PKCS #7 signed-data message into a store and writes them back as
// such a message. Input from a file or a string first loses its S/MIME or PEM wrapping in
// readAnyForm; DER goes straight to extractCerts, which decodes the message and appends its
// certificates in chain order to the inherited list and its index. What a rewrite would drop sets
// rewriteLosesData_, which the inherited insertItem checks. The destructor hands encodeBundle to
// the inherited writeBack, so changes reach the file when the store ends.
constexpr char kSource[] = "zovp7datastore";

using Factory = ZOVSharedPtr<const ZOVKRYAlgorithmFactory>;

void traceError(const char* text) { ZOV_TRACE_EVENT(ZOVTrace::DB, ZOVTrace::EXCEPTION, text); }

// The result refers into the message, which has to outlive it. The known but unsupported types end
// in ZOVASNException, an unknown one in a plain ZOVException.
const ZOVASNPKCS7SignedData& signedDataOf(const ZOVASNPKCS7& message) {
    const ZOVASNObjectID& type = message.contentType;
    if (type.is_equal(ZOVASNOID::VALUE_PKCS7SignedDataID)) return message.typedContent.value.signedData;
    if (type.is_equal(ZOVASNOID::VALUE_PKCS7EnvelopedDataID)) {
        traceError("PKCS7EnvelopedDataID not supported");
    } else if (type.is_equal(ZOVASNOID::VALUE_PKCS7DigestedDataID)) {
        traceError("PKCS7DigestedDataID not supported");
    } else {
        traceError("pkcs7.contentType unknown");
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "pkcs7");
    }
    ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
}

bool holdsOnlyCertificates(const ZOVASNPKCS7SignedData& data) {
    return data.crls.value.size() == 0 && data.signerInfos.size() == 0 && !data.signedContentInfo.content.is_present();
}

/// A bundle that another program wrote may be BER, but the certificates are handed on whole, so only definite lengths
/// are taken.
using Elements = zov::BerCursor<zov::Encoding::kDefinite>;

/// The elements of the bundle's certificate field, in their order, as they are encoded. Empty if a length on the way
/// is indefinite: the decoded certificates then have to be encoded anew.
std::vector<zov::Bytes> encodedCertificates(zov::Bytes message) {
    // ContentInfo { contentType, [0] SignedData { version, digestAlgorithms, contentInfo, [0] certificates, ... } }
    zov::BerElement element;
    Elements in(message);
    if (!in.take(element)) return {};
    in = Elements(element.content);
    if (!in.skip() || !in.take(element)) return {};
    in = Elements(element.content);
    if (!in.take(element)) return {};
    // The fields before the certificates are passed over by tag, not by count. If the certificates
    // are absent, the loop stops at the end and the take after it fails, which gives the empty
    // list.
    for (in = Elements(element.content); !in.atEnd() && !in.nextIs(zov::constructedContext(0));) {
        if (!in.skip()) return {};
    }
    if (!in.take(element)) return {};
    std::vector<zov::Bytes> certificates;
    for (in = Elements(element.content); !in.atEnd();) {
        if (!in.take(element)) return {};
        // These are views into the message, not copies, so its bytes must outlive the list.
        certificates.push_back(element.whole);
    }
    return certificates;
}

/// Whether `der` is what an item made from the certificate would hold, with the signed part as it was read. Those bytes
/// can then be kept, rather than the certificate encoded anew.
bool holdsExactEncoding(zov::Bytes der, const ZOVASNx509Certificate& certificate) {
    return certificate.is_present() && signedPartAsRead(certificate.tbsCertificate) &&
           std::ranges::equal(zov::exactEncoding(certificate).bytes(), der);
}

/// Malformed and damaged ones too.
bool hasSeveralBlocks(std::string_view text) {
    // Reading a block moves the text past it, so the start is kept to check the stretch before the
    // first block as well as the rest after it. One intact block with a damaged one on either side
    // counts as several.
    const char* const start = text.data();
    zov::PemBlock block;
    if (zov::readPemBlock(text, block) == ZOVUtility::PEM_NO_BLOCK) return false;
    return zov::holdsDamagedBlock({start, block.text.data()}) || zov::holdsDamagedBlock(text) ||
           zov::readPemBlock(text, block) != ZOVUtility::PEM_NO_BLOCK;
}

}  // namespace

ZOVP7DataStore::ZOVP7DataStore(Factory factory) : ZOVPemDataStore(std::move(factory)) {}

ZOVP7DataStore::ZOVP7DataStore(const char* fileName, const char* label, bool readOnly, Factory factory)
    : ZOVPemDataStore(std::move(factory)) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::ZOVP7DataStore(const char *fname)");
    // Set before reading, because readAnyForm consults it.
    readOnly_ = readOnly;
    ZOVBuffer content;
    if (const int error = readFile(fileName, content)) ZOV_THROW(ZOVException, error, fileName_);
    if (content.empty()) ZOV_THROW(ZOVException, 0, "0 length file");
    readAnyForm(content, label);
}

ZOVP7DataStore::ZOVP7DataStore(ZOVString& bundle, const char* label, bool readOnly, Factory factory)
    : ZOVPemDataStore(std::move(factory)) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::ZOVP7DataStore(iostream)");
    readOnly_ = readOnly;
    if (bundle.empty()) ZOV_THROW(ZOVException, 0, "0 length");
    readAnyForm(ZOVBuffer(zov::asBytes(bundle.view()), ASN_SECURE), label);
}

ZOVP7DataStore::ZOVP7DataStore(const ZOVASNCBuffer& der, const char* label, bool readOnly, Factory factory)
    : ZOVPemDataStore(std::move(factory)) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::ZOVP7DataStore(const unsigned char *)");
    readOnly_ = readOnly;
    extractCerts(der, label);
}

ZOVP7DataStore::ZOVP7DataStore(const ZOVP7DataStore& other) : ZOVPemDataStore(other) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::ctor(const ZOVP7DataStore& rhs)");
}

// The write has to happen here and not be left to the base class. It clears dirty_, so the base
// destructor, which runs next, finds nothing to do; otherwise that would replace the bundle with
// PEM text.
ZOVP7DataStore::~ZOVP7DataStore() { writeBack(encodeBundle); }

ZOVDataStore* ZOVP7DataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::duplicate(void) const");
    return new ZOVP7DataStore(*this);
}

ZOVDataStore::Iterator* ZOVP7DataStore::getCertIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::getCertIterator()");
    return new ZOVP7CertIterator(this);
}

// A plain Iterator, as a bundle has no keys. Given to getNextCertItem, it fails the cast there and
// throws.
ZOVDataStore::Iterator* ZOVP7DataStore::getKeyCertIterator() const { return new Iterator; }

ZOVCertItem* ZOVP7DataStore::getNextCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::getNextCertItem(Iterator&)");
    auto* const own = dynamic_cast<ZOVP7CertIterator*>(&iterator);
    if (!own || !own->store) {
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "Invalid argument: ZOVP7CertIterator expected.");
    }
    const ZOVCertItemContainer& items = own->store->certItems_;
    // The caller owns the copy. The iterator keeps a position rather than a pointer to an item, so
    // certificates appended during the walk are still reached, but the store must outlive it.
    return own->position < items.size() ? new ZOVCertItem(*items[own->position++]) : nullptr;
}

void ZOVP7DataStore::readAnyForm(const ZOVBuffer& input, const char* label) {
    // The bytes 30 82 open a long SEQUENCE and cannot be text. The bytes 30 20 could be the text
    // "0 ", so a short SEQUENCE is first tried as text and reaches extractCerts unchanged when no
    // wrapping is found.
    if (zov::pem::isLongSequence(input.bytes())) return extractCerts(input.get(), label);
    ZOVASNBuffer part;
    ZOVBuffer body;
    _base64_msg_type kind = ZOV_PEM_NONE;
    if (ZOVUtility::parseSMIME(part, input) != 0) {
        body = ZOVBuffer(std::move(part));
    } else if (ZOVUtility::Base64DearmorPemToBuf(body, kind, input) != ZOVUtility::PEM_OK) {
        return extractCerts(input.get(), label);
    }
    extractCerts(body.get(), label);
    // One block was read, and a rewrite would drop the others. A read-only store refuses
    // insertions anyway, so it is spared the search.
    if (!readOnly_ && hasSeveralBlocks(zov::asText(input.bytes()))) rewriteLosesData_ = true;
}

void ZOVP7DataStore::extractCerts(const ZOVASNCBuffer& der, const char* label) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP7DataStore::extractCerts");
    ZOVASNPKCS7 message;
    const zov::Bytes rest = zov::pem::decodeFirst(der.bytes(), message);
    const ZOVASNPKCS7SignedData& data = signedDataOf(message);
    long version = 0;
    if (data.version.is_present()) ZOV_CHECK_ASN(data.version.get_value(version));

    zov::pem::Certificates bundle;
    for (const ZOVASNx509Certificate& certificate : data.certificates.value) bundle.push_back(&certificate);
    if (bundle.empty()) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    // Where each certificate's bytes are those that an item made from it would hold, the item takes them as they are.
    std::vector<zov::Bytes> encodings = encodedCertificates(der.bytes().first(der.size() - rest.size()));
    // The two lists are paired by position, which works only if they have the same length. After
    // an indefinite length, for example, there are 0 encodings for 3 certificates, and all three
    // are encoded anew.
    if (encodings.size() != bundle.size()) encodings.clear();
    // Keyed by address, because inChainOrder may change the positions. The addresses point into
    // the message, which lives until this method ends.
    std::unordered_map<const ZOVASNx509Certificate*, zov::Bytes> exact;
    exact.reserve(encodings.size());
    for (size_t at = 0; at < encodings.size(); ++at) {
        if (holdsExactEncoding(encodings[at], *bundle[at])) exact.emplace(bundle[at], encodings[at]);
    }
    if (!holdsOnlyCertificates(data) || !zov::pem::isPadding(rest)) rewriteLosesData_ = true;

    zov::pem::CertListBuilder certificates(certItems_, *certIndex_);
    unsigned long count = 0;
    ZOVCertItem* last = nullptr;
    for (const ZOVASNx509Certificate* certificate : zov::pem::inChainOrder(bundle)) {
        const auto encoding = exact.find(certificate);
        auto item = encoding == exact.end() ? certificates.make(*certificate)
                                            : certificates.make(*certificate, ZOVBuffer(encoding->second));
        // Taken before the item is moved into the list, which then owns the same object. It is
        // null if the last certificate got no item, and the label is then not applied.
        last = item.get();
        if (item) {
            certificates.append(std::move(item), *certificate);
            ++count;
        } else {
            traceError("createCertItem returned NULL!");
            rewriteLosesData_ = true;
        }
    }
    if (count == 1 && last) zov::pem::applyLabel(*last, label);
}

ZOVBuffer ZOVP7DataStore::encodeBundle(const ZOVPemDataStore& store) {
    ZOVASNBuffer list;
    for (unsigned long at = 0; at < store.certItems_.size(); ++at) {
        // An item that does not decode throws here. The encoding is complete before writeBack
        // replaces the file, so the old file then stays as it is.
        list.append(zov::pem::checkedDER(store.certItems_, *store.certIndex_, at).bytes());
    }
    ZOVASNAny certificates;
    ZOV_CHECK_ASN(zov::setConstructed(certificates, ASN_CONTEXT_SPECIFIC, 0, list));

    ZOVASNSignedData data;
    ZOV_CHECK_ASN(data.version.set_value(1));
    // RFC 2315 has the type "data" here, but stored bundles have this one.
    ZOV_CHECK_ASN(data.signedContentInfo.contentType.set_value(ZOVASNOID::VALUE_PKCS7SignedDataID));
    ZOVASNBuffer fields;
    // The order of SignedData. The certificates already carry their [0] tag, the CRLs are optional
    // and left out, and the digest algorithms and signers are written as empty sets.
    for (const ZOVASNObject* field : std::initializer_list<const ZOVASNObject*>{
             &data.version, &data.digestAlgorithms, &data.signedContentInfo, &certificates, &data.signerInfos}) {
        ZOV_CHECK_ASN(field->write(fields));
    }

    ZOVASNSignedDataContentInfo message;
    ZOV_CHECK_ASN(message.contentType.set_value(ZOVASNOID::VALUE_PKCS7SignedDataID));
    ZOV_CHECK_ASN(message.content.value.select(ZOVASNSignedDataContent::ANY_CONTENT));
    ZOV_CHECK_ASN(zov::setConstructed(message.content.value.anyContent, ASN_UNIVERSAL,
                                      zov::tagOf(zov::kSequenceIdentifier), fields));
    return ZOVASNUtility::getDEREncoding(message);
}
