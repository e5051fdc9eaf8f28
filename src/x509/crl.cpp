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
    register_members(*this, userCertificate, revocationDate, optional(crlEntryExtensions));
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
    // Inside a read the inherited call does not reach invalidate_encoding(), and the old index must go all the same.
    index_.reset();
    ZOVASNAny::invalidate_value(kind);
}

// Every road that may change the octets comes here, get_value handing them out for writing included.
void zov::RawRevokedCertificates::invalidate_encoding() const {
    index_.reset();
    ZOVASNAny::invalidate_encoding();
}

template <class Entries>
zov::TBSCertListOf<Entries>::TBSCertListOf(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, optional(version), signature, issuer, thisUpdate, optional(nextUpdate),
                     optional(revokedCertificates), optional(crlExtensions));
}

// The bytes that this part hands on take the entries' octets as they stand (savedEncodingOf), so that a write through
// the pointer that get_value lends changes nothing that its mark vouches for.
ZOVASNTBSCertList::ZOVASNTBSCertList(ZOVASNSecurityType security) : TBSCertListOf(security) {
    zov::ReadState::takeOctetsAsTheyStand(revokedCertificates);
}
ZOVASNTBSCertList::~ZOVASNTBSCertList() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNTBSCertList)

// The entries keep their content octets, so read() need only keep what surrounds them. The entries' decode_value says
// where those octets began; a hook would do as well, but a hook that ran keeps the part from being marked as read.
int ZOVASNTBSCertList::read(ZOVASNCBuffer& in) {
    const zov::Bytes unread = in.bytes();
    entriesAt_ = nullptr;
    const int status = TBSCertListOf::read(in);
    // A failed read consumes nothing.
    const zov::Bytes consumed = consumedFrom(unread, in);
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

// While the signed part is as read, its mark says so, and the entries' octets in these bytes are those that the tree
// holds now: their being handed out for writing, the one change that leaves the mark standing, is seen as it stands.
ZOVASNBuffer savedEncodingOf(const ZOVASNTBSCertList& tbs) {
    ZOVASNBuffer saved;
    if (!zov::ReadState::unchanged(tbs)) return saved;
    if (!tbs.entriesInside_) {
        saved.assign(tbs.receivedHead_.bytes());
    } else {
        const zov::Bytes entries = tbs.revokedCertificates.bytes();
        saved.reserve(std::size_t{tbs.receivedHead_.data_len} + entries.size() + tbs.receivedTail_.data_len);
        saved.append(tbs.receivedHead_.bytes());
        saved.append(entries);
        saved.append(tbs.receivedTail_.bytes());
    }
    return saved;
}

ZOVASNCertificateList::ZOVASNCertificateList(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, tbsCertList, signatureAlgorithm, signatureValue);
}
ZOVASNCertificateList::~ZOVASNCertificateList() = default;
std::ostream& ZOVASNCertificateList::dump(std::ostream& out) const { return dumpBody(out, tbsCertList); }

ZOVASNTBSCertListEx::ZOVASNTBSCertListEx(ZOVASNSecurityType security) : TBSCertListOf(security) {}
ZOVASNTBSCertListEx::~ZOVASNTBSCertListEx() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNTBSCertListEx)

ZOVASNCertificateListEx::ZOVASNCertificateListEx(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, tbsCertList, signatureAlgorithm, signatureValue);
}
ZOVASNCertificateListEx::~ZOVASNCertificateListEx() = default;
std::ostream& ZOVASNCertificateListEx::dump(std::ostream& out) const { return dumpBody(out, tbsCertList); }

ZOVASNCRLContainer::ZOVASNCRLContainer(const ZOVOwnership& ownership) : ZOVASNTemplateContainer(ownership) {}
ZOVASNCRLContainer::~ZOVASNCRLContainer() = default;
