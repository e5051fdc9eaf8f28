// A certificate bag kept as its bytes.
#include "pkcs12/certificatebag.h"

#include "asn1/ber.h"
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

// Moves `in` past one element in DER, and gives the whole of it.
Bytes takeElement(Bytes& in) {
    BerElement element;
    if (zov::takeElement(in, element) != 0) ZOV_THROW(ZOVASNException, ASN_INVALID_ENCODING);
    return element.whole;
}

// The content octets of an element in DER.
Bytes contentOf(Bytes element) {
    BerElement read;
    if (zov::takeElement(element, read) != 0) ZOV_THROW(ZOVASNException, ASN_INVALID_ENCODING);
    return read.content;
}

// Where the parts that lookups compare lie in a certificate (RFC 5280, 4.1).
struct Parts {
    explicit Parts(Bytes der) {
        Bytes certificate = contentOf(takeElement(der));
        tbs = takeElement(certificate);
        takeElement(certificate);  // signatureAlgorithm
        signature = takeElement(certificate);

        Bytes fields = contentOf(tbs);
        constexpr unsigned char kVersionTag = 0xA0;
        if (!fields.empty() && fields[0] == kVersionTag) takeElement(fields);
        serial = takeElement(fields);
        takeElement(fields);  // signature
        issuer = takeElement(fields);
        takeElement(fields);  // validity
        subject = takeElement(fields);
        publicKey = takeElement(fields);
    }

    Bytes tbs, signature, serial, issuer, subject, publicKey;
};

std::string textOf(Bytes bytes) { return std::string(asText(bytes)); }

// IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber CertificateSerialNumber }   (RFC 5652, 10.2.4)
std::string issuerAndSerial(const Parts& parts) {
    const std::string fields = textOf(parts.issuer) + textOf(parts.serial);
    return zov::pfx::sequenceHeader(fields.size()) + fields;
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

// A part of a certificate in DER is read where it lies; one in BER has to be had from the whole certificate.
template <class Part>
std::unique_ptr<Part> partOf(bool isDer, Bytes der, Part ZOVASNTBSCertificate::*field, Bytes Parts::*where) {
    if (isDer) return decodePart<Part>(Parts(der).*where);
    auto part = std::make_unique<Part>();
    ZOVASNUtility::asncpy(*part, decodePart<ZOVASNx509Certificate>(der)->tbsCertificate.*field);
    return part;
}

}  // namespace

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
        ZOVASNBuffer der;
        isDer_ = decoded.write(der) == 0 && asText(der.bytes()) == asText(kept);
        signatureHash_ = hashOfTerm(isDer_ ? asText(Parts(kept).signature)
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
    return asText(pfx::contentOf(asBytes(der)));
}

void CertificateBag::getFriendlyName(ZOVASNBMPString& name) const { attributeOf(friendlyNameDer(), name); }

void CertificateBag::getLocalKeyId(ZOVASNOctetString& id) const { attributeOf(localKeyIdDer(), id); }

std::unique_ptr<ZOVASNx509Certificate> CertificateBag::certificate() const {
    return decodePart<ZOVASNx509Certificate>(encoding_.bytes());
}

std::unique_ptr<ZOVASNx500Name> CertificateBag::subject() const {
    return partOf(isDer_, encoding_.bytes(), &ZOVASNTBSCertificate::subject, &Parts::subject);
}

std::unique_ptr<ZOVASNSubjectPublicKeyInfo> CertificateBag::publicKey() const {
    return partOf(isDer_, encoding_.bytes(), &ZOVASNTBSCertificate::subjectPublicKeyInfo, &Parts::publicKey);
}

std::string CertificateBag::searchTerm(SearchField field) const {
    if (!isDer_) return textOf(searchValue(field, *certificate()).bytes());
    const Parts parts(encoding_.bytes());
    switch (field) {
        case SearchField::Signature: return textOf(parts.signature);
        case SearchField::UnsignedCertificate: return textOf(parts.tbs);
        case SearchField::IssuerAndSerialNumber: return issuerAndSerial(parts);
        case SearchField::SubjectName: return textOf(parts.subject);
        case SearchField::PublicKey: return textOf(parts.publicKey);
        default: return {};
    }
}

}  // namespace zov::pfx
