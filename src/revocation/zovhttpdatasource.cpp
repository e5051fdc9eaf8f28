// The source that downloads CRLs, and the entries of its cache.
#include <zov/revocation/zovhttpdatasource.h>

#include "internal/x509/exactencoding.h"
#include "runtime/wallclock.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>
#include <zov/x509/x509.h>

#include "x509/crl_shared.h"

namespace {

// Downloads the CRL at a URI and returns it decoded, in a container that stays empty if a
// ZOVException stops the download or the decoding. getViaURI first looks in the cache, if that is
// in use. Otherwise download fetches the response through client_, and setCRLEncoding tries it as
// DER, then base64, then PEM. Cache entries keep the CRL's encoding with an expiry taken from the
// response's max age. Look-ups by name find nothing here, since this source works by URI alone.
// Copies share the cache, while duplicate() also gives its copy a client of its own.
constexpr char kSource[] = "zovhttpdatasource";
constexpr int kDefaultMaxPayload = 204800;
constexpr int kDefaultTimeout = 30;
constexpr unsigned long kCacheDepth = 16;
constexpr unsigned long kPromotionThreshold = 2;
constexpr size_t kTracedResponseLength = 500;

/// False if the data hold no PEM block.
bool decodePem(const ZOVASNCBuffer& data, ZOVASNCertificateList& crl) {
    ZOVBuffer der;
    _base64_msg_type kind{};
    // Only a failure to unwrap the armor gives false. A block that unwraps but holds no valid CRL
    // makes setDEREncoding throw instead.
    if (ZOVUtility::Base64DearmorPemToBuf(der, kind, ZOVBuffer(data), nullptr) != 0) return false;
    ZOVASNUtility::setDEREncoding(der.get(), crl);
    return true;
}

void decodeBase64OrPem(const ZOVASNCBuffer& data, ZOVASNCertificateList& crl) {
    try {
        ZOVASNUtility::setDEREncoding(ZOVKRYUtility::decodeData_BASE64(data, nullptr).get(), crl);
    } catch (const ZOVException&) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "CRL not base64 either");
        try {
            if (decodePem(data, crl)) return;
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "CRL not PEM on retry");
            // Throws the base64 failure again, since that is the exception being handled here. The
            // handler just below catches it and passes it on, so data without a PEM block end in
            // the base64 error, and a PEM block with bad content ends in its own error.
            throw;
        } catch (const ZOVException&) {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "CRL not DER on retry");
            throw;
        }
    }
}

}  // namespace

// Makes a probe for Find. The URI is enough, since Hash and the comparison use nothing else, but
// there is no CRL to decode until Find or an assignment supplies one.
ZOVCRLHttpCacheEntry::ZOVCRLHttpCacheEntry(const ZOVString& uri) : uri_(uri) {}

// The max age is in seconds and the clock in milliseconds: 60 received at 5000 gives an expiry of
// 65000. If the body cannot be decoded the constructor throws, so no entry exists for a broken
// response.
ZOVCRLHttpCacheEntry::ZOVCRLHttpCacheEntry(ZOVSharedPtr<ZOVHttpCRLClient>&, const ZOVString& uri, ZOVBuffer& body,
                                           int maxAge)
    : uri_(uri), expiry_(zov::wallClockMilliseconds() + maxAge * 1000L) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry::ctor");
    ZOVASNCertificateList crl;
    ZOVHttpDataSource::setCRLEncoding(body.get(), crl);
    // Encoded from the decoded CRL, not copied from the body, which may have been base64 or PEM
    // text.
    crl_ = zov::exactEncoding(crl);
    shared_ = zov::SharedCrl::make(crl_);
}

ZOVCRLHttpCacheEntry::ZOVCRLHttpCacheEntry(const ZOVCRLHttpCacheEntry& other)
    : uri_(other.uri_), crl_(other.crl_), expiry_(other.expiry_), shared_(other.shared_) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry::copy_ctor(rhs)");
}

ZOVCRLHttpCacheEntry& ZOVCRLHttpCacheEntry::operator=(const ZOVCRLHttpCacheEntry& other) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry::operator=(rhs)");
    if (this == &other) return *this;
    uri_ = other.uri_;
    crl_ = other.crl_;
    expiry_ = other.expiry_;
    shared_ = other.shared_;
    return *this;
}

// Must depend only on what operator== compares. A further field in either would make a probe that
// holds just the URI miss the stored entry.
unsigned long ZOVCRLHttpCacheEntry::Hash() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry::Hash()");
    return zov::elfHash(zov::asBytes(uri_.view()));
}

bool ZOVCRLHttpCacheEntry::operator==(const ZOVCRLHttpCacheEntry& other) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry(rhs)");
    return uri_ == other.uri_;
}

bool ZOVCRLHttpCacheEntry::Compare(const ZOVCRLHttpCacheEntry& other) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry::Compare(rhs)");
    return *this == other;
}

// A max age of 0 puts the expiry at the time of receipt, so the entry is stale at once and
// getViaURI does not insert it.
bool ZOVCRLHttpCacheEntry::Valid() {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVCRLHttpCacheEntry::Valid()");
    // Fresh while its age is less than the max age (RFC 9111, 4.2), measured from its receipt in milliseconds, since
    // whole seconds would end it up to a second early.
    return zov::wallClockMilliseconds() < expiry_;
}

