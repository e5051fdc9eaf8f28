// Text to names.

#include "name_support.h"
#include "support/trace.h"

using namespace zovtest;
using namespace std::string_literals;

namespace {

// Reads text into names, RDNs and AVAs through the setters of each code set, then checks the DER,
// the text printed back or the error code. A table of `Codeset` entries lets one list of cases run
// in UTF-8, BMP and Universal units, with `widened` stretching the ASCII text to each width.
// `onlyAva` picks the AVA out of a name with one RDN and one AVA; its reference points into the
// name, so it lasts only as long as that name does. Many tests parse into the same object again,
// which relies on a setter replacing what was there.
const ZOVASNAVA& onlyAva(const ZOVASNx500Name& name) {
    EXPECT_EQ(name.get_child_count(), 1);
    EXPECT_EQ(name[0]->get_child_count(), 1);
    return *(*name[0])[0];
}

// The member pointer lets a loop choose the setter. `width` is the number of bytes in one unit of
// its text, and `identifier` is the string type that the setter gives to a value.
struct Codeset {
    int (ZOVASNx500Name::*parse)(const ZOVASNCBuffer&);
    size_t width;
    int identifier;
};

constexpr Codeset kUnicodeCodesets[] = {{&ZOVASNx500Name::set_value_UTF8, 1, kUtf8},
                                        {&ZOVASNx500Name::set_value_BMP, 2, kBmp},
                                        {&ZOVASNx500Name::set_value_Univ, 4, kUniversal}};

TEST(NameParse, KeywordsGiveTheNameThatOpenSslMakes) {
    const TempDir folder;
    // The subject is made by the openssl tool, so the expected types do not depend on this
    // library's own keyword table.
    folder.run(
        "openssl req -x509 -newkey ed25519 -nodes -keyout key.pem -outform DER -out cert.der -subj "
        "'/C=US/O=b/OU=c/CN=d/L=e/ST=f/ST=g/title=h/postalCode=i/mail=j/emailAddress=k/DC=l/UID=m/dnQualifier=n"
        "/GN=o/initials=p/generationQualifier=q/street=r/serialNumber=s/SN=t'");
    const auto theirs = nameFromDer(namesInCertificate(folder.read("cert.der")).subject);

    ZOVASNx500Name ours;
    ASSERT_EQ(ours.set_value_C("/C=US/O=b/OU=c/CN=d/L=e/ST=f/S=g/T=h/POSTALCODE=i/MAIL=j/EMAIL=k/DC=l/UID=m/DNQ=n"
                               "/GIVENNAME=o/INITIALS=p/GENERATION=q/STREET=r/SERIALNUMBER=s/2.5.4.4=t",
                               '?'),
              0);
    EXPECT_EQ(ZOVASNx500Name::compare(ours, *theirs), 0) << utf8Of(*theirs);
}

TEST(NameParse, CutsAtSeparatorsInEverySyntax) {
    // One RDN with C=US, then one RDN holding both CN=a and OU=b.
    const std::string der =
        fromHex("3023 310b 3009 0603550406 13025553 3114 3008 0603550403 130161 3008 060355040b 130162");
    ZOVASNx500Name name;
    // In the default syntax '/' parts the RDNs and ',' the AVAs. The first '/' may be left out,
    // spaces after a separator are skipped, and separators at the very end add nothing.
    for (const char* text : {"/C=US/CN=a,OU=b", "C=US/ CN=a,  OU=b,/"}) {
        ASSERT_EQ(name.set_value_IA5(viewOf(text)), 0) << text;
        EXPECT_EQ(encodingOf(name), der) << text;
    }
    // Only one leading '/' is free. The second one closes an empty RDN, seen as 3100 before the
    // country.
    ASSERT_EQ(name.set_value_IA5(viewOf("//C=US")), 0);
    EXPECT_EQ(toHex(encodingOf(name)), "300f3100310b3009060355040613025553");
    for (const char* text : {"", "/"}) {
        ASSERT_EQ(name.set_value_IA5(viewOf(text)), 0);
        EXPECT_EQ(toHex(encodingOf(name)), "3000");
    }
    // This syntax lists the last RDN first, so the same DER comes from the text with C=US at its
    // end.
    name.set_syntax_1779();
    ASSERT_EQ(name.set_value_IA5(viewOf("CN=a+OU=b;C=US")), 0);
    EXPECT_EQ(encodingOf(name), der);

    // With the marks replaced, '[' and ']' enclose a quoted part and '!' escapes. "[a;!]+]" gives
    // a;]+ and "!;" gives a plain ';'. The double quote is now an ordinary character, so it stays
    // in the value.
    name.set_open_quote_mark('[');
    name.set_close_quote_mark(']');
    name.set_quote_mark('!');
    name.set_attr_value_separator(':');
    ASSERT_EQ(name.set_value_IA5(viewOf("CN:[a;!]+]!;\"")), 0);
    EXPECT_EQ(encodingOf(onlyAva(name).value), element(kTeletex, "a;]+;\""));
}

TEST(NameParse, UnquotesValuesInEveryCodeset) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(CN=a\,b)", "a,b"},
        {R"(CN="a,b+c")", "a,b+c"},
        {"CN=  a b  ", "a b"},
        {R"(CN=" a "  )", " a "},
        {R"(CN=a\  )", "a "},
        {R"(CN=x "a\"," y)", "x a\", y"},
        {R"(CN="never, closed  )", "never, closed"},
        {"CN=a=b", "a=b"},
        {"CN=   ", ""},
        {R"(CN="")", ""},
        // A quote mark and two hexadecimal digits, of either case, are one byte; with fewer digits it escapes one unit.
        {R"(CN=\2C\2b\3D\5c\22)", ",+=\\\""},
        {R"(CN=a\20 )", "a "},
        {R"(CN="\61\22, ")", "a\", "},
        {R"(CN=\\2C)", R"(\2C)"},
        {R"(CN=\2g\2)", "2g2"},
        // None of these is the hexadecimal form.
        {"CN=#0c0161", "#0c0161"},
        {R"(2.5.4.3=\#0c0161)", "#0c0161"},
        {R"(2.5.4.3=\230c0161)", "#0c0161"},
        {R"(2.5.4.3="#0c0161")", "#0c0161"},
        {R"(2.5.4.3=""#0c0161)", "#0c0161"},
        {"2.5.4.3=#0c016100", "#0c016100"},
        {"2.5.4.3=#0c0261", "#0c0261"},
        {"2.5.4.3=#0c 01 61", "#0c 01 61"},
        {"2.5.4.3=#0c0", "#0c0"},
        {"2.5.4.3=#", "#"},
    };
    // One name serves all cases, so anything left over from the case before would show in the next
    // encoding.
    ZOVASNx500Name name;
    useRfc2253(name);
    for (const Codeset& codeset : kUnicodeCodesets) {
        // An incomplete unit at the end of the text must be ignored: no bytes for UTF-8, one for
        // BMP, three for Universal. They are commas so that a parser that did read them would see
        // a separator.
        const std::string partialUnit(codeset.width - 1, ',');
        for (const auto& [text, value] : cases) {
            ASSERT_EQ((name.*codeset.parse)(viewOf(widened(text, codeset.width) + partialUnit)), 0) << text;
            EXPECT_EQ(encodingOf(onlyAva(name).value), element(codeset.identifier, widened(value, codeset.width)))
                << text;
        }
        // After a dotted type, '#' and the digits of exactly one complete element give that
        // element as the value. Spaces around it and digits of either case are accepted. The cases
        // above with a byte too many, a byte too few or a keyword as type stay plain text.
        ASSERT_EQ((name.*codeset.parse)(viewOf(widened("2.5.4.3= #30030201fF ", codeset.width))), 0);
        EXPECT_EQ(toHex(encodingOf(onlyAva(name).value)), "30030201ff");
    }

    // The low bytes of these units are those of ',', '\' and the space.
    ASSERT_EQ(name.set_value_BMP(viewOf(widened("CN=", 2) + fromHex("012c 015c 0120"))), 0);
    EXPECT_EQ(toHex(encodingOf(onlyAva(name).value)), "1e06012c015c0120");
}

