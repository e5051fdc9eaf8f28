// A validator's recent certificates.
#include "recentcertificates.h"

#include "internal/runtime/hashmix.h"

#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <string>

namespace zov::pkix {
namespace {

constexpr char kSource[] = "zov8valid";

}  // namespace

RecentCertificate::RecentCertificate(std::unique_ptr<ZOVASNx509Certificate> decoded)
    : decoded(std::move(decoded)), certificate(*this->decoded) {}

std::shared_ptr<const RecentCertificate> RecentCertificates::held(Bytes asSigned) {
    if (auto known = entries_.find(asText(asSigned))) return std::move(*known);
    auto decoded = std::make_unique<ZOVASNx509Certificate>();
    // The object's own read writes no trace record, so that a validation traces the same whether it decodes the
    // certificate or finds it here.
    ZOVASNCBuffer in(asSigned);
    ZOV_CHECK_ASN(decoded->read(in));
    return keep(asSigned, std::move(decoded));
}

std::shared_ptr<const RecentCertificate> RecentCertificates::given(Bytes asSigned) {
    if (auto known = entries_.find(asText(asSigned))) return std::move(*known);
    if (!seenBefore(asText(asSigned))) return nullptr;
    // These bytes were written from the caller's object; one that they do not decode back to is left to that object.
    auto decoded = std::make_unique<ZOVASNx509Certificate>();
    ZOVASNCBuffer in(asSigned);
    if (decoded->read(in) != 0 || in.data_len != 0) return nullptr;
    return keep(asSigned, std::move(decoded));
}

std::shared_ptr<const RecentCertificate> RecentCertificates::keep(Bytes asSigned,
                                                                  std::unique_ptr<ZOVASNx509Certificate> decoded) {
    if (!decoded->is_present()) return nullptr;
    auto made = std::make_shared<const RecentCertificate>(std::move(decoded));
    entries_.keep(std::string(asText(asSigned)), made, kCharge * asSigned.size());
    return made;
}

bool RecentCertificates::seenBefore(std::string_view asSigned) {
    const std::uint64_t hash = hashBytes(asBytes(asSigned));
    const auto noted = sightings_.begin() + static_cast<std::ptrdiff_t>(sightingsFilled_);
    if (std::find(sightings_.begin(), noted, hash) != noted) return true;
    sightings_[nextSighting_] = hash;
    nextSighting_ = (nextSighting_ + 1) % sightings_.size();
    sightingsFilled_ = std::min(sightingsFilled_ + 1, sightings_.size());
    return false;
}

}  // namespace zov::pkix
