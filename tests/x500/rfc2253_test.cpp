// Distinguished names as RFC 2253 text.
#include "name_support.h"

#include <zov/asn1/zovasnutility.h>

#include <algorithm>

namespace {

using namespace zovtest;
using namespace std::string_literals;

using Printer = std::string (*)(const ZOVASNx500Name& name, bool storedOrder);
using Parser = void (*)(ZOVASNx500Name& name, const std::string& text, bool storedOrder);

// The representation is a template argument, so each instantiation is a plain function that fits
// Printer.
template <ZOVASNStrRepType kRepresentation>
std::string printed(const ZOVASNx500Name& name, bool storedOrder) {
    return std::string(ZOVASNUtility::getRFC2253String(name, storedOrder, kRepresentation).view());
}

std::string printedInPlace(const ZOVASNx500Name& name, bool storedOrder) {
    // The copy is rebuilt from the name's own encoding, so the name passed in stays as it was. It
    // lives until the text has been copied into the returned string.
    const auto copy = nameFromDer(encodingOf(name));
    return std::string(copy->getRFC2253StringNC(storedOrder, ZOV_UTF8_STRING).view());
}

// The text must be ASCII: widened() gives each byte a unit of its own, so with a width of 2 an "A"
// becomes 00 41, while a UTF-8 sequence would fall apart into separate characters.
template <ZOVASNStrRepType kRepresentation, size_t kWidth>
void parsed(ZOVASNx500Name& name, const std::string& text, bool storedOrder) {
    ZOVASNUtility::setRFC2253Name(name, viewOf(widened(text, kWidth)), kRepresentation, storedOrder);
}

void parsedAsNative(ZOVASNx500Name& name, const std::string& text, bool storedOrder) {
    ZOVASNUtility::setRFC2253CName(name, text, storedOrder);
}

/// Prints the name in every way that gives RFC 2253 text and reads each text back in every code set.
void expectToReadBack(const ZOVASNx500Name& name, bool beyondBmp = false) {
    const std::pair<const char*, Printer> printers[] = {{"UTF-8", printed<ZOV_UTF8_STRING>},
                                                        {"UTF-8 in place", printedInPlace},
                                                        {"visible", printed<ZOV_VISIBLE_STRING>}};
    const std::pair<ZOVASNStrRepType, Parser> parsers[] = {{ZOV_UTF8_STRING, parsed<ZOV_UTF8_STRING, 1>},
                                                           {ZOV_IA5_STRING, parsed<ZOV_IA5_STRING, 1>},
                                                           {ZOV_C_STRING, parsedAsNative},
                                                           {ZOV_BMP_STRING, parsed<ZOV_BMP_STRING, 2>},
                                                           {ZOV_UNIV_STRING, parsed<ZOV_UNIV_STRING, 4>}};
    const std::string raw(name.getQuotedString(false, ZOV_UTF8_STRING).view());
    // One byte outside 0x20 to 0x7E, such as the first byte of a UTF-8 "ü", means that the visible
    // printer has to throw. An empty name has no byte to fail on and counts as visible.
    const bool isVisible = std::all_of(raw.begin(), raw.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });

    // One flag serves both printing and parsing; with different flags the RDNs would come back in
    // reverse.
    for (const bool storedOrder : {false, true}) {
        for (const auto& printer : printers) {
            // Named, not bound, as the checks' lambdas take them.
            const auto& printing = printer.first;
            const auto& print = printer.second;
            // The s suffix makes this a comparison of characters; two const char pointers would be
            // compared by address.
            if (printing == "visible"s && !isVisible) {
                EXPECT_ZOV_THROW(print(name, storedOrder), ZOVASNException, ASN_CANT_CONVERT) << raw;
                continue;
            }
            const std::string text = print(name, storedOrder);
            for (const auto& parser : parsers) {
                const ZOVASNStrRepType representation = parser.first;
                const Parser& parse = parser.second;
                SCOPED_TRACE(text + " printed as " + printing + ", read in code set " + std::to_string(representation) +
                             (storedOrder ? " in stored order" : ""));
                ZOVASNx500Name again;
                // The name still prints; it is the reading as BMP that must throw, since a
                // character above U+FFFF has no single two-byte unit.
                if (beyondBmp && representation == ZOV_BMP_STRING) {
                    EXPECT_ZOV_THROW(parse(again, text, storedOrder), ZOVASNException, ASN_CANT_CONVERT);
                    continue;
                }
                parse(again, text, storedOrder);
                EXPECT_EQ(ZOVASNx500Name::compare(again, name), 0);
                // The comparison overlooks case and runs of spaces; the text does not.
                EXPECT_EQ(print(again, storedOrder), text);
            }
        }
    }
}

