// Where path validation finds certificates, trust points and revocation lists.
#pragma once

#include <zov/runtime/zovidentity.h>

class ZOVASNCRLContainer;
class ZOVASNCertificateContainer;
class ZOVASNx500Name;

/// Every source and container that an operation returns is new, and the caller deletes it.
class ZOV_API ZOVDataSource {
public:
    virtual ~ZOVDataSource();

    virtual ZOVDataSource* duplicate() const = 0;
    virtual ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) = 0;
    virtual ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) = 0;
    /// The lists that revoke authorities, and those that revoke any certificate.
    virtual ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) = 0;
    virtual ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) = 0;
    /// The lists at a distribution point.
    virtual ZOVASNCRLContainer* getViaURI(const ZOVString& uri) = 0;
    /// Figures about the source's work, as text; empty unless it keeps some.
    virtual ZOVString GetStats();

    ZOV_ROOT_IDENTITY("ZOVDataSource")
};
