// A point in time as a count of days, in which times are compared and shifted.
#pragma once

#include <zov/runtime/zovapi.h>

#include <ctime>
#include <iosfwd>

class ZOVString;

/// A whole second in UTC, held as a day number: 1.0 is the start of 1 January 1900, 25568.0 that of 1970.
class ZOV_API ZOVVariantTime {
public:
    /// Day 0.0, the start of 31 December 1899.
    ZOVVariantTime() = default;
    /// From seconds since 1970.
    explicit ZOVVariantTime(long seconds);
    /// From UTC fields. The day and the time of day may lie outside their ranges, and carry.
    explicit ZOVVariantTime(const std::tm* fields);
    ZOVVariantTime(const ZOVVariantTime&) = default;
    virtual ~ZOVVariantTime();

    ZOVVariantTime& operator=(const ZOVVariantTime&) = default;
    ZOVVariantTime& operator=(long seconds);
    ZOVVariantTime& operator=(const std::tm* fields);

    /// Returns 0.
    int add_days(int days);
    /// -1, 0 or 1. Times one second apart count as equal.
    static int compare(const ZOVVariantTime& a, const ZOVVariantTime& b);

    /// Seconds since 1970, limited to the years that a std::tm holds.
    long seconds() const;
    /// UTC fields, with weekday and day of the year.
    void get_value(std::tm& fields) const;
    /// As in "13:05:09 29-02-2024".
    void get_value(ZOVString& text) const;
    /// The C library's ctime text, in local time.
    void get_ctime(ZOVString& text) const;
    /// The seconds since 1970 in decimal, as an unsigned 64-bit number.
    void get_numvalue(ZOVString& text) const;
    /// The day number, the text of get_value() and a line feed.
    std::ostream& dump(std::ostream& out) const;

private:
    double days_ = 0.0;
};

/// The current time.
ZOV_API void zov_time(ZOVVariantTime& now);
