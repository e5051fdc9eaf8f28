// The code-set converters, against iconv and on the input that they must refuse.
#include "support/support.h"
#include "support/trace.h"

#include <zov/asn1/asncodeset.h>
#include <zov/runtime/zoverrors.h>
#include <zov/runtime/zovvebglobal.h>

#include <gtest/gtest.h>

namespace {

using namespace zovtest;
using Converter = int (*)(const ZOVASNCBuffer&, ZOVASNBuffer&);

// Converts strings between the ASN.1 character sets and compares the result with iconv or with
// tables of hex. A converter takes a view and appends to a buffer, so the helpers differ in what
// they demand: `converted` wants success and returns the text, `check` also covers refusals and
// the output left behind. `units` builds the big-endian input for whole ranges of characters. The
// handling of T.61 depends on a global switch, which the test that turns it on has to turn off
// again.
std::string converted(Converter convert, std::string_view input) {
    ZOVASNBuffer out;
    EXPECT_EQ(convert(viewOf(input), out), 0);
    return bytesOf(out);
}

std::string iconv(const std::string& from, const std::string& to, std::string_view input) {
    // The input travels in a file and not on the command line, since it may contain zero octets.
    const TempDir dir;
    dir.write("in", input);
    return dir.run("iconv -f " + from + " -t " + to + " in");
}

std::string units(unsigned int width, char32_t first, char32_t last, char32_t step = 1) {
    std::string text;
    // `last` is included, and must be low enough that adding `step` does not wrap around, or the
    // loop would not end.
    for (char32_t c = first; c <= last; c += step) {
        // Highest octet first: for width 2 the shifts are 8 and 0, so E006 becomes E0 06. Testing
        // before decrementing ends the loop at 0 although `i` is unsigned.
        for (unsigned int i = width; i-- > 0;) text += static_cast<char>(c >> (8 * i));
    }
    return text;
}

struct Case {
    Converter convert;
    const char* input;
    int status;
    // In hex, and compared on failure as well, since some converters leave behind what they
    // converted before the character they refuse.
    const char* appended;
};

void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ZOVASNBuffer out;
        // Text already in the buffer has to survive, on success and on failure.
        out.append("kept");
        EXPECT_EQ(c.convert(viewOf(fromHex(c.input)), out), c.status);
        EXPECT_EQ(bytesOf(out), "kept" + fromHex(c.appended));
    }
}

TEST(Codeset, UnicodeFormsAgreeWithIconv) {
    // Leaves out the surrogates D800 to DFFF, which are no characters of their own, and FFFE and
    // FFFF.
    const std::string bmp = units(2, 0, 0xD7FF) + units(2, 0xE000, 0xFFFD);
    const std::string utf8 = iconv("UCS-2BE", "UTF-8", bmp);
    const std::string universal = iconv("UCS-2BE", "UCS-4BE", bmp);
    EXPECT_TRUE(converted(zovasn_BMP2UTF8, bmp) == utf8);
    EXPECT_TRUE(converted(zovasn_UTF82BMP, utf8) == bmp);
    EXPECT_TRUE(converted(zovasn_BMP2U, bmp) == universal);
    EXPECT_TRUE(converted(zovasn_U2BMP, universal) == bmp);

    // A sample of the higher planes. A step of 255 and not 256 lets the low octet change from one
    // character to the next.
    const std::string planes = universal + units(4, 0x10000, 0x10FFFF, 255);
    const std::string planesUtf8 = iconv("UCS-4BE", "UTF-8", planes);
    EXPECT_TRUE(converted(zovasn_U2UTF8, planes) == planesUtf8);
    EXPECT_TRUE(converted(zovasn_UTF82U, planesUtf8) == planes);
}

TEST(Codeset, IA5IsLatin1) {
    // All 256 octets, although IA5 proper ends at 7F: the converters treat the upper half as
    // Latin-1.
    const std::string latin1 = units(1, 0, 0xFF);
    const std::string utf8 = iconv("LATIN1", "UTF-8", latin1);
    EXPECT_EQ(converted(zovasn_IA52UTF8, latin1), utf8);
    EXPECT_EQ(converted(zovasn_UTF82IA5, utf8), latin1);
    EXPECT_EQ(converted(zovasn_IA52BMP, latin1), units(2, 0, 0xFF));
    EXPECT_EQ(converted(zovasn_BMP2IA5, units(2, 0, 0xFF)), latin1);
    EXPECT_EQ(converted(zovasn_IA52U, latin1), units(4, 0, 0xFF));
    EXPECT_EQ(converted(zovasn_U2IA5, units(4, 0, 0xFF)), latin1);
}

TEST(Codeset, T61RoundTripsItsRepertoireAndSpellsLettersAsIconvDoes) {
    int repertoire = 0;
    std::string letters;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const std::string unit = units(2, c, c);
        ZOVASNBuffer t61;
        // Characters that T.61 lacks are skipped here, which is why the count below is checked: a
        // character lost by mistake would otherwise go unnoticed.
        if (zovasn_BMP2T61(viewOf(unit), t61) != 0) continue;
        ++repertoire;
        EXPECT_EQ(converted(zovasn_T612BMP, bytesOf(t61)), unit);
        // The accented Latin letters from C0 to 17F are the part that is compared with iconv,
        // octet by octet.
        if (c >= 0xC0 && c < 0x180) letters += unit;
    }
    EXPECT_EQ(repertoire, 385);
    EXPECT_EQ(toHex(converted(zovasn_BMP2T61, letters)), toHex(iconv("UCS-2BE", "T.61-8BIT", letters)));
}

