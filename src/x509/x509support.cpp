// Helpers for dumps, masks and key decoding.

#include "x509/x509support.h"

#include "asn1/leaf.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/algorithmid.h>
#include <zov/x509/keystructures.h>

namespace zov {
namespace {

// Holds what the schema classes share: printing numbers and objects, decoding RSA keys, and
// converting named bits to and from a mask. Both key decoders first check the algorithm, then take
// the octets from their container and hand them to the DER decoder. Errors in decoding are thrown,
// whereas the mask functions return a status.
constexpr char kSource[] = "x509";

void requireRSA(const ZOVASNAlgorithmID& id) {
    if (!namesRSAKey(id)) ZOV_THROW(ZOVASNException, -1);
}

}  // namespace

std::ostream& printIntegerHex(std::ostream& out, const ZOVASNInteger& number) {
    long value = 0;
    switch (number.get_value(value)) {
        // std::hex stays set on a stream until it is undone, hence std::dec. A negative number
        // appears as its two's complement, so -1 is a row of f digits.
        case 0: return out << "0x" << std::hex << value << std::dec;
        case ASN_VALUE_OVERFLOW: return number.dump(out);
        default: return out << '?';
    }
}

std::ostream& dumpWithoutValue(std::ostream& out, const ZOVASNObject& object) {
    if (!object.is_valid(false)) return out << "ZOVASNObject: <not valid>";
    ZOVASNBuffer text;
    object.display(text);
    return out << "ZOVASNObject: " << asText(text.bytes());
}

bool namesRSAKey(const ZOVASNAlgorithmID& id) {
    return id.algorithm.is_equal(ZOVASNOID::VALUE_RSA) || id.algorithm.is_equal(ZOVASNOID::VALUE_RSASSAPSSSignature);
}

void decodeRSAPublicKey(const ZOVASNSubjectPublicKeyInfo& info, ZOVASNRSAPublicKey& key) {
    requireRSA(info.algorithm);
    ZOVASNCBuffer der;
    ZOV_CHECK_ASN(info.subjectPublicKey.get_value(der));
    ZOVASNUtility::setDEREncoding(der, key);
}

void decodeRSAPrivateKey(const ZOVASNAlgorithmID& algorithm, const ZOVASNOctetString& octets,
                         ZOVASNRSAPrivateKey& key) {
    requireRSA(algorithm);
    unsigned char* der = nullptr;
    unsigned int length = 0;
    ZOV_CHECK_ASN(octets.get_value(der, length));
    // These octets are a private key in clear, so the view of them is marked secure, which the
    // public key does not need.
    ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(Bytes(der, length), ASN_SECURE), key);
}

int setBitMask(ZOVASNNamedBits& bits, unsigned int width, long mask) {
    constexpr unsigned char kClear = 0;
    // One clear octet drops all earlier bits. It also means that a mask of 0 gives a value that is
    // present, not an absent one.
    ZOV_RETURN_IF_ERROR(bits.set_value(&kClear, 1));
    for (unsigned int bit = 0; bit < width; ++bit) {
        // The width must stay below the number of bits in a long for this shift. If set_bit fails,
        // the bits set before it remain.
        if (mask & (1L << bit)) ZOV_RETURN_IF_ERROR(bits.set_bit(bit, true));
    }
    return 0;
}

// get_bit says whether there is a value, its own or a default; the bits are then taken from its octets at once rather
// than through the value's look-up for each bit.
int getBitMask(const ZOVASNNamedBits& bits, unsigned int width, long& mask) {
    mask = 0;
    bool first = false;
    ZOV_RETURN_IF_ERROR(bits.get_bit(0, first));
    const zov::Bytes octets = bits.bytes();
    // DER drops trailing zero bits, so the value may be shorter than the width. With one octet and
    // width 9, bit 8 would lie in octet 1, and the loop ends with it clear in the mask.
    for (unsigned int bit = 0; bit < width && bit / 8 < octets.size(); ++bit) {
        if ((octets[bit / 8] & zov::namedBitMask(bit)) != 0) mask |= 1L << bit;
    }
    return 0;
}

}  // namespace zov
