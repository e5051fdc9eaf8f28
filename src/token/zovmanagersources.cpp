// The data sources and trust points over a provider or a token.
#include <zov/token/zovmanagersources.h>

#include "runtime/owned.h"
#include "token/managers.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/token/zovbackendexceptions.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

#define ZOV_TRACE_SOURCE(text)                                             \
    ZOV_TRACE_SCOPE(kIsToken<Manager> ? ZOVTrace::PKCS11 : ZOVTrace::CAPI, \
                    kIsToken<Manager> ? "ZOVPKCS11DataSource::" text : "ZOVCAPIDataSource::" text)
#define ZOV_TRACE_TRUST_AS(tokenText, providerText)                      \
    ZOV_TRACE_SCOPE(kIsToken<Manager> ? ZOVTrace::PKCS11 : ZOVTrace::DB, \
                    kIsToken<Manager> ? "ZOVSlotTrustPoints::" tokenText : "ZOVCspTrustPoints::" providerText)
#define ZOV_TRACE_TRUST(text) ZOV_TRACE_TRUST_AS(text, text)

namespace zov {
namespace {

template <class Manager>
using BackendException = std::conditional_t<kIsToken<Manager>, ZOVPKCS11Exception, ZOVCAPIException>;

template <class Manager>
auto search(const Manager& manager, const ZOVASNx500Name& subject, bool all) {
    return owned(
        certificatesOf(manager, all ? ZOVDataStore::CERT_INDEX_ALL : ZOVDataStore::CERT_INDEX_SUBJECT_NAME, subject));
}

std::unique_ptr<ZOVASNx509Certificate> decoded(const ZOVCertItem& item) {
    auto certificate = std::make_unique<ZOVASNx509Certificate>();
    item.getCertificate(*certificate);
    return certificate;
}

bool encodesAsEmptyName(const ZOVASNx500Name& name) {
    ZOVASNBuffer der;
    return name.write(der) == 0 && der.data_len == 2;
}

}  // namespace

// ManagerSource

template <class Manager>
ManagerSource<Manager>::ManagerSource(Manager* mgrPtr) : manager_(mgrPtr) {
    ZOV_TRACE_SOURCE("ctor");
    if (!manager_) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "mgrPtr is NULL");
}

template <class Manager>
ManagerSource<Manager>::ManagerSource(const ManagerSource& other)
    : ZOVDataSource(other), manager_(other.manager_->duplicate()) {}

template <class Manager>
ManagerSource<Manager>::~ManagerSource() {
    ZOV_TRACE_SOURCE("dtor");
    manager_.reset();
}

template <class Manager>
ZOVASNCertificateContainer* ManagerSource<Manager>::getCACertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SOURCE("getCACertificates");
    auto found = std::make_unique<ZOVASNCertificateContainer>(ZOV_OWNER);
    ZOVASNBuffer text;
    ZOV_CHECK_ASN(subject.get_value_UTF8(text));
    try {
        // The empty name's text is a lone separator.
        const auto items = search(*manager_, subject, text.data_len < 2);
        for (const ZOVCertItem* item : *items) found->push_back(decoded(*item));
    } catch (const BackendException<Manager>&) {
        // A token that is away must not keep a validation from asking its other sources.
    }
    return found.release();
}

template <class Manager>
ZOVASNCertificateContainer* ManagerSource<Manager>::getUserCertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SOURCE("getUserCertificates");
    return getCACertificates(subject);
}

template <class Manager>
ZOVASNCRLContainer* ManagerSource<Manager>::getARLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SOURCE("getARLs");
    return getCRLs(issuer);
}

template <class Manager>
ZOVASNCRLContainer* ManagerSource<Manager>::getCRLs(const ZOVASNx500Name&) {
    ZOV_TRACE_SOURCE("getCRLs");
    return new ZOVASNCRLContainer(ZOV_OWNER);
}

