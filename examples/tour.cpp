// A tour of the library, run by `make demo`. Each step is one function, and main() tells the story.
//
// The builders' own defaults are old and weak (RSA of 1024 bits, SHA-1), so every step names its algorithms.

#include <zov/zovveb.h>

#include <iostream>
#include <stdexcept>

namespace {

constexpr char kKeyAlgorithm[] = "ecdsa";
constexpr unsigned int kKeyBits = 256;
constexpr char kSignatureAlgorithm[] = "ecdsawithsha256";
constexpr char kRandomSerial[] = "";
constexpr const ZOVKRYAlgorithmFactory* kDefaultProvider = nullptr;

// Key usage (RFC 5280, 4.2.1.3).
constexpr long kDigitalSignature = 1 << 0, kKeyCertSign = 1 << 5, kCrlSign = 1 << 6;

/// A certificate and the private key that goes with it.
struct Party {
    ZOVASNx509Certificate certificate;
    ZOVKRYKey privateKey;
};

// Helpers

void heading(const char* title) {
    static int number = 0;
    if (++number > 1) std::cout << "\n";
    std::cout << number << ". " << title << "\n";
}

void require(bool holds, const char* claim) {
    if (!holds) throw std::runtime_error(std::string("It is not true that ") + claim);
    std::cout << "   Checked: " << claim << ".\n";
}

/// Prints the chief elements of a flattened certificate or CRL, and releases them all.
void print(const ZOVVector<veb_cert_data_elem_t>& elements) {
    constexpr std::pair<zov::CertElement, const char*> kLabels[] = {
        {zov::kElementSerial, "serial "}, {zov::kElementSubject, "subject"},       {zov::kElementIssuer, "issuer "},
        {zov::kElementEnd, "until  "},    {zov::kElementSignatureName, "signed "}, {zov::kElementAltDns, "host   "},
    };
    for (const veb_cert_data_elem_t& element : elements) {
        for (const auto& [id, label] : kLabels) {
            if (element.id == id) std::cout << "   " << label << "  " << element.data << "\n";
        }
        zov_free(element.data);
    }
}

void show(const ZOVASNx509Certificate& certificate) {
    ZOVVector<veb_cert_data_elem_t> elements;
    ZOVASNUtility::getCertData(certificate, elements);
    print(elements);
}

void show(const ZOVASNCertificateList& crl) {
    ZOVVector<veb_cert_data_elem_t> elements;
    ZOVASNUtility::getData(crl, elements);
    print(elements);
}

void addExtension(ZOVASNx509Extensions& list, zov::Arcs id, const ZOVASNObject& value, bool critical) {
    ZOVASNUtility::setExtension(list.add_child(), value, id.data(), static_cast<int>(id.size()), critical);
}

/// The DER of the two extensions that say what a key may do.
ZOVBuffer permissions(bool isCa, long keyUsage) {
    ZOVASNXBasicConstraints constraints;
    constraints.cA.set_value(isCa);
    ZOVASNXKeyUsage usage;
    usage.set_value(keyUsage);

    ZOVASNx509Extensions list;
    addExtension(list, ZOVASNOID::VALUE_BasicConstraints, constraints, true);
    addExtension(list, ZOVASNOID::VALUE_KeyUsage, usage, true);
    return ZOVASNUtility::getDEREncoding(list);
}

/// Sets the private key, and gives the public one.
ZOVKRYKey makeKeys(ZOVKRYKey& privateKey) {
    ZOVKRYKey publicKey;
    if (ZOVASNUtility::makeKeyPair(privateKey, publicKey, kKeyAlgorithm, kKeyBits, nullptr, kDefaultProvider) != 0) {
        throw std::runtime_error("No such kind of key");
    }
    return publicKey;
}

// Steps

void makeRoot(Party& ca) {
    heading("Make a root CA");
    const ZOVKRYKey publicKey = makeKeys(ca.privateKey);
    const ZOVBuffer extensions = permissions(true, kKeyCertSign | kCrlSign);
    ZOVASNUtility::makeCert(ca.certificate, publicKey, ca.privateKey, "CN=Tour Root CA,O=Example", kSignatureAlgorithm,
                            ZOV_X509_V3, kRandomSerial, /*issuer=*/nullptr, /*days=*/3650, &extensions.get(),
                            kDefaultProvider);
    show(ca.certificate);
    require(ZOVKRYUtility::isSelfSigned(ca.certificate, kDefaultProvider), "the root signed itself");
}

/// The server keeps its private key; only the request goes to the CA.
void makeRequest(ZOVASNCertificationRequest& request, Party& server) {
    heading("Ask for a server certificate");
    ZOVASNSequenceOf<ZOVASNGeneralName> hosts;
    ZOVASNGeneralName& host = *hosts.add_child();
    host.dNSName.value.set_value_IA5("www.example.com", false);
    host.select(GENERALNAME_dnsname);

    ZOVASNx509Extensions wanted;
    addExtension(wanted, ZOVASNOID::VALUE_SubjectAlternativeName, hosts, false);
    ZOVASNAttributes attributes;
    ZOVASNUtility::attributesFromExtensions(wanted, attributes);
    const ZOVBuffer attributesDer = ZOVASNUtility::getDEREncoding(attributes);

    const ZOVKRYKey publicKey = makeKeys(server.privateKey);
    ZOVASNUtility::makeCertReq(request, publicKey, server.privateKey, "CN=www.example.com,O=Example",
                               kSignatureAlgorithm, &attributesDer.get(), kDefaultProvider);
    std::cout << "   A request of " << ZOVASNUtility::getDEREncoding(request).size() << " bytes.\n";
}

void issue(ZOVASNx509Certificate& certificate, const ZOVASNCertificationRequest& request, const Party& ca) {
    heading("Issue it");
    // issueCert leaves this check to its caller.
    require(ZOVKRYUtility::isCertReqSigned(request, kDefaultProvider), "the requester holds the key");
    // The CA's extensions win over the request's, so no requester can make itself a CA.
    const ZOVBuffer extensions = permissions(false, kDigitalSignature);
    ZOVASNUtility::issueCert(certificate, request, ca.certificate, ca.privateKey, ZOV_X509_V3, kRandomSerial,
                             /*days=*/90, &extensions.get(), /*takeExtensions=*/true, kSignatureAlgorithm,
                             kDefaultProvider);
    show(certificate);
    require(ZOVKRYUtility::isSignedBy(certificate, ca.certificate, kDefaultProvider), "the root signed it");
}

void revoke(ZOVASNCertificateList& crl, const ZOVASNx509Certificate& certificate, const Party& ca) {
    heading("Revoke it in a CRL");
    ZOVASNMerinTime now, nextWeek;
    now.set_now();
    nextWeek.set_now();
    nextWeek.add_hours(7 * 24);

    ZOVASNRevokedCertificates revoked;
    ZOVASNRevokedCertificate& entry = *revoked.add_child();
    ZOVASNUtility::asncpy(entry.userCertificate, certificate.tbsCertificate.serialNumber);
    ZOVASNUtility::asncpy(entry.revocationDate, now);

    // RFC 5280, 5.2 asks for these two.
    ZOVASNx509Extensions extensions;
    ZOVASNUtility::setAkid(extensions, ca.certificate);
    ZOVASNInteger crlNumber;
    crlNumber.set_value(1);
    addExtension(extensions, ZOVASNOID::VALUE_CRLNumber, crlNumber, false);

    constexpr unsigned long kVersion2 = 1;
    const ZOVASNObjectID& algorithm = ca.certificate.signatureAlgorithm.algorithm;
    ZOVASNUtility::buildCRL(crl, ca.privateKey, ca.certificate.tbsCertificate.subject, now, kDefaultProvider,
                            &kVersion2, &nextWeek, &algorithm, &algorithm, &revoked, &extensions);
    show(crl);

    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    ZOVASNRevokedCertificate found;
    require(crl.tbsCertList.findRevokedCertificate(tbs.serialNumber, found, false, tbs.issuer), "the CRL lists it");
}

}  // namespace

int main() {
    try {
        Party ca, server;
        ZOVASNCertificationRequest request;
        ZOVASNCertificateList crl;

        makeRoot(ca);
        makeRequest(request, server);
        issue(server.certificate, request, ca);
        revoke(crl, server.certificate, ca);
        return 0;
    } catch (const ZOVException& e) {
        e.dump(std::cerr);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}