TEST(NameParse, PicksTheStringType) {
    // The narrowest type that fits is taken: "a 1" fits PrintableString, the '@' does not, and the
    // Latin-1 byte E9 leads to UTF-8.
    EXPECT_EQ(encodingOf(onlyAva(*nameFromText("CN=a 1")).value), element(kPrintable, "a 1"));
    EXPECT_EQ(encodingOf(onlyAva(*nameFromText("EMAIL=a@b")).value), element(kTeletex, "a@b"));
    EXPECT_EQ(encodingOf(onlyAva(*nameFromText("CN=~\xE9")).value), element(kUtf8, "~é"));

    ZOVASNx500Name name;
    // The second argument stands in for what cannot be converted. As '?' is itself a
    // PrintableString character, the value keeps that type.
    ASSERT_EQ(name.set_value_C("CN=caf\xE9", '?'), 0);
    EXPECT_EQ(encodingOf(onlyAva(name).value), element(kPrintable, "caf?"));

    // The flag says how the text is coded and also steers the type: even a plain "a" becomes a
    // UTF8String when it is set. Mail attributes get an IA5String here with the flag set or not.
    const struct {
        const char* text;
        bool asUTF8;
        std::string value;
    } cases[] = {{"EMAIL=a@b", true, element(kIa5, "a@b")},
                 {"MAIL=a", false, element(kIa5, "a")},
                 {"CN=a", true, element(kUtf8, "a")},
                 {"CN=a", false, element(kPrintable, "a")},
                 {"CN=@\xE9", false, element(kUtf8, "@é")}};
    // The same AVA takes each case in turn, so type and value must both be replaced.
    ZOVASNAVA ava;
    for (const auto& c : cases) {
        ASSERT_EQ(ava.set_value_b6404(viewOf(c.text), c.asUTF8), 0) << c.text;
        EXPECT_EQ(encodingOf(ava.value), c.value) << c.text;
    }
}