ZOVHttpDataSource::ZOVHttpDataSource(ZOVHttpCRLClient* client, bool useCache, unsigned int cacheSize)
    : client_(client ? client : new ZOVHttpCRLClient(kDefaultMaxPayload, kDefaultTimeout, 0, false)),
      cache_(std::make_unique<ZOVTLRUCache<ZOVCRLHttpCacheEntry>>(cacheSize, kCacheDepth, kPromotionThreshold)),
      useCache_(useCache) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::ctor(cacheSize)");
}

ZOVHttpDataSource::ZOVHttpDataSource(const ZOVHttpDataSource& other)
    : ZOVDataSource(other), client_(other.client_), cache_(other.cache_), useCache_(other.useCache_) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::copy_ctor(rhs)");
}

ZOVHttpDataSource::~ZOVHttpDataSource() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::dtor"); }

ZOVHttpDataSource* ZOVHttpDataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::duplicate()");
    auto copy = std::make_unique<ZOVHttpDataSource>(*this);
    // The copy constructor has taken over the same client. Requests change settings in the client,
    // such as the choice of POST, so the duplicate gets its own.
    copy->client_.reset(client_->duplicate());
    return copy.release();
}

ZOVASNCertificateContainer* ZOVHttpDataSource::getCACertificates(const ZOVASNx500Name&) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::getCACertificates(dn)");
    return new ZOVASNCertificateContainer;
}

ZOVASNCertificateContainer* ZOVHttpDataSource::getUserCertificates(const ZOVASNx500Name&) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::getUserCertificates(dn)");
    return new ZOVASNCertificateContainer;
}

// Empty rather than null, because ZOVCRLCacheManager treats a null list from its source as an
// invalid argument.
ZOVASNCRLContainer* ZOVHttpDataSource::getARLs(const ZOVASNx500Name&) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::getARLs(dn)");
    return new ZOVASNCRLContainer;
}

ZOVASNCRLContainer* ZOVHttpDataSource::getCRLs(const ZOVASNx500Name&) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::getCRLs(dn)");
    return new ZOVASNCRLContainer;
}

ZOVASNCRLContainer* ZOVHttpDataSource::getViaURI(const ZOVString& uri) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::getViaURI()");
    auto found = std::make_unique<ZOVASNCRLContainer>();
    ZOVBuffer response;
    try {
        auto crl = std::make_unique<ZOVASNCertificateList>();
        if (useCache_) {
            ZOVCRLHttpCacheEntry entry(uri);
            if (!cache_->Find(entry, true, false)) {
                const int maxAge = download(uri, response);
                // If the body cannot be decoded, this throws before the assignment and the
                // insertion, so the cache is left as it was.
                entry = ZOVCRLHttpCacheEntry(client_, uri, response, maxAge);
                // One that is stale from the start, or not to be stored, must not push out one that is fresh.
                if (entry.Valid()) cache_->Insert(entry);
            }
            // Serves a hit and a fresh download alike. A response too stale to be stored still
            // answers this call.
            crl = entry.shared_->decode();
        } else {
            download(uri, response);
            setCRLEncoding(response.get(), *crl);
        }
        found->push_back(std::move(crl));
    } catch (const ZOVException& failure) {
        // The failure ends here and the caller sees only an empty container, so the trace is where
        // its cause can be found. The response is declared outside the try block so that its
        // beginning can be traced too.
        ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "http CRL response [0..500]:"
                                             << zov::asText(response.bytes()).substr(0, kTracedResponseLength));
    }
    return found.release();
}

/// Gives the max age of the response.
int ZOVHttpDataSource::download(const ZOVString& uri, ZOVBuffer& response) {
    // Starts at 0, so a response for which the client sets no max age counts as stale and is not
    // stored.
    int maxAge = 0;
    const int result = client_->getHttpResponse(ZOVBuffer(uri), ZOVBuffer(), response, maxAge, false);
    // This includes the code for a URL that is neither http nor https, so such a URI also ends as
    // an empty container in getViaURI.
    if (result != 0) ZOV_THROW(ZOVException, result, "Couldn't contact CDP via HTTP");
    return maxAge;
}

ZOVString ZOVHttpDataSource::GetStats() {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::GetStats()");
    return cache_->GetStats();
}

ZOVString ZOVHttpDataSource::getClassName() { return "ZOVHttpDataSource"; }

bool ZOVHttpDataSource::isKindOf(const ZOVString& kind) const {
    return zov::equalsIgnoringCase(kind.view(), getClassName().view());
}

ZOVString ZOVHttpDataSource::getInstanceName() const { return getClassName(); }

// DER comes first and the text forms follow only if it fails. The DER of a CRL begins with the
// byte 0x30, while its base64 text begins with "M" (0x4D) and PEM with "-" (0x2D), so neither text
// passes for DER. Only a ZOVASNException leads to the next attempt; other exceptions leave at
// once.
void ZOVHttpDataSource::setCRLEncoding(const ZOVASNCBuffer& data, ZOVASNCertificateList& crl) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVHttpDataSource::setCRLEncoding");
    try {
        ZOVASNUtility::setDEREncoding(data, crl);
    } catch (const ZOVASNException&) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "CRL not in DER format");
        decodeBase64OrPem(data, crl);
    }
}
