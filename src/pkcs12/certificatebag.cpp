// A certificate bag kept as its bytes.
#include "pkcs12/certificatebag.h"

#include "asn1/readstate.h"
#include "internal/asn1/ber.h"
#include "internal/x509/exactencoding.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/store/zovstoreitems.h>

namespace zov::pfx {
namespace {

constexpr char kSource[] = "zovasnpkcs12";

std::string derOf(const ZOVASNObject& object) {
    if (!object.is_present()) return {};
    return std::string(asText(ZOVASNUtility::getDEREncoding(object).bytes()));
}

Bytes slice(Bytes der, CertificateBag::Span span) { return der.subspan(span.at, span.size); }

// Where the parts that lookups compare lie in a certificate (RFC 5280, 4.1): Certificate ::= SEQUENCE {
// tbsCertificate, signatureAlgorithm, signatureValue }, and the signed part's fields as signedPartFields finds them.
CertificateBag::Parts partsOf(const Bytes whole) {
    const auto spanOf = [whole](Bytes part) {
        return CertificateBag::Span{static_cast<std::uint32_t>(part.data() - whole.data()),
                                    static_cast<std::uint32_t>(part.size())};
    };
    BerCursor<> der(whole);
    BerElement certificate, tbs, signature;
    bool read = der.take(certificate);
    BerCursor<> parts(certificate.content);
    read = read && parts.take(tbs) && parts.skip() && parts.take(signature);
    const std::optional<SignedPartFields> fields = read ? signedPartFields(tbs.whole) : std::nullopt;
    if (!fields) ZOV_THROW(ZOVASNException, ASN_INVALID_ENCODING);
    return {spanOf(tbs.whole),      spanOf(signature.whole), spanOf(fields->serialNumber),
            spanOf(fields->issuer), spanOf(fields->subject), spanOf(fields->subjectPublicKeyInfo)};
}

std::string textOf(Bytes bytes) { return std::string(asText(bytes)); }

// IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber CertificateSerialNumber }   (RFC 5652, 10.2.4)
std::string issuerAndSerial(Bytes issuer, Bytes serial) {
    const DerHeader header(kSequenceIdentifier, issuer.size() + serial.size());
    return std::string(asText(header.bytes())).append(asText(issuer)).append(asText(serial));
}

// Whether `term` is issuerAndSerial(issuer, serial), compared piece by piece.
bool isIssuerAndSerial(std::string_view term, Bytes issuer, Bytes serial) {
    const DerHeader sequence(kSequenceIdentifier, issuer.size() + serial.size());
    const std::string_view header = asText(sequence.bytes());
    if (term.size() != header.size() + issuer.size() + serial.size() || !term.starts_with(header)) return false;
    term.remove_prefix(header.size());
    return term.starts_with(asText(issuer)) && term.substr(issuer.size()) == asText(serial);
}

// An attribute that is absent leaves the value empty.
template <class Value>
void attributeOf(std::string_view der, Value& value) {
    if (der.empty()) {
        value.empty();
        return;
    }
    ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(asBytes(der)), value);
}

template <class Part>
std::unique_ptr<Part> decodePart(Bytes der) {
    auto part = std::make_unique<Part>();
    ZOVASNCBuffer in(der);
    ZOV_CHECK_ASN(part->read(in));
    return part;
}

}  // namespace

// A part of a certificate in DER is read where it lies; one in BER has to be had from the whole certificate.
template <class Part>
std::unique_ptr<Part> CertificateBag::partOf(Part ZOVASNTBSCertificate::*field, Span Parts::*where) const {
    if (isDer_) return decodePart<Part>(bytesOf(where));
    auto part = std::make_unique<Part>();
    ZOVASNUtility::asncpy(*part, decodePart<ZOVASNx509Certificate>(encoding_.bytes())->tbsCertificate.*field);
    return part;
}

