// The parser of durations such as "1w2d", "1d 2h" and "90m".
#pragma once

#include <cctype>
#include <climits>
#include <cstdlib>

namespace zov {

/// The status of a duration that is not accepted. It has no name among the error codes.
constexpr int kBadInterval = 0x04E8001B;

/// The units are w, d, h, m and s, each at most once and in this order; a bare number means hours.
/// Returns kBadInterval for any other text, for a negative number, and for a total that does not fit `seconds`.
inline int zovasn_ParseInterval(const char* text, unsigned int* seconds) {
    struct Unit {
        char letter;
        long seconds;
    };
    constexpr long kHour = 3600;
    constexpr Unit kUnits[] = {{'w', 168 * kHour}, {'d', 24 * kHour}, {'h', kHour}, {'m', 60}, {'s', 1}};

    const char* at = text;
    long number = 0;
    // Leaves `at` on the first character after the number and the white space around it.
    const auto readNumber = [&] {
        char* end = nullptr;
        number = std::strtol(at, &end, 10);
        const bool found = end != at;
        for (at = end; std::isspace(static_cast<unsigned char>(*at));) ++at;
        return found;
    };
    const auto add = [&](long unit) {
        if (number < 0 || number > (UINT_MAX - *seconds) / unit) return false;
        *seconds += static_cast<unsigned int>(number * unit);
        return true;
    };

    *seconds = 0;
    bool waiting = readNumber();
    if (*at == '\0') return add(kHour) ? 0 : kBadInterval;
    for (const Unit& unit : kUnits) {
        if (*at != unit.letter) continue;
        if (!waiting || !add(unit.seconds)) return kBadInterval;
        ++at;
        waiting = readNumber();
    }
    return waiting || *at != '\0' ? kBadInterval : 0;
}

}  // namespace zov
