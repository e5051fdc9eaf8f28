// ZOVVariantTime. The day number is storage only: all arithmetic is done in whole seconds.

#include <zov/x509/zovvarianttime.h>

#include "x509/calendar.h"

#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovutility.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

using zov::kSecondsPerDay;
using zov::kTmBaseYear;

// Keeps a time as a double that counts days, with the time of day as its fraction. The
// constructors turn seconds since 1970 into that number, and seconds() turns it back, rounded and
// limited to what std::tm can hold. The comparison, the calendar fields and the texts all start
// from seconds(), so rounding errors of the stored number do not reach them. Noon on 1 January
// 1970 is 43200 seconds and is stored as 25568.5.
constexpr double kDayOf1970 = 25568.0;
// The first and last second whose year, less 1900, still fits the int tm_year.
constexpr long kEarliest = zov::secondsFromCivil(INT_MIN + kTmBaseYear, 1, 1, 0, 0, 0);
constexpr long kLatest = zov::secondsFromCivil(INT_MAX + kTmBaseYear, 12, 31, 23, 59, 59);

// A negative month counts as January. The day and the time of day are not limited here, so they
// may carry.
long secondsOf(const std::tm& fields) {
    // Months do not carry: any beyond December is the following January.
    return zov::secondsFromCivil(fields.tm_year + kTmBaseYear, std::clamp(fields.tm_mon, 0, 12) + 1, fields.tm_mday,
                                 fields.tm_hour, fields.tm_min, fields.tm_sec);
}

}  // namespace

ZOVVariantTime::ZOVVariantTime(long seconds) : days_(static_cast<double>(seconds) / kSecondsPerDay + kDayOf1970) {}
// `fields` is read without a check and must not be null.
ZOVVariantTime::ZOVVariantTime(const std::tm* fields) : ZOVVariantTime(secondsOf(*fields)) {}
ZOVVariantTime::~ZOVVariantTime() = default;

ZOVVariantTime& ZOVVariantTime::operator=(long seconds) { return *this = ZOVVariantTime(seconds); }
ZOVVariantTime& ZOVVariantTime::operator=(const std::tm* fields) { return *this = ZOVVariantTime(fields); }

// Whole days leave the time of day as it is. No limit applies here; seconds() sets it when the
// time is read.
int ZOVVariantTime::add_days(int days) {
    days_ += days;
    return 0;
}

int ZOVVariantTime::compare(const ZOVVariantTime& a, const ZOVVariantTime& b) {
    return zov::compareWithinASecond(a.seconds(), b.seconds());
}

long ZOVVariantTime::seconds() const {
    // The first limit keeps the rounding defined; the second is exact, which a double of this size is not.
    constexpr double kRoundable = 1e18;
    // A second is 1/86400 of a day, which a double cannot hold exactly. Cutting off instead of
    // rounding could lose a second on the way back.
    const long rounded = std::lround(std::clamp((days_ - kDayOf1970) * kSecondsPerDay, -kRoundable, kRoundable));
    return std::clamp(rounded, kEarliest, kLatest);
}

void ZOVVariantTime::get_value(std::tm& fields) const {
    constexpr long kWeekdayOf1970 = 4;
    const long total = seconds();
    // Rounding down keeps the second of the day from being negative before 1970: -1 gives day -1
    // and second 86399, which is 23:59:59 on 31 December 1969.
    const long days = zov::floorDivide(total, kSecondsPerDay);
    const int secondOfDay = static_cast<int>(total - days * kSecondsPerDay);
    const zov::CivilDate date = zov::civilFromDays(days);

    fields.tm_year = static_cast<int>(date.year - kTmBaseYear);
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = secondOfDay / 3600;
    fields.tm_min = secondOfDay / 60 % 60;
    fields.tm_sec = secondOfDay % 60;
    // The remainder of a negative day number can be as low as -6, so 7 is added first. Day -1
    // gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    fields.tm_wday = static_cast<int>((days % 7 + 7 + kWeekdayOf1970) % 7);
    // Counted from 0, so 1 January gives 0.
    fields.tm_yday = static_cast<int>(days - zov::daysFromCivil(date.year, 1, 1));
    fields.tm_isdst = 0;
}

void ZOVVariantTime::get_value(ZOVString& text) const {
    std::tm t{};
    get_value(t);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d %02d-%02d-%04ld", t.tm_hour, t.tm_min, t.tm_sec, t.tm_mday,
                  t.tm_mon + 1, t.tm_year + kTmBaseYear);
    text = buffer;
}

void ZOVVariantTime::get_ctime(ZOVString& text) const {
    const std::time_t value = seconds();
    zov_ctime(&value, text);
}

void ZOVVariantTime::get_numvalue(ZOVString& text) const {
    text = ZOVUtility::numToString(static_cast<unsigned long>(seconds()));
}

std::ostream& ZOVVariantTime::dump(std::ostream& out) const {
    ZOVString text;
    get_value(text);
    // By default a stream shows six significant digits, which leaves one decimal of the day
    // number; the text after it gives the time to the second.
    return out << days_ << ' ' << text.view() << std::endl;
}

void zov_time(ZOVVariantTime& now) { now = std::time(nullptr); }
