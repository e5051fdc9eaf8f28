// Names to text, and the syntax options that steer it.

#include "name_support.h"

#include <map>
#include <sstream>

using namespace zovtest;
using namespace std::string_literals;

namespace {

// From OpenSSL's text with dotted types to ours: keywords, lower-case hexadecimal, and '=' escaped in values.
std::string inOurSpelling(std::string_view theirs) {
    // A type without an entry stays dotted. So each type in the root subjects that our printer
    // writes as a keyword needs an entry here, or the comparison fails on it.
    static const std::map<std::string, std::string> keywords = {{"2.5.4.3", "CN"},
                                                                {"2.5.4.5", "SERIALNUMBER"},
                                                                {"2.5.4.6", "C"},
                                                                {"2.5.4.7", "L"},
                                                                {"2.5.4.8", "ST"},
                                                                {"2.5.4.9", "STREET"},
                                                                {"2.5.4.10", "O"},
                                                                {"2.5.4.11", "OU"},
                                                                {"2.5.4.17", "POSTALCODE"},
                                                                {"1.2.840.113549.1.9.1", "EMAIL"},
                                                                {"0.9.2342.19200300.100.1.25", "DC"}};
    std::string ours;
    // At the start of each pass i stands on the first character of a type, which runs up to the
    // next '='.
    for (size_t i = 0; i < theirs.size();) {
        const std::string type(theirs.substr(i, theirs.find('=', i) - i));
        ours += (keywords.contains(type) ? keywords.at(type) : type) + "=";
        // Copies the value up to a comma that no backslash precedes, or to the end of the text.
        for (i += type.size() + 1; i < theirs.size() && theirs[i] != ','; ++i) {
            if (theirs[i] == '=') ours += '\\';
            ours += theirs[i];
            if (theirs[i] != '\\') continue;
            // A backslash takes the next character along, or two when a hexadecimal digit follows:
            // "\C3" becomes "\c3", and "\," passes through whole, so its comma does not end the
            // value.
            const bool isPair = zov::hexDigitValue(theirs[i + 1]) >= 0;
            for (int n = isPair ? 2 : 1; n > 0; --n) ours += zov::toLowerAscii(theirs[++i]);
        }
        // Steps over the comma in any case, but writes one only if the text did not end there.
        if (i++ < theirs.size()) ours += ',';
    }
    return ours;
}

TEST(NamePrint, RootSubjectsWriteBackAndPrintAsOpenSslDoes) {
    const TempDir folder;
    std::string files;
    // File names end in NUL, which `xargs -0` splits at, so spaces in a name do no harm.
    for (const std::string& file : caCertificateFiles()) files += file + '\0';
    folder.write("files", files);
    // One openssl run per file gives one line per file, in the order of the list.
    std::istringstream lines(folder.run("xargs -0 -n1 openssl x509 -noout -subject -nameopt RFC2253,oid -in <files"));

    const std::vector<std::string> subjects = caSubjects();
    // Keeps the test from passing on a nearly empty set of certificates.
    ASSERT_GT(subjects.size(), 100u);
    for (const std::string& der : subjects) {
        std::string line;
        // Lines and subjects are paired by position alone, so `caSubjects` has to follow the order
        // of `caCertificateFiles`.
        ASSERT_TRUE(std::getline(lines, line));
        const auto name = nameFromDer(der);
        EXPECT_EQ(encodingOf(*name), der) << line;
        // Skips the eight characters of "subject="; `std::size` also counts the closing NUL, hence
        // the minus one.
        EXPECT_EQ(rfc2253Of(*name), inOurSpelling(line.substr(std::size("subject=") - 1)));
    }
}

TEST(NamePrint, FollowsThePresetsAndTheOrder) {
    // The detour over DER yields a name with the default syntax, as the one made from text keeps
    // the RFC 2253 options.
    const auto name = nameFromDer(encodingOf(*nameFromText("CN=A B+UID=b,O=Example,C=US")));
    EXPECT_EQ(utf8Of(*name), "/C=US/O=Example/CN=A B,UID=b");
    name->set_syntax_1779();
    EXPECT_EQ(utf8Of(*name), "CN=A B+UID=b;O=Example;C=US");
    // RDN 2 is the last one, since the name holds C first; this syntax prints it at the front.
    EXPECT_EQ(utf8Of(*(*name)[2]), "CN=A B+UID=b");

    name->set_attr_value_separator(':');
    // This printing uses '=' whatever the name has set and leaves the options alone: the ':' is
    // back in the next output in the name's own syntax.
    EXPECT_EQ(rfc2253Of(*name), "CN=A B+UID=b,O=Example,C=US");
    EXPECT_EQ(rfc2253Of(*name, true), "C=US,O=Example,CN=A B+UID=b");
    EXPECT_EQ(utf8Of(*name), "CN:A B+UID:b;O:Example;C:US");

    // This variant keeps the ':' and changes the name: the order and separators asked for here
    // still show in the following print.
    EXPECT_EQ(name->getRFC2253StringNC(true, ZOV_VISIBLE_STRING).view(), "C:US,O:Example,CN:A B+UID:b");
    EXPECT_EQ(utf8Of(*name), "C:US,O:Example,CN:A B+UID:b");
    name->set_syntax_OSF();
    EXPECT_EQ(utf8Of(*name), "/C=US/O=Example/CN=A B,UID=b");

    const ZOVASNx500Name empty;
    // An empty name prints as its RDN separator alone, not as an empty string.
    EXPECT_EQ(utf8Of(empty), "/");
    EXPECT_EQ(rfc2253Of(empty), ",");
}

TEST(NamePrint, OptionsReachOnlyTheChildrenThatAreThere) {
    const auto name = nameFromText("CN=a+OU=b");
    ZOVASNRDN& added = *name->add_child();
    // The new RDN does not take the name's options over. It still parses ',' between AVAs, and
    // prints it, while the name uses '+' there.
    ASSERT_EQ(added.set_value_IA5(viewOf("O=c,L=d")), 0);
    (*(*name)[0])[1]->set_attr_value_separator(':');
    EXPECT_EQ(utf8Of(*name), "O=c,L=d,CN=a+OU:b");
    EXPECT_EQ(added[0]->get_syntax_options().open_quote_mark, '\\');

    // Setting any option on the name hands its whole set down: L=d is now joined by '+', the ':'
    // of OU is gone, and the opening quote mark changes.
    name->set_rdn_separator('\xE9');
    // The char E9 prints as the byte FF, whereas the IA5 setter below keeps 0xE9. The literal is
    // split because the hexadecimal escape would otherwise swallow the C of CN.
    EXPECT_EQ(utf8Of(*name),
              "O=c+L=d\xFF"
              "CN=a+OU=b");
    EXPECT_EQ(added[0]->get_syntax_options().open_quote_mark, '"');
    name->set_rdn_separator_IA5(0xE9);
    EXPECT_EQ(added[0]->get_syntax_options().rdn_separator, 0xE9);

    EXPECT_TRUE(ZOVASNx500Name::isSameClass(*name));
    EXPECT_FALSE(ZOVASNx500Name::isSameClass(added));
}

TEST(NamePrint, EscapesOrQuotesValues) {
    // `escaped` is the RFC 2253 text and `quoted` that of `getQuotedString`, which adds quotes
    // only for values with a quote mark or backslash. '#' is escaped only in front and spaces only
    // at the ends. A constructed string is joined before escaping, so 61 and 2c give "a\,". Values
    // that are not read as text appear as '#' and their full DER, such as 020105 for the integer
    // 5.
    const struct {
        int identifier;
        std::string content, escaped, quoted;
    } cases[] = {
        {kUtf8, "a,b+c=d<e>f;g/h", R"(a\,b\+c\=d\<e\>f\;g/h)", "a,b+c=d<e>f;g/h"},
        {kUtf8, "#a# ", R"(\#a#\ )", "#a# "},
        {kUtf8, "  a b  ", R"(\ \ a b\ \ )", "  a b  "},
        {kPrintable, "  ", R"(\ \ )", "  "},
        {kPrintable, "", "", ""},
        {kIa5, R"(say "hi")", R"(say \"hi\")", R"("say \"hi\"")"},
        {kIa5, R"(a\b)", R"(a\\b)", R"("a\b")"},
        {kIa5, "a\0b"s, R"(a\00b)", "a\0b"s},
        {kUtf8, "é,", R"(\c3\a9\,)", "é,"},
        {kTeletex,
         "\xC2"
         "e\xA6",
         R"(\c3\a9#)", "é#"},
        {kBmp, "\0\xE9"s, R"(\c3\a9)", "é"},
        {0x20 | kUtf8, fromHex("040161 04012c"), R"(a\,)", "a,"},
        {0x02, "\5", "#020105", "#020105"},
        {kVisible, "ab", "#1a026162", "#1a026162"},
        {0x80 | kUtf8, "ab", "#8c026162", "#8c026162"},
    };
    for (const auto& c : cases) {
        const auto name = commonName(c.identifier, c.content);
        EXPECT_EQ(rfc2253Of(*name), "CN=" + c.escaped);
        EXPECT_EQ(name->getQuotedString(false, ZOV_UTF8_STRING).view(), "CN=" + c.quoted);
    }
}

TEST(NamePrint, WritesTypesAsKeywordsRegistryNamesOrArcs) {
    EXPECT_EQ(rfc2253Of(*nameFromText("S=a,2.5.4.3=b,2.5.29.15=c,2.5.4.4=d")), "ST=a,CN=b,KeyUsage=c,2.5.4.4=d");
    // The last arc is 2^32 + 3, which DER may carry although the text parser refuses it. Cut to 32
    // bits it would print as CN.
    EXPECT_EQ(rfc2253Of(*nameFromDer(fromHex("3010 310e 300c 0607 5504 9080808003 130161"))), "2.5.4.4294967299=a");
}

TEST(NamePrint, WidensEverythingAndEscapesOnlyWholeUnits) {
    const auto name = nameFromText("2.5.4.4=#020105+CN=\\ a\\<,C=US");
    // This text is pure ASCII, so the wider forms must be the same characters, with the escapes
    // and '#' digits widened too.
    const std::string expected = utf8Of(*name);
    ZOVASNBuffer bmp, universal;
    ASSERT_EQ(name->get_value_BMP(bmp), 0);
    ASSERT_EQ(name->get_value_Univ(universal), 0);
    EXPECT_EQ(bytesOf(bmp), widened(expected, 2));
    EXPECT_EQ(bytesOf(universal), widened(expected, 4));

    // The low bytes of U+223C and U+0120 are those of '<' and the space.
    bmp.clear();
    // Only '<' gains a backslash (005c). Judged by low bytes alone, U+223C would be escaped too,
    // and so would U+0120 as a trailing space.
    ASSERT_EQ(commonName(kUtf8, "\u223C<\u0120")->get_value_BMP(bmp), 0);
    EXPECT_EQ(bytesOf(bmp), widened("/CN=", 2) + fromHex("223c 005c 003c 0120"));
}

TEST(NamePrint, AFailureLeavesTheBufferOrThrows) {
    const auto name = commonName(kUtf8, "a\u4E2D");
    ZOVASNBuffer text;
    // Every failing getter below is handed this buffer, and the last line checks that none of them
    // left a partial text in it.
    text.append("before");
    EXPECT_EQ(name->get_value_IA5(text), ASN_CANT_CONVERT);
    EXPECT_EQ((*name)[0]->get_value_visible(text), ASN_CANT_CONVERT);
    // A value that does not fit the string type throws the ASN.1 exception; a string type that the
    // function does not offer throws the general one.
    EXPECT_ZOV_THROW(name->getRFC2253String(false, ZOV_VISIBLE_STRING), ZOVASNException, ASN_CANT_CONVERT);
    EXPECT_ZOV_THROW(name->getQuotedString(false, ZOV_IA5_STRING), ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    EXPECT_ZOV_THROW(name->getRFC2253StringNC(false, ZOV_C_STRING), ZOVException, ZOV_ERR_INVALID_ARGUMENT);

    // With another tag, the functions that return strings refuse the name.
    name->set_tag(1);
    EXPECT_ZOV_THROW(rfc2253Of(*name), ZOVASNException, ASN_WRONG_TYPE);
    EXPECT_ZOV_THROW(name->getQuotedString(false, ZOV_UTF8_STRING), ZOVASNException, ASN_WRONG_TYPE);

    // The AVA has neither type nor value. Setting the type alone does not help, and this one AVA
    // makes the whole name fail although the other RDN is complete. The missing value is reported
    // even though the tag is still wrong.
    ZOVASNAVA& unfinished = *name->add_child()->add_child();
    EXPECT_EQ(unfinished.get_value_UTF8(text), ASN_VALUE_NOT_SET);
    unfinished.type.set_value("CommonName");
    EXPECT_EQ(unfinished.get_value_BMP(text), ASN_VALUE_NOT_SET);
    EXPECT_EQ(name->get_value_UTF8(text), ASN_VALUE_NOT_SET);
    EXPECT_ZOV_THROW(rfc2253Of(*name), ZOVASNException, ASN_VALUE_NOT_SET);
    EXPECT_EQ(bytesOf(text), "before");
}

}  // namespace
