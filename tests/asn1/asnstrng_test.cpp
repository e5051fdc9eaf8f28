// The character string types: which code set they take, choose and deliver.
#include "support/support.h"

#include <zov/asn1/asnstrng.h>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace zovtest;

// An absent string writes nothing, so the result is then empty; chosenFor() uses that to report a
// refusal.
std::string derOf(const ZOVASNObject& string) {
    ZOVASNBuffer out;
    string.write(out);
    return bytesOf(out);
}

int readHex(ZOVASNObject& string, std::string_view hex) {
    const std::string der = fromHex(hex);
    // The view refers to `der`, which therefore has to be a named local that outlives the read.
    ZOVASNCBuffer view = viewOf(der);
    return string.read(view);
}

/// The DER of what the class makes of Latin-1 text, or nothing if it refuses the text.
template <class String>
std::string chosenFor(const char* text) {
    String string;
    // Passing true lets the class pick a code set that holds the text. The status and the presence
    // of a value must agree, so a refused text leaves the string unset.
    const int status = string.set_value_IA5(text, true);
    EXPECT_EQ(status, string.is_present() ? 0 : ASN_CODESET_NOT_PERMITTED);
    return derOf(string);
}

// The number of a code set is also its universal tag, and so serves directly as the identifier
// octet. `get` delivers a converted copy, while `convert` changes the string itself.
struct Form {
    unsigned int codeset;
    int (ZOVASNCharString::*get)(ZOVASNBuffer&) const;
    int (ZOVASNCharString::*convert)();
};

// The order is shared with Spellings: entry i here belongs to column i there, so the two must
// change together.
constexpr std::array<Form, 7> kForms = {{
    {12, &ZOVASNCharString::get_value_UTF8, &ZOVASNCharString::convert2UTF8},
    {19, &ZOVASNCharString::get_value_printable, &ZOVASNCharString::convert2printable},
    {20, &ZOVASNCharString::get_value_T61, &ZOVASNCharString::convert2T61},
    {22, &ZOVASNCharString::get_value_IA5, &ZOVASNCharString::convert2IA5},
    {26, &ZOVASNCharString::get_value_visible, &ZOVASNCharString::convert2visible},
    {28, &ZOVASNCharString::get_value_Univ, &ZOVASNCharString::convert2Univ},
    {30, &ZOVASNCharString::get_value_BMP, &ZOVASNCharString::convert2BMP},
}};

/// One text in each of kForms; null where the code set cannot hold it.
using Spellings = std::array<const char*, 7>;

void expectConverts(const Spellings& text, std::size_t from, std::size_t to) {
    SCOPED_TRACE(testing::Message() << text[from] << " from " << kForms[from].codeset << " to " << kForms[to].codeset);
    ZOVASNDirectoryString string;
    // Storing raw octets and then naming their code set builds the starting string without using
    // the conversions under test.
    string.set_value_uninterpreted(viewOf(fromHex(text[from])));
    string.set_codeset(kForms[from].codeset);
    const std::string before = derOf(string);
    const int status = text[to] ? 0 : ASN_CANT_CONVERT;

    ZOVASNBuffer out;
    // The getter has to run before the conversion, which changes the string that both start from.
    EXPECT_EQ((string.*kForms[to].get)(out), status);
    EXPECT_EQ((string.*kForms[to].convert)(), status);
    // A conversion that is not possible must leave both the content and the code set as they were.
    if (!text[to]) {
        EXPECT_EQ(derOf(string), before);
        return;
    }
    const std::string content = fromHex(text[to]);
    EXPECT_EQ(bytesOf(out), content);
    // The braces make a string of these two octets; parentheses would mean a count and a fill
    // character. One length octet is enough for contents below 128 octets.
    const std::string header{static_cast<char>(kForms[to].codeset), static_cast<char>(content.size())};
    EXPECT_EQ(derOf(string), header + content);
}

