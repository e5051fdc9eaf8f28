// Sources that answer from a fixed set of certificates and CRLs.
#pragma once

#include <zov/store/zovdatasource.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#include <memory>

/// Finds certificates by subject and CRLs by issuer: those whose name has the same DER or, if there are none, those
/// whose name compares equal. It does not tell CAs from users, nor ARLs from CRLs.
///
/// Every answer is a new container of newly decoded objects, which the caller owns. Copies share one unchanging body,
/// and any number of threads may ask at once.
class ZOV_API ZOVMemoryDataSource : public ZOVDataSource {
public:
    /// Adopts both containers, also when it throws; either may be null. Later changes to them are not seen.
    ZOVMemoryDataSource(ZOVASNCertificateContainer* certificates, ZOVASNCRLContainer* crls);
    ZOVMemoryDataSource(const ZOVMemoryDataSource& other);
    ZOVMemoryDataSource& operator=(const ZOVMemoryDataSource&) = delete;
    ~ZOVMemoryDataSource() override;

    ZOVMemoryDataSource* duplicate() const override;
    /// An empty name that is no certificate's subject gives every certificate.
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    /// A name that matches no CRL gives every CRL.
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    /// getCRLs of the empty name, whatever the URI.
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;
    ZOV_CLASS_IDENTITY("ZOVMemoryDataSource", ZOVDataSource)

    /// Everything, ordered by the DER of the name as ZOVBuffer::compare does, and then as it was given.
    virtual ZOVASNCertificateContainer* getCertificates();
    virtual ZOVASNCRLContainer* getCRLs();

private:
    friend class ZOVDNMappedMemoryDataSource;
    friend struct ZOVMemorySourceAccess;
    struct memoryBody;

    std::shared_ptr<const memoryBody> body_;
};

/// A memory source that matches names by their DER alone. A miss is always an empty container.
class ZOV_API ZOVDNMappedMemoryDataSource : public ZOVMemoryDataSource {
public:
    ZOVDNMappedMemoryDataSource(ZOVASNCertificateContainer* certificates, ZOVASNCRLContainer* crls);
    ZOVDNMappedMemoryDataSource(const ZOVDNMappedMemoryDataSource& other);
    ~ZOVDNMappedMemoryDataSource() override;

    using ZOVMemoryDataSource::getCRLs;

    ZOVDNMappedMemoryDataSource* duplicate() const override;
    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOV_CLASS_IDENTITY("ZOVDNMappedMemoryDataSource", ZOVMemoryDataSource)
};
