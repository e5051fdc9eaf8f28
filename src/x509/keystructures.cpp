// The schemas of keys, key parameters and signatures.

#include <zov/x509/keystructures.h>

#include "x509/x509support.h"

// Builds the ASN.1 schemas of key material. A constructor hands the security setting to its base
// class and registers its members, and from then on the base works on them through that
// registration. For a SEQUENCE the order of registration is the order of the encoding, so moving a
// member changes the format. The classes that hold a private key also replace the dump by one that
// shows no value.
ZOVASNRSAPrivateKey::ZOVASNRSAPrivateKey(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, modulus, publicExponent, privateExponent, prime1, prime2, exponent1, exponent2,
                     coefficient);
}
ZOVASNRSAPrivateKey::~ZOVASNRSAPrivateKey() = default;
// The members are the private exponent, the primes and what is derived from them, all in clear,
// and the inherited dump would print their bytes.
std::ostream& ZOVASNRSAPrivateKey::dump(std::ostream& out) const { return zov::dumpWithoutValue(out, *this); }

ZOVASNRSAPublicKey::ZOVASNRSAPublicKey(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, modulus, publicExponent);
}
ZOVASNRSAPublicKey::~ZOVASNRSAPublicKey() = default;

ZOVASNECParameters::ZOVASNECParameters(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    // The alternatives of a CHOICE are told apart by their tags, so this order does not show in
    // the encoding.
    register_members(*this, namedCurve, implicitCA, specifiedCurve);
}
ZOVASNECParameters::~ZOVASNECParameters() = default;

ZOVASNECPrivateKey::ZOVASNECPrivateKey(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // The curve may be known from the algorithm beside the key, so a reader must expect
    // parameters, and likewise publicKey, to be absent.
    register_members(*this, version, privateKey, optional(parameters), optional(publicKey));
}
ZOVASNECPrivateKey::~ZOVASNECPrivateKey() = default;
std::ostream& ZOVASNECPrivateKey::dump(std::ostream& out) const { return zov::dumpWithoutValue(out, *this); }

ZOVASNECDSASignature::ZOVASNECDSASignature(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, r, s);
}
ZOVASNECDSASignature::~ZOVASNECDSASignature() = default;

ZOVASNDHParms::ZOVASNDHParms(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, prime, base);
}
ZOVASNDHParms::~ZOVASNDHParms() = default;

ZOVASNDHPrivateKey::ZOVASNDHPrivateKey(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, privateValue);
}
ZOVASNDHPrivateKey::~ZOVASNDHPrivateKey() = default;
std::ostream& ZOVASNDHPrivateKey::dump(std::ostream& out) const { return zov::dumpWithoutValue(out, *this); }

ZOVASNDHPublicKey::ZOVASNDHPublicKey(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, publicValue);
}
ZOVASNDHPublicKey::~ZOVASNDHPublicKey() = default;

ZOVASNDssParms::ZOVASNDssParms(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, p, q, g);
}
ZOVASNDssParms::~ZOVASNDssParms() = default;

ZOVASNDssParmsBSAFE::ZOVASNDssParmsBSAFE(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // Because leading is not optional, an encoding with only p, q and g fits ZOVASNDssParms but
    // not this schema.
    register_members(*this, leading, p, q, g);
}
ZOVASNDssParmsBSAFE::~ZOVASNDssParmsBSAFE() = default;

// The parameters are an INTEGER themselves, not a SEQUENCE around one, so there is nothing to
// register.
ZOVASNDilithiumParms::ZOVASNDilithiumParms(ZOVASNSecurityType security) : ZOVASNInteger(security) {}
ZOVASNDilithiumParms::~ZOVASNDilithiumParms() = default;

ZOVASNKyberParms::ZOVASNKyberParms(ZOVASNSecurityType security) : ZOVASNInteger(security) {}
ZOVASNKyberParms::~ZOVASNKyberParms() = default;
