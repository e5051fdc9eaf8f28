// Each thread's recent certificates from sources, and the one call that forgets those of every thread.
#include "recentcertificates.h"

#include "runtime/recent.h"

#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace zov::pkix {
namespace {

constexpr char kSource[] = "zov8valid";

// A gateway's issuers and roots number in the tens, and a thread that validates for many more decodes them as before.
// An entry is charged six times its DER. The decoded tree with what the engine reads of it takes, as measured on the
// heap, 3.7 times its DER on average over the PKITS certificates and 4.3 to 5.2 times for CAs of RSA-2048 (about
// 4 KiB for 840 octets); the name is the DER once more, and the entry's nodes and counts add some 200 bytes.
constexpr size_t kMaxEntries = 64;
constexpr size_t kMaxBytes = size_t{512} << 10;
constexpr size_t kCharge = 6;

using Entries = Recent<std::shared_ptr<const HeldDecoding>>;

// The entries of every running thread, so that one call can forget them all. Each thread's entries are behind their
// own lock, which only this list's forgetting ever waits for.
struct Threads {
    std::mutex lock;
    std::vector<Entries*> entries;
};

// Never destroyed, since a thread may end after the static objects are.
Threads& threads() {
    static Threads& all = *new Threads;
    return all;
}

struct OwnEntries {
    Entries entries{kMaxEntries, kMaxBytes};

    OwnEntries() {
        const std::lock_guard held(threads().lock);
        threads().entries.push_back(&entries);
    }
    ~OwnEntries() {
        const std::lock_guard held(threads().lock);
        std::erase(threads().entries, &entries);
    }
    OwnEntries(const OwnEntries&) = delete;
    OwnEntries& operator=(const OwnEntries&) = delete;
};

Entries& ownEntries() {
    thread_local OwnEntries mine;
    return mine.entries;
}

}  // namespace

HeldDecoding::HeldDecoding(std::unique_ptr<ZOVASNx509Certificate> decoded)
    : decoded(std::move(decoded)), certificate(*this->decoded) {}

std::shared_ptr<const HeldDecoding> decodeHeld(Bytes der) {
    const std::string_view name = asText(der);
    if (auto known = ownEntries().find(name)) return std::move(*known);
    auto decoded = std::make_unique<ZOVASNx509Certificate>();
    // The object's own read writes no trace record, so that a validation traces the same whether it decodes the
    // certificate or finds it here.
    ZOVASNCBuffer in(der);
    ZOV_CHECK_ASN(decoded->read(in));
    if (!decoded->is_present()) return nullptr;
    auto made = std::make_shared<const HeldDecoding>(std::move(decoded));
    ownEntries().keep(std::string(name), made, kCharge * der.size());
    return made;
}

}  // namespace zov::pkix

// Forgets the recent certificates of every thread, so that a measurement of cold work stays cold. No header of the
// interface declares it: a benchmark resolves it at run time from the loaded engine. A validation that is running
// keeps what it uses.
extern "C" ZOV_API void zov_valid_forget_certificates() {
    zov::pkix::Threads& all = zov::pkix::threads();
    const std::lock_guard held(all.lock);
    for (zov::pkix::Entries* entries : all.entries) entries->clear();
}
