// The schemas of a CRL, and their dumps.

#include <zov/x509/crl.h>

#include "asn1/elements.h"
#include "asn1/readstate.h"
#include "x509/x509support.h"

#include <cstdint>
#include <ostream>

namespace {

void dumpEntries(std::ostream& out, const zov::RawRevokedCertificates& list) {
    const zov::Bytes entries = list.bytes();
    // Only where get_value fails is there no storage at all, not even that of an empty list. get_value itself would
    // copy octets that are borrowed.
    if (!entries.data()) out << "bad get_value ";
    ZOVASNCBuffer rest(entries);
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
    init_type(tagOf(kSequenceIdentifier));
    set_generate_constructed(true);
}

bool zov::RawRevokedCertificates::check_type(unsigned int tag, int tagClass) const {
    return tag == tagOf(kSequenceIdentifier) && tagClass == ASN_UNIVERSAL;
}

void zov::RawRevokedCertificates::invalidate_value(ZOVASNInvalidateType kind) {
    index_.reset();
    ZOVASNAny::invalidate_value(kind);
    // After the inherited call, whose invalidate_encoding() would take a new value for a lending.
    lentAsRead_ = false;
}

// Not a change of the value: the saved bytes of the signed part take the entries as they stand, so that octets changed
// in place are what they give, and octets left alone keep the CRL's received encoding.
void zov::RawRevokedCertificates::invalidate_encoding() const {
    index_.reset();
    const ZOVASNObject* const above = get_parent();
    lentAsRead_ = lentAsRead_ || (above && ReadState::unchanged(*above));
    ZOVASNAny::invalidate_encoding();
}

template <class Entries>
zov::TBSCertListOf<Entries>::TBSCertListOf(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(optional(version), signature, issuer, thisUpdate, optional(nextUpdate),
                      optional(revokedCertificates), optional(crlExtensions));
}

ZOVASNTBSCertList::ZOVASNTBSCertList(ZOVASNSecurityType security) : TBSCertListOf(security) {}
ZOVASNTBSCertList::~ZOVASNTBSCertList() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNTBSCertList)

// The entries keep their content octets, so read() need only keep what surrounds them. The entries' decode_value says
// where those octets began; a hook would do as well, but a hook that ran keeps the part from being marked as read.
int ZOVASNTBSCertList::read(ZOVASNCBuffer& in) {
    const zov::Bytes unread = in.bytes();
    entriesAt_ = nullptr;
    const int status = TBSCertListOf::read(in);
    revokedCertificates.lentAsRead_ = false;
    // A failed read consumes nothing.
    const zov::Bytes consumed = unread.first(unread.size() - in.data_len);
    const std::size_t entries = revokedCertificates.bytes().size();
    // The list has a definite length, so its content octets lie in one piece among the bytes read. A start outside
    // them wraps round to a large offset.
    const std::uintptr_t at =
        reinterpret_cast<std::uintptr_t>(entriesAt_) - reinterpret_cast<std::uintptr_t>(consumed.data());
    entriesInside_ = status == 0 && entriesAt_ && at <= consumed.size() && entries <= consumed.size() - at;
    entriesAt_ = nullptr;
    if (entriesInside_) {
        receivedHead_.assign(consumed.first(at));
        receivedTail_.assign(consumed.subspan(at + entries));
    } else {
        receivedHead_.assign(consumed);
        receivedTail_.clear();
    }
    return status;
}

namespace {

bool decodesTo(const ZOVASNBuffer& bytes, const ZOVASNTBSCertList& tbs) {
    ZOVASNTBSCertList decoded;
    ZOVASNCBuffer view = bytes;
    return decoded.read(view) == 0 && view.data_len == 0 && ZOVASNObject::compare(decoded, tbs) == 0;
}

}  // namespace

// While the signed part is as read, its mark says so. Lending the entries' octets writable drops the mark, although
// these bytes take the entries as they stand: after a lending, and no new value of the entries since, whether
// anything else has changed is told by decoding the bytes, which nothing else can tell once the mark is down.
ZOVASNBuffer savedEncodingOf(const ZOVASNTBSCertList& tbs) {
    const bool asRead = zov::ReadState::unchanged(tbs);
    ZOVASNBuffer saved;
    if (!asRead && !tbs.entriesLentAsRead()) return saved;
    if (!tbs.entriesInside_) {
        saved.assign(tbs.receivedHead_.bytes());
    } else {
        const zov::Bytes entries = tbs.revokedCertificates.bytes();
        saved.reserve(std::size_t{tbs.receivedHead_.data_len} + entries.size() + tbs.receivedTail_.data_len);
        saved.append(tbs.receivedHead_.bytes());
        saved.append(entries);
        saved.append(tbs.receivedTail_.bytes());
    }
    if (!asRead && !decodesTo(saved, tbs)) saved.clear();
    return saved;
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
