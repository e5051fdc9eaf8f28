// The shared inputs, each made once per process.

#include "fixtures.h"

#include "support/genpkey.h"
#include "support/pki.h"

#include <zov/crypto/zovkryutility.h>

#include <malloc.h>

#include <algorithm>
#include <random>

namespace bench {

using zovtest::extensionDer;
using zovtest::fromHex;
using zovtest::makeIdentity;
using zovtest::tlv;

// Each fixture is a function-local static, built at the first call and handed out by reference, so
// callers fetch it before their timed loop. The certificates come from one Pki, where a root signs
// an intermediate and that signs two leaves; chain(), manyLeaves() and serverCertificate() take
// their DER from it. bigCrl() and wantedSerials() both go through serialOf() and kCrlEntries,
// which is what keeps the expected answers in step with the list. overRoots() and overLeaf() run a
// caller's decoder over these inputs through decodeEach().
const std::vector<std::string>& roots() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> ders;
        for (const std::string& file : zovtest::caCertificateFiles()) {
            ders.push_back(zovtest::pemBodies(zovtest::readFile(file)).at(0));
        }
        return ders;
    }();
    return all;
}

const std::string& caBundlePath() {
    // Static like the path inside it, and declared first, so the directory object is made before
    // the file is written and outlives the call.
    static const zovtest::TempDir dir;
    static const std::string path = [] {
        std::string bundle;
        for (const std::string& file : zovtest::caCertificateFiles()) bundle += zovtest::readFile(file);
        return dir.write("bundle", bundle);
    }();
    return path;
}

// Counts one root per file, while the bundle joins whole files: the two agree as long as each file
// holds a single certificate.
long caBundleSize() { return std::ssize(roots()); }

namespace {

struct Pki {
    static ZOVKRYKeyPair keys() { return ZOVKRYUtility::generateKeyPair_RSA(2048, nullptr); }

    static std::string server() {
        const std::string names = tlv(0x82, "www.example.com") + tlv(0x82, "example.com") +
                                  tlv(0x82, "api.example.com") + tlv(0x82, "static.example.com");
        // The hex strings hold whole object identifiers, tag and length included: 0608 announces
        // eight bytes, so another identifier may need another length.
        const std::string access =
            tlv(0x30, fromHex("0608 2b06010505073001") + tlv(0x86, "http://ocsp.example.com")) +
            tlv(0x30, fromHex("0608 2b06010505073002") + tlv(0x86, "http://pki.example.com/issuing-ca.crt"));
        // From the outside in: the DistributionPoint, its distributionPoint [0], the fullName [0],
        // and a URI as general name [6].
        const std::string point = tlv(0x30, tlv(0xa0, tlv(0xa0, tlv(0x86, "http://crl.example.com/issuing-ca.crl"))));
        const std::string cps = tlv(0x30, fromHex("0608 2b06010505070201") + tlv(0x16, "https://example.com/cps"));
        const std::string policies = tlv(0x30, fromHex("0606 678105010202")) +  // CA/Browser Forum, OV
                                     tlv(0x30, fromHex("060a 2b0601040182373c0101") + tlv(0x30, cps));
        return extensionDer(ZOVASNOID::VALUE_BasicConstraints, tlv(0x30, ""), true) +
               extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 05a0"), true) +
               extensionDer(ZOVASNOID::VALUE_ExtendedKeyUsage,
                            tlv(0x30, fromHex("0608 2b06010505070301 0608 2b06010505070302"))) +
               extensionDer(ZOVASNOID::VALUE_SubjectAlternativeName, tlv(0x30, names)) +
               extensionDer(ZOVASNOID::VALUE_AuthorityInfoAccess, tlv(0x30, access)) +
               extensionDer(ZOVASNOID::VALUE_CRLDistributionPoints, tlv(0x30, point)) +
               extensionDer(ZOVASNOID::VALUE_CertificatePolicies, tlv(0x30, policies));
    }

    // What validation needs and no more, so that no side looks for revocation.
    static std::string plainServer() {
        return extensionDer(ZOVASNOID::VALUE_BasicConstraints, tlv(0x30, ""), true) +
               extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 05a0"), true) +
               extensionDer(ZOVASNOID::VALUE_ExtendedKeyUsage, tlv(0x30, fromHex("0608 2b06010505070301"))) +
               extensionDer(ZOVASNOID::VALUE_SubjectAlternativeName, tlv(0x30, tlv(0x82, "www.example.com")));
    }

