// Decrypts an EncryptedPrivateKeyInfo with the password of the seeds in corpus/decrypt_key.

#include "der_mutator.h"
#include "support/der.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pbeparams.h>
#include <zov/pkcs/pkcs8.h>

namespace {

// A count that is allowed but takes long would look like a hang. Those that must be refused go through.
bool isSlow(const ZOVASNAny& parameters) {
    ZOVASNPKCS12PBEParams pbe;
    ZOVASNPKCS5PBES2Params pbes2;
    ZOVASNPKCS5PBKDF2Params pbkdf2;
    const auto reads = [](ZOVASNObject& target, const ZOVASNAny& source) {
        return zovtest::readInto(target, zovtest::derOf(source)) == 0;
    };
    zov::Bytes octets;
    if (reads(pbe, parameters)) octets = pbe.iterations.bytes();
    if (reads(pbes2, parameters) && reads(pbkdf2, pbes2.keyDerivationFunc.parameters)) {
        octets = pbkdf2.iterationCount.bytes();
    }
    unsigned long count = 0;
    for (const unsigned char octet : octets) count = count << 8 | octet;
    return count > 300 && count <= 0x10000000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto encrypted = zovtest::exercise<ZOVASNEncryptedPrivateKeyInfo>({data, size});
    if (!encrypted || isSlow(encrypted->encryptionAlgorithm.parameters)) return 0;
    try {
        ZOVASNPrivateKeyInfo key(ASN_SECURE);
        ZOVKRYUtility::getPrivateKeyInfo(*encrypted, zovtest::viewOf("sesame"), key, nullptr);
        ZOVKRYKey(key).getKeySizeInBits();
    } catch (const ZOVException&) {
        // Refusing is right for nearly every input.
    }
    return 0;
}
