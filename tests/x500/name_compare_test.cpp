// Name matching, and the hash that must agree with it.

#include "name_support.h"

#include <set>

using namespace zovtest;
using namespace std::string_literals;

namespace {

// Compares X.500 names pairwise and ties their ordering to their hash. The pairwise tests go
// through `order`, which cuts the result of `compare` down to -1, 0 or 1 and, on 0, expects equal
// matching hashes, so a pair expected to match also tests the hash. The last two tests stand
// apart: one counts distinct hashes over real CA subjects, the other holds the generated tables
// against their script.
int order(const ZOVASNx500Name& a, const ZOVASNx500Name& b) {
    const int result = ZOVASNx500Name::compare(a, b);
    if (result == 0) {
        EXPECT_EQ(a.matching_hash(), b.matching_hash());
    }
    return (result > 0) - (result < 0);
}

TEST(NameCompare, ChainsNamesAsPkitsDoes) {
    const struct {
        const char *endEntity, *ca;
        bool matches;
    } cases[] = {
        {"InvalidNameChainingTest1EE", "GoodCACert", false},
        {"InvalidNameChainingOrderTest2EE", "NameOrderingCACert", false},
        {"ValidNameChainingWhitespaceTest3EE", "GoodCACert", true},
        {"ValidNameChainingWhitespaceTest4EE", "GoodCACert", true},
        {"ValidNameChainingCapitalizationTest5EE", "GoodCACert", true},
        {"ValidUTF8StringEncodedNamesTest9EE", "UTF8StringEncodedNamesCACert", true},
        {"ValidRolloverfromPrintableStringtoUTF8StringTest10EE", "RolloverfromPrintableStringtoUTF8StringCACert", true},
        {"ValidUTF8StringCaseInsensitiveMatchTest11EE", "UTF8StringCaseInsensitiveMatchCACert", true},
    };
    // Reads the certificate again on each call, so the issuer below comes from the end entity's
    // file and the subject from the CA's.
    const auto namesOf = [](const std::string& stem) {
        return namesInCertificate(readFile(pkitsPath("certs/" + stem + ".crt")));
    };
    for (const auto& c : cases) {
        // A chain matches when the issuer of the end entity equals the subject of the CA. For a
        // mismatch only "not 0" is checked, not which name comes first.
        const int result = order(*nameFromDer(namesOf(c.endEntity).issuer), *nameFromDer(namesOf(c.ca).subject));
        EXPECT_EQ(result == 0, c.matches) << c.endEntity;
    }
}

TEST(NameCompare, PreparesDirectoryStrings) {
    const struct {
        int typeA;
        std::string a;
        int typeB;
        std::string b;
        int order;
    } cases[] = {
        {kPrintable, " John  Smith ", kPrintable, "john smith", 0},
        {kIa5, "John Smith", kIa5, "John Smith", 0},
        {kPrintable, "John Smith", kPrintable, "JohnSmith", -1},
        {kPrintable, "a ", kIa5, "a b", -1},
        {kPrintable, "  ", kUtf8, "", 0},
        {kPrintable, "a b", kBmp, widened("A  B ", 2), 0},
        {kUtf8, "a\u00ADb\uFE0F", kPrintable, "ab", 0},
        {kUtf8, "a\u00A0\u200B\u3000b", kPrintable, "a  b", 0},
        {kUtf8, "\t a\n", kIa5, "A", 0},
        {kUtf8, "a\u00A0b", kUtf8, "ab", 1},
        {kUtf8, "é", kTeletex,
         "\xC2"
         "E",
         0},
        {kUtf8, "é", kUtf8, "e\u0301", 1},
        {kUtf8, "ÿ", kUniversal, fromHex("00000178"), 0},
        {0x20 | kUtf8, fromHex("040161 040162"), kPrintable, "AB", 0},
        {kUniversal, fromHex("80000041"), kUniversal, fromHex("00000041"), 1},
        // Between two PrintableStrings nothing is dropped.
        {kPrintable, "a\1", kPrintable, "a", 1},
        {kPrintable, "a\1", kUtf8, "a", 0},
        {kPrintable, "\xE9\1", kPrintable, "\xC9\1", 0},
        // Other types and malformed strings go by their DER.
        {kVisible, "a", kVisible, "a", 0},
        {kVisible, "a", kVisible, "A", 1},
        {kVisible, "a", kPrintable, "a", 1},
        {0x80 | kUtf8, "a", kUtf8, "a", 1},
        {kUtf8, "\xC1\x81", kUtf8, "A", 1},
        {kUtf8,
         "\xC2"
         "A",
         kUtf8,
         "\xC2"
         "A",
         0},
        {kTeletex, "a#", kUtf8, "a#", 1},
    };
    // Each pair runs both ways and the sign must flip, so a result that depended on the order of
    // the arguments would show. The message is in hexadecimal because some contents are not
    // printable.
    for (const auto& c : cases) {
        const auto a = commonName(c.typeA, c.a), b = commonName(c.typeB, c.b);
        EXPECT_EQ(order(*a, *b), c.order) << toHex(c.a) << " " << toHex(c.b);
        EXPECT_EQ(order(*b, *a), -c.order) << toHex(c.a) << " " << toHex(c.b);
    }
}

// Such a name is unequal even to itself, and against "Az" the result is 1 in both directions, so
// here the sign does not flip when the arguments are swapped. A difference before the code point
// still decides: "a" against "b" gives -1.
TEST(NameCompare, AnUnassignedCodePointMatchesNothing) {
    for (const char* text : {"a\u0221", "a\u024F", "a\U000EFFFD"}) {
        const auto name = commonName(kUtf8, text), other = commonName(kUtf8, "Az");
        EXPECT_EQ(order(*name, *name), 1);
        EXPECT_EQ(order(*name, *other), 1);
        EXPECT_EQ(order(*other, *name), 1);
        EXPECT_EQ(order(*name, *commonName(kUtf8, "b")), -1);
    }
    // These code points lie just beside the ones above, so a table range that is one too wide
    // would make this name unequal to itself.
    const auto neighbours = commonName(kUtf8, "\u0220\u0222\u0250\U000F0000");
    EXPECT_EQ(order(*neighbours, *neighbours), 0);
}

TEST(NameCompare, OrdersByCountsThenTypesThenValues) {
    const std::pair<const char*, const char*> ascending[] = {
        {"", "CN=a"},    {"O=z", "CN=a,CN=a"},     {"O=z", "CN=a+CN=a"},
        {"CN=z", "O=a"}, {"CN=z,O=a", "CN=a,O=b"}, {"CN=a+OU=b", "OU=b+CN=a"},
    };
    for (const auto& [a, b] : ascending) {
        EXPECT_EQ(order(*nameFromText(a), *nameFromText(b)), -1) << a;
        EXPECT_EQ(order(*nameFromText(b), *nameFromText(a)), 1) << a;
    }

    // Each name holds one AVA with neither type nor value. Two of them do not match, yet one
    // matches itself, unlike a name with an unassigned code point.
    ZOVASNx500Name absent, alsoAbsent;
    absent.add_child()->add_child();
    alsoAbsent.add_child()->add_child();
    EXPECT_NE(order(absent, alsoAbsent), 0);
    EXPECT_EQ(order(absent, absent), 0);

    // 2.5.4.4294967299 is not a common name.
    EXPECT_NE(order(*nameFromDer(fromHex("3010 310e 300c 0607 5504 9080808003 130161")), *nameFromText("CN=a")), 0);
}

// Every character of ASCII and Latin, between others, alone and twice, as UTF-8 and as BMP: whichever two names the
// comparison finds equal (the case folded, spaces and ignorable characters dropped), `order` also checks their hashes.
TEST(NameCompare, TheHashAgreesOnEveryLatinCharacter) {
    // Two bytes are enough because the loop stops below U+0180: U+00E9 becomes C3 (C0 | 3) and A9
    // (80 | 29).
    const auto utf8 = [](char32_t c) {
        return c < 0x80 ? std::string(1, static_cast<char>(c))
                        : std::string{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    };
    const auto bmp = [](char32_t c) { return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}; };
    std::vector<std::unique_ptr<ZOVASNx500Name>> names;
    // Starts at 1, leaving NUL out, and makes 383 * 3 = 1149 names. The doubled form shows whether
    // a run of the character counts as one, as it does for spaces.
    for (char32_t c = 1; c < 0x180; ++c) {
        names.push_back(commonName(kUtf8, "x" + utf8(c) + "y"));
        names.push_back(commonName(kUtf8, "x" + utf8(c) + utf8(c) + "y"));
        names.push_back(commonName(kBmp, bmp('x') + bmp(c) + bmp('y')));
    }
    int equal = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Visits each unordered pair once, about 660,000 comparisons, so any work added to `order`
        // is multiplied by that.
        for (std::size_t j = i + 1; j < names.size(); ++j) equal += order(*names[i], *names[j]) == 0;
    }
    // The case pairs alone give hundreds; none at all would mean that the names were not read.
    EXPECT_GT(equal, 300);
}

// Duplicates are removed first, since equal encodings must share a hash. The counts then agree
// only if no two different encodings collide, which also requires that no two of them match as
// names.
TEST(NameCompare, TheHashTellsRealNamesApart) {
    const std::vector<std::string> subjects = caSubjects();
    const std::set<std::string> distinct(subjects.begin(), subjects.end());
    std::set<size_t> hashes;
    for (const std::string& der : distinct) hashes.insert(nameFromDer(der)->matching_hash());
    EXPECT_EQ(hashes.size(), distinct.size());
}

// Needs python3. It fails when either the script or the header is changed without the other; the
// output must equal the header byte for byte.
TEST(NameCompare, TheTablesAreWhatTheirGeneratorPrints) {
    EXPECT_EQ(run("python3 '" + sourcePath("scripts/stringprep-tables.py") + "'"),
              readFile(sourcePath("src/x500/stringprep_tables.h")));
}

}  // namespace
