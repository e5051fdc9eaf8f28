// The source that downloads CRLs from HTTP distribution points.
#pragma once

#include <zov/revocation/zovhttpcrlclient.h>
#include <zov/revocation/zovlrucache.h>
#include <zov/store/zovdatasource.h>
#include <zov/x509/crl.h>

#include <memory>

/// A downloaded CRL, keyed by its URI. Copies share its DER, and may live on different threads.
class ZOV_API ZOVCRLHttpCacheEntry {
public:
    /// A key to search with. It holds no CRL and is never valid.
    explicit ZOVCRLHttpCacheEntry(const ZOVString& uri);
    /// Good for `maxAge` seconds from now. Throws as ZOVHttpDataSource::setCRLEncoding does.
    /// The client that fetched `body` is not kept, since an entry never asks again.
    ZOVCRLHttpCacheEntry(ZOVSharedPtr<ZOVHttpCRLClient>& client, const ZOVString& uri, ZOVBuffer& body, int maxAge);
    ZOVCRLHttpCacheEntry(const ZOVCRLHttpCacheEntry& other);
    ZOVCRLHttpCacheEntry& operator=(const ZOVCRLHttpCacheEntry& other);
    ~ZOVCRLHttpCacheEntry() = default;

    unsigned long Hash() const;
    /// Whether the URIs are the same, case included.
    bool operator==(const ZOVCRLHttpCacheEntry& other) const;
    bool Compare(const ZOVCRLHttpCacheEntry& other) const;
    /// Whether the max age has yet to run out. It sends nothing.
    bool Valid();

    /// The DER of the CRL.
    const ZOVBuffer& getCRLEncoding() const { return crl_; }

private:
    friend class ZOVHttpDataSource;

    ZOVString uri_;
    ZOVBuffer crl_;
    long expiry_ = 0;                               // Milliseconds since 1970; a key's 0 has passed.
    std::shared_ptr<const zov::SharedCrl> shared_;  // Lends its entries to the copies that the source hands out.
};

/// Answers getViaURI only; the lookups by name give empty containers. It verifies nothing that it downloads.
/// Copies share the client and the cache, duplicates only the cache.
class ZOV_API ZOVHttpDataSource : public ZOVDataSource {
public:
    /// Adopts `client`; null means one that takes 204800 bytes within 30 seconds. With `useCache`, a CRL is kept for
    /// the max age of its response in a ZOVTLRUCache of `cacheSize`, and not at all if that is 0 or less.
    ZOVHttpDataSource(ZOVHttpCRLClient* client, bool useCache, unsigned int cacheSize);
    ZOVHttpDataSource(const ZOVHttpDataSource& other);
    ZOVHttpDataSource& operator=(const ZOVHttpDataSource&) = delete;
    ~ZOVHttpDataSource() override;

    ZOVHttpDataSource* duplicate() const override;
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    /// One CRL, or none after any failure, which is traced and not remembered.
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;
    /// The cache's line of statistics.
    ZOVString GetStats() override;

    static ZOVString getClassName();
    /// True for its own name alone, in any case.
    bool isKindOf(const ZOVString& kind) const override;
    ZOVString getInstanceName() const override;

    /// Decodes DER, else Base64, else the first PEM block. Throws ZOVException if none is a CRL.
    static void setCRLEncoding(const ZOVASNCBuffer& data, ZOVASNCertificateList& crl);

private:
    int download(const ZOVString& uri, ZOVBuffer& response);

    ZOVSharedPtr<ZOVHttpCRLClient> client_;
    ZOVSharedPtr<ZOVTLRUCache<ZOVCRLHttpCacheEntry>> cache_;
    bool useCache_;
};