template <class Manager>
ZOVASNCRLContainer* ManagerSource<Manager>::getViaURI(const ZOVString&) {
    return new ZOVASNCRLContainer(ZOV_OWNER);
}

// ManagerTrustPoints

template <class Manager>
ManagerTrustPoints<Manager>::ManagerTrustPoints(const Manager& manager, const ZOVKRYAlgorithmFactory* factory)
    : manager_(manager.duplicate()),
      factory_((factory ? factory : ZOVKRYUtility::getDefaultAlgorithmFactory())->duplicate()) {
    ZOV_TRACE_TRUST_AS("ZOVSlotTrustPoints()", "ZOVCspTrustPoints()");
}

template <class Manager>
ManagerTrustPoints<Manager>::ManagerTrustPoints(const ManagerTrustPoints& other)
    : ZOVDataSource(other), manager_(other.manager_->duplicate()), factory_(other.factory_->duplicate()) {
    ZOV_TRACE_TRUST_AS("ZOVSlotTrustPoints(ZOVSlotTrustPoints&)", "ZOVCspTrustPoints(ZOVCspTrustPoints&)");
}

template <class Manager>
ManagerTrustPoints<Manager>::~ManagerTrustPoints() {
    ZOV_TRACE_TRUST_AS("~ZOVSlotTrustPoints()", "~ZOVCspTrustPoints()");
    manager_.reset();
    factory_.reset();
}

template <class Manager>
ZOVASNCertificateContainer* ManagerTrustPoints<Manager>::getCACertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_TRUST("getCACertificates()");
    auto found = std::make_unique<ZOVASNCertificateContainer>(ZOV_OWNER);
    const auto items = search(*manager_, subject, kIsToken<Manager> && encodesAsEmptyName(subject));
    for (const ZOVCertItem* item : *items) {
        auto certificate = decoded(*item);
        if (ZOVKRYUtility::isSelfSigned(*certificate, factory_.get())) found->push_back(std::move(certificate));
    }
    return found.release();
}

template <class Manager>
ZOVASNCertificateContainer* ManagerTrustPoints<Manager>::getUserCertificates(const ZOVASNx500Name&) {
    ZOV_TRACE_TRUST("getUserCertificates()");
    return new ZOVASNCertificateContainer(ZOV_OWNER);
}

template <class Manager>
ZOVASNCRLContainer* ManagerTrustPoints<Manager>::getARLs(const ZOVASNx500Name&) {
    ZOV_TRACE_TRUST("getARLs()");
    return new ZOVASNCRLContainer(ZOV_OWNER);
}

template <class Manager>
ZOVASNCRLContainer* ManagerTrustPoints<Manager>::getCRLs(const ZOVASNx500Name&) {
    ZOV_TRACE_TRUST("getCRLs()");
    return new ZOVASNCRLContainer(ZOV_OWNER);
}

template <class Manager>
ZOVASNCRLContainer* ManagerTrustPoints<Manager>::getViaURI(const ZOVString&) {
    return new ZOVASNCRLContainer(ZOV_OWNER);
}

template class ManagerSource<ZOVCspManager>;
template class ManagerSource<ZOVSlotManager>;
template class ManagerTrustPoints<ZOVCspManager>;
template class ManagerTrustPoints<ZOVSlotManager>;

}  // namespace zov

ZOVCAPIDataSource* ZOVCAPIDataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::CAPI, "ZOVCAPIDataSource::duplicate");
    return new ZOVCAPIDataSource(*this);
}

ZOVPKCS11DataSource* ZOVPKCS11DataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::PKCS11, "ZOVPKCS11DataSource::duplicate");
    return new ZOVPKCS11DataSource(*this);
}

ZOVCspTrustPoints* ZOVCspTrustPoints::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspTrustPoints::duplicate()");
    return new ZOVCspTrustPoints(*this);
}

ZOVSlotTrustPoints* ZOVSlotTrustPoints::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::PKCS11, "ZOVSlotTrustPoints::duplicate()");
    return new ZOVSlotTrustPoints(*this);
}
