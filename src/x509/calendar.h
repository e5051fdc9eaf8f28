// Arithmetic in the proleptic Gregorian calendar. Days and seconds count from the start of 1970, in UTC.
#pragma once

namespace zov {

constexpr long kSecondsPerDay = 86400;
/// What std::tm subtracts from a year.
constexpr long kTmBaseYear = 1900;

struct CivilDate {
    long year;
    int month;  ///< 1 to 12.
    int day;    ///< From 1.
};

/// The quotient rounded down, for a positive divisor.
constexpr long floorDivide(long a, long b) { return a / b - (a % b < 0 ? 1 : 0); }

// Years that begin on 1 March end with their leap day, and their months repeat 153 days in five.
namespace marchyear {

constexpr long daysBeforeYear(long year) {
    constexpr long kDaysBefore1970 = 719468;
    return 365 * year + floorDivide(year, 4) - floorDivide(year, 100) + floorDivide(year, 400) - kDaysBefore1970;
}

constexpr long daysBeforeMonth(long monthsSinceMarch) { return (153 * monthsSinceMarch + 2) / 5; }

}  // namespace marchyear

/// `month` is 1 to 13, the last meaning January of the next year; `day` may be anything.
constexpr long daysFromCivil(long year, long month, long day) {
    const bool early = month < 3;
    return marchyear::daysBeforeYear(early ? year - 1 : year) + marchyear::daysBeforeMonth(month + (early ? 9 : -3)) +
           day - 1;
}

constexpr long daysInMonth(long year, long month) {
    return daysFromCivil(year, month + 1, 1) - daysFromCivil(year, month, 1);
}

constexpr CivilDate civilFromDays(long days) {
    // Dividing by the mean length of a year, 146097 / 400 days, is right or one short.
    long year = floorDivide((days - marchyear::daysBeforeYear(0)) * 400, 146097);
    if (marchyear::daysBeforeYear(year + 1) <= days) ++year;
    const long dayOfYear = days - marchyear::daysBeforeYear(year);
    const long months = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - marchyear::daysBeforeMonth(months)) + 1;
    if (months < 10) return {year, static_cast<int>(months + 3), day};
    return {year + 1, static_cast<int>(months - 9), day};
}

/// The day and the time of day may lie outside their ranges.
constexpr long secondsFromCivil(long year, long month, long day, long hour, long minute, long second) {
    return daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

/// -1, 0 or 1 for two counts of seconds, of which neighbours count as equal.
constexpr int compareWithinASecond(long a, long b) {
    if (a - b < -1) return -1;
    return a - b > 1 ? 1 : 0;
}

static_assert(daysFromCivil(1970, 1, 1) == 0 && daysFromCivil(1900, 1, 1) == -25567);

}  // namespace zov
