// SHA-224, SHA-256, SHA-384 and SHA-512. Section numbers are those of FIPS 180-4.
#include "zovduvidedakryhash.h"

#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Computes the four SHA-2 hashes with one template, Sha2, which Narrow sets up for 32-bit words
// and Wide for 64-bit words. A flag, fullLength, tells the longer hash of each width from the
// shorter, which has other start values and a cut output. The hasher classes keep the state
// between calls and pass it to the template; BuiltInHash maps an algorithm id to its sizes and to
// the right hasher. Whole messages go through digestData, while the init, update and final calls
// work on blocks that the caller has already padded.
constexpr char kSource[] = "src/zovduvidedakryutility";

// 4.2.3. The constants of SHA-256 (4.2.2) are the high halves of the first 64.
constexpr std::array<std::uint64_t, 80> kRoundConstants = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};
// 5.3.5. SHA-256 starts from the high halves (5.3.3).
constexpr std::array<std::uint64_t, 8> kSha512Start = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};
// 5.3.4. SHA-224 starts from the low halves (5.3.2).
constexpr std::array<std::uint64_t, 8> kSha384Start = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};

// 4.1.2 and 4.1.3: three rotations make a capital sigma; two rotations and a shift make a small one.
struct Narrow {
    using Word = std::uint32_t;
    // Seven words of four bytes are the 28 bytes of SHA-224.
    static constexpr int kRounds = 64, kShortWords = 7;
    // The first row is applied to `a` and the second to `e`.
    static constexpr int kSum[2][3] = {{2, 13, 22}, {6, 11, 25}};
    // The third number in each row is the shift.
    static constexpr int kSigma[2][3] = {{7, 18, 3}, {17, 19, 10}};
};
struct Wide {
    using Word = std::uint64_t;
    // Six words of eight bytes are the 48 bytes of SHA-384.
    static constexpr int kRounds = 80, kShortWords = 6;
    static constexpr int kSum[2][3] = {{28, 34, 39}, {14, 18, 41}};
    static constexpr int kSigma[2][3] = {{1, 8, 7}, {19, 61, 6}};
};

// Holds no data itself: the state belongs to the caller and is changed in place.
template <class Params>
class Sha2 {
public:
    using Word = typename Params::Word;
    using State = std::array<Word, 8>;
    // 64 bytes for Narrow and 128 for Wide.
    static constexpr size_t kBlockSize = 16 * sizeof(Word);

    static void start(State& state, bool fullLength) {
        for (size_t i = 0; i < state.size(); ++i) {
            // SHA-256 begins with 0x6a09e667, the upper half of the first SHA-512 value, and
            // SHA-224 with 0xc1059ed8, the lower half of the first SHA-384 value. With 64-bit
            // words both expressions keep the whole value.
            state[i] = fullLength ? highPart(kSha512Start[i]) : static_cast<Word>(kSha384Start[i]);
        }
    }

    // 6.2.2 and 6.4.2, keeping only the last 16 words of the schedule.
    static void compress(State& state, const unsigned char* block) {
        Word w[16];
        for (size_t t = 0; t < 16; ++t) w[t] = readWord(block + t * sizeof(Word));
        auto [a, b, c, d, e, f, g, h] = state;
        // The first pass uses the words of the block as they are; each later pass replaces all 16
        // with the next 16 of the schedule.
        for (int t = 0; t < Params::kRounds; t += 16) {
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i) {
                // Before the addition w[i] holds the word from 16 rounds ago, and the offsets 14,
                // 9 and 1 reach those from 2, 7 and 15 rounds ago. In round 18, i is 2 and (2 +
                // 14) % 16 is 0, where round 16 has already put its new word. The words must
                // therefore be updated in rising order.
                if (t > 0) w[i] += sigma<1>(w[(i + 14) % 16]) + w[(i + 9) % 16] + sigma<0>(w[(i + 1) % 16]);
                const Word t1 = h + sum<1>(e) + ((e & f) ^ (~e & g)) + highPart(kRoundConstants[t + i]) + w[i];
                const Word t2 = sum<0>(a) + ((a & b) ^ (a & c) ^ (b & c));
                // The variables move from the last to the first so that each receives its
                // neighbour's old value. `e` needs the old `d`, which is why it is set before `d`
                // is overwritten.
                h = g;
                g = f;
                f = e;
                e = d + t1;
                d = c;
                c = b;
                b = a;
                a = t1 + t2;
            }
        }
        state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d,
                 state[4] + e, state[5] + f, state[6] + g, state[7] + h};
        // The words derive from the message. Unlike memset on an array about to go out of scope,
        // this call is not optimised away.
        explicit_bzero(w, sizeof w);
    }

    static ZOVBuffer output(const State& state, bool fullLength) {
        ZOVASNBuffer digest(ASN_SECURE);
        const size_t words = fullLength ? state.size() : Params::kShortWords;
        // The memory starts out uninitialised, and the loop below fills exactly this many bytes.
        unsigned char* const out = digest.appendUninitialized(words * sizeof(Word));
        for (size_t i = 0; i < words; ++i) writeBigEndian(out + i * sizeof(Word), state[i]);
        return ZOVBuffer(std::move(digest));
    }

    static ZOVBuffer digest(State& state, bool fullLength, zov::Bytes message) {
        // Taken before the loop, which shortens `message` to what is left over.
        const std::uint64_t bits = std::uint64_t{message.size()} * 8;
        start(state, fullLength);
        for (; message.size() >= kBlockSize; message = message.subspan(kBlockSize)) compress(state, message.data());

        // 5.1: the rest, a one bit, zeros, and the length in two words.
        unsigned char tail[2 * kBlockSize] = {};
        *std::copy(message.begin(), message.end(), tail) = 0x80;
        // With 64-byte blocks, a rest of 55 bytes still fits, as 55 + 1 + 8 = 64, while 56 needs a
        // second block. With 128-byte blocks the limit is 111. An empty message gives one block.
        const size_t padded = message.size() + 1 + 2 * sizeof(Word) <= kBlockSize ? kBlockSize : 2 * kBlockSize;
        // The count fills only the last eight bytes. With 64-bit words the length field has
        // sixteen, and its upper half stays zero from the initialisation of `tail`.
        writeBigEndian(tail + padded - sizeof bits, bits);
        for (size_t at = 0; at < padded; at += kBlockSize) compress(state, tail + at);
        explicit_bzero(tail, sizeof tail);
        return output(state, fullLength);
    }

