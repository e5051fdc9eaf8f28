// Dates as plain fields, for callers that do not want ASN.1 objects.
#pragma once

#include <zov/runtime/zovapi.h>

#include <ctime>

class ZOVASNGeneralizedTime;

/// A point in UTC. A field may exceed its range until the structure is normalised.
struct ZOVASNUTCDateTime {
    unsigned int year;   ///< In full, such as 2024.
    unsigned int month;  ///< 1 to 12.
    unsigned int day;    ///< From 1.
    unsigned int hour;
    unsigned int minute;
    unsigned int second;
    unsigned int millisecond;
};

/// Carries every excess upward. Month 0 becomes December of the year before; day 0 stays 0.
ZOV_API void zovasn_UTCNormalize(ZOVASNUTCDateTime& time);
/// A normalised copy.
ZOV_API ZOVASNUTCDateTime zovasn_UTCCopy(const ZOVASNUTCDateTime& time);

/// Normalised. No field of `fields` may be negative.
ZOV_API ZOVASNUTCDateTime zovasn_TM2UTC(std::tm fields);
/// Normalised, without the millisecond. The weekday and the day of the year are left 0.
ZOV_API std::tm zovasn_UTC2TM(const ZOVASNUTCDateTime& time);
ZOV_API ZOVASNUTCDateTime zovasn_UTCNow();
/// Normalised, ignoring fraction and zone. All fields are 0 when `time` holds no value.
ZOV_API ZOVASNUTCDateTime zovasn_Gen2UTC(const ZOVASNGeneralizedTime& time);

/// Compare normalised copies, to the millisecond.
ZOV_API bool zovasn_UTCLT(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b);
ZOV_API bool zovasn_UTCLE(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b);
ZOV_API bool zovasn_UTCEQ(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b);
ZOV_API bool zovasn_UTCNE(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b);
ZOV_API bool zovasn_UTCGE(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b);
ZOV_API bool zovasn_UTCGT(const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b);