Bytes CertificateBag::bytesOf(Span Parts::*part) const { return slice(encoding_.bytes(), parts_.*part); }

CertificateBag::CertificateBag(const ZOVBuffer& certificate, const ZOVASNBMPString& friendlyName,
                               const ZOVASNOctetString& localKeyId, bool trusted)
    : nameLength_(0), trusted_(trusted) {
    Bytes kept;
    {
        ZOVASNx509Certificate decoded;
        ZOVASNCBuffer in(certificate.bytes());
        ZOV_CHECK_ASN(decoded.read(in));
        kept = certificate.bytes().first(certificate.size() - in.data_len);
        placeholder_ = ZOVKeyCertReqItem::isCertRequestCertificate(decoded);
        isDer_ = zov::ReadState::writesAsRead(decoded);
        if (isDer_) parts_ = partsOf(kept);
        signatureHash_ = hashBytes(isDer_ ? asText(slice(kept, parts_.signature))
                                          : asText(searchValue(SearchField::Signature, decoded).bytes()));
    }
    // What the bag keeps is made once the decoding is freed: the blocks of a store's bags then lie near each other
    // rather than in the gaps that each decoding leaves, and a look-up that reads many bags touches fewer lines.
    encoding_ = ZOVBuffer(kept);
    attributes_ = derOf(friendlyName);
    nameLength_ = attributes_.size();
    attributes_.append(derOf(localKeyId));
}

std::optional<std::string_view> CertificateBag::contentOf(std::string_view der) {
    if (der.empty()) return std::nullopt;
    BerCursor<> in(asBytes(der));
    BerElement element;
    if (!in.take(element)) ZOV_THROW(ZOVASNException, ASN_INVALID_ENCODING);
    return asText(element.content);
}

void CertificateBag::getFriendlyName(ZOVASNBMPString& name) const { attributeOf(friendlyNameDer(), name); }

void CertificateBag::getLocalKeyId(ZOVASNOctetString& id) const { attributeOf(localKeyIdDer(), id); }

std::unique_ptr<ZOVASNx509Certificate> CertificateBag::certificate() const {
    return decodePart<ZOVASNx509Certificate>(encoding_.bytes());
}

std::unique_ptr<ZOVASNx500Name> CertificateBag::subject() const {
    return partOf(&ZOVASNTBSCertificate::subject, &Parts::subject);
}

std::unique_ptr<ZOVASNSubjectPublicKeyInfo> CertificateBag::publicKey() const {
    return partOf(&ZOVASNTBSCertificate::subjectPublicKeyInfo, &Parts::publicKey);
}

// The part that is the search value of a field, for those whose value is one part as it lies.
std::optional<CertificateBag::Span CertificateBag::Parts::*> CertificateBag::partFor(SearchField field) {
    switch (field) {
        case SearchField::Signature: return &Parts::signature;
        case SearchField::UnsignedCertificate: return &Parts::tbs;
        case SearchField::SubjectName: return &Parts::subject;
        case SearchField::PublicKey: return &Parts::publicKey;
        default: return std::nullopt;
    }
}

std::string CertificateBag::searchTerm(SearchField field) const {
    if (!isDer_) return textOf(searchValue(field, *certificate()).bytes());
    if (const auto part = partFor(field)) return textOf(bytesOf(*part));
    if (field == SearchField::IssuerAndSerialNumber) {
        return issuerAndSerial(bytesOf(&Parts::issuer), bytesOf(&Parts::serial));
    }
    return {};
}

bool CertificateBag::hasSearchTerm(SearchField field, std::string_view term) const {
    if (!isDer_) return searchTerm(field) == term;
    if (const auto part = partFor(field)) return asText(bytesOf(*part)) == term;
    if (field == SearchField::IssuerAndSerialNumber) {
        return isIssuerAndSerial(term, bytesOf(&Parts::issuer), bytesOf(&Parts::serial));
    }
    return term.empty();
}

}  // namespace zov::pfx
