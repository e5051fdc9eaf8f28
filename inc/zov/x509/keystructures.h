// What stands inside keys, key parameters and signatures of each algorithm.
//
// Build the private keys with ASN_SECURE. Their dumps show the structure and never the bytes.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asntemplates.h>

/// RSAPrivateKey (RFC 8017, A.1.2) with two primes; a multi-prime key does not decode.
class ZOV_API ZOVASNRSAPrivateKey : public ZOVASNSequence {
public:
    explicit ZOVASNRSAPrivateKey(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRSAPrivateKey() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNInteger version;
    ZOVASNInteger modulus;
    ZOVASNInteger publicExponent;
    ZOVASNInteger privateExponent;
    ZOVASNInteger prime1;
    ZOVASNInteger prime2;
    ZOVASNInteger exponent1;
    ZOVASNInteger exponent2;
    ZOVASNInteger coefficient;
};

/// RSAPublicKey (RFC 8017, A.1.1).
class ZOV_API ZOVASNRSAPublicKey : public ZOVASNSequence {
public:
    explicit ZOVASNRSAPublicKey(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRSAPublicKey() override;

    ZOVASNInteger modulus;
    ZOVASNInteger publicExponent;
};

/// ECParameters (RFC 5480, 2.1.1). The alternatives are selected as 0, 1 and 2.
class ZOV_API ZOVASNECParameters : public ZOVASNChoice {
public:
    explicit ZOVASNECParameters(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNECParameters() override;

    ZOVASNObjectID namedCurve;
    ZOVASNNull implicitCA;
    ZOVASNAny specifiedCurve;  ///< Not decoded further.
};

/// ECPrivateKey (RFC 5915, 3).
class ZOV_API ZOVASNECPrivateKey : public ZOVASNSequence {
public:
    explicit ZOVASNECPrivateKey(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNECPrivateKey() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNInteger version;
    ZOVASNOctetString privateKey;
    ZOVASNExplicit<ZOVASNECParameters, 2, 0u> parameters;  ///< OPTIONAL
    ZOVASNExplicit<ZOVASNBitString, 2, 1u> publicKey;      ///< OPTIONAL
};

/// ECDSA-Sig-Value (RFC 3279, 2.2.3).
class ZOV_API ZOVASNECDSASignature : public ZOVASNSequence {
public:
    explicit ZOVASNECDSASignature(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNECDSASignature() override;

    ZOVASNInteger r;
    ZOVASNInteger s;
};

/// DHParameter (PKCS #3, 9). Parameters that give a private-value length do not decode.
class ZOV_API ZOVASNDHParms : public ZOVASNSequence {
public:
    explicit ZOVASNDHParms(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDHParms() override;

    ZOVASNInteger prime;
    ZOVASNInteger base;
};

/// This library's form of a Diffie-Hellman private value: a SEQUENCE around the INTEGER.
class ZOV_API ZOVASNDHPrivateKey : public ZOVASNSequence {
public:
    explicit ZOVASNDHPrivateKey(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDHPrivateKey() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNInteger privateValue;
};

/// This library's form of a Diffie-Hellman public value: a SEQUENCE around the INTEGER.
class ZOV_API ZOVASNDHPublicKey : public ZOVASNSequence {
public:
    explicit ZOVASNDHPublicKey(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDHPublicKey() override;

    ZOVASNInteger publicValue;
};

/// Dss-Parms (RFC 3279, 2.3.2).
class ZOV_API ZOVASNDssParms : public ZOVASNSequence {
public:
    explicit ZOVASNDssParms(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDssParms() override;

    ZOVASNInteger p;
    ZOVASNInteger q;
    ZOVASNInteger g;
};

/// DSA parameters as four INTEGERs, which ZOVASNDssParms refuses with ASN_UNCONSUMED_DATA.
class ZOV_API ZOVASNDssParmsBSAFE : public ZOVASNSequence {
public:
    explicit ZOVASNDssParmsBSAFE(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDssParmsBSAFE() override;

    ZOVASNInteger leading;  ///< Not used.
    ZOVASNInteger p;
    ZOVASNInteger q;
    ZOVASNInteger g;
};

/// The parameters of a Dilithium key: 256 or 512.
class ZOV_API ZOVASNDilithiumParms : public ZOVASNInteger {
public:
    explicit ZOVASNDilithiumParms(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDilithiumParms() override;
};

/// The parameters of a Kyber key: 512, 768 or 1024.
class ZOV_API ZOVASNKyberParms : public ZOVASNInteger {
public:
    explicit ZOVASNKyberParms(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNKyberParms() override;
};
