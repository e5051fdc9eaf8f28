// Keeping OCSP answers for as long as they hold.
#pragma once

#include <zov/ocsp/zovocspresponse.h>
#include <zov/revocation/zovlrucache.h>

/// One SingleResponse. Its key is the certificate's serial number and fingerprint, and the hash of the issuer's name.
class ZOV_API ZOVOcspCacheEntry {
public:
    /// Valid until nextUpdate or, if `maxAge` is not 0 and that is sooner, for `maxAge` seconds. The fingerprint is
    /// that of the response's CertID. Without a nextUpdate it throws ZOVException.
    ZOVOcspCacheEntry(const ZOVASNOcspSingleResponse& single, unsigned long maxAge);
    ZOVOcspCacheEntry(const ZOVOcspCacheEntry& other);
    ZOVOcspCacheEntry& operator=(const ZOVOcspCacheEntry& other);
    virtual ~ZOVOcspCacheEntry();
    virtual unsigned long computeHash(const unsigned char* bytes, unsigned long length);

    unsigned long Hash() const;
    /// True for the same key.
    bool Compare(const ZOVOcspCacheEntry& other) const;
    bool operator==(const ZOVOcspCacheEntry& other) const;
    bool Valid() const;

    /// Valid until the entry changes.
    const ZOVASNOcspSingleResponse& getResponse() const;
    bool hasRevokedStatus() const;
    bool hasGoodStatus() const;
    /// When the max age runs out; day 0 if there is none or, in a copy, if nextUpdate comes first.
    ZOVVariantTime getMaxAge() const;

private:
    friend class ZOVOcspCache;

    /// Probes for lookups.
    ZOVOcspCacheEntry(const ZOVASNInteger& serial, const ZOVFastBuffer& fingerprint,
                      const ZOVASNOctetString& issuerNameHash);
    explicit ZOVOcspCacheEntry(const ZOVASNOcspRequestCertID& id);

    unsigned long hash_ = 0;
    ZOVBuffer key_;
    // Copies share the DER, so that the cache's lock is not held for any decoding.
    ZOVBuffer der_;
    mutable std::unique_ptr<ZOVASNOcspSingleResponse> decoded_;
    ZOVBuffer issuerKeyHash_;
    int status_ = -1;
    long nextUpdate_ = 0;    // In seconds since 1970.
    long maxAgeExpiry_ = 0;  // In milliseconds since 1970.
    bool byMaxAge_ = false;
};

/// Any thread may use it, and any number of validation settings may share it.
class ZOV_API ZOVOcspCache {
public:
    /// `size` is the number of entries, as ZOVTLRUCache adjusts it.
    explicit ZOVOcspCache(unsigned long size);
    virtual ZOVString GetStats();
    virtual ~ZOVOcspCache();

    /// Stores, for each item of the request, the fresh single response with its CertID that decides (revoked before
    /// unknown before good, then the first), if that has a nextUpdate. The issuerKeyHash may differ where the
    /// response's keyHashMismatchAllowed says so, as in its checks.
    /// A valid entry stays, except that revoked replaces any other status. `maxAge` is that of the HTTP reply, or 0;
    /// a negative one converted, as for a reply that is stale already or says no-store, stores nothing.
    /// Neither status nor signature is examined: store only what has been checked. Gives 0 or an ASN code.
    int cacheResponse(const ZOVASNOcspRequest& request, const ZOVASNOcspResponse& response, unsigned long maxAge);
    /// 0 if the request has items and all are cached as good. Otherwise the first other item decides between
    /// ZOVVAL_ERR_REVOKED_CERT and ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED. `out`, unless null, receives the DER of
    /// the last SingleResponse found.
    int getResponseStatus(const ZOVASNOcspRequest& request, ZOVBuffer* out);
    /// When the entry's max age runs out; day 0 if there is no such entry or it lasts until its nextUpdate.
    ZOVVariantTime getResponseMaxAge(const ZOVASNInteger& serial, const ZOVFastBuffer& fingerprint,
                                     const ZOVASNOctetString& issuerNameHash);
    /// Removes every entry.
    void reset();

private:
    friend class ZOVOCSPManager;

    void storeAnswer(const ZOVASNOcspRequestCertID& id, ZOVASNOcspSingleResponse& answer, unsigned long maxAge);
    /// For a certificate that has turned out to be revoked.
    void dropUnlessRevoked(const ZOVASNOcspRequestCertID& id);

    ZOVTLRUCache<ZOVOcspCacheEntry> entries_;
    std::recursive_mutex storing_;  // Keeps a racing "good" from slipping in while "revoked" replaces an entry.
};
