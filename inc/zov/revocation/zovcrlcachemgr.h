// A cache of CRLs by issuer, to stand in front of a slow source.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/runtime/zovexception.h>
#include <zov/store/zovdatasource.h>
#include <zov/x509/crl.h>

#include <memory>
#include <optional>
#include <vector>

class ZOVCRLCache;

/// What a source answered for one name: its CRLs, or its failure. It never changes, so threads may share it.
class ZOV_API ZOVDNCRLEntry {
public:
    /// Keeps the DER of the CRLs; the container stays the caller's. Null throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVDNCRLEntry(const ZOVVariantTime& expiry, const ZOVASNCRLContainer* crls);
    ZOVDNCRLEntry(const ZOVVariantTime& expiry, const ZOVException& failure);

    bool isExpiredAt(const ZOVVariantTime& now) const;
    /// Null unless the entry holds a failure.
    const ZOVException* getException() const;
    /// New copies, which the caller owns. An entry that holds a failure throws ZOV_ERR_INVALID_DATA.
    ZOVASNCRLContainer* getCRLList() const;

private:
    ZOVVariantTime expiry_;
    std::vector<std::shared_ptr<const zov::SharedCrl>> crlList_;  // Whose copies share their entries.
    std::optional<ZOVException> exception_;
};

/// Remembers another source's CRLs and ARLs, each kind apart, under the DER of the name that was asked for.
///
/// An answer is kept for the entry lifetime or until its earliest nextUpdate. A ZOVException of the source is kept for
/// 300 seconds, and is always thrown as a plain ZOVException. A full cache drops only expired entries, and lets new
/// answers pass uncached. Copies share the cache and have a source each: give every thread its own.
class ZOV_API ZOVCRLCacheManager : public ZOVDataSource {
public:
    static constexpr unsigned long defaultCacheEntryLife = 43200;
    static constexpr unsigned long defaultCacheSize = 50;

    /// Works with a duplicate of `source`. The lifetime is in seconds; 0 for either number means its default.
    ZOVCRLCacheManager(ZOVDataSource& source, unsigned long entryLifetime, unsigned long maxEntries);
    ZOVCRLCacheManager(const ZOVCRLCacheManager& other);
    ZOVCRLCacheManager& operator=(const ZOVCRLCacheManager&) = delete;
    ~ZOVCRLCacheManager() override;

    ZOVCRLCacheManager* duplicate() const override;
    /// Certificates and URIs are not cached.
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;
    /// The shared cache's counters and hit ratio, as one line.
    ZOVString GetStats() override;
    ZOV_CLASS_IDENTITY("ZOVCRLCacheManager", ZOVDataSource)

    /// getARLs or getCRLs. A source that answers with a null pointer throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer, bool authorityLists);

private:
    std::unique_ptr<ZOVDataSource> cacheSource_;
    std::shared_ptr<ZOVCRLCache> sharedCache_;
};
