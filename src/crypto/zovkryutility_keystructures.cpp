// The sizes of keys, and the structures inside a SubjectPublicKeyInfo or PrivateKeyInfo.
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>

#include "x509/x509support.h"

namespace {

// Finds the sizes of keys and their inner structures directly in the containers, without building
// a ZOVKRYKey. An RSA size is counted from the octets of the modulus, an EC size is looked up by
// named curve, and for Kyber and Dilithium the number in the algorithm parameters is returned. A
// size of 0 means that the curve or the number was not recognised, whereas a failed decoding
// throws, except where the EC private key has a second place to look.
constexpr char kSource[] = "zovkryutility";

struct CurveSize {
    zov::Arcs curve;
    unsigned long bits;
};

constexpr CurveSize kCurveSizes[] = {
    {ZOVASNOID::VALUE_EC_NamedCurve_secp256r1, 256}, {ZOVASNOID::VALUE_EC_NamedCurve_x25519, 256},
    {ZOVASNOID::VALUE_EC_NamedCurve_x448, 448},      {ZOVASNOID::VALUE_EC_NamedCurve_secp384r1, 384},
    {ZOVASNOID::VALUE_EC_NamedCurve_secp521r1, 512},  // Not 521: key generation takes this number too.
};

// For an unknown curve, 0 is an answer and not an error: the private key overload of getKeyBits_EC
// takes it as the sign to look further, the others pass it on.
unsigned long curveBits(const ZOVASNObjectID& curve) {
    for (const CurveSize& row : kCurveSizes) {
        if (curve.is_equal(row.curve)) return row.bits;
    }
    return 0;
}

// Decodes the octets without a look at the algorithm identifier, so the caller must pass a key
// object of the fitting type.
void decodePrivateKey(const ZOVASNPrivateKeyInfo& info, ZOVASNObject& key) {
    unsigned char* der = nullptr;
    unsigned int length = 0;
    ZOV_CHECK_ASN(info.privateKey.get_value(der, length));
    ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(zov::Bytes(der, length), ASN_SECURE), key);
}

template <class Parameters>
unsigned long parameterSetOf(const ZOVASNAlgorithmID& algorithm) {
    Parameters parameters;
    // The parameters are an ANY; writing them out and reading them back gives them their type.
    ZOVASNUtility::setDEREncoding(ZOVASNUtility::getDEREncoding(algorithm.parameters).get(), parameters);
    long value = 0;
    return parameters.get_value(value) == 0 ? static_cast<unsigned long>(value) : 0;
}

}  // namespace

unsigned long ZOVKRYUtility::getZOVASNIntegerBits(const ZOVASNInteger& integer) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNIntegerBits");
    ZOVASNCBuffer content;
    ZOV_CHECK_ASN(integer.get_value(content));
    zov::Bytes bytes = content.bytes();
    // The code below reads bytes[0], so one octet must exist; the loop stops at the last octet for
    // the same reason.
    if (bytes.empty()) return 0;
    while (bytes.size() > 1 && bytes[0] == 0) bytes = bytes.subspan(1);
    // Exact to half an octet, after the leading zeros are gone: 00 and 128 octets from 0x80 on
    // give 1024, as does a first octet of 0x40, while 01 00 01 gives 24 - 4 = 20. A lone zero
    // gives 4.
    return 8 * bytes.size() - (bytes[0] <= 0x0F ? 4 : 0);
}

unsigned long ZOVKRYUtility::getModulusBits_RSA(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getModulusBits_RSA");
    ZOVASNCBuffer der;
    ZOV_CHECK_ASN(info.subjectPublicKey.get_value(der));
    ZOVASNRSAPublicKey key;
    ZOVASNUtility::setDEREncoding(der, key);
    return getZOVASNIntegerBits(key.modulus);
}

unsigned long ZOVKRYUtility::getModulusBits_RSA(const ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getModulusBits_RSA");
    ZOVASNRSAPrivateKey key(ASN_SECURE);
    decodePrivateKey(info, key);
    return getZOVASNIntegerBits(key.modulus);
}

unsigned long ZOVKRYUtility::getKeyBits_EC(const ZOVASNObjectID& namedCurve) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_EC");
    return curveBits(namedCurve);
}

