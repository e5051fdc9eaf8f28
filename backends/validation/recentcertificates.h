// The certificates that sources hold as DER, and those given with validations again and again, decoded and read once
// on each thread while they stay among the recent.
//
// A gateway validates leaf after leaf of the same few issuers, and a memory source hands the engine the same octets of
// each issuer and root every time, as a peer sends its intermediate with each of its leaves. Decoding them and reading
// their extensions is then repeated work. Each thread keeps its own entries, since even a const ASN.1 object fills
// caches and threads share no decoded tree; a validation keeps the entries that it uses alive for as long as it lasts.
// docs/threads-and-ownership.md gives the bounds.
#pragma once

#include "certificate.h"

#include <memory>

namespace zov::pkix {

/// A certificate decoded from the octets that a source held or from the encoding of one given again, with what the
/// engine reads of it. Nothing changes either after it is made.
struct HeldDecoding {
    explicit HeldDecoding(std::unique_ptr<ZOVASNx509Certificate> decoded);
    HeldDecoding(const HeldDecoding&) = delete;
    HeldDecoding& operator=(const HeldDecoding&) = delete;

    const std::unique_ptr<const ZOVASNx509Certificate> decoded;
    const Certificate certificate;
};

/// What `der` decodes to, from this thread's recent entries when it is one of them, and decoded now otherwise: null if
/// it decodes to nothing. Throws ZOVASNException if it cannot be read. Only the octets decide: the entry is found
/// for the very same octets alone, and the source's answer decides which octets are asked for.
std::shared_ptr<const HeldDecoding> decodeHeld(Bytes der);

/// A certificate given with a validation rather than held by a source, by its bytes as signed (zov::exactEncoding),
/// which a decoding of them shares with it in all that validation reads: this thread's recent entry
/// for those octets, if there is one. Otherwise null, and the octets are noted; the next time that they come without
/// an entry they are decoded and kept. An issuer given with each of its leaves so has an entry from its second
/// validation on, while a leaf, which comes once, costs a hash. Null too if the octets do not decode.
std::shared_ptr<const HeldDecoding> recallGiven(Bytes encoding);

}  // namespace zov::pkix