TEST(NameParse, ReadsDottedTypes) {
    // An empty arc reads as 0, at the start, in the middle or at the end, and leading zeros are
    // dropped. 4294967295 is the largest 32-bit value and is still accepted.
    EXPECT_EQ(rfc2253Of(*nameFromText("2..4=a,2.5.4.=b,.2.5=c,1.2.04294967295=d")),
              "2.0.4=a,2.5.4.0=b,0.2.5=c,1.2.4294967295=d");

    // The separator of arcs counts on an AVA alone.
    ZOVASNAVA ava;
    // Once '-' is set, dots no longer part the arcs in this AVA's text, yet it still prints with
    // dots.
    ava.set_oid_subident_separator('-');
    EXPECT_EQ(ava.set_value_IA5(viewOf("2.5.4.4=a")), ASN_X500_OID_SYNTAX_ERROR);
    ASSERT_EQ(ava.set_value_IA5(viewOf("2-5-4-4=a")), 0);
    EXPECT_EQ(utf8Of(ava), "2.5.4.4=a");
    ZOVASNx500Name name;
    // Set on a whole name, the option leaves the reading of types as it was, so the dotted type
    // still parses.
    name.set_oid_subident_separator('-');
    EXPECT_EQ(name.set_value_IA5(viewOf("2.5.4.4=a")), 0);
}

