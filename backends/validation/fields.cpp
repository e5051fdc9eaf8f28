// Reading the fields that certificates and CRLs have in common.
#include "fields.h"

#include "internal/asn1/readonly.h"
#include "internal/x509/exactencoding.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace zov::pkix {

// Not std::chrono::system_clock, whose 64 bits of nanoseconds run out in 2262.
Instant currentInstant() { return std::time(nullptr); }

Instant readInstant(const ZOVASNTime& time) {
    unsigned int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int offsetHours = 0, offsetMinutes = 0;
    const int status = time.selected() == 0
                           ? time.utcTime.get_value(year, month, day, hour, minute, second, offsetHours, offsetMinutes)
                           : time.generalTime.get_value(year, month, day, hour, minute, second, millisecond,
                                                        offsetHours, offsetMinutes);

    const auto date = std::chrono::year(static_cast<int>(year)) / std::chrono::month(month) / std::chrono::day(day);
    if (status != 0 || !date.ok() || hour > 23 || minute > 59 || second > 60 || std::abs(offsetHours) > 14 ||
        std::abs(offsetMinutes) > 59) {
        throw Refusal{ZOVVAL_ERR_BAD_VALIDITY_RANGE, "a time is impossible or has no zone"};
    }
    const long days = std::chrono::sys_days(date).time_since_epoch().count();
    return ((days * 24 + hour - offsetHours) * 60 + minute - offsetMinutes) * 60 + second;
}

bool isTrue(const ZOVASNBoolean& flag) {
    bool value = false;
    return flag.get_value(value) == 0 && value;
}

long readCount(const ZOVASNInteger& count) {
    if (!count.is_present()) return kUnlimited;
    const Bytes octets = count.bytes();
    if (octets.empty() || octets[0] >= 0x80) throw Refusal{ZOVVAL_ERR_ASN_ERROR, "a count is negative"};
    long value = 0;
    for (const unsigned char octet : octets) value = std::min(value << 8 | octet, kUnlimited);
    return value;
}

namespace {

// As ZOVASNObject::compare(inner, outer) == 0, which compares their encodings; that of a signed part's algorithm is
// most often the octets that it was read from, which are then not put together again.
bool haveOneEncoding(const ZOVASNAlgorithmID& inner, const ZOVASNAlgorithmID& outer) {
    const Bytes asRead = zov::derAsRead(inner);
    if (asRead.empty()) return ZOVASNObject::compare(inner, outer) == 0;
    ZOVASNBuffer encoded;
    return outer.write(encoded) == 0 && std::ranges::equal(encoded.bytes(), asRead);
}

}  // namespace

void checkSignatureFields(const ZOVASNAlgorithmID& inner, const ZOVASNAlgorithmID& outer,
                          const ZOVASNBitString& signature) {
    if (!haveOneEncoding(inner, outer)) {
        throw Refusal{ZOVVAL_ERR_SIGALG_MISMATCH, "the inner and outer signature algorithms differ"};
    }
    if (outer.algorithm.is_equal(ZOVASNOID::VALUE_MD2WithRSASignature) ||
        outer.algorithm.is_equal(ZOVASNOID::VALUE_MD5WithRSASignature)) {
        throw Refusal{ZOVVAL_ERR_INCORRECT_SIGALG, "the signature's digest is broken"};
    }
    // Not by get_value, whose pointer to the bits would count as a change of the caller's certificate.
    const std::optional<std::size_t> bitCount = BitCount::of(signature);
    if (!bitCount || *bitCount % 8 != 0) {
        throw Refusal{ZOVVAL_ERR_SIGNATURE_MISMATCH, "the signature is not whole octets"};
    }
}

void checkNoRepeats(std::span<const ZOVASNObjectID*> ids) {
    std::sort(ids.begin(), ids.end(), [](auto* a, auto* b) { return ZOVASNObjectID::compare(*a, *b) < 0; });
    const auto same = [](auto* a, auto* b) { return ZOVASNObjectID::compare(*a, *b) == 0; };
    if (std::adjacent_find(ids.begin(), ids.end(), same) != ids.end()) {
        throw Refusal{ZOVVAL_ERR_DUP_XTNS, "an extension is repeated"};
    }
}

}  // namespace zov::pkix
