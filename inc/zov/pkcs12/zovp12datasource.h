// The certificates of a key store, as a source for path validation.
#pragma once

#include <zov/store/zovdatasource.h>

#include <memory>

class ZOVDataStore;

/// Works over any kind of store, of which it keeps a duplicate. It does not lock.
class ZOV_API ZOVP12DataSource : public ZOVDataSource {
public:
    explicit ZOVP12DataSource(const ZOVDataStore& store);
    ZOVP12DataSource(const ZOVP12DataSource& other);
    ZOVP12DataSource& operator=(const ZOVP12DataSource&) = delete;
    ~ZOVP12DataSource() override;

    ZOVDataSource* duplicate() const override;
    /// The certificates with this subject, or all for an empty name; first those without a key, then those with one.
    /// Only one that is both untrusted and self-signed is left out. A name without a value throws ZOVASNException.
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    /// What getCACertificates gives.
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    /// These three are always empty, whatever the store holds.
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;

    ZOV_CLASS_IDENTITY("ZOVP12DataSource", ZOVDataSource)

private:
    std::unique_ptr<ZOVDataStore> store_;
};
