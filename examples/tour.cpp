// A tour of the library, run by `make demo`. Each step is one function, and main() tells the story.
//
// The builders' own defaults are old and weak (RSA of 1024 bits, SHA-1), so every step names its algorithms.

#include <zov/zovveb.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

// These must fit each other: a new kind of key needs a signature algorithm that such a key can
// make. The root, the request and the server's certificate name theirs from here, while makeCrl()
// copies it from the root certificate.
constexpr char kKeyAlgorithm[] = "ecdsa";
constexpr unsigned int kKeyBits = 256;
constexpr char kSignatureAlgorithm[] = "ecdsawithsha256";
constexpr char kRandomSerial[] = "";
constexpr const ZOVKRYAlgorithmFactory* kDefaultProvider = nullptr;

// Key usage (RFC 5280, 4.2.1.3).
constexpr long kDigitalSignature = 1 << 0, kKeyCertSign = 1 << 5, kCrlSign = 1 << 6;

/// A certificate and the private key that goes with it.
struct Party {
    // For the server the two are filled in different steps: makeRequest() sets the key, and
    // issue() sets the certificate later.
    ZOVASNx509Certificate certificate;
    ZOVKRYKey privateKey;
};

/// A private folder for the tour's files, gone when the tour ends.
class Folder {
public:
    Folder() : path_(std::filesystem::temp_directory_path() / "zov-tour-XXXXXX") {
        // mkdtemp writes the name it chose over the X's, in place, so path_ holds the real path
        // afterwards. If it fails, the constructor throws and the destructor does not run.
        if (!mkdtemp(path_.data())) throw std::runtime_error("Cannot make a temporary folder");
    }
    ~Folder() {
        std::error_code ignored;
        // With an error_code, a file that cannot be removed is not reported by an exception, which
        // would end the program if it left a destructor.
        std::filesystem::remove_all(path_, ignored);
    }