    // Members are initialised in the order of declaration, and each certificate is signed by one
    // above it, so an issuer must stay ahead of what it issues.
    zovtest::Identity root = makeIdentity("CN=Root,O=Example,C=US", nullptr, zovtest::caExtensions(), keys());
    zovtest::Identity intermediate =
        makeIdentity("CN=Issuing CA,O=Example,C=US", &root, zovtest::caExtensions(), keys());
    zovtest::Identity leaf = makeIdentity("CN=www.example.com,O=Example,C=US", &intermediate, plainServer(), keys());
    zovtest::Identity rich = makeIdentity("CN=www.example.com,O=Example Inc.,L=San Francisco,ST=California,C=US",
                                          &intermediate, server(), keys());
};

const Pki& pki() {
    static const Pki made;
    return made;
}

}  // namespace

const std::string& serverCertificate() {
    static const std::string der = pki().rich.der();
    return der;
}

namespace {

// The first decoding in a process also loads what the crypto provider needs. A pass before the loop keeps that out of
// the figures, and out of the instructions per call of decodeEach that bench/instructions.sh counts.
void warmUp(bool (*decode)(const std::string&), std::span<const std::string> ders) {
    // The result is dropped because the timed loop decodes the same input again and reports a
    // failure there.
    for (const std::string& der : ders) decode(der);
}

}  // namespace

void overRoots(benchmark::State& state, bool (*decode)(const std::string&)) {
    const std::vector<std::string>& ders = roots();
    warmUp(decode, ders);
    for ([[maybe_unused]] auto iteration : state) {
        // SkipWithError does not leave the loop by itself, hence the return.
        if (!decodeEach(decode, ders)) return state.SkipWithError("a root does not decode");
    }
    state.SetItemsProcessed(state.iterations() * std::ssize(ders));
}

void overLeaf(benchmark::State& state, bool (*decode)(const std::string&)) {
    const std::string& der = serverCertificate();
    warmUp(decode, {&der, 1});
    for ([[maybe_unused]] auto iteration : state) {
        if (!decodeEach(decode, {&der, 1})) return state.SkipWithError("the certificate does not decode");
    }
}

bool decodeEach(bool (*decode)(const std::string&), std::span<const std::string> ders) {
    for (const std::string& der : ders) {
        // Stops at the first failure; an empty span gives true.
        if (!decode(der)) return false;
    }
    return true;
}

const Chain& chain() {
    static const Chain made{pki().root.der(), pki().intermediate.der(), pki().leaf.der()};
    return made;
}

const Chain& chainOfThread(int thread) {
    // Thread 0 shares chain(), so the list below holds only threads 1 to 7, and thread 7 reads
    // index 6. A number outside the range makes at() throw.
    if (thread == 0) return chain();
    static const std::vector<Chain> others = [] {
        std::vector<Chain> made;
        for (int i = 1; i < kThreads; ++i) {
            const std::string n = std::to_string(i);
            // The number goes into both CA names, so that the chains differ in their issuers as
            // well as in their keys.
            const zovtest::Identity root =
                makeIdentity("CN=Root " + n + ",O=Example,C=US", nullptr, zovtest::caExtensions(), Pki::keys());
            const zovtest::Identity intermediate =
                makeIdentity("CN=Issuing CA " + n + ",O=Example,C=US", &root, zovtest::caExtensions(), Pki::keys());
            const zovtest::Identity leaf =
                makeIdentity("CN=www.example.com,O=Example,C=US", &intermediate, Pki::plainServer(), Pki::keys());
            made.push_back({root.der(), intermediate.der(), leaf.der()});
        }
        return made;
    }();
    return others.at(static_cast<size_t>(thread - 1));
}

const ManyLeaves& manyLeaves() {
    static const ManyLeaves made = [] {
        constexpr int kLeaves = 1'000;
        // One pair for all the leaves, since making 1,000 RSA keys would take far longer than
        // signing 1,000 certificates.
        const ZOVKRYKeyPair keys = Pki::keys();
        ManyLeaves many{chain().root, chain().intermediate, {}};
        for (int i = 0; i < kLeaves; ++i) {
            const std::string subject = "CN=host" + std::to_string(i) + ".example.com,O=Example,C=US";
            // The issuer has to be the very intermediate whose DER was copied from chain() above,
            // or the leaves would not verify against it.
            many.leaves.push_back(makeIdentity(subject, &pki().intermediate, Pki::plainServer(), keys).der());
        }
        return many;
    }();
    return made;
}