TEST(CharString, ConvertsBetweenEveryPairOfCodeSets) {
    // The columns follow kForms. The dollar sign moves to A4 in T61, and an accented letter
    // becomes the accent followed by the letter, C265. IA5 here takes Latin-1, so it holds E9. The
    // last text lies beyond the 16 bits of BMP.
    const Spellings texts[] = {
        {"", "", "", "", "", "", ""},
        {"41", "41", "41", "41", "41", "00000041", "0041"},
        {"24", nullptr, "A4", "24", "24", "00000024", "0024"},
        {"7E", nullptr, nullptr, "7E", "7E", "0000007E", "007E"},
        {"C3A9", nullptr, "C265", "E9", nullptr, "000000E9", "00E9"},
        {"C480", nullptr, "C541", nullptr, nullptr, "00000100", "0100"},
        {"F0908080", nullptr, nullptr, nullptr, nullptr, "00010000", nullptr},
    };
    for (const Spellings& text : texts) {
        for (std::size_t from = 0; from < kForms.size(); ++from) {
            // The condition on text[from] skips a code set that cannot spell the text and so
            // cannot be a starting point.
            for (std::size_t to = 0; text[from] && to < kForms.size(); ++to) expectConverts(text, from, to);
        }
    }
}

TEST(CharString, ChoosesTheFirstCodeSetThatHoldsTheText) {
    // A directory string tries printable, then T61, then UTF-8. The @ rules out the first, and the
    // ~ in the third text rules out T61 as well.
    EXPECT_EQ(chosenFor<ZOVASNDirectoryString>("Test"), fromHex("13 04 54657374"));
    EXPECT_EQ(chosenFor<ZOVASNDirectoryString>("@\xE9"), fromHex("14 03 40C265"));
    EXPECT_EQ(chosenFor<ZOVASNDirectoryString>("~\xE9"), fromHex("0C 03 7EC3A9"));
    EXPECT_EQ(chosenFor<ZOVASNIA5String>("a"), fromHex("16 01 61"));
    EXPECT_EQ(chosenFor<ZOVASNVisibleString>("a"), fromHex("1A 01 61"));
    EXPECT_EQ(chosenFor<ZOVASNUTF8String>("a"), fromHex("0C 01 61"));
    EXPECT_EQ(chosenFor<ZOVASNBMPString>("a"), fromHex("1E 02 0061"));
    EXPECT_EQ(chosenFor<ZOVASNUniversalString>("a"), fromHex("1C 04 00000061"));
    EXPECT_EQ(chosenFor<ZOVASNPrintableString>("a@"), "");
    EXPECT_EQ(chosenFor<ZOVASNVisibleString>("a\n"), "");
    EXPECT_EQ(chosenFor<ZOVASNTeletexString>("a~"), "");

    ZOVASNDirectoryString string;
    // This setter passes over T61: the same @ text that became type 14 above becomes UTF-8, type
    // 0C, here.
    string.set_value_ps_or_utf8(viewOf("AB"));
    EXPECT_EQ(derOf(string), fromHex("13 02 4142"));
    string.set_value_ps_or_utf8(viewOf("@\xE9"));
    EXPECT_EQ(derOf(string), fromHex("0C 03 40C3A9"));
    EXPECT_EQ(ZOVASNIA5String().set_value_ps_or_utf8(viewOf("AB")), ASN_CODESET_NOT_PERMITTED);
}