    std::string operator/(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Helpers

void heading(const char* title) {
    // Kept between calls, so steps are numbered in the order they run.
    static int number = 0;
    if (++number > 1) std::cout << "\n";
    std::cout << number << ". " << title << "\n";
}

// Throws on the first claim that fails, which ends the tour through main(). Word a claim so that
// it reads well after both "It is not true that" and "Checked:".
void require(bool holds, const char* claim) {
    if (!holds) throw std::runtime_error(std::string("It is not true that ") + claim);
    std::cout << "   Checked: " << claim << ".\n";
}

/// Prints the chief elements of a flattened certificate or CRL, and releases them all.
void print(const ZOVVector<veb_cert_data_elem_t>& elements) {
    // Each label is padded to seven characters to line the values up. An element whose id is not
    // listed is not printed.
    constexpr std::pair<zov::CertElement, const char*> kLabels[] = {
        {zov::kElementSerial, "serial "}, {zov::kElementSubject, "subject"},       {zov::kElementIssuer, "issuer "},
        {zov::kElementEnd, "until  "},    {zov::kElementSignatureName, "signed "}, {zov::kElementAltDns, "host   "},
    };
    for (const veb_cert_data_elem_t& element : elements) {
        for (const auto& [id, label] : kLabels) {
            if (element.id == id) std::cout << "   " << label << "  " << element.data << "\n";
        }
        // Outside the inner loop, so that elements without a label are released too. The vector
        // still holds the old pointers afterwards, so a caller must not read its elements again.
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

// Nothing here looks for an id that is already in the list, and a certificate may hold an
// extension only once, so callers add each id once.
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

/// A real program asks its user.
ZOVPasswordEncryptor password() {
    ZOVBuffer text(ZOVString("correct horse battery staple"));
    return ZOVPasswordEncryptor(text);
}

/// A CRL for the coming week. `revoked` is its one entry, or null.
std::unique_ptr<ZOVASNCertificateList> makeCrl(const Party& ca, long number, const ZOVASNx509Certificate* revoked) {
    ZOVASNMerinTime now, nextWeek;
    now.set_now();
    nextWeek.set_now();
    nextWeek.add_hours(7 * 24);

    ZOVASNRevokedCertificates entries;
    if (revoked) {
        ZOVASNRevokedCertificate& entry = *entries.add_child();
        // An entry names a certificate by serial number alone, which is unique only within one
        // issuer, so `revoked` must have been issued by `ca`.
        ZOVASNUtility::asncpy(entry.userCertificate, revoked->tbsCertificate.serialNumber);
        ZOVASNUtility::asncpy(entry.revocationDate, now);
    }

    // RFC 5280, 5.2 asks for these two.
    ZOVASNx509Extensions extensions;
    ZOVASNUtility::setAkid(extensions, ca.certificate);
    ZOVASNInteger crlNumber;
    crlNumber.set_value(number);
    addExtension(extensions, ZOVASNOID::VALUE_CRLNumber, crlNumber, false);

    // X.509 encodes a version as one less than its name, so 1 stands for v2, the version that a
    // CRL with extensions must have.
    constexpr unsigned long kVersion2 = 1;
    // The root signed itself, so the algorithm on its certificate is one that its own key can
    // make. For a CA under another CA it would be the algorithm of the issuer's key.
    const ZOVASNObjectID& algorithm = ca.certificate.signatureAlgorithm.algorithm;
    auto crl = std::make_unique<ZOVASNCertificateList>();
    ZOVASNUtility::buildCRL(*crl, ca.privateKey, ca.certificate.tbsCertificate.subject, now, kDefaultProvider,
                            &kVersion2, &nextWeek, &algorithm, &algorithm, &entries, &extensions);
    return crl;
}

/// Validates up to the roots in a PKCS #12 file. Whether the certificate is for the right host is the caller's affair.
int verdictOn(const ZOVASNx509Certificate& certificate, const std::string& file,
              std::unique_ptr<ZOVASNCertificateList> crl) {
    ZOVP12DataSource roots(ZOVP12DataStoreImpl(password(), file.c_str(), /*readOnly=*/true));
    auto lists = std::make_unique<ZOVASNCRLContainer>();
    lists->push_back(std::move(crl));
    // release() gives up ownership here, so from this point the list is the source's to free.
    ZOVMemoryDataSource crls(/*certificates=*/nullptr, lists.release());

    // The sets hold plain pointers to the two local sources. The validator is declared after them
    // and so is destroyed before them.
    const ZOVPrioritySet<ZOVDataSource*> trustPoints{&roots}, crlSources{&crls};
    // No source of intermediate certificates is given, here or in the call below, so the
    // certificate must have been issued directly by a root in the file.
    const ZOVVALMethod::PKIX settings(&trustPoints, /*certificateSources=*/nullptr, &crlSources, kDefaultProvider);
    const std::unique_ptr<ZOVValidator> validator(ZOVValidator::create(settings));
    const int verdict = validator->validateCertificate(certificate, /*others=*/nullptr);
    std::cout << "   verdict  " << (verdict == 0 ? "valid" : ZOVUtility::getErrorString(verdict)).view() << "\n";
    return verdict;
}

// Steps

void makeRoot(Party& ca) {
    heading("Make a root CA");
    const ZOVKRYKey publicKey = makeKeys(ca.privateKey);
    const ZOVBuffer extensions = permissions(true, kKeyCertSign | kCrlSign);
    // With no issuer given, the new key's own private half signs, which the check below confirms.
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
    // A GeneralName is a choice between kinds of name, so the kind must be selected as well as its
    // value set.
    host.select(GENERALNAME_dnsname);

    ZOVASNx509Extensions wanted;
    addExtension(wanted, ZOVASNOID::VALUE_SubjectAlternativeName, hosts, false);
    // A PKCS #10 request has no field for extensions. They travel inside an attribute, so the list
    // is wrapped before it is encoded.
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
    // The host name is only in the request, so takeExtensions must stay true for it to reach the
    // certificate.
    ZOVASNUtility::issueCert(certificate, request, ca.certificate, ca.privateKey, ZOV_X509_V3, kRandomSerial,
                             /*days=*/90, &extensions.get(), /*takeExtensions=*/true, kSignatureAlgorithm,
                             kDefaultProvider);
    show(certificate);
    require(ZOVKRYUtility::isSignedBy(certificate, ca.certificate, kDefaultProvider), "the root signed it");
}

void store(const std::string& file, const Party& server, const ZOVASNx509Certificate& root) {
    heading("Keep the key and the certificates in a PKCS #12 file");
    ZOVASNUTF8String rootLabel, serverLabel;
    ZOVASNUtility::setUTF8String(rootLabel, "root");
    ZOVASNUtility::setUTF8String(serverLabel, "server");
    // The key and its certificate share one label, by which reopen() finds the pair. The root goes
    // in without a key, and the CA's private key is never handed to this function.
    const ZOVKeyCertItem pair(ZOVKeyItem(server.privateKey, serverLabel), ZOVCertItem(server.certificate, serverLabel));

    // The file is created here, and each change is on the disk when its call returns.
    ZOVP12DataStoreImpl keyStore(password(), file.c_str(), /*readOnly=*/false);
    require(keyStore.insertItem(ZOVCertItem(root, rootLabel)), "the root is stored");
    require(keyStore.insertItem(pair), "the server's certificate is stored with its key");
}

void reopen(const std::string& file, const Party& server) {
    heading("Open the file again");
    const ZOVP12DataStoreImpl keyStore(password(), file.c_str(), /*readOnly=*/true);
    const std::unique_ptr<ZOVDataStore::Iterator> certificates(keyStore.getCertIterator());
    // Each pass owns its item and frees it before the next; a null item ends the loop.
    while (const std::unique_ptr<ZOVCertItem> item{keyStore.getNextCertItem(*certificates)}) {
        std::cout << "   A trusted certificate, labelled \"" << item->getLabelAsString().view() << "\".\n";
    }

    ZOVASNUTF8String label;
    ZOVASNUtility::setUTF8String(label, "server");
    const std::unique_ptr<ZOVKeyCertItem> pair(keyStore.getItem(ZOVDataStore::KEYCERT_INDEX_LABEL, label));
    // Must come before the comparison below, which dereferences the pair: on null this throws.
    require(pair != nullptr, "the label \"server\" finds a certificate with a key");
    require(ZOVASNObject::compare(*pair->getCertificate(), server.certificate) == 0 &&
                pair->getKey().compare(server.privateKey) == 0,
            "both came back unchanged");
}

void validate(const ZOVASNx509Certificate& certificate, const std::string& file, const Party& ca) {
    heading("Validate the certificate");
    const int verdict = verdictOn(certificate, file, makeCrl(ca, /*number=*/1, /*revoked=*/nullptr));
    require(verdict == 0, "it leads to the stored root, and the CA's CRL does not list it");
}

std::unique_ptr<ZOVASNCertificateList> revoke(const ZOVASNx509Certificate& certificate, const Party& ca) {
    heading("Revoke it in the next CRL");
    // CRL numbers must rise from one CRL of an issuer to the next, and validate() used 1.
    std::unique_ptr<ZOVASNCertificateList> crl = makeCrl(ca, /*number=*/2, &certificate);
    show(*crl);

    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    ZOVASNRevokedCertificate found;
    require(crl->tbsCertList.findRevokedCertificate(tbs.serialNumber, found, false, tbs.issuer), "the CRL lists it");
    return crl;
}

void beRefused(const ZOVASNx509Certificate& certificate, const std::string& file,
               std::unique_ptr<ZOVASNCertificateList> crl) {
    heading("Validate it again");
    // Compares with the exact code, so a refusal for another reason, such as an expired
    // certificate, fails the tour. Only the CRL differs from the run in validate().
    require(verdictOn(certificate, file, std::move(crl)) == ZOVVAL_ERR_REVOKED_CERT, "it is refused");
}

}  // namespace

// Runs the steps in a fixed order, since each uses what earlier ones left: the root's key signs
// the certificate and both CRLs, and the stored file supplies the root for both validations. Any
// exception ends the tour with status 1.
int main() {
    try {
        Party ca, server;
        ZOVASNCertificationRequest request;
        // Destroyed when the try block is left, by an exception too, so the file is removed even
        // when a step fails.
        const Folder folder;
        const std::string file = folder / "server.p12";

        makeRoot(ca);
        makeRequest(request, server);
        issue(server.certificate, request, ca);
        store(file, server, ca.certificate);
        reopen(file, server);
        validate(server.certificate, file, ca);
        // The argument is evaluated before the call, so revoke() prints its heading as step 7 and
        // beRefused() follows as step 8.
        beRefused(server.certificate, file, revoke(server.certificate, ca));
        return 0;
    } catch (const ZOVException& e) {
        e.dump(std::cerr);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}
