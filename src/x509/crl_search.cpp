// Looking a serial number up in the undecoded entries of a CRL.
//
// Nearly every entry is short, plain DER about another certificate, and is stepped over in place. The stepping only
// ever accepts what the engine would: whatever else comes up, the engine decodes it and has the last word.

#include <zov/x509/crl.h>

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/generalname.h>

#include <algorithm>

namespace {

using zov::Bytes;

constexpr char kSource[] = "x509";

enum Identifier : unsigned char {
    kBoolean = 0x01,
    kInteger = 0x02,
    kOctetString = 0x04,
    kObjectID = 0x06,
    kUTCTime = 0x17,
    kGeneralizedTime = 0x18,
    kSequence = 0x30
};

bool sameBytes(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

/// Takes the next element off `in` and gives its content, if it has this identifier and 1 to 127 octets of content.
/// Otherwise gives nothing and takes nothing.
Bytes take(Bytes& in, Identifier identifier) {
    if (in.size() < 2 || in[0] != identifier) return {};
    const size_t length = in[1];
    if (length == 0 || length > 127 || length > in.size() - 2) return {};
    const Bytes content = in.subspan(2, length);
    in = in.subspan(2 + length);
    return content;
}

/// The two forms of RFC 5280, 4.1.2.5.
bool takePlainTime(Bytes& in) {
    const bool general = !in.empty() && in[0] == kGeneralizedTime;
    const size_t yearDigits = general ? 4 : 2;
    const Bytes text = take(in, general ? kGeneralizedTime : kUTCTime);
    if (text.size() != yearDigits + 11 || text.back() != 'Z') return false;
    const int month = (text[yearDigits] - '0') * 10 + text[yearDigits + 1] - '0';
    return month >= 1 && month <= 12 &&
           std::all_of(text.begin(), text.end() - 1, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

/// An extension other than certificateIssuer with three or more arcs that take one octet each, like those of 2.5.29.
bool takePlainExtension(Bytes& in) {
    static constexpr unsigned char kCertificateIssuer[] = {0x55, 0x1D, 0x1D};
    Bytes fields = take(in, kSequence);
    const Bytes id = take(fields, kObjectID);
    if (id.size() < 2 || sameBytes(id, kCertificateIssuer)) return false;
    if (std::any_of(id.begin(), id.end(), [](unsigned char octet) { return octet > 0x7F; })) return false;
    return take(fields, kBoolean).size() <= 1 && !take(fields, kOctetString).empty() && fields.empty();
}

/// Whether the next entry is plain, names no issuer and has another serial number. Only then is `in` of further use.
bool takeUnrelatedEntry(Bytes& in, Bytes serial) {
    Bytes fields = take(in, kSequence);
    const Bytes number = take(fields, kInteger);
    if (number.empty() || sameBytes(number, serial) || !takePlainTime(fields)) return false;
    for (Bytes extensions = take(fields, kSequence); !extensions.empty();) {
        if (!takePlainExtension(extensions)) return false;
    }
    return fields.empty();
}

Bytes skipUnrelatedEntries(Bytes entries, Bytes serial) {
    for (Bytes rest = entries; takeUnrelatedEntry(rest, serial);) entries = rest;
    return entries;
}

/// GeneralNames that copy their first directory name out, even when a later name then fails the read.
class CertificateIssuerNames : public ZOVASNSequenceOf<ZOVASNGeneralName> {
public:
    explicit CertificateIssuerNames(ZOVASNx500Name& target) : target_(target) {}

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override {
        const int status = ZOVASNSequenceOf::decode_value(in, length);
        const auto name =
            std::find_if(begin(), end(), [](const auto& each) { return each.selected() == GENERALNAME_directoryname; });
        found_ = name != end();
        if (found_) ZOVASNUtility::asncpy(target_, name->directoryName.value);
        return status;
    }

    bool found() const { return found_; }

private:
    ZOVASNx500Name& target_;
    bool found_ = false;
};

/// Whose certificates the entries are: the CRL issuer's, until an entry names another (RFC 5280, 5.3.3).
class IssuerInForce {
public:
    explicit IssuerInForce(const ZOVASNx500Name& crlIssuer) : current_(&crlIssuer) {}

    void follow(const ZOVASNRevokedCertificate& entry) {
        if (!entry.crlEntryExtensions.is_present()) return;
        for (const ZOVASNx509Extension& extension : entry.crlEntryExtensions) {
            if (extension.extnID.is_equal(ZOVASNOID::VALUE_certificateIssuer)) readIssuer(extension.extnValue.bytes());
        }
    }

    bool is(const ZOVASNx500Name& issuer) const { return ZOVASNx500Name::compare(*current_, issuer) == 0; }

private:
    void readIssuer(Bytes value) {
        CertificateIssuerNames names(named_);
        ZOVASNCBuffer in(value);
        const int status = names.read(in);
        if (names.found()) {
            current_ = &named_;
            return;
        }
        // Going on would credit the entries that follow to the wrong issuer.
        ZOV_CHECK_ASN(status);
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "certificateIssuer: no GENERALNAME_directoryname");
    }

    const ZOVASNx500Name* current_;
    ZOVASNx500Name named_;
};

}  // namespace

bool ZOVASNTBSCertList::findRevokedCertificate(const ZOVASNInteger& serial, ZOVASNRevokedCertificate& entry,
                                               bool issuerMatters, const ZOVASNx500Name& certificateIssuer) const {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "findRevokedCertificate");
    if (!revokedCertificates.is_present()) return false;
    unsigned char* octets = nullptr;
    unsigned int length = 0;
    ZOV_CHECK_ASN(revokedCertificates.get_value(octets, length));

    const Bytes wanted = serial.bytes();
    IssuerInForce issuerInForce(issuer);
    ZOVASNRevokedCertificate candidate;
    for (Bytes rest(octets, length);;) {
        ZOVASNCBuffer in(skipUnrelatedEntries(rest, wanted));
        if (in.data_len == 0) return false;
        ZOV_CHECK_ASN(candidate.read(in));
        rest = in.bytes();

        if (issuerMatters) issuerInForce.follow(candidate);
        if (!sameBytes(candidate.userCertificate.bytes(), wanted)) continue;
        if (issuerMatters && !issuerInForce.is(certificateIssuer)) continue;
        ZOVASNUtility::asncpy(entry, candidate);
        return true;
    }
}
