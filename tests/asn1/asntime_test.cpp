// UTCTime and GeneralizedTime: the forms that are read, written and normalised.
#include "support/support.h"

#include <zov/asn1/asntime.h>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace zovtest;

/// Year, month, day, hour, minute, second, millisecond, offset hours, offset minutes.
using Fields = std::array<int, 9>;

// Puts the time's own tag and a single length octet before the text, which holds for up to 127
// characters. A read must take the whole element or, when it fails, nothing.
int readText(ZOVASNOctetString& time, const std::string& text) {
    const std::string der = std::string{static_cast<char>(time.get_tag()), static_cast<char>(text.size())} + text;
    ZOVASNCBuffer view = viewOf(der);
    const int status = time.read(view);
    EXPECT_EQ(view.size(), status == 0 ? 0 : der.size());
    return status;
}

std::string derOf(const ZOVASNObject& time) {
    ZOVASNBuffer out;
    time.write(out);
    return bytesOf(out);
}

// Drops the tag and the length octet, which is enough because these texts are far shorter than 128
// characters.
std::string textOf(const ZOVASNObject& time) { return time.is_present() ? derOf(time).substr(2) : "absent"; }

// The call wants unsigned references for date and clock but signed ones for the offset. An int may
// be accessed as its unsigned counterpart, so the cast is allowed. UTCTime has no milliseconds, so
// f[6] keeps its value.
int get(const ZOVASNUTCTime& time, Fields& f) {
    auto* const u = reinterpret_cast<unsigned int*>(f.data());
    return time.get_value(u[0], u[1], u[2], u[3], u[4], u[5], f[7], f[8]);
}

int get(const ZOVASNGeneralizedTime& time, Fields& f) {
    auto* const u = reinterpret_cast<unsigned int*>(f.data());
    return time.get_value(u[0], u[1], u[2], u[3], u[4], u[5], u[6], f[7], f[8]);
}

int set(ZOVASNUTCTime& time, const Fields& f) { return time.set_value(f[0], f[1], f[2], f[3], f[4], f[5], f[7], f[8]); }