TEST(NameParse, BadTextGivesItsCodeAndAnEmptyName) {
    const std::pair<std::string, int> cases[] = {
        {"O=a,CN", ASN_X500_NO_AVA_SEP},
        {"CN=a++O=b", ASN_X500_NO_AVA_SEP},
        {"O=a,CN=,cn=b", ASN_X500_NO_VALUE},
        {"CN=a\\", ASN_VALUE_OVERFLOW},
        {"=a", ASN_X500_OID_SYNTAX_ERROR},
        {"cn=a", ASN_X500_OID_SYNTAX_ERROR},
        {"CN = a", ASN_X500_OID_SYNTAX_ERROR},
        {"1.2=a", ASN_X500_OID_SYNTAX_ERROR},
        {"CN=a, 2.5.4.10=b", ASN_X500_OID_SYNTAX_ERROR},
        {"2.5.4.4294967299=a", ASN_X500_OID_SYNTAX_ERROR},
        {"2.5.4.18446744073709551619=a", ASN_X500_OID_SYNTAX_ERROR},
        // Pairs that spell no UTF-8: a stray byte, a sequence cut short by the end or by a plain unit, an overlong
        // form.
        {R"(CN=\ff)", ASN_CANT_CONVERT},
        {R"(O=a,CN=b\c3)", ASN_CANT_CONVERT},
        {R"(CN=\e4\b8x)", ASN_CANT_CONVERT},
        {R"(CN=\c0\80)", ASN_CANT_CONVERT},
    };
    for (const Codeset& codeset : kUnicodeCodesets) {
        for (const auto& [text, code] : cases) {
            // The name starts out filled, so a count of 0 shows that a failure removes both the
            // earlier content and the parts already read from the new text.
            const auto name = nameFromText("CN=earlier");
            EXPECT_EQ(((*name).*codeset.parse)(viewOf(widened(text, codeset.width))), code) << text;
            EXPECT_EQ(name->get_child_count(), 0) << text;
        }
    }
    // U+0143 has the low byte of 'C'. Were units cut to a byte, the second AVA would read as C=a
    // instead of failing, and O=a, which was already read, must go as well.
    ZOVASNRDN rdn;
    EXPECT_EQ(rdn.set_value_BMP(viewOf(widened("O=a,", 2) + fromHex("0143 003d 0061"))), ASN_CANT_CONVERT);
    EXPECT_EQ(rdn.get_child_count(), 0);
}

TEST(NameParse, TheFirstErrorInTheTextEndsTheParse) {
    ZOVASNx500Name name;
    useRfc2253(name);
    // The capture must exist before the parse to see its records. Both types are unknown, and a
    // single record with "first" shows that the text after the first error is not looked at.
    const TraceCapture trace(ZOVTrace::ASN);
    EXPECT_EQ(name.set_value_IA5(viewOf("O=a,first=b,second=c")), ASN_X500_OID_SYNTAX_ERROR);
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"first"});
}

TEST(NameParse, PrintedTextParsesToTheSameName) {
    // The type is one that is written with dots, because after a keyword such as CN the text
    // "#0c0161" is not taken as hexadecimal. Only with a dotted type does a missing escape before
    // '#' change the value.
    constexpr unsigned int kSurname[] = {2, 5, 4, 4};
    for (const char* value : {"a+OU=b", "a,O=b", "a/O=b", "#0c0161", " #0c0161", "\"", "\\", " a; "}) {
        for (const bool osf : {false, true}) {
            const auto original = commonName(kUtf8, value);
            (*(*original)[0])[0]->type.set_value(kSurname);
            ZOVASNx500Name parsed;
            // Printer and parser must use the same syntax. For `osf` both keep their default one;
            // otherwise both are switched.
            if (!osf) {
                useRfc2253(*original);
                useRfc2253(parsed);
            }
            const std::string text = utf8Of(*original);
            ASSERT_EQ(parsed.set_value_UTF8(viewOf(text)), 0) << text;
            // The encodings can match byte for byte because the original value is a UTF8String,
            // the type that the UTF-8 setter gives.
            EXPECT_EQ(encodingOf(parsed), encodingOf(*original)) << text;
            EXPECT_EQ(utf8Of(parsed), text);
        }
    }
}

