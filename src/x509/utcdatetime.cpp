// Normalising, converting and comparing ZOVASNUTCDateTime.

#include <zov/x509/utcdatetime.h>

#include "x509/calendar.h"

#include <zov/asn1/asntime.h>
#include <zov/runtime/zovclock.h>

#include <tuple>

namespace {

// Brings date fields into their calendar ranges and builds the conversions and comparisons on
// that. Normalising carries from milliseconds up to days, then settles month and year, and last
// moves surplus days into later months. The conversions from std::tm and GeneralizedTime return
// normalised values, and the comparisons work on normalised copies, so their arguments may hold
// fields beyond their range and are left unchanged.
long zovasn_UTCDaysInMonth(long month, long year) { return zov::daysInMonth(year, month); }

/// Adds `incoming` to a field and returns the whole multiples of `base`, which it takes out again.
long carry(unsigned int& field, long incoming, long base) {
    // With 75 in the field, 1 incoming and base 60 the sum is 76: 16 stays and 1 is returned.
    const long sum = field + incoming;
    field = static_cast<unsigned int>(sum % base);
    return sum / base;
}

// The fields run from the largest unit to the smallest, so the order of the tuples is the order in
// time. Normalising first makes 23:59:60 equal to 00:00:00 of the next day.
auto sortKey(const ZOVASNUTCDateTime& time) {
    const ZOVASNUTCDateTime t = zovasn_UTCCopy(time);
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace

void zovasn_UTCNormalize(ZOVASNUTCDateTime& time) {
    // The smallest unit must come first, as each step needs the carry of the one below: 23:59:59
    // with 1000 milliseconds runs through all four and adds a day.
    const long seconds = carry(time.millisecond, 0, 1000);
    const long minutes = carry(time.second, seconds, 60);
    const long hours = carry(time.minute, minutes, 60);
    const long day = time.day + carry(time.hour, hours, 24);

    // Months are counted from year 0 so that any month number finds its year. Month 0 of 2024
    // gives 24287, hence year 2023 and month 12.
    const long months = 12L * time.year + time.month - 1;
    const long year = zov::floorDivide(months, 12);
    const long month = months - 12 * year + 1;
    // The length of the month is known only now that month and year are settled. A day beyond it
    // goes through the day number, which turns 31 April into 1 May.
    const zov::CivilDate date = day > zovasn_UTCDaysInMonth(month, year)
                                    ? zov::civilFromDays(zov::daysFromCivil(year, month, day))
                                    : zov::CivilDate{year, static_cast<int>(month), static_cast<int>(day)};
    time.year = static_cast<unsigned int>(date.year);
    time.month = date.month;
    time.day = date.day;
}

ZOVASNUTCDateTime zovasn_UTCCopy(const ZOVASNUTCDateTime& time) {
    ZOVASNUTCDateTime copy = time;
    zovasn_UTCNormalize(copy);
    return copy;
}

ZOVASNUTCDateTime zovasn_TM2UTC(std::tm fields) {
    const auto field = [](long value) { return static_cast<unsigned int>(value); };
    return zovasn_UTCCopy({field(fields.tm_year + zov::kTmBaseYear), field(fields.tm_mon + 1L), field(fields.tm_mday),
                           field(fields.tm_hour), field(fields.tm_min), field(fields.tm_sec), 0});
}

// The weekday, the day of the year and the daylight flag stay 0, and milliseconds have no place in
// std::tm.
std::tm zovasn_UTC2TM(const ZOVASNUTCDateTime& time) {
    const ZOVASNUTCDateTime normal = zovasn_UTCCopy(time);
    std::tm fields{};
    fields.tm_year = static_cast<int>(normal.year - zov::kTmBaseYear);
    fields.tm_mon = static_cast<int>(normal.month) - 1;
    fields.tm_mday = static_cast<int>(normal.day);
    fields.tm_hour = static_cast<int>(normal.hour);
    fields.tm_min = static_cast<int>(normal.minute);
    fields.tm_sec = static_cast<int>(normal.second);
    return fields;
}

ZOVASNUTCDateTime zovasn_UTCNow() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    zov_gmtime(&now, &fields);
    return zovasn_TM2UTC(fields);
}

ZOVASNUTCDateTime zovasn_Gen2UTC(const ZOVASNGeneralizedTime& time) {
    ZOVASNUTCDateTime t{};
    unsigned int fraction = 0;
    int zoneHours = 0;
    int zoneMinutes = 0;
    if (!time.is_present() ||
        time.get_value(t.year, t.month, t.day, t.hour, t.minute, t.second, fraction, zoneHours, zoneMinutes) != 0) {
        // An absent or unreadable time gives an empty value and no error, so a caller that must
        // know the difference has to check `time` itself.
        return {};
    }
    // The fraction was read only because get_value asks for it; the milliseconds of the result
    // stay 0.
    return zovasn_UTCCopy(t);
}

bool zovasn_UTCLT(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) { return sortKey(a) < sortKey(b); }
bool zovasn_UTCLE(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) { return sortKey(a) <= sortKey(b); }
bool zovasn_UTCEQ(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) { return sortKey(a) == sortKey(b); }
bool zovasn_UTCNE(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) { return sortKey(a) != sortKey(b); }
bool zovasn_UTCGE(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) { return sortKey(a) >= sortKey(b); }
bool zovasn_UTCGT(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) { return sortKey(a) > sortKey(b); }
