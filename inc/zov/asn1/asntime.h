// UTCTime and GeneralizedTime.
//
// A time holds the text of its encoding and writes it back unchanged. Only the month is checked against the calendar.
// An offset says local time = UTC + offset, and both its parts carry the sign: -0130 is hours -1 and minutes -30.
#pragma once

#include <zov/asn1/asnprimitive.h>

/// YYMMDDhhmm[ss], then Z or an offset. The years are 1950 to 2049 (RFC 5280, 4.1.2.5.1).
class ZOV_API ZOVASNUTCTime : public ZOVASNOctetString {
public:
    explicit ZOVASNUTCTime(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNOctetString(security) {
        init_type(23);
    }

    /// The offset is written, not applied. ASN_INVALID_VALUE leaves the time absent.
    int set_value(unsigned int year, unsigned int month, unsigned int day, unsigned int hour, unsigned int minute,
                  unsigned int second, int offsetHours, int offsetMinutes);
    /// ASN_VALUE_NOT_SET when absent; a DEFAULT is not consulted.
    int get_value(unsigned int& year, unsigned int& month, unsigned int& day, unsigned int& hour, unsigned int& minute,
                  unsigned int& second, int& offsetHours, int& offsetMinutes) const;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    /// Rewrites the text as DER wants it: in UTC, with seconds. If that leaves the range of years, the result is
    /// ASN_INVALID_VALUE and the time is absent.
    int normalize() override;
};

/// YYYYMMDDhhmmss[.f...], then Z, an offset or nothing; at most 19 characters.
class ZOV_API ZOVASNGeneralizedTime : public ZOVASNOctetString {
public:
    /// The offset hours of a time without a zone.
    static constexpr int kLocalTime = 100;

    explicit ZOVASNGeneralizedTime(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNOctetString(security) {
        init_type(24);
    }

    /// The time is converted to UTC. ASN_INVALID_VALUE leaves it absent.
    int set_value(unsigned int year, unsigned int month, unsigned int day, unsigned int hour, unsigned int minute,
                  unsigned int second, unsigned int millisecond, int offsetHours, int offsetMinutes);
    /// ASN_INVALID_ENCODING when absent; a DEFAULT is not consulted.
    int get_value(unsigned int& year, unsigned int& month, unsigned int& day, unsigned int& hour, unsigned int& minute,
                  unsigned int& second, unsigned int& millisecond, int& offsetHours, int& offsetMinutes) const;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    /// Rewrites the text as DER wants it. A time without a zone gives ASN_INVALID_VALUE and stays as it is.
    int normalize() override;
};
