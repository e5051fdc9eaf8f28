// The schemas of password-based encryption parameters.

#include <zov/pkcs/pbeparams.h>

ZOVASNPKCS12PBEParams::ZOVASNPKCS12PBEParams(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, salt, iterations);
}
ZOVASNPKCS12PBEParams::~ZOVASNPKCS12PBEParams() = default;

ZOVASNPKCS5PBES2Params::ZOVASNPKCS5PBES2Params(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, keyDerivationFunc, encryptionScheme);
}
ZOVASNPKCS5PBES2Params::~ZOVASNPKCS5PBES2Params() = default;

ZOVASNPKCS5PBKDF2Params::ZOVASNPKCS5PBKDF2Params(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    ZOVASNAlgorithmID hmacWithSha1;
    hmacWithSha1.algorithm.set_value(ZOVASNOID::VALUE_HMACWithSHA1DigestAlgorithm);
    prf.set_default_value(hmacWithSha1);
    register_members(*this, salt, iterationCount, optional(keyLength), optional(prf));
}
ZOVASNPKCS5PBKDF2Params::~ZOVASNPKCS5PBKDF2Params() = default;
