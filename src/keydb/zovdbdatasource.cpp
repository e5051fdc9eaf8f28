// Answering path validation from a key database.
#include <zov/keydb/zovdbdatasource.h>

#include "asn1/elements.h"
#include "internal/x509/exactencoding.h"
#include "runtime/owned.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbmanager.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

constexpr char kDataSource[] = "zovdbdatasource";
constexpr char kTrustPoints[] = "zovdbtrustpoints";

template <class Accept>
ZOVASNCertificateContainer* trustedCertificates(const char* source, const ZOVDBManager& manager,
                                                const ZOVASNx500Name& subject, Accept accept) {
    auto found = std::make_unique<ZOVASNCertificateContainer>(ZOV_OWNER);
    if (!manager.isKeyTableEnabled()) return found.release();
    const auto records = zov::owned(manager.getKeyRecords(ZOVDBManager::KEY_RECORD_SUBJECT_NAME, subject));
    for (unsigned long i = 0; records && i < records->size(); ++i) {
        const ZOVASNKeyRecord& record = *(*records)[i];
        long flags = 0;
        if (const int status = record.recordFlags.get_value(flags))
            zov::raise<ZOVASNException>(source, __LINE__, status);
        if ((flags & ZOVASNKeyRecordFlags::TRUSTED) == 0 || !accept(record.getCertificate())) continue;
        found->push_back(zov::decodeNew<ZOVASNx509Certificate>(zov::exactEncoding(record.getCertificate())));
    }
    return found.release();
}

ZOVASNCRLContainer* noCrls() { return new ZOVASNCRLContainer(ZOV_OWNER); }

}  // namespace

// ZOVDBDataSource

ZOVDBDataSource::ZOVDBDataSource(const ZOVDBManager& manager) : manager_(manager.duplicate()) {}
ZOVDBDataSource::ZOVDBDataSource(const ZOVDBDataSource& other) : ZOVDBDataSource(*other.manager_) {}
ZOVDBDataSource::~ZOVDBDataSource() = default;

ZOVDBDataSource* ZOVDBDataSource::duplicate() const { return new ZOVDBDataSource(*this); }

ZOVASNCertificateContainer* ZOVDBDataSource::getCACertificates(const ZOVASNx500Name& subject) {
    return trustedCertificates(kDataSource, *manager_, subject, [](const ZOVASNx509Certificate&) { return true; });
}

ZOVASNCertificateContainer* ZOVDBDataSource::getUserCertificates(const ZOVASNx500Name& subject) {
    return getCACertificates(subject);
}

ZOVASNCRLContainer* ZOVDBDataSource::getCRLs(const ZOVASNx500Name& issuer) {
    auto found = zov::owned(noCrls());
    if (!manager_->isCRLTableEnabled()) return found.release();
    const auto records = zov::owned(manager_->getCRLRecords(ZOVDBManager::CRL_RECORD_ISSUER_NAME, issuer));
    for (unsigned long i = 0; records && i < records->size(); ++i) {
        // A copy encoded anew would drop an explicit DEFAULT, and with it the signature.
        found->push_back(zov::decodeNew<ZOVASNCertificateList>(zov::exactEncoding((*records)[i]->crl)));
    }
    return found.release();
}

ZOVASNCRLContainer* ZOVDBDataSource::getARLs(const ZOVASNx500Name& issuer) { return getCRLs(issuer); }
ZOVASNCRLContainer* ZOVDBDataSource::getViaURI(const ZOVString&) { return noCrls(); }

// ZOVDBTrustPoints

ZOVDBTrustPoints::ZOVDBTrustPoints(const ZOVDBManager& manager) : manager_(manager.duplicate()) {}
ZOVDBTrustPoints::ZOVDBTrustPoints(const ZOVDBTrustPoints& other) : ZOVDBTrustPoints(*other.manager_) {}
ZOVDBTrustPoints::~ZOVDBTrustPoints() = default;

ZOVDBTrustPoints* ZOVDBTrustPoints::duplicate() const { return new ZOVDBTrustPoints(*this); }

ZOVASNCertificateContainer* ZOVDBTrustPoints::getCACertificates(const ZOVASNx500Name& subject) {
    return trustedCertificates(kTrustPoints, *manager_, subject, [](const ZOVASNx509Certificate& certificate) {
        return ZOVKRYUtility::isSelfSigned(certificate, nullptr);
    });
}

ZOVASNCertificateContainer* ZOVDBTrustPoints::getUserCertificates(const ZOVASNx500Name&) {
    return new ZOVASNCertificateContainer(ZOV_OWNER);
}

ZOVASNCRLContainer* ZOVDBTrustPoints::getARLs(const ZOVASNx500Name&) { return noCrls(); }
ZOVASNCRLContainer* ZOVDBTrustPoints::getCRLs(const ZOVASNx500Name&) { return noCrls(); }
ZOVASNCRLContainer* ZOVDBTrustPoints::getViaURI(const ZOVString&) { return noCrls(); }