TEST(Codeset, T61Oddities) {
    // An accent octet stands before its letter: C2 65 is E9. Where no joined character exists, the
    // accent is kept by itself, so C1 42 becomes E006 0042; an accent at the very end is kept too.
    // C2 20 is the acute accent alone, B4.
    check({
        {zovasn_T612BMP, "C142 C120 C220 C1", 0, "E006 0042 E006 0020 00B4 E006"},
        {zovasn_T612BMP, "A4 A6 00", 0, "0024 0023 0000"},
        {zovasn_T612BMP, "61 24", ASN_CANT_CONVERT, ""},
        {zovasn_T612BMP, "61 62 C9 78", ASN_CANT_CONVERT, ""},
        {zovasn_T612IA5, "61 C265", 0, "61 E9"},
        {zovasn_T612IA5, "61 C541", ASN_CANT_CONVERT, ""},
        {zovasn_IA52T61, "61 E9 24", 0, "61 C265 A4"},
        {zovasn_IA52T61, "61 7E", ASN_CANT_CONVERT, ""},
    });
}

TEST(Codeset, TheSwitchMakesT61Latin1) {
    // With the switch on, C2 is a letter and no accent, so C2 65 stays two characters and 7E is
    // accepted.
    ZOVVEBGlobal::setT61asLatin1(true);
    check({
        {zovasn_T612BMP, "E8 C2 61 7E", 0, "00E8 00C2 0061 007E"},
        {zovasn_T612IA5, "C2 65", 0, "C2 65"},
        {zovasn_IA52T61, "E9 7E", 0, "E9 7E"},
        {zovasn_BMP2T61, "0061 00E9 0100", ASN_CANT_CONVERT, "61 E9"},
        {zovasn_BMP2T61, "0061 00", ASN_CANT_CONVERT, ""},
    });
    // The setting is global and would change the results of other T.61 tests in the same process.
    ZOVVEBGlobal::setT61asLatin1(false);
}

TEST(Codeset, Utf8TakesTheWholeRangeButOnlyInItsShortestForm) {
    // Surrogates and values up to 7FFFFFFF pass, in up to six octets. 001FFFFF is the last value
    // of four octets, 00200000 the first of five and 04000000 the first of six.
    check({
        {zovasn_UTF82U, "EDA080 F888808080 FDBFBFBFBFBF", 0, "0000D800 00200000 7FFFFFFF"},
        {zovasn_U2UTF8, "0000D800 001FFFFF 00200000 04000000", 0, "EDA080 F7BFBFBF F888808080 FC8480808080"},
        {zovasn_U2UTF8, "00000061 80000000", ASN_CANT_CONVERT, ""},
    });
    // C1BF to FC83BFBFBFBF spell the largest value that would fit one octet less, such as 7F in
    // two. The others have a wrong, missing or stray continuation octet, or a lead octet that does
    // not exist.
    for (const char* bad : {"C241", "C080", "C1BF", "E09FBF", "F08FBFBF", "F887BFBFBF", "FC83BFBFBFBF", "E4B8C3", "C2",
                            "E4B8", "80", "FE808080808080", "FF"}) {
        // The good 61 in front is converted and stays in the output, so the refusal is seen to
        // happen at the bad sequence.
        check({{zovasn_UTF82U, (std::string("61") + bad).c_str(), ASN_CANT_CONVERT, "00000061"}});
    }
}

TEST(Codeset, TruncatedUtf8IsTraced) {
    TraceCapture trace(ZOVTrace::COMMON, ZOVTrace::EXCEPTION);
    check({{zovasn_UTF82BMP, "C2", ASN_CANT_CONVERT, ""}});
    EXPECT_EQ(trace.texts().size(), 1U);
}

TEST(Codeset, RefusesWhatTheTargetCannotHold) {
    // Input that ends inside a unit is refused like a character the target lacks. Of the refusing
    // rows, those from UTF-8 keep the characters converted so far, and the others append nothing.
    check({
        {zovasn_BMP2IA5, "0061 0100", ASN_CANT_CONVERT, ""},
        {zovasn_BMP2UTF8, "0061 00", ASN_CANT_CONVERT, ""},
        {zovasn_U2IA5, "00000061 00000100", ASN_CANT_CONVERT, ""},
        {zovasn_U2BMP, "00000061 00010000", ASN_CANT_CONVERT, ""},
        {zovasn_U2BMP, "00000061 0000", ASN_CANT_CONVERT, ""},
        {zovasn_UTF82IA5, "C3A9 E4B8AD", ASN_CANT_CONVERT, "E9"},
        {zovasn_UTF82BMP, "61 F0908080", ASN_CANT_CONVERT, "0061"},
        {zovasn_IA52V, "20 7E", 0, "20 7E"},
        {zovasn_IA52V, "61 7F", ASN_CANT_CONVERT, ""},
        {zovasn_IA52P, "61 40", ASN_CANT_CONVERT, ""},
        {zovasn_UTF82U, "", 0, ""},
    });

    std::string printable;
    for (const char c : units(1, 0, 0xFF)) {
        ZOVASNBuffer out;
        // The view is given its length of 1 explicitly, so the zero octet is tested like the rest.
        if (zovasn_IA52P(viewOf({&c, 1}), out) == 0) printable += c;
    }
    EXPECT_EQ(printable, " '()+,-./0123456789:=?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

TEST(Codeset, AConvertedSecretStaysInSecureStorage) {
    ZOVASNBuffer out;
    ASSERT_EQ(zovasn_UTF82BMP(ZOVASNCBuffer(zov::asBytes("password"), ASN_SECURE), out), 0);
    // The buffer was created without a security setting, so its secrecy comes from the view that
    // was converted.
    EXPECT_TRUE(out.isSecure());
}

}  // namespace
