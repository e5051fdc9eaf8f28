// The built-in digest, HMAC and HKDF objects.
#include "zovduvidedakryhash.h"

#include <zov/crypto/zovduvidedakrydigestalgorithm.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <utility>

using zov::BuiltInAlgorithm;
using zov::BuiltInHash;

namespace {

// Implements digest, HMAC and HKDF objects on top of BuiltInHash. The digest and HMAC classes only
// collect input in a buffer; the hashing happens in digestDataFinal, which leaves the buffer as it
// is, so digestDataInit has to start each new message. HKDF goes the other way round, through
// ZOVKRYUtility and the default factory, which supply its HMAC.
constexpr char kSource[] = "src/zovduvidedakrydigestalgorithm";

// BuiltInHash::of would quietly reduce a signature id to its hash, so such an id has to be refused
// here. The test needs SHA256 to be the first and SHA224 the last of the hash ids.
BuiltInAlgorithm::ID checkedHash(BuiltInAlgorithm::ID algorithm) {
    if (algorithm < BuiltInAlgorithm::SHA256 || algorithm > BuiltInAlgorithm::SHA224) {
        ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
    }
    return algorithm;
}

// Clears what earlier updates collected, so a one-shot call in the middle of a message discards
// that message.
ZOVBuffer digestAfresh(ZOVKRYDigestAlgorithm& algorithm, const ZOVASNCBuffer& data) {
    algorithm.digestDataInit();
    algorithm.digestDataUpdate(data);
    return algorithm.digestDataFinal();
}

/// The key, filled with zeros to a block and XORed with `pad`, and then the text (RFC 2104, 2).
ZOVASNBuffer paddedKeyAndText(zov::Bytes key, unsigned int blockSize, unsigned char pad, zov::Bytes text) {
    ZOVASNBuffer joined(ASN_SECURE);
    joined.reserve(blockSize + text.size());
    // Past the end of the key the zero fill XORed with `pad` is `pad` itself. A 20-byte key with
    // SHA-256 gives 20 mixed bytes and 44 bytes of `pad`. A key longer than a block would be cut
    // off, so the caller hashes it first.
    for (size_t i = 0; i < blockSize; ++i)
        joined.append(static_cast<unsigned char>(i < key.size() ? key[i] ^ pad : pad));
    joined.append(text);
    return joined;
}

class DuvidedaKRYHKDFAlgorithm final : public ZOVKRYHKDFAlgorithm {
public:
    // `hash` selects between two digests only: whatever is not SHA256 is handled as SHA-384.
    DuvidedaKRYHKDFAlgorithm(BuiltInAlgorithm::ID hash, const ZOVASNCBuffer& keyingMaterial)
        : sha256_(hash == BuiltInAlgorithm::SHA256),
          hashLength_(BuiltInHash::of(hash).length),
          keyingMaterial_(keyingMaterial.bytes(), ASN_SECURE) {}
    ZOV_CLASS_IDENTITY("DuvidedaKRYHKDFAlgorithm", ZOVKRYHKDFAlgorithm)

    ZOVBuffer extract() override {
        ZOV_TRACE_SCOPE(ZOVTrace::KRY, "DuvidedaKRYHKDFAlgorithm::extract()");
        // The salt passed on has hashLength_ bytes and so is not empty; otherwise the two
        // overloads would call each other without end.
        return extract(ZOVFastBuffer(hashLength_, 0).get());
    }

    // RFC 5869, 2.2.
    ZOVBuffer extract(const ZOVASNCBuffer& salt) override {
        ZOV_TRACE_SCOPE(ZOVTrace::KRY, "DuvidedaKRYHKDFAlgorithm::extract(salt)");
        if (salt.getLength() == 0) return extract();
        // The salt takes the place of the HMAC key and the keying material that of the text.
        ZOVBuffer key = sha256_ ? ZOVKRYUtility::digestData_SHA256(salt, keyingMaterial_.get(), nullptr)
                                : ZOVKRYUtility::digestData_SHA384(salt, keyingMaterial_.get(), nullptr);
        key.setSensitiveData();
        return key;
    }