// Parses the text with the setter of one code set, prints it with the matching getter and expects
// the same bytes. `utf8Of` then reads the part in another way, so that two mistakes that cancel
// out between setter and getter still show. The text must already be in the form that a fresh
// `Part` prints, since its default syntax is used.
template <class Part>
void expectRoundTripInEveryCodeset(const std::string& text) {
    const struct {
        int (Part::*parse)(const ZOVASNCBuffer&);
        int (Part::*print)(ZOVASNBuffer&) const;
        size_t width;
    } kCodesets[] = {{&Part::set_value_IA5, &Part::get_value_IA5, 1},
                     {&Part::set_value_IA5, &Part::get_value_visible, 1},
                     {&Part::set_value_UTF8, &Part::get_value_UTF8, 1},
                     {&Part::set_value_BMP, &Part::get_value_BMP, 2},
                     {&Part::set_value_Univ, &Part::get_value_Univ, 4}};
    // The loop variable must stay a reference: the subtraction below takes its address to find the
    // index in the array.
    for (const auto& codeset : kCodesets) {
        SCOPED_TRACE(text + " in code set " + std::to_string(&codeset - kCodesets));
        Part part;
        ZOVASNBuffer printed;
        ASSERT_EQ((part.*codeset.parse)(viewOf(widened(text, codeset.width))), 0);
        EXPECT_EQ((part.*codeset.print)(printed), 0);
        EXPECT_EQ(bytesOf(printed), widened(text, codeset.width));
        EXPECT_EQ(utf8Of(part), text);
    }
}

TEST(NameParse, EachPartOfANameReadsAndPrintsEveryCodeset) {
    expectRoundTripInEveryCodeset<ZOVASNAVA>("CN=a\\=b");
    // For an RDN outside a name the backslash also opens a quote, so it cannot escape a separator.
    expectRoundTripInEveryCodeset<ZOVASNRDN>("CN=a,OU=c");
    expectRoundTripInEveryCodeset<ZOVASNx500Name>("/O=a\\/b/CN=c");

    // The unquoting functions share one signature, so a single member pointer type covers them.
    const std::pair<decltype(&ZOVASNAVA::unquote_IA5), size_t> kUnquoters[] = {{&ZOVASNAVA::unquote_IA5, 1},
                                                                               {&ZOVASNAVA::unquote_UTF8, 1},
                                                                               {&ZOVASNAVA::unquote_BMP, 2},
                                                                               {&ZOVASNAVA::unquote_Univ, 4}};
    for (const auto& [unquote, width] : kUnquoters) {
        // Spaces outside the quotes are dropped and the one inside is kept; the escaped quote mark
        // becomes a character: a, comma, space, quote mark, b. The text is a named variable
        // because `in` only views it.
        const std::string quoted = widened(R"( "a, "\"b )", width);
        ZOVASNCBuffer in = viewOf(quoted);
        ZOVASNBuffer out;
        EXPECT_EQ((ZOVASNAVA().*unquote)(in, out), 0);
        EXPECT_EQ(bytesOf(out), widened("a, \"b", width));
    }
}

