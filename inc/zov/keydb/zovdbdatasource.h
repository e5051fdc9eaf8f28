// A key database as a source for path validation.
#pragma once

#include <zov/store/zovdatasource.h>

#include <memory>

class ZOVDBManager;

/// The trusted certificates and all the CRLs of a database. It keeps a duplicate of the manager, and does not lock.
/// No answer is null; what the manager throws passes on.
class ZOV_API ZOVDBDataSource : public ZOVDataSource {
public:
    explicit ZOVDBDataSource(const ZOVDBManager& manager);
    ZOVDBDataSource(const ZOVDBDataSource& other);
    ZOVDBDataSource& operator=(const ZOVDBDataSource&) = delete;
    ~ZOVDBDataSource() override;

    ZOVDBDataSource* duplicate() const override;
    /// Both give the same certificates, those with a private key among them.
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    /// Both give the same lists, whatever their dates.
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    /// Always empty.
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;

    ZOV_CLASS_IDENTITY("ZOVDBDataSource", ZOVDataSource)

    /// The source's own manager, which goes with it.
    ZOVDBManager* getDBManager() const { return manager_.get(); }

private:
    std::unique_ptr<ZOVDBManager> manager_;
};

/// The trust anchors of a database. It keeps a duplicate of the manager, and does not lock.
class ZOV_API ZOVDBTrustPoints : public ZOVDataSource {
public:
    explicit ZOVDBTrustPoints(const ZOVDBManager& manager);
    ZOVDBTrustPoints(const ZOVDBTrustPoints& other);
    ZOVDBTrustPoints& operator=(const ZOVDBTrustPoints&) = delete;
    ~ZOVDBTrustPoints() override;

    ZOVDBTrustPoints* duplicate() const override;
    /// The certificates that are both trusted and self-signed.
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    /// These are always empty.
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;

    ZOV_CLASS_IDENTITY("ZOVDBTrustPoints", ZOVDataSource)

private:
    std::unique_ptr<ZOVDBManager> manager_;
};
