// Random data from a provider, and seeds from the jitter of the processor clock.
#include "kernelrandom.h"
#include "zovkryutility_oneshot.h"

#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

constexpr char kSource[] = "zovkryutility";

using Md5Words = std::array<uint32_t, 4>;

// RFC 1321, 3.4.
void md5Block(Md5Words& state, const unsigned char* block) {
    static constexpr uint32_t kSines[64] = {
        0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
        0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
        0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
        0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
        0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
        0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
        0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
        0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
    };
    static constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

    Md5Words words = state;
    for (size_t i = 0; i < 64; ++i) {
        const auto [a, b, c, d] = words;
        const size_t round = i / 16;
        const uint32_t mixes[] = {(b & c) | (~b & d), (b & d) | (c & ~d), b ^ c ^ d, c ^ (b | ~d)};
        const size_t places[] = {i, 5 * i + 1, 3 * i + 5, 7 * i};
        const unsigned char* const in = block + 4 * (places[round] % 16);
        const uint32_t word = in[0] | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
        words = {d, b + std::rotl(a + mixes[round] + word + kSines[i], kShifts[round][i % 4]), b, c};
    }
    for (size_t i = 0; i < state.size(); ++i) state[i] += words[i];
}

// About 1000 log2(x), and 0 for 0.
uint32_t milliLog2(uint32_t x) {
    // For the mantissas 64/64 to 127/64.
    static constexpr uint16_t kFractions[64] = {
        0,   22,  44,  66,  87,  109, 129, 150, 170, 190, 209, 229, 248, 267, 285, 304, 322, 340, 358, 375, 392, 409,
        426, 443, 459, 476, 492, 508, 524, 539, 555, 570, 585, 600, 615, 629, 644, 658, 672, 687, 700, 714, 728, 741,
        755, 768, 781, 794, 807, 820, 833, 845, 858, 870, 883, 895, 907, 919, 931, 943, 954, 966, 977, 989,
    };
    if (x == 0) return 0;
    const auto exponent = static_cast<uint32_t>(std::bit_width(x)) - 1;
    return 1000 * exponent + kFractions[(uint64_t{x} << 6 >> exponent) - 64];
}

// A sample is the number of calls of clock() that fit into one tick. A cycle pools samples until their histogram shows
// 96 bits of entropy, and hashes the pool into a block of 8 bytes.
class JitterGatherer {
public:
    ~JitterGatherer() { explicit_bzero(this, sizeof *this); }

    /// False, with the buffer filled in part, if this clock is no source of entropy.
    bool fill(unsigned char* buffer, size_t length) {
        while (length > 0) {
            if (!runCycle()) return false;
            const size_t count = std::min(length, block_.size());
            length -= count;
            std::memcpy(buffer + length, block_.data() + block_.size() - count, count);
        }
        return true;
    }

private:
    static constexpr size_t kPoolSize = 256;
    static constexpr uint32_t kSamplesPerPool = 2 * kPoolSize;
    static constexpr uint64_t kMilliBitsPerCycle = 96'000;
    // In many virtual machines the clock ticks faster than it can be read, and no try gives a sample.
    static constexpr int kTriesPerSample = 256;
    // Ends the wait on a clock that is stuck, failing or nearly free of jitter. A sound one needs a few hundred reads.
    static constexpr uint32_t kReadsPerCycle = 1 << 15;

    bool runCycle() {
        block_ = {};
        histogram_ = {};
        readsLeft_ = kReadsPerCycle;
        uint32_t kept = 0;
        // The sample after a break in the rhythm would show jitter of our own making.
        bool counts = false;
        for (uint32_t taken = 1;; ++taken) {
            const uint32_t sample = takeSample();
            if (sample == 0) return false;
            unsigned char& pooled = pool_[kPoolSize - 1 - (taken - 1) / 2 % kPoolSize];
            pooled = static_cast<unsigned char>(pooled << 4 | sample % 16);

            // A difference of one comes from where in the tick the count began.
            if (sample + 1 != kept && sample != kept + 1) kept = sample;
            if (counts) ++histogram_[kept % 16];
            counts = true;

            if (taken % kSamplesPerPool == 0) {
                foldPool();
                counts = false;
            }
            if (taken < target_) continue;

            // The uncounted samples would make even a constant clock look like entropy.
            if (std::count_if(histogram_.begin(), histogram_.end(), [](uint32_t n) { return n > 0; }) < 2) return false;
            if (isEnough(taken)) break;
            counts = false;
        }
        foldPool();
        return true;
    }

    /// 0 if there is none to be had.
    uint32_t takeSample() {
        for (int tries = 0; tries < kTriesPerSample && readsLeft_ > 0; ++tries) {
            --readsLeft_;
            const clock_t start = clock();
            uint32_t count = 0;
            for (; clock() == start; ++count) {
                if (count == readsLeft_) return 0;
            }
            readsLeft_ -= count;
            if (count > 0) return count;
        }
        return 0;
    }

    /// Also sets when to ask again. With two buckets in use, the estimate is never 0.
    bool isEnough(uint32_t taken) {
        uint32_t milliBits = 0;
        for (const uint32_t n : histogram_) milliBits += n * (milliLog2(taken) - milliLog2(n));
        target_ = static_cast<uint32_t>(kMilliBitsPerCycle * taken / milliBits);
        if (taken >= target_) return true;
        target_ = taken >= milliBits ? taken + 32 : target_ + 3;
        return false;
    }

    void foldPool() {
        // The pool is whole blocks, so the padding is a block of its own: a one bit, zeros, and the length in bits.
        std::array<unsigned char, 64> padding{0x80};
        padding[57] = 8 * kPoolSize >> 8;

        digest_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
        for (size_t at = 0; at < kPoolSize; at += padding.size()) md5Block(digest_, &pool_[at]);
        md5Block(digest_, padding.data());
        for (size_t i = 0; i < 16; ++i) block_[i % 8] ^= static_cast<unsigned char>(digest_[i / 4] >> 8 * (i % 4));
    }

    std::array<uint32_t, 16> histogram_{};
    std::array<unsigned char, kPoolSize> pool_{};
    std::array<unsigned char, 8> block_{};
    Md5Words digest_{};
    uint32_t target_ = 64;  // The number of samples at which to estimate next.
    uint32_t readsLeft_ = 0;
};

}  // namespace

ZOVBuffer ZOVKRYUtility::generateRandomData(unsigned long length, const ZOVASNCBuffer* seed,
                                            const ZOVKRYAlgorithmFactory* factory) {
    const zov::OneShot frame(__func__, factory);
    return frame.own(frame->make_Default_RandomDataGenAlgorithm(seed))->generateRandomData(length);
}

void ZOVKRYUtility::generate_random_seed(unsigned char* buffer, unsigned long length) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "generate_random_seed");
    if (JitterGatherer().fill(buffer, length)) return;
    if (const int error = zov::fillFromKernel(buffer, length)) {
        ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_RANDOMDATAGEN_FAILED, "getrandom", error);
    }
}
