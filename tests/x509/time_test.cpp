// The calendar, plain date-times, the variant time and the Time CHOICE.

#include "../../src/x509/interval.h"
#include "support/der.h"
#include "support/fakeclock.h"

#include <zov/x509/mrntime.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>

namespace {

using namespace zovtest;

using Fields = std::array<unsigned int, 7>;
// Gives the raw fields as an array, which compares without the normalizing that zovasn_UTCEQ does.
// The cast compiles only while the structure has exactly the size of seven unsigned integers.
Fields fieldsOf(const ZOVASNUTCDateTime& time) { return std::bit_cast<Fields>(time); }

// Takes the full year and a month from 1 to 12; the result follows std::tm, with years since 1900
// and months from 0.
std::tm midnight(unsigned int year, unsigned int month, unsigned int day) {
    return zovasn_UTC2TM({year, month, day, 0, 0, 0, 0});
}

/// The element for a UTCTime's or a GeneralizedTime's text.
std::string timeDer(std::string_view text) {
    // Fourteen leading digits mean a four-digit year with seconds, hence GeneralizedTime.
    // "491231235959Z" has twelve and becomes a UTCTime.
    return tlv(text.find_first_not_of("0123456789") >= 14 ? 0x18 : 0x17, text);
}

// The status is ignored on purpose of the callers' checks: the text starts as "stale", so a getter
// that fails without clearing it is noticed.
std::string rfc3339(const ZOVASNMerinTime& time) {
    ZOVString text("stale");
    time.get_value_rfc3339(text);
    return std::string(text.view());
}

// The zone belongs to the whole process and is not restored, so a test whose result depends on
// local time must set it itself.
void setZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

TEST(UTCDateTime, NormalizeCarriesUpwardOnly) {
    // A surplus moves into the next larger field, and February 29 survives in 2000 but not in
    // 1900. Day 0 is kept as it is unless a carry from the hours raises it to 1, whereas month 0
    // becomes December of the year before. In the last case the carried millisecond makes 2^32
    // seconds, which must not wrap to 0.
    const std::pair<ZOVASNUTCDateTime, Fields> cases[] = {
        {{2023, 12, 31, 23, 59, 59, 1000}, {2024, 1, 1, 0, 0, 0, 0}},
        {{2024, 2, 30, 0, 0, 0, 0}, {2024, 3, 1, 0, 0, 0, 0}},
        {{1900, 2, 29, 0, 0, 0, 0}, {1900, 3, 1, 0, 0, 0, 0}},
        {{2000, 2, 29, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 0}},
        {{2024, 0, 15, 0, 0, 0, 0}, {2023, 12, 15, 0, 0, 0, 0}},
        {{2024, 25, 1, 0, 0, 0, 0}, {2026, 1, 1, 0, 0, 0, 0}},
        {{2024, 3, 0, 5, 0, 0, 0}, {2024, 3, 0, 5, 0, 0, 0}},
        {{2024, 3, 0, 24, 0, 0, 0}, {2024, 3, 1, 0, 0, 0, 0}},
        {{1970, 1, 1, 0, 0, UINT_MAX, 1000}, {2106, 2, 7, 6, 28, 16, 0}},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(fieldsOf(zovasn_UTCCopy(given)), expected);
}

TEST(UTCDateTime, ComparisonsNormalizeFirst) {
    const auto all = [](const ZOVASNUTCDateTime& a, const ZOVASNUTCDateTime& b) {
        return std::array{zovasn_UTCLT(a, b), zovasn_UTCLE(a, b), zovasn_UTCEQ(a, b),
                          zovasn_UTCNE(a, b), zovasn_UTCGE(a, b), zovasn_UTCGT(a, b)};
    };
    const ZOVASNUTCDateTime minute{2024, 1, 1, 0, 1, 0, 0};
    // Sixty seconds and one millisecond normalize to 00:01:00.001, one millisecond after the other
    // time, although the minute field is smaller.
    const ZOVASNUTCDateTime later{2024, 1, 1, 0, 0, 60, 1};
    EXPECT_EQ(all(minute, {2024, 1, 1, 0, 0, 60, 0}), (std::array{false, true, true, false, true, false}));
    EXPECT_EQ(all(minute, later), (std::array{true, true, false, true, false, false}));
    EXPECT_EQ(all(later, minute), (std::array{false, false, false, true, true, true}));
}

TEST(UTCDateTime, FromGeneralizedTime) {
    ZOVASNGeneralizedTime time;
    EXPECT_EQ(fieldsOf(zovasn_Gen2UTC(time)), Fields{});
    // The offset is not applied: 23:59:59+0130 comes out as 23:59:59.
    ASSERT_EQ(readInto(time, timeDer("20241231235959+0130")), 0);
    EXPECT_EQ(fieldsOf(zovasn_Gen2UTC(time)), (Fields{2024, 12, 31, 23, 59, 59, 0}));
    // A failed read also discards the earlier value, so the conversion is back to all zeros.
    ASSERT_NE(readInto(time, fromHex("0500")), 0);
    EXPECT_EQ(fieldsOf(zovasn_Gen2UTC(time)), Fields{});
}

TEST(UTCDateTime, EveryClockTellsTheSameTime) {
    // Today, and after 2106, when the seconds since 1970 outgrow 32 bits.
    for (const long moment : {std::time(nullptr), midYear(2107), midYear(2300), midYear(9998)}) {
        SCOPED_TRACE(moment);
        // Has to stay alive for the whole pass, since the reference readings below are taken from
        // the same clock.
        const FakeClock clock(moment);
        const long before = std::time(nullptr);
        std::tm fields = zovasn_UTC2TM(zovasn_UTCNow());
        ZOVVariantTime variant;
        zov_time(variant);
        ZOVASNMerinTime time;
        long seconds = 0;
        ASSERT_EQ(time.set_now(), 0);
        ASSERT_EQ(time.get_value(seconds), 0);
        // All three sources are brought to seconds since 1970 and must lie between a reading taken
        // before and one taken after, which leaves room for the clock to tick.
        for (const long now : {timegm(&fields), variant.seconds(), seconds}) {
            EXPECT_GE(now, before);
            EXPECT_LE(now, std::time(nullptr));
        }
    }
}

TEST(Interval, Parses) {
    // A number without a unit counts hours, so "5" is 5 * 3600 = 18000. Units add up: "1w2d" is
    // 604800 + 172800 = 777600. Empty text is accepted as 0.
    const std::pair<const char*, unsigned int> accepted[] = {
        {"", 0},      {"1w2d", 777600}, {"1d 2h", 93600},          {"90m", 5400},
        {"5", 18000}, {" 2 ", 7200},    {"4294967295s", UINT_MAX}, {"1 w 1 s ", 604801},
    };
    unsigned int seconds = 1;
    for (const auto& [text, expected] : accepted) {
        EXPECT_EQ(zov::zovasn_ParseInterval(text, &seconds), 0) << text;
        EXPECT_EQ(seconds, expected) << text;
    }
    // Refused are a bare number after a unit, a unit without a number, units that repeat or grow,
    // signs, and totals above 32 bits. 1193047 hours are 4294969200 seconds, just over UINT_MAX;
    // in "1m 4294967295s" only the sum is too large.
    for (const char* text : {"1d 5", "h", "1dh", "1s 1m", "1d1d", "1x", "-1", "1d -1h", "1193047", "4294967296s",
                             "1m 4294967295s", "99999999999999999999w"}) {
        EXPECT_EQ(zov::zovasn_ParseInterval(text, &seconds), 0x04E8001B) << text;
    }
}

TEST(VariantTime, AgreesWithTheCLibraryOverElevenMillennia) {
    const auto all = [](const std::tm& t) {
        return std::array{t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday};
    };
    // A step just short of a day visits every date of a whole leap cycle, and every time of day in turn.
    for (long seconds = -90'000'000'000; seconds < 260'000'000'000; seconds += 86399) {
        // The fine steps cover roughly 1874 to 2445, some 570 years and so more than the 400 of a
        // leap cycle. Outside that window another hundred days are skipped each time, which keeps
        // the number of steps down.
        if (seconds > 15'000'000'000 || seconds < -3'000'000'000) seconds += 86400 * 100;
        std::tm expected{};
        std::tm fields{};
        gmtime_r(&seconds, &expected);
        ZOVVariantTime(seconds).get_value(fields);
        ASSERT_EQ(all(fields), all(expected)) << seconds;
        ASSERT_EQ(ZOVVariantTime(&expected).seconds(), seconds);
    }
}

TEST(VariantTime, Texts) {
    const std::tm first = midnight(1900, 1, 1);
    // The dump opens with a day number in which January 1, 1900 is 1, so an empty time shows 0 and
    // the last day of 1899. The suffix in 0L matters, because a plain 0 would also convert to the
    // std::tm pointer.
    EXPECT_EQ(dumpOf(ZOVVariantTime(0L)), "25568 00:00:00 01-01-1970\n");
    EXPECT_EQ(dumpOf(ZOVVariantTime(&first)), "1 00:00:00 01-01-1900\n");
    EXPECT_EQ(dumpOf(ZOVVariantTime()), "0 00:00:00 31-12-1899\n");

    ZOVString text;
    ZOVVariantTime time(0L);
    time.add_days(-10000);
    time.get_numvalue(text);
    // The number is printed as unsigned 64-bit: -10000 days are -864000000 seconds, which appear
    // as 2^64 - 864000000.
    EXPECT_EQ(text.view(), "18446744072845551616");
    // get_ctime() gives local time, so the zone is fixed before the text is compared.
    setZone("UTC");
    time.get_ctime(text);
    EXPECT_EQ(text.view(), "Sun Aug 16 00:00:00 1942\n");
}

TEST(VariantTime, ExtremeYearsAreClamped) {
    std::tm fields{};
    ZOVVariantTime(LONG_MAX).get_value(fields);
    // LONG_MAX seconds reach a year far beyond what the int in tm_year can hold, so the field
    // stops at its limit instead of wrapping.
    EXPECT_EQ(fields.tm_year, INT_MAX);
    ZOVVariantTime(LONG_MIN).get_value(fields);
    EXPECT_EQ(fields.tm_year, INT_MIN);
    // The distance between these two does not fit a long, so the order cannot come from a plain
    // subtraction.
    EXPECT_EQ(ZOVVariantTime::compare(ZOVVariantTime(LONG_MIN), ZOVVariantTime(LONG_MAX)), -1);
}

// The tolerance makes equality non-transitive: s equals s + 1 and s + 1 equals s + 2, yet s is
// less than s + 2. That rules compare() out as a strict ordering for sorting.
TEST(VariantTime, OneSecondApartIsAlwaysEqualAndTwoNever) {
    for (long seconds = 1'700'000'000; seconds < 1'700'002'000; ++seconds) {
        for (const auto& [distance, order] : {std::pair{-2, 1}, {-1, 0}, {0, 0}, {1, 0}, {2, -1}}) {
            ASSERT_EQ(ZOVVariantTime::compare(ZOVVariantTime(seconds), ZOVVariantTime(seconds + distance)), order);
        }
    }
}

TEST(MerinTime, GettersDoNotDependOnTheZone) {
    struct Case {
        const char* text;
        long seconds;
        const char* rfc3339;
    };
    // Two-digit years split at 50: 49 is 2049 and 50 is 1950. The fraction in the 9999 case is cut
    // off, not rounded up, and the offset +0130 leaves the result at midnight.
    const Case cases[] = {
        {"120701120000Z", 1341144000, "2012-07-01T12:00:00Z"},  // Moscow's offset has changed since.
        {"240310023000Z", 1710037800, "2024-03-10T02:30:00Z"},  // No such local time in New York.
        {"500101000000Z", -631152000, "1950-01-01T00:00:00Z"},
        {"491231235959Z", 2524607999, "2049-12-31T23:59:59Z"},
        {"20500101000000Z", 2524608000, "2050-01-01T00:00:00Z"},
        {"19000101000000Z", -2208988800, "1900-01-01T00:00:00Z"},
        {"99991231235959.9Z", 253402300799, "9999-12-31T23:59:59Z"},
        {"0001010000+0130", 946684800, "2000-01-01T00:00:00Z"},
    };
    for (const char* zone : {"UTC", "Europe/Moscow", "America/New_York"}) {
        setZone(zone);
        for (const Case& c : cases) {
            ZOVASNMerinTime time;
            long seconds = 0;
            ASSERT_EQ(readInto(time, timeDer(c.text)), 0) << c.text;
            EXPECT_EQ(time.get_value(seconds), 0);
            EXPECT_EQ(seconds, c.seconds) << zone;
            EXPECT_EQ(rfc3339(time), c.rfc3339) << zone;
        }
    }
}

TEST(MerinTime, ShiftingChoosesTheAlternativeAnew) {
    ZOVASNMerinTime time;
    // The 999 milliseconds are dropped, and a year up to 2049 is stored as UTCTime. One second
    // later it is 2050, which needs GeneralizedTime; going back 24 hours returns to the short
    // form.
    ASSERT_EQ(time.set_value(ZOVASNUTCDateTime{2049, 12, 31, 23, 59, 59, 999}), 0);
    EXPECT_EQ(derOf(time), timeDer("491231235959Z"));
    ASSERT_EQ(time.add_seconds(1), 0);
    EXPECT_EQ(derOf(time), timeDer("20500101000000Z"));
    EXPECT_EQ(dumpOf(time), "2050/01/01 00:00:00");
    ASSERT_EQ(time.add_hours(-24), 0);
    EXPECT_EQ(derOf(time), timeDer("491231000000Z"));
    ASSERT_EQ(time.add_seconds(59), 0);
    // The 59 seconds already present take the seconds past INT_MAX, so the sum has to be formed in
    // a wider type.
    ASSERT_EQ(time.add_seconds(INT_MAX), 0);
    ZOVASNGeneralizedTime general;
    ASSERT_EQ(time.get_value(general), 0);
    EXPECT_EQ(derOf(general), timeDer("21180119031506Z"));
}

TEST(MerinTime, ARefusedValueChangesNothing) {
    // One starting value per alternative, since a refused change must keep the type of the element
    // as well as its text.
    for (const char* text : {"240229130509Z", "20600229130509Z"}) {
        ZOVASNMerinTime time;
        ASSERT_EQ(readInto(time, timeDer(text)), 0);
        std::tm month13 = midnight(2024, 12, 1);
        std::tm hour100 = midnight(2060, 1, 1);
        month13.tm_mon = 12;
        hour100.tm_hour = 100;
        // Setting accepts 1950 to 9999, so the years just outside are tried. The month index 12
        // lies one past December, which is 11 in std::tm.
        for (const std::tm& fields : {midnight(1949, 12, 31), midnight(10000, 1, 1), month13, hour100}) {
            EXPECT_EQ(time.set_value(&fields), ASN_INVALID_VALUE);
        }
        EXPECT_EQ(time.set_value(ZOVVariantTime(LONG_MAX)), ASN_INVALID_VALUE);
        EXPECT_EQ(time.add_hours(INT_MAX), ASN_INVALID_VALUE);
        EXPECT_EQ(time.add_hours(INT_MIN), ASN_INVALID_VALUE);
        EXPECT_EQ(derOf(time), timeDer(text));
    }
}

TEST(MerinTime, AYearBefore1900IsUnreadableButOrdersFirst) {
    ZOVASNMerinTime ancient;
    ZOVASNMerinTime recent;
    // Decoding accepts 1899; it is the getters, the arithmetic and the dump that then treat the
    // time as unusable, while compare() still places it before later ones.
    ASSERT_EQ(readInto(ancient, timeDer("18991231000000Z")), 0);
    ASSERT_EQ(readInto(recent, timeDer("240229130509Z")), 0);
    EXPECT_EQ(ZOVASNMerinTime::compare(ancient, recent), -1);
    EXPECT_EQ(ZOVASNMerinTime::compare(recent, ancient), 1);

    long seconds = 0;
    ZOVVariantTime variant;
    ZOVString text("stale");
    EXPECT_EQ(ancient.get_value(seconds), 0x04E80023);
    EXPECT_EQ(ancient.get_value(variant), 0x04E80023);
    EXPECT_EQ(ancient.add_seconds(1), 0x04E80023);
    EXPECT_EQ(ancient.get_ctime(text), 0x04E80023);
    EXPECT_EQ(text.view(), "");
    EXPECT_EQ(dumpOf(ancient), "<not present>");
}

TEST(MerinTime, AnAbsentTimeDoesNotShowTheOneBefore) {
    ZOVASNMerinTime time;
    time.set_optional(true);
    ASSERT_EQ(readInto(time, timeDer("20600229130509Z")), 0);
    // Empty input is accepted because the time was made optional. The value read before must be
    // gone: the getter fails, and the text and the dump show nothing of 2060.
    ASSERT_EQ(readInto(time, ""), 0);
    long seconds = 0;
    EXPECT_EQ(time.get_value(seconds), ASN_INVALID_ENCODING);
    EXPECT_EQ(rfc3339(time), "");
    EXPECT_EQ(dumpOf(time), "<not present>");
}

}  // namespace
