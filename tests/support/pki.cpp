// Making certificates, requests and CRLs for tests.
#include "support/pki.h"

#include <zov/crypto/zovkryutility.h>

namespace zovtest {
namespace {

// Left to the key, RSA would be signed with SHA-1.
const char* algorithmFor(const ZOVKRYKey& key) {
    return key.getAlgorithm() == ZOVKRYKey::ALGORITHM_RSA ? "rsawithsha256" : "";
}

}  // namespace

std::string extensionDer(zov::Arcs id, std::string_view value, bool critical) {
    ZOVASNObjectID oid;
    oid.set_value(id);
    // The flag defaults to FALSE, and DER leaves out default values, so the BOOLEAN is written
    // only for a critical extension.
    return tlv(0x30, derOf(oid) + (critical ? fromHex("0101ff") : "") + tlv(0x04, value));
}

std::string caExtensions() {
    // In the key usage, 01 counts the unused bits at the end, and 86 is 1000 0110 in binary. That
    // sets bits 0, 5 and 6: digitalSignature, keyCertSign and cRLSign.
    return extensionDer(ZOVASNOID::VALUE_BasicConstraints, fromHex("3003 0101ff"), true) +
           extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 0186"), true);
}

std::string pemOf(std::string_view label, std::string_view der) {
    // 48 bytes become 64 characters. As 48 is a multiple of 3, only the last line can need
    // padding: 100 bytes give lines for 48, 48 and 4 bytes.
    constexpr size_t kBytesPerLine = 48;
    std::string pem = "-----BEGIN " + std::string(label) + "-----\n";
    for (size_t at = 0; at < der.size(); at += kBytesPerLine) {
        pem += bytesOf(ZOVKRYUtility::encodeData_BASE64(viewOf(der.substr(at, kBytesPerLine)), nullptr));
        // Adds the line break only where the encoder has not ended its output with one. The string
        // is never empty here, because it starts with the BEGIN line.
        if (pem.back() != '\n') pem += '\n';
    }
    return pem + "-----END " + std::string(label) + "-----\n";
}

ZOVKRYKeyPair makeKeys() { return ZOVKRYUtility::generateKeyPair_ECDSA(256, nullptr); }

Identity makeIdentity(const std::string& subject, const Identity* issuer, std::string_view extensions,
                      const ZOVKRYKeyPair& keys) {
    // The braces fill the members in the order in which Identity declares them. Both keys have the
    // same type, so swapping them there would still compile.
    Identity made{keys.getPublicKey(), keys.getPrivateKey(), std::make_unique<ZOVASNx509Certificate>()};
    // The signature algorithm follows this key, not the subject's: an RSA issuer signs a P-256
    // leaf with rsawithsha256.
    const ZOVKRYKey& signingKey = issuer ? issuer->privateKey : made.privateKey;
    // Held in a named variable because makeCert gets a pointer to it. With no extensions that
    // pointer is null, so this empty sequence is not used.
    const ZOVBuffer list = bufferOf(tlv(0x30, extensions));
    ZOVASNUtility::makeCert(*made.certificate, made.publicKey, signingKey, subject, algorithmFor(signingKey),
                            ZOV_X509_V3, "", issuer ? issuer->certificate.get() : nullptr, 0,
                            extensions.empty() ? nullptr : &list.get(), nullptr);
    return made;
}

Identity makeCa(const std::string& subject, const Identity* issuer) {
    return makeIdentity(subject, issuer, caExtensions());
}

Identity makeLeaf(const Identity& issuer, const std::string& subject, std::string_view extensions) {
    return makeIdentity(subject, &issuer, extensions);
}

std::unique_ptr<ZOVASNCertificationRequest> makeRequest(const std::string& subject, std::string_view extensions,
                                                        const ZOVKRYKeyPair& keys) {
    ZOVASNx509Extensions list;
    // A request carries its extensions inside an attribute, so they are decoded into a list,
    // turned into attributes and passed on as DER. Without extensions the list is decoded from an
    // empty sequence.
    ZOVASNUtility::setDEREncoding(viewOf(tlv(0x30, extensions)), list);
    ZOVASNAttributes attributes;
    ZOVASNUtility::attributesFromExtensions(list, attributes);
    auto request = std::make_unique<ZOVASNCertificationRequest>();
    ZOVASNUtility::makeCertReq(*request, keys.getPublicKey(), keys.getPrivateKey(), subject,
                               algorithmFor(keys.getPrivateKey()), &ZOVASNUtility::getDEREncoding(attributes).get(),
                               nullptr);
    return request;
}

std::unique_ptr<ZOVASNCertificateList> makeCrl(const Identity& issuer, const std::vector<const Identity*>& revoked,
                                               std::string_view extensions) {
    // thisUpdate also serves as the revocation date of every entry, so no entry is dated later
    // than the list itself.
    ZOVASNMerinTime thisUpdate, nextUpdate;
    thisUpdate.set_now();
    thisUpdate.add_hours(-1);
    nextUpdate.set_now();
    nextUpdate.add_hours(24);

    ZOVASNRevokedCertificates entries;
    for (const Identity* identity : revoked) {
        ZOVASNRevokedCertificate& entry = *entries.add_child();
        // Only the serial number identifies the certificate, so the revoked identities should come
        // from the same issuer as the CRL.
        ZOVASNUtility::asncpy(entry.userCertificate, identity->tbs().serialNumber);
        ZOVASNUtility::asncpy(entry.revocationDate, thisUpdate);
    }
    ZOVASNx509Extensions list;
    ZOVASNUtility::setDEREncoding(viewOf(tlv(0x30, extensions)), list);
    ZOVASNAlgorithmID algorithm;
    ZOVASNUtility::setAlgId(algorithm, algorithmFor(issuer.privateKey), &issuer.privateKey);

    auto crl = std::make_unique<ZOVASNCertificateList>();
    // The algorithm is passed twice because a CRL names it both inside the signed part and beside
    // the signature, and X.509 requires the two to agree.
    ZOVASNUtility::buildCRL(*crl, issuer.privateKey, issuer.tbs().subject, thisUpdate,
                            *ZOVKRYUtility::getDefaultAlgorithmFactory(), 1, nextUpdate, algorithm, algorithm, entries,
                            list);
    return crl;
}

}  // namespace zovtest
