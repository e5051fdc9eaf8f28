// Signature checks of certificates, requests and key pairs.
#include "asn1/elements.h"
#include "runtime/falseonerror.h"
#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr char kSource[] = "zovkryutility";

using Factory = ZOVKRYAlgorithmFactory;

// The forms of a signed part that were checked and did not verify. A form with the octets of one of them is not
// checked again: it cannot verify now either.
using Tried = std::vector<ZOVBuffer>;

bool triedAlready(const Tried& tried, zov::Bytes form) {
    return std::ranges::any_of(tried,
                               [&](const ZOVBuffer& failed) { return std::ranges::equal(failed.bytes(), form); });
}

bool verifies(const ZOVASNx509Certificate& signer, const ZOVASNCBuffer& form, const ZOVASNSubjectPublicKeyInfo& key,
              const Factory* factory) {
    return ZOVKRYUtility::verifyData(key, signer.signatureAlgorithm, form, signer.signatureValue, factory);
}

// Encoding and verifying are one attempt, where any exception counts as a failure. The DER that the part was read from
// is what writing it gives, and is verified where it lies; it is copied only to be kept as a form that failed.
bool verifiesAsEncoded(const ZOVASNx509Certificate& certificate, const ZOVASNSubjectPublicKeyInfo& key,
                       const Factory* factory, Tried& tried) {
    return zov::falseOnError([&] {
        const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
        const zov::Bytes saved = savedDerOf(tbs);
        std::optional<ZOVBuffer> encoded;
        if (saved.empty()) encoded.emplace(ZOVASNUtility::getDEREncoding(tbs));
        // An encoding made afresh is secure where the tree is, and the provider is told so; the octets read are never
        // secure here.
        const ZOVASNCBuffer der = encoded ? static_cast<const ZOVASNCBuffer&>(encoded->get()) : ZOVASNCBuffer(saved);
        if (triedAlready(tried, der.bytes())) return false;
        if (verifies(certificate, der, key, factory)) return true;
        if (encoded) {
            tried.push_back(std::move(*encoded));
        } else {
            tried.emplace_back(saved);
        }
        return false;
    });
}

enum class ExplicitFalse { ExceptKeyIdentifiers, Everywhere };

// Some issuers sign "critical FALSE", which DER leaves out and which a stored copy has therefore lost.
bool verifiesWithDefaults(const ZOVASNx509Certificate& certificate, ExplicitFalse where,
                          const ZOVASNSubjectPublicKeyInfo& key, const Factory* factory, Tried& tried) {
    const auto copy = zov::copyNew<ZOVASNx509Certificate>(certificate);
    // The mode does not reach the version's wrapper, so an explicit v1 verifies only as it was received.
    copy->set_bug56mode(true);
    for (ZOVASNx509Extension& extension : copy->tbsCertificate.extensions.value) {
        const bool keyIdentifier = extension.extnID.is_equal(ZOVASNOID::VALUE_AuthorityKeyIdentifier) ||
                                   extension.extnID.is_equal(ZOVASNOID::VALUE_SubjectKeyIdentifier);
        if (keyIdentifier && where == ExplicitFalse::ExceptKeyIdentifiers) continue;
        if (!extension.critical.is_present()) extension.critical.set_value(false);
    }
    return verifiesAsEncoded(*copy, key, factory, tried);
}

bool verifiesAsReceived(const ZOVASNx509Certificate& certificate, const ZOVASNSubjectPublicKeyInfo& key,
                        const Factory* factory, const Tried& tried) {
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    return signedPartAsRead(tbs) && !triedAlready(tried, tbs.savedEncoding.bytes()) &&
           zov::falseOnError([&] { return verifies(certificate, tbs.savedEncoding, key, factory); });
}

// Sets the algorithm to test a pair with, and gives the one for providers that lack it, if there is one.
zov::Arcs chooseTestAlgorithm(const ZOVKRYKey& key, unsigned long bits, ZOVASNAlgorithmID& first) {
    const auto prefer = [&](bool large, zov::Arcs withSha256, zov::Arcs withSha1) {
        first.algorithm.set_value(large ? withSha256 : withSha1);
        return large ? withSha1 : zov::Arcs();
    };
    switch (key.getAlgorithm()) {
        case ZOVKRYKey::ALGORITHM_RSA:
            return prefer(bits > 267, ZOVASNOID::VALUE_SHA256WithRSASignature, ZOVASNOID::VALUE_SHA1WithRSASignature);
        case ZOVKRYKey::ALGORITHM_EC:
            return prefer(bits > 255, ZOVASNOID::VALUE_EC_ecdsa_with_SHA256, ZOVASNOID::VALUE_EC_ecdsa_with_SHA1);
        case ZOVKRYKey::ALGORITHM_DSA: first.algorithm.set_value(ZOVASNOID::VALUE_SHA1WithDSASignature); return {};
        default: ZOVKRYUtility::selectDefaultSigAlg(key, first); return {};
    }
}

bool signsAndVerifies(const ZOVKRYKeyPair& pair, const ZOVASNAlgorithmID& algorithm, const Factory* factory) {
    static constexpr unsigned char kMessage[100] = {0x64};
    const ZOVASNCBuffer message(kMessage, sizeof kMessage);
    ZOVASNBitString signature;
    ZOVKRYUtility::signData(pair.getPrivateKey(), algorithm, message, signature, factory);
    return ZOVKRYUtility::verifyData(pair.getPublicKey(), algorithm, message, signature, factory);
}

}  // namespace

bool ZOVKRYUtility::isSignedBy(const ZOVASNx509Certificate& certificate, const ZOVASNx509Certificate& issuer,
                               const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "isSignedBy");
    const ZOVASNSubjectPublicKeyInfo& key = issuer.tbsCertificate.subjectPublicKeyInfo;
    Tried tried;
    return verifiesAsEncoded(certificate, key, factory, tried) ||
           verifiesWithDefaults(certificate, ExplicitFalse::ExceptKeyIdentifiers, key, factory, tried) ||
           verifiesWithDefaults(certificate, ExplicitFalse::Everywhere, key, factory, tried) ||
           verifiesAsReceived(certificate, key, factory, tried);
}

bool ZOVKRYUtility::isSelfSigned(const ZOVASNx509Certificate& certificate, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "isSelfSigned");
    return isSelfIssued(certificate) && isSignedBy(certificate, certificate, factory);
}

bool ZOVKRYUtility::isCertReqSigned(const ZOVASNCertificationRequest& request, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "isCertReqSigned");
    const ZOVASNCertificationRequestInfo& info = request.certificationRequestInfo;
    return zov::falseOnError([&] {
        return verifyData(info.subjectPKInfo, request.signatureAlgorithm, ZOVASNUtility::getDEREncoding(info).get(),
                          request.signature, factory);
    });
}

bool ZOVKRYUtility::checkKeyPair(const ZOVKRYKeyPair& pair, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "checkKeyPair");
    if (!factory) return checkKeyPair(pair, getDefaultAlgorithmFactory());
    if (pair.getPrivateKey().getAlgorithm() != pair.getPublicKey().getAlgorithm()) return false;

    ZOVASNAlgorithmID algorithm;
    const zov::Arcs fallback =
        chooseTestAlgorithm(pair.getPrivateKey(), pair.getPublicKey().getKeySizeInBits(), algorithm);
    try {
        return signsAndVerifies(pair, algorithm, factory);
    } catch (const ZOVException&) {
        if (fallback.empty()) return false;
    }
    algorithm.algorithm.set_value(fallback);
    return signsAndVerifies(pair, algorithm, factory);
}
