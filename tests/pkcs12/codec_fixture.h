// The items that the tests of the PKCS #12 codec put into their files.
#pragma once

#include "support/expect.h"
#include "support/pfx.h"

#include <zov/crypto/zovkryutility.h>

namespace zovtest::pfx {

// Samples loads its objects from PKITS files and adds them to a ZOVASNPFX, and the free functions
// turn what is found in such an object into strings that a test can compare. An absent name or key
// id reads as "-".
inline std::string nameOf(const zov::P12Item& item) {
    ZOVASNBuffer text;
    return item.friendlyName.get_value_IA5(text) == 0 ? bytesOf(text) : "-";
}

inline std::string keyIdOf(const zov::P12Item& item) {
    return item.localKeyId.is_present() ? std::string(zov::asText(item.localKeyId.bytes())) : "-";
}

/// A line for each item, with all that a file must preserve of it.
inline std::vector<std::string> itemsOf(const ZOVASNPFX& pfx) {
    std::vector<std::string> lines;
    for (unsigned long i = 0; i < pfx.certificates.size(); ++i) {
        lines.push_back((pfx.certificates[i]->trusted ? "trusted " : "") + toHex(derOf(*pfx.certificates[i])));
    }
    const ZOVASNObjectContainer* const lists[] = {&pfx.privateKeys, &pfx.encryptedPrivateKeys, &pfx.crls};
    for (const ZOVASNObjectContainer* list : lists) {
        // The marker separates the lists, so an item that moves from one to another changes the
        // result even if its bytes stay the same.
        lines.emplace_back("next list");
        for (unsigned long i = 0; i < list->size(); ++i) lines.push_back(toHex(derOf(*(*list)[i])));
    }
    return lines;
}

// Decrypts with the password shared by the tests, so that two shrouded keys can be compared by
// content although their salts differ.
inline std::string unshrouded(const ZOVASNP12EncryptedPrivateKeyInfoBlob& item) {
    ZOVASNPrivateKeyInfo key(ASN_SECURE);
    ZOVKRYUtility::getPrivateKeyInfo(item.encryptedPrivateKey, viewOf(kPassword), key, nullptr);
    return derOf(key);
}

/// A certificate of PKITS with its key, in the clear and shrouded, its issuer's certificate and a CRL.
struct Samples {
    Samples() {
        ZOVASNPFX source;
        // A constructor cannot use ASSERT_EQ, which returns from the function, so a failure here
        // is recorded and the setup goes on.
        EXPECT_EQ(decode(source, readFile(pkitsPath("pkcs12/GoodCACert.p12"))), 0);
        ZOVASNUtility::asncpy(shrouded, source.encryptedPrivateKeys[0]->encryptedPrivateKey);
        readInto(key, unshrouded(*source.encryptedPrivateKeys[0]));
        readInto(certificate, readFile(pkitsPath("certs/GoodCACert.crt")));
        readInto(anchor, readFile(pkitsPath("certs/TrustAnchorRootCertificate.crt")));
        readInto(crl, readFile(pkitsPath("crls/GoodCACRL.crl")));
        name.set_value_IA5("pair", true);
        keyId.set_value(zov::asBytes("id"));
    }

    // The certificate and the key get the same key id, the mark by which PKCS #12 readers match
    // them.
    void addPair(ZOVASNPFX& pfx) const {
        pfx.addCert(certificate, name, keyId, false);
        pfx.addEncryptedPrivateKey(shrouded, name, keyId);
    }

    void addAll(ZOVASNPFX& pfx) const {
        addPair(pfx);
        pfx.addCert(anchor, noName, noKeyId, true);
        pfx.addPrivateKey(key, noName, keyId);
        pfx.addCrl(crl, name, noKeyId);
    }

    ZOVASNx509Certificate certificate, anchor;
    ZOVASNPrivateKeyInfo key{ASN_SECURE};
    ZOVASNEncryptedPrivateKeyInfo shrouded;
    ZOVASNCertificateList crl;
    // The objects whose names start with "no" are never given a value and stand for an absent
    // attribute.
    ZOVASNBMPString name, noName;
    ZOVASNOctetString keyId, noKeyId;
};

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace zovtest::pfx
