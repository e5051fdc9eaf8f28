// The Time CHOICE and its conversions. No local time zone is involved, except in the ctime text.

#include <zov/x509/mrntime.h>

#include "x509/calendar.h"

#include <zov/runtime/zovdiagnostics.h>

namespace {

using zov::kTmBaseYear;

// RFC 5280, 4.1.2.5.
constexpr long kFirstUTCTimeYear = 1950;
// Where set_value changes from UTCTime to GeneralizedTime. The two year digits of a UTCTime reach
// only from 1950 to 2049: 50 is 1950 and 49 is 2049.
constexpr long kFirstGeneralizedYear = 2050;
constexpr long kLastYear = 9999;

// The values are positions in the register_members call of ZOVASNTime, where utcTime comes first.
// The two orders must change together.
enum Alternative { kUTCTime, kGeneralizedTime };

// Milliseconds are left out, so two times within the same second give the same number.
long secondsOf(const ZOVASNUTCDateTime& t) {
    return zov::secondsFromCivil(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

/// Whether the fields make a text that can be read back.
bool isEncodable(const std::tm& t) {
    // This tests the width of the text, not the calendar: day 31 passes in February too, but 100
    // would need a third digit.
    const auto fitsTwoDigits = [](int field) { return field >= 0 && field <= 99; };
    const long year = t.tm_year + kTmBaseYear;
    return year >= kFirstUTCTimeYear && year <= kLastYear && t.tm_mon >= 0 && t.tm_mon < 12 &&
           fitsTwoDigits(t.tm_mday) && fitsTwoDigits(t.tm_hour) && fitsTwoDigits(t.tm_min) && fitsTwoDigits(t.tm_sec);
}

// std::tm counts years from 1900 and months from 0, so tm_year 150 with tm_mon 0 is written as
// 2050 and 1. The zeros at the end are the fraction and the zone offset, which makes the time UTC.
int setGeneralizedTime(ZOVASNGeneralizedTime& time, const std::tm& t) {
    return time.set_value(t.tm_year + kTmBaseYear, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0, 0, 0);
}

// The sum goes back through set_value, which chooses the alternative anew: one second after
// 2049-12-31 23:59:59 a UTCTime becomes a GeneralizedTime. A result outside 1950 to 9999 is
// refused there, and `time` keeps its value.
int shift(ZOVASNMerinTime& time, long distance) {
    long seconds = 0;
    ZOV_RETURN_IF_ERROR(time.get_value(seconds));
    return time.set_value(ZOVVariantTime(seconds + distance));
}

}  // namespace

ZOVASNTime::ZOVASNTime(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, utcTime, generalTime);
}
ZOVASNTime::~ZOVASNTime() = default;

ZOVASNMerinTime::ZOVASNMerinTime(ZOVASNSecurityType security) : ZOVASNTime(security) {}
ZOVASNMerinTime::~ZOVASNMerinTime() = default;

// The other overloads, set_now and the add methods all end here, so the range check and the choice
// of the alternative have one place.
int ZOVASNMerinTime::set_value(const std::tm* fields) {
    // The alternatives drop their value before they check a new one.
    if (!fields || !isEncodable(*fields)) return ASN_INVALID_VALUE;
    const std::tm& t = *fields;
    const long year = t.tm_year + kTmBaseYear;
    if (year >= kFirstGeneralizedYear) {
        ZOV_RETURN_IF_ERROR(setGeneralizedTime(generalTime, t));
        select(kGeneralizedTime);
        // get_value takes utcTime whenever it is present, so one left from an earlier value would
        // hide the new time.
        return utcTime.empty();
    }
    ZOV_RETURN_IF_ERROR(utcTime.set_value(year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0, 0));
    select(kUTCTime);
    return generalTime.empty();
}

int ZOVASNMerinTime::set_value(const ZOVASNUTCDateTime& time) {
    // The conversion normalises first, so hour 24 arrives as hour 0 of the next day and is not
    // judged as it was given. Milliseconds that do not fill a second are lost.
    const std::tm fields = zovasn_UTC2TM(time);
    return set_value(&fields);
}

int ZOVASNMerinTime::set_value(const ZOVVariantTime& time) {
    std::tm fields{};
    time.get_value(fields);
    return set_value(&fields);
}

int ZOVASNMerinTime::set_now() { return set_value(ZOVVariantTime(std::time(nullptr))); }
int ZOVASNMerinTime::add_seconds(int seconds) { return shift(*this, seconds); }
// The suffix makes this a multiplication in long: 600000 hours are 2160000000 seconds, too many
// for a 32-bit int.
int ZOVASNMerinTime::add_hours(int hours) { return shift(*this, hours * 3600L); }

// The other getters, compare and dump all draw on this one. It reads into a local, so `time` is
// unchanged on failure, and the fraction of a GeneralizedTime is not passed on.
int ZOVASNMerinTime::get_value(ZOVASNUTCDateTime& time) const {
    ZOVASNUTCDateTime t{};
    unsigned int fraction = 0;
    int zoneHours = 0;
    int zoneMinutes = 0;
    if (utcTime.is_present()) {
        ZOV_RETURN_IF_ERROR(
            utcTime.get_value(t.year, t.month, t.day, t.hour, t.minute, t.second, zoneHours, zoneMinutes));
    } else if (generalTime.is_present()) {
        ZOV_RETURN_IF_ERROR(generalTime.get_value(t.year, t.month, t.day, t.hour, t.minute, t.second, fraction,
                                                  zoneHours, zoneMinutes));
    } else {
        return ASN_INVALID_ENCODING;
    }
    time = t;
    return 0;
}

int ZOVASNMerinTime::get_value(long& seconds) const {
    ZOVASNUTCDateTime time{};
    ZOV_RETURN_IF_ERROR(get_value(time));
    // Only the conversion to seconds, and what builds on it, refuses such a year. The overload for
    // fields still returns it.
    if (time.year < kTmBaseYear) return kBefore1900;
    seconds = secondsOf(time);
    return 0;
}

int ZOVASNMerinTime::get_value(ZOVVariantTime& time) const {
    long seconds = 0;
    ZOV_RETURN_IF_ERROR(get_value(seconds));
    time = seconds;
    return 0;
}

int ZOVASNMerinTime::get_value(std::tm& fields) const {
    // The detour through seconds fills in the weekday and the day of the year, and carries a
    // decoded second of 60 into the next minute.
    ZOVVariantTime time;
    ZOV_RETURN_IF_ERROR(get_value(time));
    time.get_value(fields);
    return 0;
}

int ZOVASNMerinTime::get_value(ZOVASNGeneralizedTime& time) const {
    std::tm fields{};
    ZOV_RETURN_IF_ERROR(get_value(fields));
    return setGeneralizedTime(time, fields);
}

int ZOVASNMerinTime::get_ctime(ZOVString& text) const {
    text = "";
    ZOVVariantTime time;
    ZOV_RETURN_IF_ERROR(get_value(time));
    time.get_ctime(text);
    return 0;
}

int ZOVASNMerinTime::get_value_rfc3339(ZOVString& text) const {
    // Emptied first, so that a failing call does not leave the text of an earlier time.
    text = "";
    std::tm t{};
    ZOV_RETURN_IF_ERROR(get_value(t));
    // A decoded day or hour beyond its range can carry out of the last year.
    if (t.tm_year + kTmBaseYear > kLastYear) return ASN_INVALID_VALUE;
    char buffer[32];
    // With at most four digits in the year the text has 20 characters, as in
    // "2030-01-02T03:04:05Z", and fits the buffer with its terminator.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &t);
    text = buffer;
    return 0;
}

int ZOVASNMerinTime::compare(const ZOVASNMerinTime& a, const ZOVASNMerinTime& b) {
    // By the fields, which exist before 1900 too. In DER order such a time would come after every UTCTime.
    ZOVASNUTCDateTime first{};
    ZOVASNUTCDateTime second{};
    // Where either side has no readable time there are no fields to compare, so the general
    // comparison of the objects decides.
    if (a.get_value(first) != 0 || b.get_value(second) != 0) return ZOVASNObject::compare(a, b);
    return zov::compareWithinASecond(secondsOf(first), secondsOf(second));
}

std::ostream& ZOVASNMerinTime::dump(std::ostream& out) const {
    std::tm fields{};
    if (!is_present() || get_value(fields) != 0) return out << "<not present>";
    char buffer[49];
    // The length comes from strftime. It would be 0 for a text that did not fit, and the buffer,
    // then undefined, would not be printed.
    return out << std::string_view(buffer, std::strftime(buffer, sizeof buffer, "%Y/%m/%d %X", &fields));
}