unsigned long ZOVKRYUtility::getKeyBits_EC(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_EC");
    ZOVASNBuffer der;
    ZOV_CHECK_ASN(info.algorithm.parameters.write(der));
    ZOVASNCBuffer view = der;
    ZOVASNECParameters parameters;
    ZOV_CHECK_ASN(parameters.read(view));
    // A public key names its curve in this one place, so there is nothing to fall back on if the
    // parameters cannot be read.
    return getKeyBits_EC(parameters.namedCurve);
}

// The curve may stand in the algorithm parameters or inside the ECPrivateKey. The outer place is
// tried first, which spares decoding the private key when it gives a known curve.
unsigned long ZOVKRYUtility::getKeyBits_EC(const ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_EC");
    if (info.privateKeyAlgorithm.parameters.is_present()) {
        try {
            ZOVASNECParameters parameters;
            ZOVASNUtility::asncpy(parameters, info.privateKeyAlgorithm.parameters);
            if (const unsigned long bits = curveBits(parameters.namedCurve); bits != 0) return bits;
        } catch (const ZOVException&) {
            // Not fatal: the structure inside may still name the curve, so control goes on to it,
            // just as it does after an unknown curve.
            ZOV_TRACE_MESSAGE(ZOVTrace::KRY, "exception in ecParameters.value.namedCurve.is_equal");
        }
    }
    ZOVASNECPrivateKey key(ASN_SECURE);
    decodePrivateKey(info, key);
    return getKeyBits_EC(key.parameters.value.namedCurve);
}

unsigned long ZOVKRYUtility::getKeyBits_Kyber(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_Kyber");
    // The number of the parameter set, such as 768 for rank 3, and not the length of the encoded
    // key.
    return parameterSetOf<ZOVASNKyberParms>(info.algorithm);
}

unsigned long ZOVKRYUtility::getKeyBits_Kyber(const ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_Kyber(ZOVASNPrivateKeyInfo)");
    return parameterSetOf<ZOVASNKyberParms>(info.privateKeyAlgorithm);
}

unsigned long ZOVKRYUtility::getKeyBits_Dilithium(const ZOVASNSubjectPublicKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_Dilithium");
    // As setParam stores it: 512 for level 5, 256 otherwise.
    return parameterSetOf<ZOVASNDilithiumParms>(info.algorithm);
}

unsigned long ZOVKRYUtility::getKeyBits_Dilithium(const ZOVASNPrivateKeyInfo& info) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getKeyBits_Dilithium(ZOVASNPrivateKeyInfo)");
    return parameterSetOf<ZOVASNDilithiumParms>(info.privateKeyAlgorithm);
}

void ZOVKRYUtility::getZOVASNRSAPublicKey(const ZOVASNSubjectPublicKeyInfo& info, ZOVASNRSAPublicKey& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNRSAPublicKey");
    zov::decodeRSAPublicKey(info, key);
}

void ZOVKRYUtility::getZOVASNRSAPrivateKey(const ZOVASNPrivateKeyInfo& info, ZOVASNRSAPrivateKey& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNRSAPrivateKey");
    // The algorithm identifier goes along with the octets, unlike in decodePrivateKey.
    zov::decodeRSAPrivateKey(info.privateKeyAlgorithm, info.privateKey, key);
}

void ZOVKRYUtility::getZOVASNECPrivateKey(const ZOVASNPrivateKeyInfo& info, ZOVASNECPrivateKey& key) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getZOVASNECPrivateKey");
    const ZOVASNObjectID& algorithm = info.privateKeyAlgorithm.algorithm;
    // Both are accepted because PKCS#8 commonly marks an EC private key with the ecPublicKey
    // identifier.
    if (!algorithm.is_equal(ZOVASNOID::VALUE_EC_ecPrivateKey) && !algorithm.is_equal(ZOVASNOID::VALUE_EC_ecPublicKey)) {
        ZOV_THROW(ZOVASNException, -1);
    }
    decodePrivateKey(info, key);
}

void ZOVKRYUtility::convertBitString(const ZOVASNCBuffer& bytes, ZOVASNBitString& bits) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "convertBitString");
    ZOV_CHECK_ASN(bits.set_value(bytes));
}

ZOVBuffer ZOVKRYUtility::convertBitString(const ZOVASNBitString& bits) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "convertBitString");
    ZOVASNCBuffer bytes;
    // The number of unused bits is not asked for, so this suits strings made of whole octets, such
    // as signatures.
    ZOV_CHECK_ASN(bits.get_value(bytes));
    return ZOVBuffer(bytes);
}