size_t& nextLeaf() {
    static size_t next = 0;
    return next;
}

std::string serialOf(unsigned long number) {
    // The product wraps modulo 2^64 and scatters the leading bytes; the plain number behind it
    // keeps serials distinct even after the first byte is overwritten.
    const unsigned long words[] = {number * 0x9E3779B97F4A7C15, number};
    std::string serial(reinterpret_cast<const char*>(words), sizeof words);
    // 0x5A has its top bit clear and is not zero, so the sixteen bytes are already a minimal DER
    // INTEGER.
    serial[0] = 0x5A;  // Positive, and without padding.
    return serial;
}

const std::string& bigCrl() {
    static const std::string der = [] {
        // Used twice below, because the algorithm inside the signed body and the one beside the
        // signature must be identical.
        const std::string algorithm = fromHex("300d 0609 2a864886f70d01010b 0500");
        const std::string issuer = zovtest::commonNameDer("Big CA");
        const std::string date = tlv(0x17, "240229130509Z");
        std::string entries;
        // An entry takes 35 bytes: 18 for the serial number, 15 for the date and 2 for the
        // SEQUENCE header, so a million come to 35 MB.
        for (unsigned long i = 0; i < kCrlEntries; ++i) entries += tlv(0x30, tlv(0x02, serialOf(i)) + date);
        const std::string body = tlv(0x30, fromHex("020101") + algorithm + issuer + date + date + tlv(0x30, entries));
        // The first of the 257 bytes is the BIT STRING's count of unused bits, which leaves 256,
        // the length of an RSA-2048 signature.
        return tlv(0x30, body + algorithm + tlv(0x03, std::string(257, '\0')));
    }();
    return der;
}

const std::vector<Wanted>& wantedSerials() {
    static const std::vector<Wanted> all = [] {
        constexpr unsigned long kEach = 500;
        std::vector<Wanted> wanted;
        for (unsigned long i = 0; i < kEach; ++i) {
            // The step is 1,000,000 / 500 = 2,000 and the offset 250, so the numbers run 250,
            // 2,250 and so on to 998,250, all below kCrlEntries and therefore listed.
            wanted.push_back({serialOf(i * (kCrlEntries / kEach) + kEach / 2), true});
            // These start at kCrlEntries, one past the last number in the list.
            wanted.push_back({serialOf(kCrlEntries + i), false});
        }
        // The fixed seed gives every run of a build the same order, while listed and unlisted
        // serials no longer alternate.
        std::shuffle(wanted.begin(), wanted.end(), std::minstd_rand(7));
        return wanted;
    }();
    return all;
}

const std::string& message() {
    static const std::string text(600, 'm');
    return text;
}

namespace {

// `sign` is a plain function pointer, so the lambdas passed here must not capture anything.
SignedMessage signedWith(const char* options, ZOVBuffer (*sign)(const ZOVKRYKey&, const ZOVASNCBuffer&)) {
    const zovtest::GenpkeyPair pair(options);
    return {pair.publicDer, pair.privateDer, zovtest::bytesOf(sign(pair.privateKey, zovtest::viewOf(message())))};
}

SignedMessage signedWithRsa2048() {
    return signedWith("RSA -pkeyopt rsa_keygen_bits:2048", [](const ZOVKRYKey& key, const ZOVASNCBuffer& data) {
        return ZOVKRYUtility::signData_SHA256WithRSA(key, data, nullptr);
    });
}

}  // namespace

const SignedMessage& rsa2048() {
    static const SignedMessage made = signedWithRsa2048();
    return made;
}

const SignedMessage& rsa2048OfThread(int thread) {
    if (thread == 0) return rsa2048();
    static const std::vector<SignedMessage> others = [] {
        std::vector<SignedMessage> made;
        // Calls the maker and not rsa2048(), which would hand back the same pair every time.
        for (int i = 1; i < kThreads; ++i) made.push_back(signedWithRsa2048());
        return made;
    }();
    return others.at(static_cast<size_t>(thread - 1));
}

const SignedMessage& p256() {
    static const SignedMessage made =
        signedWith("EC -pkeyopt group:P-256", [](const ZOVKRYKey& key, const ZOVASNCBuffer& data) {
            return ZOVKRYUtility::signData_ECDSAWithSHA256(key, data, nullptr);
        });
    return made;
}

double heapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    // The allocator maps large blocks separately and leaves them out of uordblks; without hblkhd a
    // buffer as large as the CRL's could go uncounted.
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

}  // namespace bench