// The pairs spell UTF-8 (RFC 4514, 3), and what they spell is read as if it had been written in the text's own code
// set.
TEST(NameParse, HexPairsSpellUtf8InEveryCodeset) {
    // The identifier is a placeholder that this test does not read.
    constexpr Codeset kLatin1{&ZOVASNx500Name::set_value_IA5, 1, 0};
    const struct {
        const char* value;
        // The same characters written out in Latin-1, UTF-8, BMP and Universal units; empty where they do not fit.
        std::string written[4];
        // Status expected from the BMP setter. U+20000 does not fit in one 16-bit unit, so its row
        // has an error here.
        int bmpStatus = 0;
    } cases[] = {
        {R"(Gr\c3\bc\C3\9Fe)",
         {fromHex("4772 fc df 65"), "Grüße", fromHex("0047 0072 00fc 00df 0065"),
          fromHex("00000047 00000072 000000fc 000000df 00000065")}},
        {R"(\e4\b8\ad\20a)", {"", "中 a", fromHex("4e2d 0020 0061"), fromHex("00004e2d 00000020 00000061")}},
        {R"(\f0\a0\80\80)", {"", "\U00020000", "", fromHex("00020000")}, ASN_CANT_CONVERT},
    };
    ZOVASNx500Name name, plain;
    for (const auto& c : cases) {
        for (int k = 0; k < 4; ++k) {
            // k follows the columns of `written`: 0 is Latin-1, then UTF-8, BMP and Universal.
            const Codeset& codeset = k == 0 ? kLatin1 : kUnicodeCodesets[k - 1];
            SCOPED_TRACE(c.value + " in code set "s + std::to_string(k));
            const int status = (name.*codeset.parse)(viewOf(widened("CN="s + c.value, codeset.width)));
            if (k == 2 && c.bmpStatus != 0) {
                EXPECT_EQ(status, c.bmpStatus);
                continue;
            }
            ASSERT_EQ(status, 0);
            // Only Latin-1 gets here with an empty column, as the BMP row without a form has left
            // the loop above.
            if (c.written[k].empty()) {
                // Latin-1 text cannot hold these characters, so they are kept as UTF-8.
                EXPECT_EQ(encodingOf(onlyAva(name).value), element(kUtf8, c.written[1]));
                continue;
            }
            // The name written with pairs must encode as the one written plainly, string type
            // included: \c3\bc in BMP text gives the single unit 00fc.
            ASSERT_EQ((plain.*codeset.parse)(viewOf(widened("CN=", codeset.width) + c.written[k])), 0);
            EXPECT_EQ(encodingOf(name), encodingOf(plain));
        }
    }

    // Bytes written out join the spelled ones, and a Latin-1 character stays one character beside them.
    ASSERT_EQ(name.set_value_UTF8(viewOf("CN=\\c3\xBC")), 0);
    EXPECT_EQ(encodingOf(onlyAva(name).value), element(kUtf8, "ü"));
    ASSERT_EQ(name.set_value_IA5(viewOf("CN=\xE9\\e4\\b8\\ad")), 0);
    EXPECT_EQ(encodingOf(onlyAva(name).value), element(kUtf8, "é中"));
    // E4 opens a sequence of three bytes, and the text ends after two.
    EXPECT_EQ(name.set_value_IA5(viewOf("CN=\\e4\\b8")), ASN_CANT_CONVERT);

    // The setter that chooses the string type by the attribute's, for mail, country, serial number, dnQualifier and
    // domainComponent: pairs choose as the characters do when written in Latin-1, or in UTF-8 where Latin-1 lacks them.
    const struct {
        const char* value;
        std::string latin1, utf8;
    } spelled[] = {{R"(\55\53)", "US", "US"}, {R"(a\c3\a9@x)", "a\xE9@x", "aé@x"}, {R"(a\e4\b8\ad@x)", "", "a中@x"}};
    for (const char* type : {"1.2.840.113549.1.9.1=", "0.9.2342.19200300.100.1.3=", "2.5.4.6=", "2.5.4.5=", "2.5.4.46=",
                             "0.9.2342.19200300.100.1.25="}) {
        for (const auto& c : spelled) {
            for (const bool asUtf8 : {false, true}) {
                SCOPED_TRACE(type + (c.value + " as UTF-8: "s) + (asUtf8 ? "yes" : "no"));
                ZOVASNAVA ava, plain;
                ASSERT_EQ(ava.set_value_b6404(viewOf(type + std::string(c.value)), asUtf8), 0);
                // Chooses how the plain text is written. Where Latin-1 can hold the characters and
                // the flag is off, both texts are parsed with the flag off; otherwise the plain
                // one is given as UTF-8 with the flag on.
                const bool inLatin1 = !asUtf8 && !c.latin1.empty();
                ASSERT_EQ(plain.set_value_b6404(viewOf(type + (inLatin1 ? c.latin1 : c.utf8)), !inLatin1), 0);
                EXPECT_EQ(encodingOf(ava.value), encodingOf(plain.value));
            }
        }
    }

    // In a lone RDN the backslash also opens quotes, but a pair is still one escaped byte.
    ZOVASNRDN rdn;
    // The pair \2c puts a comma into the value, while the comma after it parts the AVAs. In print
    // the first one appears escaped.
    ASSERT_EQ(rdn.set_value_UTF8(viewOf(R"(CN=\c3\bc\2c,OU=x)")), 0);
    EXPECT_EQ(utf8Of(rdn), "CN=ü\\,,OU=x");
}

