// The cache of OCSP single responses.

#include <zov/ocsp/zovocspcache.h>

#include "asn1/elements.h"
#include "ocsp/ocspsupport.h"
#include "runtime/wallclock.h"
#include "x509/calendar.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

// Remembers single OCSP responses so that a certificate's status can be answered without asking
// the responder again. cacheResponse picks the deciding answer for each requested certificate and
// storeAnswer files it under a key made of serial number, certificate fingerprint and issuer name
// hash. getResponseStatus builds an entry with only the key, lets the lookup fill in the rest, and
// maps the stored status to a result code. An entry expires by the HTTP max age or by nextUpdate,
// whichever comes first. Requests must carry the fingerprint that generateCertID computes, or
// different certificates may share a key.
constexpr char kSource[] = "zovocspcache";
constexpr unsigned long kDepth = 16;
constexpr unsigned long kPromotionThreshold = 2;

// Joins the encoded serial number, the raw fingerprint and the encoded name hash. Serial 5 with
// two SHA-1 values gives 3 + 20 + 22 = 45 bytes. Stored and sought entries both build their keys
// here, so a change to the order or the encoding applies to both alike.
ZOVBuffer makeKey(const ZOVASNInteger& serial, const ZOVBuffer& fingerprint, const ZOVASNOctetString& issuerNameHash) {
    ZOVASNBuffer key;
    if (const int status = serial.write(key)) ZOV_THROW(ZOVASNException, status, "Unable to copy serial number");
    key.append(fingerprint.bytes());
    if (const int status = issuerNameHash.write(key)) {
        ZOV_THROW(ZOVASNException, status, "Unable to copy issuer name hash");
    }
    return ZOVBuffer(std::move(key));
}

void traceBadCertId(const ZOVASNException& failure) {
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Bad asn.1 in request.CertID, returning unknown status");
    ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
}

}  // namespace

ZOVOcspCacheEntry::ZOVOcspCacheEntry(const ZOVASNOcspSingleResponse& single, unsigned long maxAge) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::ctor");
    // storeAnswer tests for this beforehand and passes over such an answer quietly; the exception
    // is for other callers.
    if (!single.nextUpdate.value.is_present()) {
        ZOV_THROW(ZOVException, 0, "Next update not present. Not a valid cache entry.");
    }
    der_ = ZOVASNUtility::getDEREncoding(single);
    const ZOVASNOcspRequestCertID& id = single.certID;
    // The fingerprint is not part of the encoded response, so the caller must have put it into
    // certID before constructing the entry.
    key_ = makeKey(id.serialNumber, id.fingerprint, id.issuerNameHash);
    hash_ = zov::elfHash(key_.bytes());
    // Kept beside the key and not in it; getResponseStatus compares it separately after a lookup.
    issuerKeyHash_ = ZOVBuffer(id.issuerKeyHash.bytes());
    status_ = single.certStatus.selected();
    // A nextUpdate that names no instant becomes 0, the start of 1970, so the entry counts as long
    // expired.
    nextUpdate_ = zov::instantOf(single.nextUpdate.value).value_or(0);
    // Zero means that no max age was given, and nextUpdate alone limits the entry.
    if (maxAge > 0) {
        // A negative max-age from an HTTP reply comes out negative again, and the entry is never valid.
        maxAgeExpiry_ = zov::wallClockMilliseconds() + static_cast<int>(maxAge) * 1000L;
        // It rules only if it ends no later than nextUpdate, so that no answer outlives that.
        byMaxAge_ = maxAgeExpiry_ <= nextUpdate_ * 1000;
    }
}

ZOVOcspCacheEntry::ZOVOcspCacheEntry(const ZOVASNInteger& serial, const ZOVFastBuffer& fingerprint,
                                     const ZOVASNOctetString& issuerNameHash) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::ctor");
    // Only the key and its hash are set, which is enough to search with. The response, status and
    // expiry come from the stored entry once Find succeeds.
    key_ = makeKey(serial, fingerprint, issuerNameHash);
    hash_ = zov::elfHash(key_.bytes());
}

ZOVOcspCacheEntry::ZOVOcspCacheEntry(const ZOVASNOcspRequestCertID& id)
    : ZOVOcspCacheEntry(id.serialNumber, id.fingerprint, id.issuerNameHash) {}

ZOVOcspCacheEntry::ZOVOcspCacheEntry(const ZOVOcspCacheEntry& other) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::ctor");
    *this = other;
}

ZOVOcspCacheEntry& ZOVOcspCacheEntry::operator=(const ZOVOcspCacheEntry& other) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::operator=");
    if (this == &other) return *this;
    hash_ = other.hash_;
    key_ = other.key_;
    der_ = other.der_;
    // The decoded object belonged to the old encoding. It is dropped and not copied, and
    // getResponse decodes the new encoding when someone asks for it.
    decoded_.reset();
    issuerKeyHash_ = other.issuerKeyHash_;
    status_ = other.status_;
    nextUpdate_ = other.nextUpdate_;
    byMaxAge_ = other.byMaxAge_;
    // The expiry is taken over only where it governs, as Valid does not consult it otherwise.
    if (byMaxAge_) maxAgeExpiry_ = other.maxAgeExpiry_;
    return *this;
}

