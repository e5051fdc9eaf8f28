// PKCS #8 keys, and a dump that shows nothing private.

#include "x509/x509support.h"

#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

namespace {

constexpr char kSource[] = "zovasnobject";

// Writes what is public about the key, and throws if it is of a known kind and does not decode.
void dumpPublicHalf(std::ostream& out, const ZOVASNPrivateKeyInfo& info) {
    if (zov::namesRSAKey(info.privateKeyAlgorithm)) {
        ZOVASNRSAPrivateKey key(ASN_SECURE);
        zov::decodeRSAPrivateKey(info.privateKeyAlgorithm, info.privateKey, key);
        zov::printIntegerHex(out << "key: version: ", key.version);
        zov::printIntegerHex(out << "modulus: ", key.modulus);
        zov::printIntegerHex(out << " publicExponent: ", key.publicExponent);
    } else if (info.privateKeyAlgorithm.algorithm.is_equal(ZOVASNOID::VALUE_DiffieHellman)) {
        ZOVASNDHPrivateKey key(ASN_SECURE);
        ZOVASNCBuffer octets(info.privateKey.bytes(), ASN_SECURE);
        ZOV_CHECK_ASN(key.read(octets));
        out << "key: ";
    } else {
        out << " key: ";
    }
}

}  // namespace

ZOVASNPrivateKeyInfo::ZOVASNPrivateKeyInfo(ZOVASNSecurityType security)
    : ZOVASNSequence(ASN_NORMAL), privateKey(security) {
    optional(attributes).invalidate_value(ASN_INVALIDATE_ALL);
    register_members(*this, version, privateKeyAlgorithm, privateKey, attributes);
}
ZOVASNPrivateKeyInfo::~ZOVASNPrivateKeyInfo() = default;

std::ostream& ZOVASNPrivateKeyInfo::dump(std::ostream& out) const {
    zov::printIntegerHex(out << "version: ", version);
    privateKeyAlgorithm.dump(out << " algorithm: ");
    attributes.dump(out << " attributes: ");
    try {
        dumpPublicHalf(out, *this);
    } catch (...) {
        out << " could not decode key: ";
    }
    return out;
}

ZOVASNEncryptedPrivateKeyInfo::ZOVASNEncryptedPrivateKeyInfo(ZOVASNSecurityType) : ZOVASNSequence(ASN_NORMAL) {
    register_members(*this, encryptionAlgorithm, encryptedData);
}
ZOVASNEncryptedPrivateKeyInfo::~ZOVASNEncryptedPrivateKeyInfo() = default;