// With anything quadratic in it, this would not end.
TEST(NameParse, TakesVeryLongNames) {
    // Stresses both levels: 100,000 RDNs with one AVA each, then a single RDN with 100,001 AVAs,
    // hence the count of kCount + 1.
    constexpr int kCount = 100000;
    std::string text;
    for (int i = 0; i < kCount; ++i) text += "CN=a,";
    for (int i = 0; i < kCount; ++i) text += "O=b+";
    text += "C=US";
    const auto name = nameFromText(text);
    EXPECT_EQ(name->get_child_count(), kCount + 1);
    // A plain truth test keeps a failure from printing two texts of 900,004 characters.
    EXPECT_TRUE(rfc2253Of(*name) == text);
    // The RDN written last is the first one in the name, so the default syntax begins with the
    // long run of O=b.
    EXPECT_TRUE(utf8Of(*nameFromDer(encodingOf(*name))).starts_with("/O=b,O=b,"));
}

// An RDN keeps its first AVA inside itself. The value is longer than an AVA keeps inline, so that an AVA that is never
// ended leaks, and one that is ended twice or written over is seen by the sanitizers.
TEST(NameParse, AnRdnKeepsItsAvasThroughDeletionAdditionAndDecodingAgain) {
    // `type` is the hexadecimal of an encoded object identifier, tag and length included.
    const auto ava = [](std::string_view type, std::string_view value) {
        return element(0x30, fromHex(type) + element(kUtf8, value));
    };
    const std::string first = ava("0603550403", std::string(30, 'a'));
    const std::string second = ava("060A0992268993F22C640101", std::string(25, 'b'));
    const std::string third = ava("060355040A", std::string(30, 'c'));
    // The assertion leaves only this lambda when it fails; the test itself goes on.
    const auto decode = [](ZOVASNObject& object, const std::string& der) {
        ZOVASNCBuffer in(zov::asBytes(der));
        ASSERT_EQ(object.read(in), 0);
    };

    ZOVASNRDN rdn;
    decode(rdn, element(0x31, first + second));
    // Removes the AVA that is kept inside the RDN while another follows it. The remaining one
    // becomes the first, and the additions go behind it in the order made.
    ASSERT_EQ(rdn.delete_child(0), 0);
    decode(*rdn.add_child(), third);
    decode(*rdn.add_child(), first);
    EXPECT_EQ(encodingOf(rdn), element(0x31, second + third + first));

    // Decodes over an RDN that still holds three AVAs; all of them must give way to the one read.
    decode(rdn, element(0x31, third));
    EXPECT_EQ(encodingOf(rdn), element(0x31, third));
    // Empties the RDN completely, so the next decoding has to set up the inner AVA anew.
    ASSERT_EQ(rdn.delete_child(0), 0);
    decode(rdn, element(0x31, second + first));
    EXPECT_EQ(encodingOf(rdn), element(0x31, second + first));
}

}  // namespace
