// The certificates of a key store, as a source for path validation.
#include <zov/pkcs12/zovp12datasource.h>

#include "runtime/owned.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/store/zovdatastore.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

namespace {

constexpr char kSource[] = "zovp12datasource";

template <class Index>
void collect(const ZOVDataStore& store, Index index, const ZOVASNx500Name& subject, ZOVASNCertificateContainer& found) {
    const auto items = zov::owned(store.getItems(index, subject));
    for (const auto* item : *items) {
        auto certificate = std::make_unique<ZOVASNx509Certificate>();
        item->getCertificate(*certificate);
        if (item->isTrusted() || !ZOVKRYUtility::isSelfSigned(*certificate, nullptr)) {
            found.push_back(std::move(certificate));
        }
    }
}

}  // namespace

ZOVP12DataSource::ZOVP12DataSource(const ZOVDataStore& store) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::ctor");
    store_.reset(store.duplicate());
}

ZOVP12DataSource::ZOVP12DataSource(const ZOVP12DataSource& other)
    : ZOVDataSource(other), store_(other.store_->duplicate()) {}

ZOVP12DataSource::~ZOVP12DataSource() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::dtor");
    store_.reset();
}

ZOVDataSource* ZOVP12DataSource::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::duplicate");
    return new ZOVP12DataSource(*this);
}

ZOVASNCertificateContainer* ZOVP12DataSource::getCACertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::getCACertificates");
    ZOVASNBuffer text;
    ZOV_CHECK_ASN(subject.get_value_UTF8(text));
    // An empty name renders as a lone separator.
    const bool all = text.data_len <= 1;

    auto found = std::make_unique<ZOVASNCertificateContainer>(ZOV_OWNER);
    collect(*store_, all ? ZOVDataStore::CERT_INDEX_ALL : ZOVDataStore::CERT_INDEX_SUBJECT_NAME, subject, *found);
    collect(*store_, all ? ZOVDataStore::KEYCERT_INDEX_ALL : ZOVDataStore::KEYCERT_INDEX_SUBJECT_NAME, subject, *found);
    return found.release();
}

ZOVASNCertificateContainer* ZOVP12DataSource::getUserCertificates(const ZOVASNx500Name& subject) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::getUserCertificates");
    return getCACertificates(subject);
}

ZOVASNCRLContainer* ZOVP12DataSource::getARLs(const ZOVASNx500Name& issuer) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::getARLs");
    return getCRLs(issuer);
}

ZOVASNCRLContainer* ZOVP12DataSource::getCRLs(const ZOVASNx500Name&) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVP12DataSource::getCRLs");
    return new ZOVASNCRLContainer(ZOV_OWNER);
}

ZOVASNCRLContainer* ZOVP12DataSource::getViaURI(const ZOVString&) { return new ZOVASNCRLContainer(ZOV_OWNER); }
