// A directory as a source of certificates and CRLs.
#pragma once

#include <zov/revocation/zovdirmanager.h>
#include <zov/store/zovdatasource.h>

#include <memory>

/// Passes every lookup to its manager, and the manager's results and exceptions back.
class ZOV_API ZOVDIRDataSource : public ZOVDataSource {
public:
    /// Adopts the manager. Null throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
    explicit ZOVDIRDataSource(ZOVDIRManager* manager);
    /// The copy has a duplicate of the manager.
    ZOVDIRDataSource(const ZOVDIRDataSource& other);
    ZOVDIRDataSource& operator=(const ZOVDIRDataSource&) = delete;
    ~ZOVDIRDataSource() override;

    ZOVDIRDataSource* duplicate() const override;
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;
    ZOV_CLASS_IDENTITY("ZOVDIRDataSource", ZOVDataSource)

private:
    std::unique_ptr<ZOVDIRManager> manager_;
};