ZOVOcspCacheEntry::~ZOVOcspCacheEntry() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::dtor"); }

unsigned long ZOVOcspCacheEntry::computeHash(const unsigned char* bytes, unsigned long length) {
    return zov::elfHash({bytes, static_cast<unsigned int>(length)});
}

unsigned long ZOVOcspCacheEntry::Hash() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::Hash");
    return hash_;
}

bool ZOVOcspCacheEntry::Compare(const ZOVOcspCacheEntry& other) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::Compare");
    return *this == other;
}

bool ZOVOcspCacheEntry::operator==(const ZOVOcspCacheEntry& other) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::operator==");
    // Identity rests on the key alone, so an entry holding only a key equals the stored one with
    // its response and status. The hash is a quick first test; two keys can share a hash, so the
    // bytes decide.
    return hash_ == other.hash_ && key_.compare(other.key_) == 0;
}

bool ZOVOcspCacheEntry::Valid() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::Valid");
    // Only one limit is checked, because the constructor already settled which of the two ends
    // first.
    if (byMaxAge_) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Checking cache entry validity via max-age");
        // Fresh while its age is less than the max age (RFC 9111, 4.2), measured from its receipt in milliseconds,
        // since whole seconds would end it up to a second early.
        return zov::wallClockMilliseconds() < maxAgeExpiry_;
    }
    // Applies to an entry that has a key but was never filled with a response.
    if (der_.empty()) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "nextUpdate not set. This entry shouldn't be in the cache.");
        return false;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Validity checked using nextUpdate\n");
    // At the very second of nextUpdate the entry is already invalid, although findAnswer still
    // counts such an answer as fresh. storeAnswer therefore tests Valid again before keeping it.
    return std::time(nullptr) < nextUpdate_;
}

const ZOVASNOcspSingleResponse& ZOVOcspCacheEntry::getResponse() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::getResponse");
    // Decodes on first use and keeps the result. The reference returned belongs to this entry and
    // ends when the entry is assigned to or destroyed.
    if (!decoded_) {
        auto single = std::make_unique<ZOVASNOcspSingleResponse>();
        if (const int status = zov::decodeInto(*single, der_.bytes())) {
            ZOV_THROW(ZOVASNException, status, "Unable to make copy of the ocsp response");
        }
        // Stored only once decoding has succeeded, so after a failure the next call starts afresh
        // and never sees a half-read object.
        decoded_ = std::move(single);
    }
    return *decoded_;
}

bool ZOVOcspCacheEntry::hasRevokedStatus() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::hasRevokedStatus");
    return status_ == ZOVASNOcspCertStatusDetail::kRevoked;
}

bool ZOVOcspCacheEntry::hasGoodStatus() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::hasGoodStatus");
    // A status of unknown is neither good nor revoked, so both tests return false for it; callers
    // must not take "not revoked" to mean good.
    return status_ == ZOVASNOcspCertStatusDetail::kGood;
}

ZOVVariantTime ZOVOcspCacheEntry::getMaxAge() const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCacheEntry::getMaxAge");
    // The expiry is held in milliseconds and reported in whole seconds: 1,000,300,999 ms becomes
    // second 1,000,300. Zero marks an entry without a max age, which yields an empty time.
    return maxAgeExpiry_ != 0 ? ZOVVariantTime(zov::floorDivide(maxAgeExpiry_, 1000)) : ZOVVariantTime();
}

ZOVOcspCache::ZOVOcspCache(unsigned long size) : entries_(size, kDepth, kPromotionThreshold) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCache::ctor");
}

ZOVOcspCache::~ZOVOcspCache() { ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCache::dtor"); }

ZOVString ZOVOcspCache::GetStats() {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCache::GetStats");
    return entries_.GetStats();
}

void ZOVOcspCache::reset() {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCache::reset");
    entries_.Purge();
}

int ZOVOcspCache::cacheResponse(const ZOVASNOcspRequest& request, const ZOVASNOcspResponse& response,
                                unsigned long maxAge) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCache::cacheResponse");
    if (!zov::hasBasicResponse(response)) return ASN_INVALID_VALUE;
    ZOVASNOcspBasicResponse basic;
    ZOV_RETURN_IF_ERROR(zov::decodeBasicResponse(response, basic));

    int result = 0;
    // Counts requested certificates for which the response had an answer, stale ones included, so
    // that the surplus can be traced at the end.
    unsigned int answered = 0;
    for (const ZOVASNOcspRequestItem& item : request.tbsRequest.requestList) {
        // As the checks chose, or a "good" could be kept that an answer under another issuer key hash outweighed.
        const zov::OcspAnswer answer = zov::findAnswer(item.reqCert, basic, response.keyHashMismatchAllowed);
        if (answer.single) ++answered;
        if (!answer.single || answer.stale) continue;
        try {
            storeAnswer(item.reqCert, *answer.single, maxAge);
        } catch (const ZOVASNException& failure) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::VAL, failure);
            // One unusable item does not keep the others out of the cache. The loop goes on, and
            // the caller receives the error of the last item that failed.
            result = failure.getError();
        }
    }
    // Three single responses with two requested certificates answered produce one warning. If no
    // fewer were answered than were sent, the loop does not run.
    for (unsigned int i = answered; i < basic.tbsResponseData.responses.size(); ++i) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Warning: child in request list not present, not caching entry");
    }
    return result;
}

