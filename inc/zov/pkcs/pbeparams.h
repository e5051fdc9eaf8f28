// The parameters of password-based encryption.
#pragma once

#include <zov/x509/algorithmid.h>

/// pkcs-12PbeParams (RFC 7292, C), and the PBEParameter of PBES1 (RFC 8018, A.3).
class ZOV_API ZOVASNPKCS12PBEParams : public ZOVASNSequence {
public:
    explicit ZOVASNPKCS12PBEParams(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS12PBEParams() override;

    ZOVASNOctetString salt;
    ZOVASNInteger iterations;
};

/// PBES2-params (RFC 8018, A.4).
class ZOV_API ZOVASNPKCS5PBES2Params : public ZOVASNSequence {
public:
    explicit ZOVASNPKCS5PBES2Params(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS5PBES2Params() override;

    ZOVASNAlgorithmID keyDerivationFunc;
    ZOVASNAlgorithmID encryptionScheme;
};

/// PBKDF2-params (RFC 8018, A.2), without the salt's otherSource alternative.
class ZOV_API ZOVASNPKCS5PBKDF2Params : public ZOVASNSequence {
public:
    explicit ZOVASNPKCS5PBKDF2Params(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS5PBKDF2Params() override;

    ZOVASNOctetString salt;
    ZOVASNInteger iterationCount;
    ZOVASNInteger keyLength;  ///< OPTIONAL, in bytes.
    ZOVASNAlgorithmID prf;    ///< DEFAULT hmacWithSHA1 without parameters; read it with get_value().
};