/// An AVA of this type whose value has this identifier and content.
std::string ava(std::string_view type, int identifier, std::string_view content) {
    return element(0x30, fromHex(type) + element(identifier, content));
}

// Each argument is the content of one SET, so AVAs joined in one string make a multi-valued RDN,
// in the order given. No arguments give 30 00, a name without RDNs.
std::unique_ptr<ZOVASNx500Name> nameOfRdns(std::initializer_list<std::string> avasOfEachRdn) {
    std::string rdns;
    for (const std::string& avas : avasOfEachRdn) rdns += element(0x31, avas);
    return nameFromDer(element(0x30, rdns));
}

constexpr std::string_view kCommonName = "0603550403", kUnit = "060355040b", kCountry = "0603550406",
                           kSurname = "0603550404";

TEST(Rfc2253Helpers, ReadsBackEveryNameThatItWrites) {
    expectToReadBack(
        *nameOfRdns({ava(kCountry, kPrintable, "DE"), ava(kCommonName, kUtf8, "Grüße") + ava(kUnit, kUtf8, "中文 x")}));
    // Content in units of two, one and four bytes. The teletex literal is cut after \xC2 because a
    // hex escape takes in every hex digit that follows, and the "e" would become part of it. The
    // last unit, 2c, is a comma and must stay part of the value.
    expectToReadBack(*nameOfRdns({ava(kCommonName, kBmp, fromHex("00e9 4e2d 0020 0041")),
                                  ava(kUnit, kTeletex,
                                      "\xC2"
                                      "e"
                                      "\xC8"
                                      "u"
                                      "\xFB"),
                                  ava(kCommonName, kUniversal, fromHex("000000fc 0000002c"))}));
    // Each special character, where it is special.
    expectToReadBack(*nameOfRdns({ava(kCommonName, kUtf8, R"(  #a,b+c=d\e"f<g>h;i/j  )"),
                                  ava(kUnit, kUtf8, "#x") + ava(kCommonName, kIa5, "a\0b"s),
                                  ava(kSurname, 0x02, "\5") + ava(kCommonName, kUtf8, "\\c3\\bc")}));
    expectToReadBack(*nameOfRdns({ava(kCommonName, kUtf8, "a\U00020000")}), true);
    expectToReadBack(*nameOfRdns({}));
}

TEST(Rfc2253Helpers, ReadsBackTheRootSubjects) {
    for (const std::string& der : caSubjects()) expectToReadBack(*nameFromDer(der));
}

TEST(Rfc2253Helpers, TextListsTheLastRdnFirst) {
    ZOVASNx500Name name;
    // Without stored order the text runs backwards: C=US, last in the text, is stored first and so
    // comes first when printed in stored order. The two AVAs of the joined RDN keep their order,
    // and the lone byte E9 comes out as a question mark.
    ZOVASNUtility::setRFC2253CName(name, "CN=caf\xE9+OU=x,O=a\\,b,C=US", false);
    EXPECT_EQ(ZOVASNUtility::getRFC2253String(name, true, ZOV_UTF8_STRING), "C=US,O=a\\,b,CN=caf?+OU=x");
    // Visible text can be printed but is refused as a code set to read from.
    EXPECT_ZOV_THROW(ZOVASNUtility::setRFC2253Name(name, viewOf("CN=a"), ZOV_VISIBLE_STRING, false), ZOVException,
                     ZOV_ERR_INVALID_ARGUMENT);
    EXPECT_THROW(ZOVASNUtility::setRFC2253Name(name, viewOf("CN"), ZOV_UTF8_STRING, false), ZOVASNException);
}

TEST(Rfc2253Helpers, EscapedOrQuotedTextIsNeverAnAttribute) {
    // Each pair is a text and the CN values expected from it, joined with a comma and a space,
    // their escapes and quotes kept. In the third, the escaped comma does not end the value of O,
    // so only "real" counts. An empty value adds nothing, and a quote that never closes yields
    // neither its own value nor the one after it.
    const std::pair<const char*, const char*> cases[] = {
        {R"(CN=a,OU=x+cn=b)", "a, b"},
        {R"(OU=CN=z, CN=w,CN=y)", "y"},
        {R"(O=a\,CN=evil,CN=real)", "real"},
        {R"(O="a,CN=evil",CN=real)", "real"},
        {R"(CN=a\\,O=b)", R"(a\\)"},
        {R"(CN=a\,b,CN=)", R"(a\,b)"},
        {R"(CN="a\",CN=b",CN=c)", R"("a\",CN=b", c)"},
        {R"(CN=a,CN="open,CN=b)", "a"},
    };
    for (const auto& [text, values] : cases) EXPECT_EQ(ZOVASNUtility::parseRFC2253String(text, "CN="), values) << text;
    EXPECT_EQ(ZOVASNUtility::parseRFC2253String("CN=a", ""), "");
}

}  // namespace