void ZOVOcspCache::storeAnswer(const ZOVASNOcspRequestCertID& id, ZOVASNOcspSingleResponse& answer,
                               unsigned long maxAge) {
    // Held across the search and the insertion, so that two threads storing answers cannot
    // interleave. dropUnlessRevoked locks storing_ again while it is held here, so the mutex has
    // to be a recursive one.
    const std::lock_guard lock(storing_);
    // Comes before the test of nextUpdate on purpose. A revoked answer without nextUpdate cannot
    // be cached, yet it must still remove a cached "good" for the same certificate.
    if (answer.certStatus.selected() == ZOVASNOcspCertStatusDetail::kRevoked) dropUnlessRevoked(id);
    if (!answer.nextUpdate.value.is_present()) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Warning: nextUpdate is not present, not caching entry");
        return;
    }
    // A decoded response has no fingerprint, so it is taken from the request; without it the
    // entry's key would not match later lookups.
    answer.certID.fingerprint = id.fingerprint;
    ZOVOcspCacheEntry entry(answer, maxAge);
    // One that is stale from the start, or not to be stored, must not push out one that is fresh.
    if (!entry.Valid() || entries_.Find(entry, false, false)) return;
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Caching single entry");
    entries_.Insert(entry);
}

void ZOVOcspCache::dropUnlessRevoked(const ZOVASNOcspRequestCertID& id) {
    const std::lock_guard lock(storing_);
    ZOVOcspCacheEntry cached(id);
    // Find fills the entry from the stored one, so the status tested is the cached one. An entry
    // that already says revoked stays.
    if (entries_.Find(cached, false, false) && !cached.hasRevokedStatus()) entries_.Delete(cached);
}

int ZOVOcspCache::getResponseStatus(const ZOVASNOcspRequest& request, ZOVBuffer* out) {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVOcspCache::getResponseStatus");
    // Without this an empty request would skip the loop and be reported as good.
    if (request.tbsRequest.requestList.size() == 0) return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
    try {
        // The result is good only if every item is found and good; the first that is not ends the
        // search. Each hit overwrites the caller's buffer, so with several items it holds the
        // response of the last one found.
        for (const ZOVASNOcspRequestItem& item : request.tbsRequest.requestList) {
            ZOVOcspCacheEntry entry(item.reqCert);
            // The key does not tell two issuers of one name apart.
            if (!entries_.Find(entry, true, false) ||
                entry.issuerKeyHash_.compare(ZOVASNCBuffer(item.reqCert.issuerKeyHash.bytes())) != 0) {
                ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Entry not cached.");
                return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
            }
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Cache entry found for request item");
            // Not a share of the entry's body, which the caller could mark or edit in place.
            if (out) *out = ZOVBuffer(entry.der_.bytes());
            if (entry.hasRevokedStatus()) {
                ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Entry has a revoked status");
                return ZOVVAL_ERR_REVOKED_CERT;
            }
            if (!entry.hasGoodStatus()) {
                ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Entry has an unknown status");
                // The same code as for a missing entry, but here the caller's buffer has already
                // received the response that says unknown.
                return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
            }
        }
    } catch (const ZOVASNException& failure) {
        traceBadCertId(failure);
        // An identifier that cannot be encoded into a key is treated as a miss, not passed on as
        // an exception.
        return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Entry has a good status");
    return 0;
}

ZOVVariantTime ZOVOcspCache::getResponseMaxAge(const ZOVASNInteger& serial, const ZOVFastBuffer& fingerprint,
                                               const ZOVASNOctetString& issuerNameHash) {
    try {
        ZOVOcspCacheEntry entry(serial, fingerprint, issuerNameHash);
        if (entries_.Find(entry, false, false)) {
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Cache entry found for request item");
            return entry.getMaxAge();
        }
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Entry not cached.");
    } catch (const ZOVASNException& failure) {
        traceBadCertId(failure);
    }
    // An empty time covers a miss and a malformed identifier alike, and it is also what an entry
    // without a max age reports.
    return {};
}
