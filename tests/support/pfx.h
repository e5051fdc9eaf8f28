// PKCS #12 files put together by hand, for what no tool writes, and the codec's two calls with their many arguments.
#pragma once

#include "support/der.h"

#include <zov/pkcs12/zovasnpkcs12.h>

namespace zovtest::pfx {

// Builds PKCS #12 files from the inside out by nesting tlv calls. Each helper returns finished DER
// as a string, which the next one wraps: bags go into a sequence, that goes into a data
// ContentInfo, and sealed adds the version and the MAC. The codec comes in through decode and
// encode, and through the MAC calculation in sealed. That MAC is always made with kPassword, so a
// file from here has to be decoded with the same password for its MAC to match.
inline const std::string kPassword = "password";
/// The content octets of 1.2.840.113549.1, in hexadecimal.
inline const std::string kPkcs = "2A864886F70D01";

inline ZOVBuffer bmp(std::string_view password = kPassword) {
    return ZOVASNPFX::p12Convert2Unicode(bufferOf(password));
}
inline std::string oid(const std::string& hex) { return tlv(0x06, fromHex(hex)); }
inline std::string integer(std::string_view hex) { return tlv(0x02, fromHex(hex)); }
inline std::string sequence(std::string_view elements) { return tlv(0x30, elements); }

// The values are used as numbers by bagId, so the order is fixed and each must stay a single
// digit.
enum BagType { kKeyBag = 1, kShroudedKeyBag, kCertBag, kCrlBag, kSecretBag, kSafeContentsBag };

// The literal 0 and the digit join into one hexadecimal octet, so kCertBag, which is 3, ends the
// identifier in 03.
inline std::string bagId(BagType type) { return oid(kPkcs + "0C0A01 0" + std::to_string(type)); }
inline std::string bag(BagType type, std::string_view value, std::string_view attributes = "") {
    // Without attributes the SET is left out altogether, not written as an empty one.
    return sequence(bagId(type) + tlv(0xA0, value) + (attributes.empty() ? "" : tlv(0x31, attributes)));
}
inline std::string certBag(std::string_view certificate, std::string_view attributes = "") {
    return bag(kCertBag, sequence(oid(kPkcs + "091601") + tlv(0xA0, tlv(0x04, certificate))), attributes);
}
inline std::string crlBag(std::string_view crl, std::string_view attributes = "") {
    return bag(kCrlBag, sequence(oid(kPkcs + "091701") + tlv(0xA0, tlv(0x04, crl))), attributes);
}
inline std::string secretBag(std::string_view secret) {
    return bag(kSecretBag, sequence(oid("2A0304") + tlv(0xA0, tlv(0x04, secret))));
}

/// A ContentInfo of the type data.
inline std::string dataContent(std::string_view octets) {
    return sequence(oid(kPkcs + "0701") + tlv(0xA0, tlv(0x04, octets)));
}

/// A file around an AuthenticatedSafe, with a good SHA-1 MAC of one round.
inline std::string sealed(std::string_view authenticatedSafe) {
    ZOVASNPFX calculator;
    calculator.macData.macSalt.set_value(zov::asBytes("salt"));
    ZOVBuffer mac;
    // The MAC covers only the octets of the AuthenticatedSafe, not the OCTET STRING header that
    // dataContent puts around them.
    calculator.calculateMAC(mac, bmp(), ZOVASNOID::SHA1DigestAlgorithm, viewOf(authenticatedSafe));
    const std::string digestInfo = sequence(sequence(oid("2B0E03021A")) + tlv(0x04, bytesOf(mac)));
    // The salt must repeat the one given to the calculator above. The iteration count is left out,
    // and PKCS #12 then takes it as 1.
    return sequence(integer("03") + dataContent(authenticatedSafe) + sequence(digestInfo + tlv(0x04, "salt")));
}
inline std::string fileOfContents(std::string_view contents) { return sealed(sequence(contents)); }
inline std::string fileOfBags(std::string_view bags) { return fileOfContents(dataContent(sequence(bags))); }

struct Profile {
    ZOVASNOID::Type encAlg = ZOVASNOID::PKCS12pbeWithSHAAnd3KeyTripleDESCBC;
    long encIter = 7;
    ZOVASNOID::Type macAlg = ZOVASNOID::SHA1DigestAlgorithm;
    long macIter = 9;
};

inline int decode(ZOVASNPFX& object, std::string_view file, Profile* found = nullptr,
                  std::string_view password = kPassword) {
    // Stands in when the caller does not ask for the profile, so that one call to the codec serves
    // both cases.
    Profile ignored;
    Profile& profile = found ? *found : ignored;
    return object.decode(bmp(password), viewOf(file), profile.encAlg, profile.encIter, profile.macAlg, profile.macIter);
}

inline std::string encode(ZOVASNPFX& object, const Profile& profile = {}, std::string_view password = kPassword) {
    ZOVBuffer out;
    object.encode(bmp(password), out, profile.encAlg, profile.encIter, nullptr, profile.macAlg, profile.macIter,
                  nullptr);
    return bytesOf(out);
}

}  // namespace zovtest::pfx
