// A certificate with its extensions read.
#pragma once

#include "fields.h"
#include "internal/store/heldcertificates.h"
#include "names.h"

#include <zov/x509/x509.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace zov::pkix {

/// The content octets of a policy's identifier.
using Policy = std::string;
constexpr std::string_view kAnyPolicy{"\x55\x1D\x20\x00", 4};

/// RFC 5280, 4.2.1.3.
enum KeyUsage : long { kKeyCertSign = 1 << 5, kCrlSign = 1 << 6 };

/// A key identifier (RFC 5280, 4.2.1.1 and 4.2.1.2). One of 32 octets or fewer, as are the 20 of a SHA-1 hash that
/// nearly every CA gives and the 32 of SHA-256, lies in place, so that reading a certificate allocates nothing for it.
class KeyIdentifier {
public:
    KeyIdentifier() = default;
    explicit KeyIdentifier(Bytes octets) : size_(octets.size()) {
        if (size_ <= inPlace_.size()) {
            std::ranges::copy(octets, inPlace_.begin());
        } else {
            beyond_.assign(octets.begin(), octets.end());
        }
    }

    bool empty() const { return size_ == 0; }
    Bytes octets() const { return size_ <= inPlace_.size() ? Bytes(inPlace_.data(), size_) : Bytes(beyond_); }
    friend bool operator==(const KeyIdentifier& a, const KeyIdentifier& b) {
        return std::ranges::equal(a.octets(), b.octets());
    }

private:
    std::size_t size_ = 0;
    std::array<unsigned char, 32> inPlace_{};
    std::vector<unsigned char> beyond_;  // For a longer one alone.
};

/// What a certificate's extensions say. A list is empty if its extension is absent.
struct Extensions {
    struct PolicyMapping {
        Policy issuerDomain;
        Policy subjectDomain;
    };

    std::optional<bool> isCa;
    long pathLength = kUnlimited;
    std::optional<long> keyUsage;

    GeneralNames subjectAltNames;
    GeneralNames issuerAltNames;
    GeneralNames permittedSubtrees;
    GeneralNames excludedSubtrees;

    std::vector<Policy> policies;
    std::vector<PolicyMapping> policyMappings;
    long requireExplicitPolicy = kUnlimited;
    long inhibitPolicyMapping = kUnlimited;
    long inhibitAnyPolicy = kUnlimited;

    std::vector<DistributionPoint> distributionPoints;
    std::vector<DistributionPoint> deltaPoints;

    KeyIdentifier subjectKeyId;
    KeyIdentifier authorityKeyId;
};

/// One validation has one of these for each distinct certificate, so their addresses identify them.
class Certificate {
public:
    /// `decoded` must outlive it.
    explicit Certificate(const ZOVASNx509Certificate& decoded);
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    const ZOVASNx509Certificate& decoded() const { return decoded_; }
    const ZOVASNTBSCertificate& tbs() const { return decoded_.tbsCertificate; }
    const ZOVASNx500Name& subject() const { return tbs().subject; }
    const ZOVASNx500Name& issuer() const { return tbs().issuer; }
    bool isSelfIssued() const { return selfIssued_; }
    /// Whether it is of version 1 or 2, which have no extensions (RFC 5280, 4.1.2.1).
    bool predatesExtensions() const;
    /// Whether the key is one of DSA that leaves its parameters to its issuer (RFC 3279, 2.3.2).
    bool inheritsKeyParameters() const;

    /// Refuses if one is repeated, malformed, or critical and unknown.
    const Extensions& extensions() const;
    void checkExtensions() const { extensions(); }

    /// Whether both certify one key for one name (RFC 5280, 7.1). A hash of the two rules nearly every other out, and
    /// only where it matches are the names and the keys compared.
    bool hasSameHolder(const Certificate& other) const;
    /// Whether both have one DER encoding, as a root that a store keeps without the explicit FALSE that its issuer
    /// signed has with the bytes that were signed. Both are encoded only if their holders have the same hash.
    bool hasSameDer(const Certificate& other) const;
    /// False if the key identifiers say that `issuer` has another key than the one that signed this. A hint only.
    bool seemsIssuedBy(const Certificate& issuer) const;

    /// The issuer as the sources are asked for it, which a path search asks several of, some more than once. While
    /// the issuer stands as it was read, its DER is derived at the first call and kept, and its hash is the one that
    /// the constructor took (while TeletexString is read as it was then); otherwise both are derived at each call. The
    /// result lies in this object until the next call.
    zov::AskedName issuerAsked() const;

    [[noreturn]] void refuse(int code, const char* reason) const { throw Refusal{code, reason, this}; }

private:
    /// The subject's ZOVASNx500Name::matching_hash serves both the holder's hash and the test for self-issued.
    Certificate(const ZOVASNx509Certificate& decoded, std::size_t subjectHash);

    const ZOVASNx509Certificate& decoded_;
    // The issuer's hash, and whether TeletexString was read as Latin-1 when it was taken (read first, so that a switch
    // in between is not missed): the constructor's, and issuerAsked's where the issuer no longer stands as read.
    mutable bool hashedAsLatin1_;
    mutable std::size_t issuerHash_;
    bool selfIssued_;
    std::size_t holder_;
    mutable std::string issuerDer_;       // By issuerAsked.
    mutable bool issuerDerKept_ = false;  // Whether issuerDer_ stands for the issuer as read, and serves again.
    Extensions extensions_;
    std::optional<Refusal> defect_;
};

/// The trust point first, then each certificate after its issuer: the numbering of RFC 5280, 6.1.
using Path = std::vector<const Certificate*>;
using PathView = std::span<const Certificate* const>;

}  // namespace zov::pkix