int set(ZOVASNGeneralizedTime& time, const Fields& f) {
    return time.set_value(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
}

template <class Time>
void expectReads(std::initializer_list<std::pair<const char*, Fields>> cases) {
    for (const auto& [text, expected] : cases) {
        Time time;
        Fields fields{};
        ASSERT_EQ(readText(time, text), 0) << text;
        EXPECT_EQ(get(time, fields), 0);
        EXPECT_EQ(fields, expected);
        // The text comes back as it was read, offset and fraction included: only normalize changes
        // the form.
        EXPECT_EQ(textOf(time), text);
    }
}

/// "absent" stands for ASN_INVALID_VALUE, which also takes away the earlier value.
template <class Time>
void expectWrites(std::initializer_list<std::pair<Fields, std::string>> cases) {
    for (const auto& [fields, text] : cases) {
        Time time;
        set(time, {2001, 2, 3});
        EXPECT_EQ(set(time, fields), text == "absent" ? ASN_INVALID_VALUE : 0);
        EXPECT_EQ(textOf(time), text) << testing::PrintToString(fields);
    }
}

template <class Time>
std::pair<int, std::string> normalized(const std::string& text) {
    Time time;
    EXPECT_EQ(readText(time, text), 0);
    const int status = time.normalize();
    return {status, textOf(time)};
}

TEST(Time, ReadsTheBerForms) {
    // Two-digit years run from 1950 to 2049, so 49 is 2049 and 50 is 1950. Seconds may be missing
    // and read as 0. Day 32, hour 25 and minute 61 are handed on as they stand.
    expectReads<ZOVASNUTCTime>({
        {"491231235958Z", {2049, 12, 31, 23, 59, 58}},
        {"5001020304Z", {1950, 1, 2, 3, 4, 0}},
        {"0001010000+0130", {2000, 1, 1, 0, 0, 0, 0, 1, 30}},
        {"000101000007-0130", {2000, 1, 1, 0, 0, 7, 0, -1, -30}},
        {"000132256100Z", {2000, 1, 32, 25, 61, 0}},
    });
    // A time without a zone gives 100 as its offset hours, which no real offset reaches. Of the
    // fraction 1239 the first three digits count, giving 123 milliseconds.
    expectReads<ZOVASNGeneralizedTime>({
        {"99991231235958Z", {9999, 12, 31, 23, 59, 58}},
        {"20230615123045.5Z", {2023, 6, 15, 12, 30, 45, 500}},
        {"20230615123045,1239", {2023, 6, 15, 12, 30, 45, 123, 100, 0}},
        {"20230615123045", {2023, 6, 15, 12, 30, 45, 0, 100, 0}},
        {"20230615123045-0545", {2023, 6, 15, 12, 30, 45, 0, -5, -45}},
    });
}

TEST(Time, RefusesOtherTextsWithAStatus) {
    // Unlike the day, the month is checked: 00 and 13 are refused. So are a missing zone, a small
    // z, a cut-off offset and a fraction.
    for (const char* text : {"", "0001010000", "00010100000", "000101000000", "00010100000Z", "001301000000Z",
                             "000001000000Z", "0a0101000000Z", "000101000000z", "000101000000ZZ", "000101000000+01",
                             "000101000000+01a0", "0001010000+01000", "0001010000.5Z"}) {
        ZOVASNUTCTime time;
        EXPECT_EQ(readText(time, text), ASN_INVALID_ENCODING) << text;
        EXPECT_FALSE(time.is_present());
    }
    // Seconds, which UTCTime may omit, are required here. A fraction needs at least one digit, and
    // one of five digits is refused although four are read.
    for (const char* text : {"202306151230Z", "202306151230+0100", "20230615123045.", "20230615123045.Z",
                             "20230615123045,12345Z", "20231315123045Z", "20230615123045Z0", "20230615123045+01"}) {
        ZOVASNGeneralizedTime time;
        EXPECT_EQ(readText(time, text), ASN_INVALID_ENCODING) << text;
        EXPECT_FALSE(time.is_present());
    }
}

TEST(Time, ReassemblesSegments) {
    // 37 is the UTCTime tag 17 with the constructed bit. The segments are OCTET STRINGs of 6 and 7
    // octets, which join to the 13 characters of the time.
    const std::string ber = fromHex("37 80 04 06") + "991231" + fromHex("04 07") + "235959Z" + fromHex("00 00");
    ZOVASNCBuffer view = viewOf(ber);
    ZOVASNUTCTime time;
    ASSERT_EQ(time.read(view), 0);
    EXPECT_EQ(textOf(time), "991231235959Z");
}

TEST(Time, WritesWhatOpensslWrites) {
    const TempDir dir;
    dir.run("openssl asn1parse -noout -out utc -genstr UTCTIME:870605040302Z");
    dir.run("openssl asn1parse -noout -out generalized -genstr GENTIME:20501112131415.12Z");
    ZOVASNUTCTime utc;
    set(utc, {1987, 6, 5, 4, 3, 2});
    EXPECT_EQ(derOf(utc), dir.read("utc"));
    ZOVASNGeneralizedTime generalized;
    set(generalized, {2050, 11, 12, 13, 14, 15, 120});
    EXPECT_EQ(derOf(generalized), dir.read("generalized"));
}

TEST(Time, UtcTimeKeepsItsOffset) {
    // Offset hours and minutes must not differ in sign: -5 and -30 give -0530, but 5 and -30 are
    // refused. With 0 hours the minutes alone carry the sign.
    expectWrites<ZOVASNUTCTime>({
        {{2000, 1, 1, 0, 0, 0, 0, -5, -30}, "000101000000-0530"},
        {{2000, 1, 1, 0, 0, 0, 0, 0, 30}, "000101000000+0030"},
        {{2000, 1, 1, 0, 0, 0, 0, 0, -30}, "000101000000-0030"},
        {{2000, 1, 1, 0, 0, 0, 0, 5, -30}, "absent"},
        {{2000, 1, 1, 0, 0, 0, 0, 15, 0}, "absent"},
        {{2000, 1, 1, 0, 0, 0, 0, 0, -60}, "absent"},
        {{2000, 1, 1, 0, 0, 100}, "absent"},
        {{1949, 12, 31}, "absent"},
        {{2050, 1, 1}, "absent"},
    });
}

TEST(Time, GeneralizedTimeIsConvertedToUtc) {
    // The offset is subtracted, so 00:10 at +0030 becomes 23:40 of the day before. The step back
    // from 1 March finds the 29th in 2024 but the 28th in 2100, which is no leap year. Year 10000
    // and hour -1 are refused although the conversion would bring them into range.
    expectWrites<ZOVASNGeneralizedTime>({
        {{2023, 6, 15, 12, 30, 45, 500}, "20230615123045.5Z"},
        {{2023, 6, 15, 12, 30, 45, 7}, "20230615123045.007Z"},
        {{2023, 1, 1, 0, 10, 0, 0, 0, 30}, "20221231234000Z"},
        {{2023, 12, 31, 22, 45, 0, 0, -1, -30}, "20240101001500Z"},
        {{2024, 3, 1, 0, 0, 0, 0, 1, 0}, "20240229230000Z"},
        {{2100, 3, 1, 0, 0, 0, 0, 1, 0}, "21000228230000Z"},
        {{2023, 6, 15, 12, 30, 45, 1000}, "absent"},
        {{10000, 1, 1, 0, 0, 0, 0, 1, 0}, "absent"},
        {{9999, 12, 31, 23, 0, 0, 0, -1, 0}, "absent"},
        {{0, 1, 1, 0, 0, 0, 0, 1, 0}, "absent"},
        {{2023, 6, 15, -1, 0, 0, 0, -1, 0}, "absent"},
    });
}

TEST(Time, NormalizesToDer) {
    using Result = std::pair<int, std::string>;
    EXPECT_EQ(normalized<ZOVASNUTCTime>("0001010000+0100"), Result(0, "991231230000Z"));
    // One hour later is 00:30 on 1 January 2050, past the last year that UTCTime can hold, and the
    // value is taken away. The local time below cannot be converted either, but keeps its text.
    EXPECT_EQ(normalized<ZOVASNUTCTime>("491231233000-0100"), Result(ASN_INVALID_VALUE, "absent"));
    EXPECT_EQ(normalized<ZOVASNGeneralizedTime>("20230615123045,50Z"), Result(0, "20230615123045.5Z"));
    EXPECT_EQ(normalized<ZOVASNGeneralizedTime>("20230615123045"), Result(ASN_INVALID_VALUE, "20230615123045"));

    // Without a value the status depends on the OPTIONAL flag: an error for a mandatory time, 0
    // for an optional one.
    ZOVASNUTCTime absent;
    EXPECT_EQ(absent.normalize(), ASN_VALUE_NOT_SET);
    absent.set_optional(true);
    EXPECT_EQ(absent.normalize(), 0);
}

TEST(Time, AnAbsentTimeDoesNotGiveItsEarlierValue) {
    ZOVASNUTCTime utc;
    ZOVASNGeneralizedTime generalized;
    set(utc, {2020, 1, 1});
    set(generalized, {2020, 1, 1});
    // An empty input makes both reads fail, and that must clear the values set above. The two
    // classes then report the absence with different statuses.
    ZOVASNCBuffer nothing;
    EXPECT_NE(utc.read(nothing), 0);
    EXPECT_NE(generalized.read(nothing), 0);
    Fields fields{};
    EXPECT_EQ(get(utc, fields), ASN_VALUE_NOT_SET);
    EXPECT_EQ(get(generalized, fields), ASN_INVALID_ENCODING);
}

}  // namespace
