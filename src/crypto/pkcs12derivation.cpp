// The key derivation of PKCS #12. Letters and step numbers are those of RFC 7292, B.2.
#include <zov/crypto/pkcs12derivation.h>
#include <zov/crypto/zovkryalgorithm.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>

namespace {

constexpr char kSource[] = "src/pkcs12derivation";

// Repeats `pattern` up to the end of the block in which its first copy ends.
void appendBlocks(ZOVASNBuffer& out, zov::Bytes pattern, size_t blockSize) {
    const size_t length = (pattern.size() + blockSize - 1) / blockSize * blockSize;
    for (size_t done = 0; done < length; done += pattern.size()) {
        out.append(pattern.first(std::min(pattern.size(), length - done)));
    }
}

// Steps 6B and 6C: each block of I, as a number, grows by A repeated and by one.
void advance(ZOVASNBuffer& input, zov::Bytes hash, size_t blockSize) {
    for (size_t start = 0; start < input.size(); start += blockSize) {
        unsigned int carry = 1;
        for (size_t i = blockSize; i-- > 0; carry >>= 8) {
            carry += input.data[start + i] + hash[i % hash.size()];
            input.data[start + i] = static_cast<unsigned char>(carry);
        }
    }
}

}  // namespace

ZOVBuffer zov::Pkcs12Derivation::derive(ZOVKRYDigestAlgorithm& digest, unsigned char id, size_t length) const {
    ZOVASNBuffer diversifier(ASN_SECURE);
    appendBlocks(diversifier, {&id, 1}, blockSize);
    ZOVASNBuffer input(ASN_SECURE);
    appendBlocks(input, salt, blockSize);
    appendBlocks(input, password, blockSize);

    ZOVASNBuffer output(ASN_SECURE);
    while (output.size() < length) {
        digest.digestDataInit();
        digest.digestDataUpdate(diversifier);
        digest.digestDataUpdate(input);
        ZOVBuffer hash = digest.digestDataFinal();
        hash.setSensitiveData();
        if (count > 1) hash = digest.digestDataIterated(hash.get(), count - 1);
        if (hash.empty()) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_DIGEST_FAILED);

        output.append(hash.bytes().first(std::min(hash.size(), length - output.size())));
        if (output.size() < length) advance(input, hash.bytes(), blockSize);
    }
    return ZOVBuffer(std::move(output));
}
