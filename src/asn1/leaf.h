// Small things that the value classes and other readers of content octets share.
#pragma once

#include <zov/asn1/asnbase.h>
#include <zov/asn1/asnprimitive.h>

namespace zov {

/// Up to eight octets of two's complement, most significant first; none at all is 0.
inline long signedBigEndian(Bytes octets) noexcept {
    unsigned long number = !octets.empty() && octets[0] >= 0x80 ? ~0UL : 0;
    for (const unsigned char octet : octets) number = number << 8 | octet;
    return static_cast<long>(number);
}

/// Where named bit `bit` of a BIT STRING lies in its octet `bit / 8` (X.690, 8.6.2).
inline unsigned char namedBitMask(unsigned int bit) noexcept { return static_cast<unsigned char>(0x80 >> bit % 8); }

/// Clears the low `unused` bits of the last byte of a BIT STRING.
inline unsigned char withoutUnusedBits(unsigned char last, unsigned int unused) noexcept {
    return static_cast<unsigned char>(last >> unused << unused);
}

/// Appends the octets of `owner`, after making `out` secure if that is.
inline int appendLeaf(ZOVASNBuffer& out, const ZOVASNObject& owner, const LeafBytes& octets) {
    if (owner.get_security() == ASN_SECURE) out.security = ASN_SECURE;
    return out.append(octets.bytes());
}

/// Sets the value of an OCTET STRING to octets that another buffer holds, without a copy: a PKCS #12 envelope's
/// content is as large as the file that holds it. The lender must keep them, unchanged and in place, until the string
/// changes or ends, and wipes them if they are secret. A change of the string, and get_value(), which hands out a
/// pointer to write through, copy them first.
class LeafLender {
public:
    static void lend(ZOVASNOctetString& string, Bytes octets);
};

}  // namespace zov
