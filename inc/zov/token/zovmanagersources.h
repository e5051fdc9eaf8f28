// The certificates of a provider or a token, as sources and trust points for path validation. None has CRLs.
#pragma once

#include <zov/store/zovdatasource.h>
#include <zov/token/zovmanagerstore.h>

namespace zov {

/// Serves every certificate of a subject, or for the empty name all, as CA and as user certificates alike. The back
/// end's own exceptions end a search with what it has found so far.
template <class Manager>
class ZOV_API ManagerSource : public ZOVDataSource {
public:
    ~ManagerSource() override;

    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;

protected:
    static constexpr const char* kSource = kIsToken<Manager> ? "src/zovpkcs11datasource" : "src/zovcapidatasource";

    explicit ManagerSource(Manager* mgrPtr);
    ManagerSource(const ManagerSource& other);

private:
    std::unique_ptr<Manager> manager_;
};

/// Serves as CA certificates those of a subject whose own key verifies them. **Any self-signed certificate is
/// trusted**, whatever its extensions and its item's marks. The back end's exceptions pass on.
template <class Manager>
class ZOV_API ManagerTrustPoints : public ZOVDataSource {
public:
    ~ManagerTrustPoints() override;

    ZOVASNCertificateContainer* getCACertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCertificateContainer* getUserCertificates(const ZOVASNx500Name& subject) override;
    ZOVASNCRLContainer* getARLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getCRLs(const ZOVASNx500Name& issuer) override;
    ZOVASNCRLContainer* getViaURI(const ZOVString& uri) override;

protected:
    static constexpr const char* kSource = kIsToken<Manager> ? "src/zovslottrustpoints" : "src/zovcsptrustpoints";

    ManagerTrustPoints(const Manager& manager, const ZOVKRYAlgorithmFactory* factory);
    ManagerTrustPoints(const ManagerTrustPoints& other);

    std::unique_ptr<Manager> manager_;

private:
    std::unique_ptr<ZOVKRYAlgorithmFactory> factory_;
};

extern template class ManagerSource<ZOVCspManager>;
extern template class ManagerSource<ZOVSlotManager>;
extern template class ManagerTrustPoints<ZOVCspManager>;
extern template class ManagerTrustPoints<ZOVSlotManager>;

}  // namespace zov

class ZOV_API ZOVCAPIDataSource : public zov::ManagerSource<ZOVCspManager> {
public:
    /// Adopts the manager. Null throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
    explicit ZOVCAPIDataSource(ZOVCspManager* mgrPtr) : ManagerSource(mgrPtr) {}
    ZOVCAPIDataSource* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVCAPIDataSource", ZOVDataSource)
};

class ZOV_API ZOVPKCS11DataSource : public zov::ManagerSource<ZOVSlotManager> {
public:
    /// Adopts the manager. Null throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
    explicit ZOVPKCS11DataSource(ZOVSlotManager* mgrPtr) : ManagerSource(mgrPtr) {}
    ZOVPKCS11DataSource* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVPKCS11DataSource", ZOVDataSource)
};

/// The empty name is a subject like any other.
class ZOV_API ZOVCspTrustPoints : public zov::ManagerTrustPoints<ZOVCspManager> {
public:
    /// Keeps duplicates of both. A null factory means the default one.
    ZOVCspTrustPoints(const ZOVCspManager& manager, const ZOVKRYAlgorithmFactory* factory)
        : ManagerTrustPoints(manager, factory) {}
    ZOVCspTrustPoints* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVCspTrustPoints", ZOVDataSource)

    /// Stays the trust points'.
    ZOVCspManager* getCspManager() const { return manager_.get(); }
};

/// The empty name gives all trust points.
class ZOV_API ZOVSlotTrustPoints : public zov::ManagerTrustPoints<ZOVSlotManager> {
public:
    /// Keeps duplicates of both. A null factory means the default one.
    ZOVSlotTrustPoints(const ZOVSlotManager& manager, const ZOVKRYAlgorithmFactory* factory)
        : ManagerTrustPoints(manager, factory) {}
    ZOVSlotTrustPoints* duplicate() const override;
    ZOV_CLASS_IDENTITY("ZOVSlotTrustPoints", ZOVDataSource)

    /// Stays the trust points'.
    ZOVSlotManager* getSlotManager() const { return manager_.get(); }
};