    // RFC 5869, 2.3.
    ZOVBuffer expand(const ZOVBuffer& pseudorandomKey, const ZOVASNCBuffer& info, int length) override {
        ZOV_TRACE_SCOPE(ZOVTrace::KRY, "DuvidedaKRYHKDFAlgorithm::expand");
        const ZOVKRYAlgorithmFactory& factory = *ZOVKRYUtility::getDefaultAlgorithmFactory();
        const std::unique_ptr<ZOVKRYDigestAlgorithm> hmac(
            sha256_ ? factory.make_SHA256_KeyedDigestAlgorithm(pseudorandomKey.get())
                    : factory.make_SHA384_KeyedDigestAlgorithm(pseudorandomKey.get()));
        if (!hmac) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
        const auto wanted = static_cast<unsigned int>(length);
        // The round counter is a single byte, which limits the output to 255 blocks: 8160 bytes
        // with SHA-256, 12240 with SHA-384. A negative length is refused by its sign, as its
        // unsigned form means nothing.
        if (length < 0 || wanted > 255 * hashLength_) ZOV_THROW(ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);

        ZOVASNBuffer output(ASN_SECURE);
        ZOVASNBuffer input(ASN_SECURE);
        // For 42 bytes with SHA-256 the test sees 0, 32 and then 64, so two blocks are made and
        // the 64 bytes are cut to 42 below. A length of 0 makes no block.
        for (unsigned int counter = 1; (counter - 1) * hashLength_ < wanted; ++counter) {
            input.append(info);
            input.append(static_cast<unsigned char>(counter));
            ZOVBuffer block = hmac->digestData(input);
            block.setSensitiveData();
            output.append(block.bytes());
            // Replaces the input with the block just made, so that the next round hashes that
            // block, `info` and the new counter. The first round has no block in front.
            input.assign(block.bytes());
        }
        output.truncate(wanted);
        return ZOVBuffer(std::move(output));
    }

private:
    bool sha256_;
    unsigned int hashLength_;
    ZOVBuffer keyingMaterial_;
};

}  // namespace

std::unique_ptr<ZOVKRYHKDFAlgorithm> zov::makeBuiltInHkdf(BuiltInAlgorithm::ID hash,
                                                          const ZOVASNCBuffer& keyingMaterial) {
    return std::make_unique<DuvidedaKRYHKDFAlgorithm>(hash, keyingMaterial);
}

ZOVDuvidedaKRYDigestAlgorithm::ZOVDuvidedaKRYDigestAlgorithm(const BuiltInAlgorithm::ID& algorithm)
    : algorithm_(checkedHash(algorithm)) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYDigestAlgorithm::ctor");
}

ZOVDuvidedaKRYDigestAlgorithm::~ZOVDuvidedaKRYDigestAlgorithm() {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "ZOVDuvidedaKRYDigestAlgorithm::dtor");
}

ZOVBuffer ZOVDuvidedaKRYDigestAlgorithm::digestData(const ZOVASNCBuffer& data) { return digestAfresh(*this, data); }
void ZOVDuvidedaKRYDigestAlgorithm::digestDataInit() { input_.clear(); }
void ZOVDuvidedaKRYDigestAlgorithm::digestDataUpdate(const ZOVASNCBuffer& data) { input_.append(data); }

ZOVBuffer ZOVDuvidedaKRYDigestAlgorithm::digestDataFinal() {
    // The hasher lives for this one digest, and its destructor wipes the state.
    return BuiltInHash::of(algorithm_).makeHasher()->digestData(input_);
}

ZOVDuvidedaKRYKeyedDigestAlgorithm::ZOVDuvidedaKRYKeyedDigestAlgorithm(const BuiltInAlgorithm::ID& algorithm,
                                                                       const ZOVASNCBuffer& key)
    : algorithm_(checkedHash(algorithm)), key_(key.bytes(), ASN_SECURE) {}

ZOVBuffer ZOVDuvidedaKRYKeyedDigestAlgorithm::digestData(const ZOVASNCBuffer& data) {
    return digestAfresh(*this, data);
}
void ZOVDuvidedaKRYKeyedDigestAlgorithm::digestDataInit() { input_.clear(); }
void ZOVDuvidedaKRYKeyedDigestAlgorithm::digestDataUpdate(const ZOVASNCBuffer& data) { input_.append(data); }

ZOVBuffer ZOVDuvidedaKRYKeyedDigestAlgorithm::digestDataFinal() {
    const BuiltInHash& hash = BuiltInHash::of(algorithm_);
    const auto hasher = hash.makeHasher();
    // A key of exactly one block is used as it is; with SHA-256 a key of 65 bytes shrinks to its
    // 32-byte digest.
    const ZOVBuffer key = key_.getLength() > hash.blockSize ? hasher->digestData(key_.get()) : key_;
    // One hasher can serve all the passes because its digestData sets the state anew each time.
    const ZOVBuffer inner = hasher->digestData(paddedKeyAndText(key.bytes(), hash.blockSize, 0x36, input_.bytes()));
    return hasher->digestData(paddedKeyAndText(key.bytes(), hash.blockSize, 0x5c, inner.bytes()));
}
