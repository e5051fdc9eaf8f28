// The times of certificates, CRLs and OCSP messages.
#pragma once

#include <zov/asn1/asnconstructed.h>
#include <zov/asn1/asntime.h>
#include <zov/x509/utcdatetime.h>
#include <zov/x509/zovvarianttime.h>

/// Time (RFC 5280, 4.1.2.5). The alternatives are selected as 0 and 1.
class ZOV_API ZOVASNTime : public ZOVASNChoice {
public:
    explicit ZOVASNTime(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNTime() override;

    ZOVASNUTCTime utcTime;
    ZOVASNGeneralizedTime generalTime;
};

/// A Time with conversions, all in UTC and to the second. The zone and fraction of a decoded time are ignored.
///
/// The setters write a UTCTime up to 2049 and a GeneralizedTime from 2050 on. A year outside 1950 to 9999 gives
/// ASN_INVALID_VALUE and leaves the time as it was. The getters give ASN_INVALID_ENCODING for a time without a value
/// and, except the one for ZOVASNUTCDateTime, kBefore1900 for a year before 1900.
class ZOV_API ZOVASNMerinTime : public ZOVASNTime {
public:
    /// This status has no name among the error codes.
    static constexpr int kBefore1900 = 0x04E80023;

    explicit ZOVASNMerinTime(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNMerinTime() override;

    /// Writes the fields as they are, without carrying.
    int set_value(const std::tm* fields);
    int set_value(const ZOVASNUTCDateTime& time);
    int set_value(const ZOVVariantTime& time);
    int set_now();
    int add_seconds(int seconds);
    int add_hours(int hours);

    int get_value(ZOVASNUTCDateTime& time) const;
    int get_value(ZOVVariantTime& time) const;
    /// With weekday and day of the year.
    int get_value(std::tm& fields) const;
    int get_value(ZOVASNGeneralizedTime& time) const;
    /// Seconds since 1970.
    int get_value(long& seconds) const;
    /// The C library's ctime text, in local time. Empty on failure.
    int get_ctime(ZOVString& text) const;
    /// As in "2024-02-29T13:05:09Z". Empty on failure.
    int get_value_rfc3339(ZOVString& text) const;

    /// -1, 0 or 1; times one second apart count as equal. When either has no value the order means nothing.
    static int compare(const ZOVASNMerinTime& a, const ZOVASNMerinTime& b);

    /// As in "2024/02/29 13:05:09", or "<not present>".
    std::ostream& dump(std::ostream& out) const override;
};
