// The three forms of signed data.

#include "x509/x509support.h"

#include <zov/pkcs/signeddata.h>

#include <ostream>

namespace {

std::ostream& dumpElements(std::ostream& out, const ZOVASNComposite& set) {
    out << "{ ";
    for (const ZOVASNObject* element : set.children()) element->dump(out << (element == set[0] ? "" : ", "));
    return out << " }";
}

}  // namespace

zov::SignerInfo::SignerInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, issuerAndSerialNumber, digestAlgorithm, optional(authenticatedAttributes),
                     digestEncryptionAlgorithm, encryptedDigest, optional(unauthenticatedAttributes));
}
zov::SignerInfo::~SignerInfo() = default;

ZOVASNExtendedCertsAndCertificates::ZOVASNExtendedCertsAndCertificates(ZOVASNSecurityType security)
    : ZOVASNSetOf(security) {}
ZOVASNExtendedCertsAndCertificates::~ZOVASNExtendedCertsAndCertificates() = default;

std::ostream& ZOVASNExtendedCertsAndCertificates::dump(std::ostream& out) const { return dumpElements(out, *this); }

ZOVASNCertRevocationLists::ZOVASNCertRevocationLists(ZOVASNSecurityType security) : ZOVASNSetOf(security) {}
ZOVASNCertRevocationLists::~ZOVASNCertRevocationLists() = default;

std::ostream& ZOVASNCertRevocationLists::dump(std::ostream& out) const { return dumpElements(out, *this); }

ZOVASNSignedContent::ZOVASNSignedContent(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, data, digestedData, encryptedData, envelopedData);
}
ZOVASNSignedContent::~ZOVASNSignedContent() = default;

ZOVASNSignedContentInfo::ZOVASNSignedContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    contentType.set_value(ZOVASNOID::VALUE_PKCS7SignedDataID);
    register_members(*this, contentType, optional(content));
}
ZOVASNSignedContentInfo::~ZOVASNSignedContentInfo() = default;

std::ostream& ZOVASNSignedContentInfo::dump(std::ostream& out) const {
    contentType.dump(out << "contentType: ");
    return content.dump(out << " content:");
}

ZOVASNPKCSSignedData::ZOVASNPKCSSignedData(ZOVASNSecurityType security) : SignedDataOf(security) {}
ZOVASNPKCSSignedData::~ZOVASNPKCSSignedData() = default;

ZOVASNPKCS7SignedData::ZOVASNPKCS7SignedData(ZOVASNSecurityType security) : SignedDataOf(security) {}
ZOVASNPKCS7SignedData::~ZOVASNPKCS7SignedData() = default;

std::ostream& ZOVASNPKCS7SignedData::dump(std::ostream& out) const {
    zov::printIntegerHex(out << "{ version: ", version);
    digestAlgorithms.dump(out << ", digestAlgorithms: ");
    signedContentInfo.dump(out << ", signedContentInfo: ");
    certificates.dump(out << ", certificates: ");
    crls.dump(out << ", crls: ");
    return signerInfos.dump(out << ", signerInfos: ") << "}";
}

ZOVASNSignedDataContent::ZOVASNSignedDataContent(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, anyContent, encryptedData);
}
ZOVASNSignedDataContent::~ZOVASNSignedDataContent() = default;

ZOVASNSignedDataContentInfo::ZOVASNSignedDataContentInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, contentType, optional(content));
}
ZOVASNSignedDataContentInfo::~ZOVASNSignedDataContentInfo() = default;

ZOVASNSignedData::ZOVASNSignedData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, digestAlgorithms, signedContentInfo, optional(certificates), optional(crls),
                     signerInfos);
}
ZOVASNSignedData::~ZOVASNSignedData() = default;
