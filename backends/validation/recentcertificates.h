// The certificates that a validator decoded for one validation and keeps for the next: those that sources hold as
// DER, and those given with validations again and again.
//
// A gateway validates leaf after leaf of the same few issuers, and a memory source hands the engine the same octets of
// each issuer and root every time, as a peer sends its intermediate with each of its leaves. Decoding them and reading
// their extensions is then repeated work.
//
// Two words for two ideas. A certificate is known by its bytes as signed (zov::exactEncoding), which a decoding of
// them shares with it in all that validation reads; a recent certificate is one decoded from such bytes and kept
// beyond the validation that decoded it.
#pragma once

#include "certificate.h"
#include "internal/runtime/recent.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zov::pkix {

/// A certificate decoded from its bytes as signed, with what the engine reads of it. Nothing changes either after it
/// is made.
struct RecentCertificate {
    explicit RecentCertificate(std::unique_ptr<ZOVASNx509Certificate> decoded);
    RecentCertificate(const RecentCertificate&) = delete;
    RecentCertificate& operator=(const RecentCertificate&) = delete;

    const std::unique_ptr<const ZOVASNx509Certificate> decoded;
    const Certificate certificate;
};

/// One validator's recent certificates, used on the validator's thread alone, since even a const ASN.1 object fills
/// caches and threads share no decoded tree. They end with the validator; a duplicate starts with none. Nothing else
/// empties them: the least recently used leave when a bound is reached, and a validation keeps those that it uses
/// alive until it ends (Context). docs/threads-and-ownership.md gives the bounds for callers.
///
/// Only the bytes decide: an entry is found for the very same bytes as signed alone, and the source's answer or the
/// caller's certificate decides which bytes are asked for.
class RecentCertificates {
public:
    /// The certificate that a source held as `asSigned`: the recent one, or decoded now and kept. Null if it decodes
    /// to nothing. Throws ZOVASNException if it cannot be read.
    std::shared_ptr<const RecentCertificate> held(Bytes asSigned);

    /// The recent certificate for the bytes as signed of one given with a validation rather than held by a source.
    /// Without one it gives null and notes the bytes; the next time that they come without one they are decoded and
    /// kept. An issuer given with each of its leaves so has one from its second validation on, while a leaf, which
    /// comes once, costs a hash. Null too if the bytes do not decode.
    std::shared_ptr<const RecentCertificate> given(Bytes asSigned);

private:
    // A gateway's issuers and roots number in the tens, and a validator that validates for many more decodes them as
    // before. An entry is charged six times its bytes. The decoded tree with what the engine reads of it takes, as
    // measured on the heap, 3.7 times its DER on average over the PKITS certificates and 4.3 to 5.2 times for CAs of
    // RSA-2048 (about 4 KiB for 840 octets); the name is the bytes once more, and the entry's nodes and counts add some
    // 200 bytes.
    static constexpr size_t kMaxEntries = 64;
    static constexpr size_t kMaxBytes = size_t{512} << 10;
    static constexpr size_t kCharge = 6;

    /// Keeps what `asSigned` was decoded into, unless that is empty; null then.
    std::shared_ptr<const RecentCertificate> keep(Bytes asSigned, std::unique_ptr<ZOVASNx509Certificate> decoded);
    /// Whether `asSigned` was given before without an entry; it is noted now if not.
    bool seenBefore(std::string_view asSigned);

    Recent<std::shared_ptr<const RecentCertificate>> entries_{kMaxEntries, kMaxBytes};
    // The hashes of the last bytes given without an entry, the oldest overwritten first. A hash that two certificates
    // share costs at most one decoding that is kept for nothing, since an entry is found by the whole of its bytes.
    std::array<std::uint64_t, kMaxEntries> sightings_{};
    size_t nextSighting_ = 0;
    size_t sightingsFilled_ = 0;
};

}  // namespace zov::pkix