private:
    // Shifts by 32 for 32-bit words and by 0 for 64-bit words.
    static Word highPart(std::uint64_t value) { return static_cast<Word>(value >> (64 - 8 * sizeof(Word))); }

    template <int n>
    static Word sum(Word x) {
        return std::rotr(x, Params::kSum[n][0]) ^ std::rotr(x, Params::kSum[n][1]) ^ std::rotr(x, Params::kSum[n][2]);
    }
    template <int n>
    static Word sigma(Word x) {
        return std::rotr(x, Params::kSigma[n][0]) ^ std::rotr(x, Params::kSigma[n][1]) ^ (x >> Params::kSigma[n][2]);
    }

    // Reads byte by byte, so neither the byte order of the machine nor the alignment of `in`
    // matters.
    static Word readWord(const unsigned char* in) {
        Word word = 0;
        for (size_t i = 0; i < sizeof word; ++i) word = word << 8 | in[i];
        return word;
    }
    template <class Number>
    static void writeBigEndian(unsigned char* out, Number value) {
        // Goes from the last byte to the first: 0x12345678 puts 0x78 into out[3] and ends with
        // 0x12 in out[0].
        for (size_t i = sizeof value; i-- > 0; value >>= 8) out[i] = static_cast<unsigned char>(value);
    }
};

}  // namespace

zovDuvidedaKRYUtilitySHA2::~zovDuvidedaKRYUtilitySHA2() = default;

// After a digest the state still contains the result, so it is wiped here.
zovDuvidedaKRYUtilitySHA256::~zovDuvidedaKRYUtilitySHA256() { explicit_bzero(state_.data(), sizeof state_); }

// Starts the state anew, which discards any blocks fed in through digestDataUpdate.
ZOVBuffer zovDuvidedaKRYUtilitySHA256::digestData(const ZOVASNCBuffer& message) {
    return Sha2<Narrow>::digest(state_, fullLength_, message.bytes());
}

void zovDuvidedaKRYUtilitySHA256::digestDataInit() { Sha2<Narrow>::start(state_, fullLength_); }
// Takes exactly one block of 64 bytes, without a length to check it by.
void zovDuvidedaKRYUtilitySHA256::digestDataUpdate(const unsigned char* block) {
    Sha2<Narrow>::compress(state_, block);
}
// Adds no padding or message length; the last block passed to digestDataUpdate must already
// contain them.
ZOVBuffer zovDuvidedaKRYUtilitySHA256::digestDataFinal() { return Sha2<Narrow>::output(state_, fullLength_); }

// `fullLength` chooses SHA-512, and false SHA-384. The state is not started here, so
// digestDataInit must come before the first block.
zovDuvidedaKRYUtilitySHA512::zovDuvidedaKRYUtilitySHA512(bool fullLength) : fullLength_(fullLength) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "zovDuvidedaKRYUtilitySHA512::ctor");
}

zovDuvidedaKRYUtilitySHA512::~zovDuvidedaKRYUtilitySHA512() { explicit_bzero(state_.data(), sizeof state_); }

ZOVBuffer zovDuvidedaKRYUtilitySHA512::digestData(const ZOVASNCBuffer& message) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "zovDuvidedaKRYUtilitySHA512::digestData");
    return Sha2<Wide>::digest(state_, fullLength_, message.bytes());
}

void zovDuvidedaKRYUtilitySHA512::digestDataInit() { Sha2<Wide>::start(state_, fullLength_); }
// The block has 128 bytes here, and the caller pads as with the narrow hasher.
void zovDuvidedaKRYUtilitySHA512::digestDataUpdate(const unsigned char* block) { Sha2<Wide>::compress(state_, block); }
ZOVBuffer zovDuvidedaKRYUtilitySHA512::digestDataFinal() { return Sha2<Wide>::output(state_, fullLength_); }

// The four signatures follow the four hashes, in the same order.
const zov::BuiltInHash& zov::BuiltInHash::of(BuiltInAlgorithm::ID algorithm) {
    static constexpr BuiltInHash kHashes[] = {{64, 32, 1}, {128, 48, 2}, {128, 64, 3}, {64, 28, 4}};
    // With the ids counted from 0, SHA384WithRSA is 5, and 5 % 4 = 1 selects the row of SHA-384. A
    // new hash must keep the rows and both groups of ids in step.
    return kHashes[algorithm % BuiltInAlgorithm::SHA256WithRSA];
}

std::unique_ptr<zovDuvidedaKRYUtilitySHA2> zov::BuiltInHash::makeHasher() const {
    // The full hash is half a block long: 32 of 64 for SHA-256 and 64 of 128 for SHA-512. The
    // lengths 28 and 48 fail the test and select the short forms.
    const bool fullLength = length == blockSize / 2;
    if (blockSize == Sha2<Narrow>::kBlockSize) return std::make_unique<zovDuvidedaKRYUtilitySHA256>(fullLength);
    return std::make_unique<zovDuvidedaKRYUtilitySHA512>(fullLength);
}
