// Any bytes as a public or private key can be measured, dumped and handed to the provider, or are refused.
// Seeds: asymmetric/DER_Serialization/*.der
// Seeds: asymmetric/DH/dhpub*.der
#include "der_mutator.h"
#include "support/der.h"

#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkryutility.h>

#include <cstdint>

namespace {

// Runs one step and swallows only ZOVException, so a refusal does not keep the later steps from
// running. Any other exception escapes and ends the run.
template <class Action>
void attempt(Action action) {
    try {
        action();
    } catch (const ZOVException&) {
        // A refusal is a good answer.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Key = ZOVKRYKey;
    const ZOVASNCBuffer in(zov::Bytes(data, size));
    // The same bytes are read as both kinds of key. These constructors, like the dump below, run
    // outside attempt, so a ZOVException from them is not taken as a refusal.
    const Key publicKey(Key::TYPE_PUBLIC, Key::ALGORITHM_NONE, Key::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER, in);
    const Key privateKey(Key::TYPE_PRIVATE, Key::ALGORITHM_NONE, Key::FORMAT_ASNPRIVATEKEYINFO_DER, in);
    for (const Key* key : {&publicKey, &privateKey}) {
        zovtest::dumpOf(*key);
        attempt([&] { key->getKeySizeInBits(); });
    }

    const ZOVKRYAlgorithmFactory& provider = *ZOVKRYUtility::getDefaultAlgorithmFactory();
    // The unique_ptr takes the algorithm over before it is used, so it is freed even when
    // verifyData throws. The input serves as both data and signature, and the result is ignored.
    const auto verify = [&](auto* made) { std::unique_ptr<ZOVKRYVerificationAlgorithm>(made)->verifyData(in, in); };
    const auto sign = [&](auto* made) { std::unique_ptr<ZOVKRYSignatureAlgorithm>(made)->signData(in); };
    attempt([&] { verify(provider.make_SHA1WithRSA_VerificationAlgorithm(publicKey)); });
    attempt([&] { verify(provider.make_SHA1WithDSA_VerificationAlgorithm(publicKey)); });
    attempt([&] { verify(provider.make_ECDSAWithSHA1_VerificationAlgorithm(publicKey)); });
    attempt([&] { sign(provider.make_SHA1WithRSA_SignatureAlgorithm(privateKey)); });
    attempt([&] { sign(provider.make_SHA1WithDSA_SignatureAlgorithm(privateKey)); });
    attempt([&] { sign(provider.make_ECDSAWithSHA1_SignatureAlgorithm(privateKey)); });
    // Only the making is tried here, so the object is deleted at once.
    attempt([&] { delete provider.make_DH_PublicKeyComputeAlgorithm(publicKey); });
    return 0;
}
