// The schemas of PKCS #12 bags and items.

#include "x509/x509support.h"

#include <zov/pkcs/pkcs12bags.h>

#include <algorithm>

namespace {

bool mayHoldClearKey(const ZOVASNSafeBag& bag) {
    return bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12KeyBag) ||
           bag.bagId.is_equal(ZOVASNOID::VALUE_PKCS12SafeContentsBag);
}

}  // namespace

ZOVASNSafeBag::ZOVASNSafeBag(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    bagValue.value.set_secure(security);
    register_members(*this, bagId, bagValue, optional(bagAttributes));
}
ZOVASNSafeBag::~ZOVASNSafeBag() = default;

std::ostream& ZOVASNSafeBag::dump(std::ostream& out) const {
    return mayHoldClearKey(*this) ? zov::dumpWithoutValue(out, *this) : ZOVASNSequence::dump(out);
}

ZOVASNSafeContents::ZOVASNSafeContents(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}
ZOVASNSafeContents::~ZOVASNSafeContents() = default;

std::ostream& ZOVASNSafeContents::dump(std::ostream& out) const {
    return std::any_of(begin(), end(), mayHoldClearKey) ? zov::dumpWithoutValue(out, *this)
                                                        : ZOVASNSequenceOf::dump(out);
}

ZOVASNCertBag::ZOVASNCertBag(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, certId, certValue);
}
ZOVASNCertBag::~ZOVASNCertBag() = default;

ZOVASNCRLBag::ZOVASNCRLBag(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, crlId, crlValue);
}
ZOVASNCRLBag::~ZOVASNCRLBag() = default;

ZOVASNMACData::ZOVASNMACData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, mac, macSalt, with_default(iterations, 1));
}
ZOVASNMACData::~ZOVASNMACData() = default;

zov::P12Item::P12Item(ZOVASNSecurityType security) : ZOVASNSequence(security) {}

void zov::P12Item::register_with(ZOVASNObject& content) {
    register_members(*this, content, optional(friendlyName), optional(localKeyId));
}

ZOVASNP12CertificateBlob::ZOVASNP12CertificateBlob(ZOVASNSecurityType security) : P12Item(security) {
    register_with(certificate);
}
ZOVASNP12CertificateBlob::~ZOVASNP12CertificateBlob() = default;

ZOVASNP12PrivateKeyInfoBlob::ZOVASNP12PrivateKeyInfoBlob(ZOVASNSecurityType security)
    : P12Item(security), privateKey(security) {
    register_with(privateKey);
}
ZOVASNP12PrivateKeyInfoBlob::~ZOVASNP12PrivateKeyInfoBlob() = default;

std::ostream& ZOVASNP12PrivateKeyInfoBlob::dump(std::ostream& out) const { return zov::dumpWithoutValue(out, *this); }

ZOVASNP12EncryptedPrivateKeyInfoBlob::ZOVASNP12EncryptedPrivateKeyInfoBlob(ZOVASNSecurityType security)
    : P12Item(security) {
    register_with(encryptedPrivateKey);
}
ZOVASNP12EncryptedPrivateKeyInfoBlob::~ZOVASNP12EncryptedPrivateKeyInfoBlob() = default;

ZOVASNP12CrlBlob::ZOVASNP12CrlBlob(ZOVASNSecurityType security) : P12Item(security) { register_with(crl); }
ZOVASNP12CrlBlob::~ZOVASNP12CrlBlob() = default;
