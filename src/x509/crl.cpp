// The schemas of a CRL, and their dumps.

#include <zov/x509/crl.h>

#include "asn1/elements.h"
#include "x509/x509support.h"

#include <ostream>

namespace {

void dumpEntries(std::ostream& out, const zov::RawRevokedCertificates& list) {
    unsigned char* octets = nullptr;
    unsigned int length = 0;
    if (list.get_value(octets, length) != 0) out << "bad get_value ";
    ZOVASNCBuffer rest(list.bytes());
    ZOVASNRevokedCertificate entry;
    while (rest.data_len > 0) {
        if (entry.read(rest) != 0) {
            out << "bad ZOVASNRevokedCertificate ";
            return;
        }
        entry.dump(out);
    }
}

void dumpEntries(std::ostream& out, const ZOVASNRevokedCertificates& list) {
    out << "\n " << std::dec << list.size() << " revoked certs.";
    const char* separator = "";
    for (const ZOVASNRevokedCertificate& entry : list) {
        entry.dump(out << separator);
        separator = ", ";
    }
}

template <class Entries>
std::ostream& dumpBody(std::ostream& out, const zov::TBSCertListOf<Entries>& body) {
    out << " Issuer [" << body.issuer.getRFC2253String(false, ZOV_UTF8_STRING).view() << ']';
    body.thisUpdate.dump(out << "\n thisUpdate: ");
    body.nextUpdate.dump(out << "\n nextUpdate: ");
    body.crlExtensions.value.dump(out << "\n crlExtensions: ");
    if (body.revokedCertificates.is_present()) dumpEntries(out << "\n revokedCertificates: ", body.revokedCertificates);
    return out;
}

}  // namespace

ZOVASNRevokedCertificate::ZOVASNRevokedCertificate(ZOVASNSecurityType /*security*/) : ZOVASNSequence(ASN_NORMAL) {
    register_children(userCertificate, revocationDate, optional(crlEntryExtensions));
    defer_parent_check();
}
ZOVASNRevokedCertificate::~ZOVASNRevokedCertificate() = default;

std::ostream& ZOVASNRevokedCertificate::dump(std::ostream& out) const {
    zov::printIntegerHex(out << "\n S#= ", userCertificate);
    revocationDate.dump(out << "\n date= ");
    return crlEntryExtensions.dump(out << "\n extensions= ");
}

ZOVASNRevokedCertificates::ZOVASNRevokedCertificates(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}
ZOVASNRevokedCertificates::~ZOVASNRevokedCertificates() = default;

zov::RawRevokedCertificates::RawRevokedCertificates() {
    init_type(kSequenceTag);
    set_generate_constructed(true);
}

bool zov::RawRevokedCertificates::check_type(unsigned int tag, int tagClass) const {
    return tag == kSequenceTag && tagClass == ASN_UNIVERSAL;
}

void zov::RawRevokedCertificates::invalidate_value(ZOVASNInvalidateType kind) {
    index_.reset();
    ZOVASNAny::invalidate_value(kind);
}

template <class Entries>
zov::TBSCertListOf<Entries>::TBSCertListOf(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(optional(version), signature, issuer, thisUpdate, optional(nextUpdate),
                      optional(revokedCertificates), optional(crlExtensions));
}

ZOVASNTBSCertList::ZOVASNTBSCertList(ZOVASNSecurityType security) : TBSCertListOf(security) {}
ZOVASNTBSCertList::~ZOVASNTBSCertList() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNTBSCertList)

int ZOVASNTBSCertList::read(ZOVASNCBuffer& in) {
    const zov::Bytes unread = in.bytes();
    const int status = TBSCertListOf::read(in);
    // A failed read consumes nothing.
    savedEncoding_.assign(unread.first(unread.size() - in.data_len));
    return status;
}

const ZOVASNBuffer& savedEncodingOf(const ZOVASNTBSCertList& tbs) { return tbs.savedEncoding_; }

bool zov::savedEncodingIsCurrent(const ZOVASNTBSCertList& tbs) {
    if (savedEncodingOf(tbs).data_len == 0) return false;
    ZOVASNTBSCertList saved;
    ZOVASNCBuffer view = savedEncodingOf(tbs);
    return saved.read(view) == 0 && ZOVASNObject::compare(saved, tbs) == 0;
}

ZOVASNCertificateList::ZOVASNCertificateList(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(tbsCertList, signatureAlgorithm, signatureValue);
}
ZOVASNCertificateList::~ZOVASNCertificateList() = default;
std::ostream& ZOVASNCertificateList::dump(std::ostream& out) const { return dumpBody(out, tbsCertList); }

ZOVASNTBSCertListEx::ZOVASNTBSCertListEx(ZOVASNSecurityType security) : TBSCertListOf(security) {}
ZOVASNTBSCertListEx::~ZOVASNTBSCertListEx() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNTBSCertListEx)

ZOVASNCertificateListEx::ZOVASNCertificateListEx(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(tbsCertList, signatureAlgorithm, signatureValue);
}
ZOVASNCertificateListEx::~ZOVASNCertificateListEx() = default;
std::ostream& ZOVASNCertificateListEx::dump(std::ostream& out) const { return dumpBody(out, tbsCertList); }

ZOVASNCRLContainer::ZOVASNCRLContainer(const ZOVOwnership& ownership) : ZOVASNTemplateContainer(ownership) {}
ZOVASNCRLContainer::~ZOVASNCRLContainer() = default;