TEST(CharString, ARefusalChangesNothing) {
    ZOVASNPrintableString string;
    ZOVASNBuffer out;
    EXPECT_EQ(string.get_value_UTF8(out), ASN_VALUE_NOT_SET);
    EXPECT_EQ(string.convert2UTF8(), ASN_VALUE_NOT_SET);

    // This setter stores the text as given, although the class refuses an @ when it has to choose
    // a code set itself.
    ASSERT_EQ(string.set_value_printable("a@"), 0);
    EXPECT_EQ(string.set_value_UTF8("b"), ASN_CODESET_NOT_PERMITTED);
    EXPECT_EQ(string.set_value_IA5("b", false), ASN_CODESET_NOT_PERMITTED);
    // C080 is an overlong form of the zero character, which is not well-formed UTF-8.
    EXPECT_EQ(string.set_value_UTF8_checked("\xC0\x80"), ASN_CANT_CONVERT);
    EXPECT_EQ(string.set_value_C("\xE9"), ASN_CANT_CONVERT);
    // The text could be converted, but a printable string may not change to another code set.
    EXPECT_EQ(string.convert2BMP(), ASN_CODESET_NOT_PERMITTED);
    string.set_tag(2);
    // The content is still that of the first setter after all the refusals. The identifier stays
    // 13, since it comes from the code set and not from set_tag.
    EXPECT_EQ(derOf(string), fromHex("13 02 6140"));
}

TEST(CharString, StoresWideUnitsBigEndian) {
    ZOVASNDirectoryString string;
    // A whole unit of zero ends the text. The zero octets inside 0041 and 4E00 do not.
    const unsigned short bmp[] = {0x41, 0x4E00, 0};
    string.set_value_BMP(bmp);
    EXPECT_EQ(derOf(string), fromHex("1E 04 00414E00"));
    const unsigned int universal[] = {0x41, 0x10000, 0};
    string.set_value_Univ(universal);
    EXPECT_EQ(derOf(string), fromHex("1C 08 0000004100010000"));
    // Starts at the closing zero, so the value is empty but present and is written as 1C 00.
    string.set_value_Univ(universal + 2);
    EXPECT_EQ(derOf(string), fromHex("1C 00"));
}

TEST(CharString, NativeTextIsAscii) {
    ZOVASNIA5String string;
    string.set_value_IA5("a\xE9z", false);
    ZOVASNBuffer substituted, cut;
    // A substitute character replaces what ASCII lacks, and the call succeeds. With 0 as the
    // substitute the call fails, but the text before that character has already been delivered.
    EXPECT_EQ(string.get_value_C(substituted, '?'), 0);
    EXPECT_EQ(bytesOf(substituted), "a?z");
    EXPECT_EQ(string.get_value_C(cut, 0), ASN_CANT_CONVERT);
    EXPECT_EQ(bytesOf(cut), "a");
}

TEST(CharString, AnAbsentStringAnswersFromItsDefault) {
    ZOVASNIA5String string;
    string.set_default_value(zov::asBytes("a").data(), 1);
    string.set_value_C("earlier");
    // The input holds another type. Because there is a DEFAULT, that means the string is absent
    // and not wrong, so the earlier value must go and the getter answers with the DEFAULT's a.
    ASSERT_EQ(readHex(string, "05 00"), 0);
    ZOVASNBuffer out;
    EXPECT_EQ(string.get_value_BMP(out), 0);
    EXPECT_EQ(bytesOf(out), fromHex("0061"));
}

TEST(DirectoryString, TakesItsCodeSetFromTheInput) {
    ZOVASNDirectoryString string;
    EXPECT_EQ(string.get_codeset(), 0U);
    for (const Form& form : kForms) {
        // Four content octets make whole units in each code set, including those of two and four
        // octets.
        const std::string hex = toHex(std::string(1, static_cast<char>(form.codeset))) + "04 00000041";
        // 26, the visible string, is not among the types that a directory string admits. The
        // failed read leaves no value, so the loop moves on.
        ASSERT_EQ(readHex(string, hex), form.codeset == 26 ? ASN_WRONG_TYPE : 0);
        if (!string.is_present()) continue;
        EXPECT_EQ(string.get_codeset(), form.codeset);
        EXPECT_EQ(derOf(string), fromHex(hex));
    }
    EXPECT_EQ(readHex(string, "04 01 41"), ASN_WRONG_TYPE);
    // 8C carries the number 12 of UTF-8 but in the context-specific class, so the number alone
    // must not decide.
    EXPECT_EQ(readHex(string, "8C 01 41"), ASN_WRONG_TYPE);
}

