// Certificates and CRLs that no builder of the library would make.
#pragma once

#include "support/ocsp_messages.h"
#include "support/validation.h"

namespace zovtest {

inline ZOVKRYKeyPair keysOf(const Identity& identity) { return ZOVKRYKeyPair(identity.publicKey, identity.privateKey); }

/// Signs the DER of a TBSCertificate or a TBSCertList.
inline std::string signedBy(const Identity& signer, const std::string& tbs, const ZOVASNAlgorithmID& algorithm) {
    ZOVASNBitString signature;
    ZOVKRYUtility::signData(signer.privateKey, algorithm, viewOf(tbs), signature, nullptr);
    return tlv(0x30, tbs + derOf(algorithm) + derOf(signature));
}

/// The certificate after `edit` has changed its signed part, and signed anew.
template <class Edit>
std::string edited(const Identity& subject, const Identity& issuer, Edit edit) {
    const auto copy = decoded<ZOVASNx509Certificate>(subject.der());
    edit(copy->tbsCertificate);
    return signedBy(issuer, derOf(copy->tbsCertificate), copy->signatureAlgorithm);
}

/// `text` is that of a GeneralizedTime.
inline std::string endingAt(const std::string& text, const Identity& subject, const Identity& issuer) {
    return edited(subject, issuer,
                  [&](ZOVASNTBSCertificate& tbs) { readInto(tbs.validity.notAfter, tlv(0x18, text)); });
}

inline std::string directoryName(const Identity& identity) { return tlv(0xA4, derOf(identity.tbs().subject)); }

/// One entry of a CRL.
inline std::string entryFor(const Identity& revoked, const std::string& extensions = "") {
    return tlv(0x30, derOf(revoked.tbs().serialNumber) + tlv(0x18, timeIn(-7200)) +
                         (extensions.empty() ? "" : tlv(0x30, extensions)));
}

struct CrlOptions {
    std::string entries = {};
    std::string extensions = {};
    long thisUpdate = -3600;  ///< In seconds from now.
    long nextUpdate = 3600;
};

/// In the name of `signer`'s subject.
inline std::string crlBy(const Identity& signer, const CrlOptions& options = {}) {
    const auto algorithm = algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    const std::string tbs = fromHex("020101") + derOf(*algorithm) + derOf(signer.tbs().subject) +
                            tlv(0x18, timeIn(options.thisUpdate)) + tlv(0x18, timeIn(options.nextUpdate)) +
                            (options.entries.empty() ? "" : tlv(0x30, options.entries)) +
                            (options.extensions.empty() ? "" : tlv(0xA0, tlv(0x30, options.extensions)));
    return signedBy(signer, tlv(0x30, tbs), *algorithm);
}

}  // namespace zovtest
