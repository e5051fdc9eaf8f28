// The inputs and loops that several cases share. It includes no header but Google Benchmark's and the standard ones,
// so that the BoringSSL cases, which cannot see OpenSSL's headers or ours, read the same bytes as the others.
#pragma once

#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <vector>

namespace bench {

/// The DER of each root in the system's CA bundle.
const std::vector<std::string>& roots();
/// One PEM file of every root, and how many it holds.
const std::string& caBundlePath();
long caBundleSize();

/// A server certificate with the extensions that a public CA puts in one: basic constraints, key usage, extended key
/// usage, subject alternative names, both key identifiers, authority information access, CRL distribution points and
/// certificate policies. RSA-2048.
const std::string& serverCertificate();

/// One iteration decodes every root, and each must decode; the rate counts roots.
void overRoots(benchmark::State& state, bool (*decode)(const std::string&));
/// One iteration decodes serverCertificate(), which must decode.
void overLeaf(benchmark::State& state, bool (*decode)(const std::string&));
/// One iteration of overRoots or overLeaf: each of `ders` decoded, false at the first that does not decode. Never
/// inlined, so that a profile can count what an iteration costs and how many there were (bench/instructions.sh).
[[gnu::noinline]] bool decodeEach(bool (*decode)(const std::string&), std::span<const std::string> ders);

/// A leaf, an intermediate and a root, RSA-2048 throughout.
struct Chain {
    std::string root, intermediate, leaf;
};
const Chain& chain();

/// The threads of the cases that run on several.
constexpr int kThreads = 8;
/// For thread 0 chain(), and for each other of kThreads threads a chain of its own, every key its own: no key that one
/// thread's validation imports, and no verdict that it keeps, can then serve another's.
const Chain& chainOfThread(int thread);

/// One iteration of a case over chain(): `validate` runs and says whether the chain is valid. Never inlined, so that a
/// profile can count what an iteration costs and how many there were (bench/instructions.sh).
template <class Validate>
[[gnu::noinline]] bool validateChainOnce(Validate& validate) {
    return validate();
}

/// The root and the intermediate of chain(), and 1,000 leaves of that intermediate: each its own subject and serial
/// number, so its own DER and signature, all over one RSA-2048 key pair.
struct ManyLeaves {
    std::string root, intermediate;
    std::vector<std::string> leaves;
};
const ManyLeaves& manyLeaves();

/// One validation of overManyLeaves, never inlined, so that a profile can count what a validation costs and how many
/// there were (bench/instructions.sh).
template <class Validate>
[[gnu::noinline]] bool validateOneLeaf(Validate& validate, const std::string& leaf) {
    return validate(leaf);
}

/// The index in manyLeaves().leaves of the next leaf to validate. One for all cases, and kept from one run of a case
/// to the next: a run that began again at the first leaf would meet the verdicts that a cache kept in the last run,
/// whereas a leaf must come round again only after all the others. The cases that use it run on one thread.
size_t& nextLeaf();

/// Each iteration gives `validate` the next of manyLeaves().leaves, from the first again after the last, and fails
/// the case unless it says valid.
template <class Validate>
void overManyLeaves(benchmark::State& state, Validate validate) {
    const std::vector<std::string>& leaves = manyLeaves().leaves;
    size_t& next = nextLeaf();
    for ([[maybe_unused]] auto iteration : state) {
        if (!validateOneLeaf(validate, leaves[next])) return state.SkipWithError("a leaf is not valid");
        next = next + 1 == leaves.size() ? 0 : next + 1;
    }
}

constexpr unsigned long kCrlEntries = 1'000'000;
/// Sixteen bytes, in no order, different for each number. The CRL lists the numbers below kCrlEntries.
std::string serialOf(unsigned long number);
/// A v2 CRL of kCrlEntries entries, without extensions.
const std::string& bigCrl();
/// The serial numbers that every look-up case asks for, all of them in each iteration: listed ones spread over the
/// whole list, and as many that are not listed, shuffled.
struct Wanted {
    std::string serial;
    bool listed;
};
const std::vector<Wanted>& wantedSerials();

/// About as long as the signed part of a certificate.
const std::string& message();
/// A key pair in DER (SubjectPublicKeyInfo and PKCS #8), with a SHA-256 signature over message().
struct SignedMessage {
    std::string publicDer, privateDer, signature;
};
const SignedMessage& rsa2048();
/// For thread 0 rsa2048(), and for each other of kThreads threads a key pair and signature of its own.
const SignedMessage& rsa2048OfThread(int thread);
const SignedMessage& p256();

/// The heap in use, from the allocator's own counts: every chunk in use, its header included.
double heapInUse();

/// The counter by which a case that does several units of work in one iteration says how many; the table gives its
/// time per unit.
constexpr char kUnitsPerIteration[] = "units/iteration";

// The CRL cases of every side, over a `Crl` that is made from the DER, says whether it `decoded`, and answers
// `lists(serial)`.

/// Each iteration decodes bigCrl() and looks for a serial number that is not listed, which no side can answer early;
/// the heap is noted before the CRL is let go.
template <class Crl>
void decodeBigCrl(benchmark::State& state) {
    const std::string& der = bigCrl();
    const std::string missing = serialOf(kCrlEntries);
    const double before = heapInUse();
    double heap = 0;
    for ([[maybe_unused]] auto iteration : state) {
        const Crl crl(der);
        if (!crl.decoded || crl.lists(missing))
            return state.SkipWithError("the CRL does not decode, or lists too much");
        heap = heapInUse();
    }
    state.counters["heap/DER"] = (heap - before) / static_cast<double>(der.size());
}

/// The CRL is decoded once, and asked once before the clock starts, so that an index built at the first look-up (as
/// ours builds one and OpenSSL sorts its entries) is not counted. Each iteration looks up every one of
/// wantedSerials(), so that every side answers the same ones, and the time is given per look-up.
template <class Crl>
void lookUpInBigCrl(benchmark::State& state) {
    const Crl crl(bigCrl());
    const std::vector<Wanted>& wanted = wantedSerials();
    if (!crl.decoded || crl.lists(serialOf(kCrlEntries))) return state.SkipWithError("no CRL");
    for ([[maybe_unused]] auto iteration : state) {
        for (const Wanted& serial : wanted) {
            if (crl.lists(serial.serial) != serial.listed) return state.SkipWithError("a wrong answer");
        }
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(wanted));
    state.counters[kUnitsPerIteration] = static_cast<double>(wanted.size());
}

}  // namespace bench