TEST(DirectoryString, NormalizesToThePlainestCodeSet) {
    // Normalizing follows the order printable, T61, UTF-8, and takes the first that holds the
    // text. 80000000 is no Unicode character and fits none of them, so the string stays as it is
    // and the call still succeeds.
    const std::pair<const char*, const char*> cases[] = {
        {"1E 02 0041", "13 01 41"},
        {"0C 02 C3A9", "14 02 C265"},
        {"1E 02 4E2D", "0C 03 E4B8AD"},
        {"1C 04 80000000", "1C 04 80000000"},
    };
    for (const auto& [input, expected] : cases) {
        ZOVASNDirectoryString string;
        ASSERT_EQ(readHex(string, input), 0);
        EXPECT_EQ(string.normalize(), 0);
        EXPECT_EQ(derOf(string), fromHex(expected));
    }
    EXPECT_EQ(ZOVASNDirectoryString().normalize(), ASN_VALUE_NOT_SET);
}

TEST(CharString, IsUtf8AdmitsWellFormedTextOfTheBasicPlane) {
    // These include the smallest forms of two and three octets, C280 and E0A080, and the last
    // character of the plane, EFBFBF. A zero octet and the surrogate EDA080 are admitted too.
    for (const char* hex : {"", "61 00", "C280", "E0A080", "EDA080", "EFBFBF 61"}) {
        EXPECT_TRUE(ZOVASNCharString::isUTF8(viewOf(fromHex(hex)))) << hex;
    }
    // C1BF and E09FBF are overlong, C2 and E4B8 are cut short, and C241 and E4B841 lack a
    // continuation octet. F0908080 is well formed, but lies just beyond the basic plane.
    for (const char* hex : {"80", "C1BF", "C2", "C241", "E09FBF", "E4B8", "E4B841", "F0908080", "FE"}) {
        EXPECT_FALSE(ZOVASNCharString::isUTF8(viewOf(fromHex(hex)))) << hex;
    }
}

TEST(CharString, UpperCasesLatinLetters) {
    // Pairs of letters alternate, but which of the two is the capital changes: 101 goes down to
    // 100, while 139 is itself a capital and 13A goes down to it. F7 is a sign among letters and
    // stays. A value may also pack two characters: 730073 is a double s and becomes DF.
    const std::pair<unsigned int, unsigned int> cases[] = {
        {0x61, 0x41},   {0x7B, 0x7B},   {0xDF, 0xDF},     {0xE9, 0xC9},      {0xF7, 0xF7},       {0xFF, 0x178},
        {0x101, 0x100}, {0x138, 0x138}, {0x139, 0x139},   {0x13A, 0x139},    {0x14B, 0x14A},     {0x17E, 0x17D},
        {0x17F, 0x17F}, {0x3BC, 0xB5},  {0x730073, 0xDF}, {0x690307, 0x130}, {0x10061, 0x10061},
    };
    for (const auto& [lower, upper] : cases) EXPECT_EQ(ZOVASNUniversalString::toUpper(lower), upper);
}

TEST(CharString, ComparesWithoutCase) {
    const auto compare = [](const char* a, const char* b) {
        ZOVASNIA5String first, second;
        first.set_value_IA5(a, false);
        second.set_value_IA5(b, false);
        return ZOVASNIA5String::compareCaseInsensitive(first, second);
    };
    // Accented Latin-1 letters are folded too, so E9 equals C9.
    EXPECT_EQ(compare("ab\xE9", "AB\xC9"), 0);
    EXPECT_EQ(compare("", "a"), -1);
    EXPECT_EQ(compare("ab", "A"), 1);
    // The first letters that differ decide, by the distance of their capitals: A minus C is -2.
    // Length counts only if one text begins with the other, and then gives -1 or 1.
    EXPECT_EQ(compare("az", "C"), -2);
}

}  // namespace
