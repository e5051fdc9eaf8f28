// A directory as a source of certificates and CRLs.
#include <zov/revocation/zovdirdatasrc.h>

#include <zov/runtime/zovdiagnostics.h>

namespace {

// Answers look-ups by name or URI by passing them to the matching method of a directory manager
// and returning its result unchanged. It keeps no results, and exceptions from the manager reach
// the caller. Each copy of the source works through its own duplicate of the manager.
constexpr char kSource[] = "zovdirdatasrc";

}  // namespace

ZOVDIRDataSource::ZOVDIRDataSource(ZOVDIRManager* manager) : manager_(manager) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::ctor");
    // The look-ups and the copy constructor use manager_ without a check, so null has to be
    // refused here.
    if (!manager) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "dirMgrPtr is NULL");
}

ZOVDIRDataSource::ZOVDIRDataSource(const ZOVDIRDataSource& other)
    : ZOVDataSource(other), manager_(other.manager_->duplicate()) {}

ZOVDIRDataSource::~ZOVDIRDataSource() { ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::dtor"); }

// The caller owns the result. ZOVCRLCacheManager, for one, keeps such a duplicate as the source
// behind its table.
ZOVDIRDataSource* ZOVDIRDataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::duplicate");
    return new ZOVDIRDataSource(*this);
}

ZOVASNCertificateContainer* ZOVDIRDataSource::getCACertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::getCACertificates");
    return manager_->getCACertificates(subject);
}

ZOVASNCertificateContainer* ZOVDIRDataSource::getUserCertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::getUserCertificates");
    return manager_->getUserCertificates(subject);
}

ZOVASNCRLContainer* ZOVDIRDataSource::getARLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::getARLs");
    return manager_->getARLs(issuer);
}

ZOVASNCRLContainer* ZOVDIRDataSource::getCRLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::getCRLs");
    return manager_->getCRLs(issuer);
}

ZOVASNCRLContainer* ZOVDIRDataSource::getViaURI(const ZOVString& uri) {
    ZOV_TRACE_SCOPE(ZOVTrace::DIR, "ZOVDIRDataSource::getViaURI");
    return manager_->getViaURI(uri);
}
