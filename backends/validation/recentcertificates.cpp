// Each thread's recent certificates from sources and given ones, and the one call that forgets those of every thread.
#include "recentcertificates.h"

#include "runtime/recent.h"

#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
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

// Raised by each forgetting, so that every thread drops its sightings (below) at its next look.
std::atomic<unsigned> forgettings{0};

// The hashes of the last encodings given without an entry. A hash that two encodings share costs at most one decoding
// that is kept for nothing, since an entry is found by the whole of its octets.
class Sightings {
public:
    /// Whether `encoding` was noted since the last forgetting; it is noted now if not.
    bool seenBefore(std::string_view encoding) {
        if (const unsigned now = forgettings.load(std::memory_order_relaxed); now != epoch_) {
            epoch_ = now;
            filled_ = 0;
        }
        const std::size_t hash = std::hash<std::string_view>()(encoding);
        if (std::find(hashes_.begin(), hashes_.begin() + filled_, hash) != hashes_.begin() + filled_) return true;
        hashes_[next_] = hash;
        next_ = (next_ + 1) % hashes_.size();
        if (filled_ < hashes_.size()) ++filled_;
        return false;
    }

private:
    std::array<std::size_t, kMaxEntries> hashes_{};
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    unsigned epoch_ = 0;
};

struct OwnEntries {
    Entries entries{kMaxEntries, kMaxBytes};
    Sightings sightings;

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

OwnEntries& own() {
    thread_local OwnEntries mine;
    return mine;
}

Entries& ownEntries() { return own().entries; }

/// Keeps what `der` was decoded into, unless that is empty; null then.
std::shared_ptr<const HeldDecoding> keepDecoding(Bytes der, std::unique_ptr<ZOVASNx509Certificate> decoded) {
    if (!decoded->is_present()) return nullptr;
    auto made = std::make_shared<const HeldDecoding>(std::move(decoded));
    ownEntries().keep(std::string(asText(der)), made, kCharge * der.size());
    return made;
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
    return keepDecoding(der, std::move(decoded));
}

std::shared_ptr<const HeldDecoding> recallGiven(Bytes encoding) {
    const std::string_view name = asText(encoding);
    if (auto known = ownEntries().find(name)) return std::move(*known);
    if (!own().sightings.seenBefore(name)) return nullptr;
    // These octets were written from the caller's object; one that they do not decode back to is left to that object.
    auto decoded = std::make_unique<ZOVASNx509Certificate>();
    ZOVASNCBuffer in(encoding);
    if (decoded->read(in) != 0 || in.data_len != 0) return nullptr;
    return keepDecoding(encoding, std::move(decoded));
}

}  // namespace zov::pkix

// Forgets the recent certificates of every thread, so that a measurement of cold work stays cold. No header of the
// interface declares it: a benchmark resolves it at run time from the loaded engine. A validation that is running
// keeps what it uses.
extern "C" ZOV_API void zov_valid_forget_certificates() {
    zov::pkix::Threads& all = zov::pkix::threads();
    zov::pkix::forgettings.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard held(all.lock);
    for (zov::pkix::Entries* entries : all.entries) entries->clear();
}
