// Object identifiers and their registry, against openssl.
#include "support/support.h"

#include <zov/asn1/asnoid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace zovtest;
using ArcList = std::vector<unsigned int>;

int readInto(ZOVASNObjectID& oid, std::string_view der) {
    ZOVASNCBuffer view = viewOf(der);
    return oid.read(view);
}

// An empty string is a valid result: an identifier equal to its default writes nothing and still
// returns 0.
std::string derOf(const ZOVASNObjectID& oid) {
    ZOVASNBuffer out;
    EXPECT_EQ(oid.write(out), 0);
    return bytesOf(out);
}

std::string dotted(const ZOVASNObjectID& oid) {
    ZOVASNBuffer out;
    EXPECT_EQ(oid.display(out), 0);
    return bytesOf(out);
}

// Openssl encodes the dotted text into a file in a temporary directory, so the expected bytes do
// not come from the code under test.
std::string opensslDer(const std::string& oid) {
    const TempDir dir;
    dir.run("openssl asn1parse -noout -out der -genstr OID:" + oid);
    return dir.read("der");
}

int compare(const ArcList& a, const ArcList& b) {
    ZOVASNObjectID first, second;
    first.set_value(a);
    second.set_value(b);
    return ZOVASNObjectID::compare(first, second);
}

// The first two arcs share one subidentifier, 40 * first + second, so 2.4294967215 gives 80 +
// 4294967215 = 4294967295, the largest that fits in 32 bits. The long list covers the points where
// base 128 needs another byte: 127 takes one, 128 takes two and 268435456 takes five.
TEST(ObjectID, CodesAsOpensslDoes) {
    // Kept across the loop, so a read must replace the arcs of the one before, as when three arcs
    // follow forty.
    ZOVASNObjectID decoded;
    for (const ArcList& arcs : std::vector<ArcList>{
             {2, 5, 4, 3},
             {0, 39, 0},
             {2, 100, 3},
             {2, 4294967215, 1},
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
             {1, 0, 127, 128, 16383, 16384, 2097151, 2097152, 268435455, 268435456, 4294967295},
             ArcList(40, 1),
             {1, 2, 3},
         }) {
        ZOVASNObjectID built;
        for (const unsigned int arc : arcs) built.append_subident(arc);
        const std::string der = opensslDer(dotted(built));
        EXPECT_EQ(toHex(derOf(built)), toHex(der));
        ASSERT_EQ(readInto(decoded, der), 0);
        EXPECT_TRUE(decoded.is_equal(arcs)) << dotted(built);
    }
}

TEST(ObjectID, RefusesMalformedContent) {
    // A lone 55 is just 2.5, and two arcs are too few for write as well. In 2A86 the last byte
    // still has its continuation bit set, and the 01 after it lies outside the stated length, so
    // reading on would wrongly complete the arc.
    const std::pair<const char*, int> cases[] = {
        {"06 00", ASN_NO_MORE_DATA},
        {"06 01 55", ASN_INVALID_ENCODING},
        {"06 05 9080808000", ASN_INVALID_ENCODING},
        {"06 02 2A86 01", ASN_INVALID_ENCODING},
        {"06 07 2A9080808000 86", ASN_INVALID_ENCODING},
    };
    for (const auto& [hex, status] : cases) {
        ZOVASNObjectID oid;
        // Set beforehand so that a failed read has something to clear.
        oid.set_value(ZOVASNOID::VALUE_RSA);
        EXPECT_EQ(readInto(oid, fromHex(hex)), status) << hex;
        EXPECT_FALSE(oid.is_present());
        EXPECT_FALSE(oid.is_equal(nullptr, 0));
    }
}

TEST(ObjectID, RefusesToEncodeArcsThatHaveNoEncoding) {
    // {1, 40, 3} would begin with 40 + 40 = 80, which reads back as 2.0. With 4294967216 the sum
    // is 80 + 4294967216 = 2^32, one too many for 32 bits.
    const std::pair<ArcList, int> cases[] = {
        {{1, 2}, 0x04E8001C},
        {{3, 1, 1}, 0x04E8001D},
        {{1, 40, 3}, 0x04E8001E},
        {{2, 4294967216, 1}, ASN_VALUE_OVERFLOW},
    };
    for (const auto& [arcs, status] : cases) {
        ZOVASNObjectID oid;
        oid.set_value(arcs);
        ZOVASNBuffer out;
        EXPECT_EQ(oid.write(out), status);
        EXPECT_EQ(out.size(), 0U);
    }
}

TEST(ObjectID, PaddingIsNotOverflow) {
    ZOVASNObjectID oid;
    // The eleven 80 bytes add 77 zero bits before 13, so the arc is still 19. Overflow has to be
    // judged by value and not by byte count, and writing drops the padding.
    ASSERT_EQ(readInto(oid, fromHex("06 0E 551D 8080808080808080808080 13")), 0);
    EXPECT_EQ(ZOVASNOID::oid2Type(oid), ZOVASNOID::BasicConstraints);
    EXPECT_EQ(derOf(oid), fromHex("06 03 551D13"));
}

TEST(ObjectID, AnArcBeyond32BitsIsKeptAndEqualsNoKnownIdentifier) {
    ZOVASNObjectID known, oid, twin;
    known.set_value(ZOVASNOID::VALUE_BasicConstraints);
    for (const char* text : {"2.5.29.4294967315", "2.5.29.18446744073709551635", "2.4294967301.29.19",
                             "2.25.340282366920938463463374607431768211455"}) {
        const std::string der = opensslDer(text);
        ASSERT_EQ(readInto(oid, der), 0);
        EXPECT_EQ(derOf(oid), der);
        EXPECT_EQ(dotted(oid), text);
        EXPECT_FALSE(oid.is_equal(ZOVASNOID::VALUE_BasicConstraints));
        EXPECT_FALSE(oid.is_equal(nullptr, 0));
        EXPECT_EQ(ZOVASNOID::oid2Type(oid), ZOVASNOID::Unknown);
        unsigned int* arcs = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(oid.get_value(arcs, count), ASN_VALUE_OVERFLOW);

        // The last text has three arcs against four in known, yet it must sort after it too: an
        // oversized arc outweighs the arc count.
        EXPECT_EQ(ZOVASNObjectID::compare(known, oid), -1);
        // On the first pass twin is empty, and later it holds the previous text.
        EXPECT_NE(ZOVASNObjectID::compare(oid, twin), 0);
        ASSERT_EQ(readInto(twin, der), 0);
        EXPECT_EQ(ZOVASNObjectID::compare(oid, twin), 0);

        // Appending has to extend the kept encoding, here by 82 2C, since the arcs do not fit in a
        // list of unsigned int.
        oid.append_subident(300);
        EXPECT_EQ(derOf(oid), opensslDer(std::string(text) + ".300"));
    }
    // An ordinary value must replace the oversized one completely, or this comparison would still
    // see a difference.
    oid.set_value(ZOVASNOID::VALUE_BasicConstraints);
    EXPECT_EQ(ZOVASNObjectID::compare(known, oid), 0);

    // This arc is 2^128, one more than display can print, while reading and writing still keep its
    // bytes.
    const std::string beyond128Bits = opensslDer("2.25.340282366920938463463374607431768211456");
    ASSERT_EQ(readInto(oid, beyond128Bits), 0);
    EXPECT_EQ(derOf(oid), beyond128Bits);
    ZOVASNBuffer out;
    EXPECT_EQ(oid.display(out), ASN_VALUE_OVERFLOW);
    EXPECT_EQ(out.size(), 0U);
}

TEST(ObjectID, OrdersByArcCountThenByUnsignedArcs) {
    EXPECT_EQ(compare({2, 5}, {1, 2, 3}), -1);
    EXPECT_EQ(compare({1, 3, 6}, {1, 2, 7}), 1);
    // As a signed int 4294967295 would be -1 and sort before 1.
    EXPECT_EQ(compare({1, 2, 1}, {1, 2, 4294967295}), -1);
    EXPECT_EQ(compare({1, 2, 3}, {1, 2, 3}), 0);
}

TEST(ObjectID, MayBeSetFromItsOwnArcs) {
    ZOVASNObjectID oid;
    oid.set_value(ZOVASNOID::VALUE_ZOV_Kyber);
    // The source is a view of the identifier's own arcs, so they must not be cleared before they
    // are copied.
    oid.set_value(oid.arcs().first(4));
    EXPECT_EQ(dotted(oid), "1.3.6.1");
}

TEST(ObjectID, AnswersFromItsDefault) {
    ZOVASNObjectID oid;
    ZOVASNBuffer out;
    EXPECT_EQ(oid.display(out), ASN_VALUE_NOT_SET);
    EXPECT_EQ(oid.display_name(out), ASN_CANT_CONVERT);

    oid.set_default_value(ZOVASNOID::VALUE_CommonName, 4);
    EXPECT_EQ(dotted(oid), "2.5.4.3");
    EXPECT_EQ(ZOVASNOID::oid2Type(oid), ZOVASNOID::CommonName);
    // This overload gives the content without tag and length: 55 is 2 * 40 + 5, then 04 and 03.
    EXPECT_EQ(oid.get_value(out), 0);
    EXPECT_EQ(bytesOf(out), fromHex("550403"));
    // Display and the registry lookup fall back on the default, but is_equal looks at a set value
    // alone.
    EXPECT_FALSE(oid.is_equal(ZOVASNOID::VALUE_CommonName));
    oid.set_value(ZOVASNOID::VALUE_CommonName);
    EXPECT_EQ(derOf(oid), "");
}

TEST(ObjectID, IsSetAndShownByName) {
    ZOVASNObjectID oid;
    ASSERT_EQ(oid.set_value("CommonName"), 0);
    EXPECT_EQ(oid.set_value("commonname"), ASN_CANT_CONVERT);
    EXPECT_EQ(oid.set_value("2.5.4.3"), ASN_CANT_CONVERT);
    std::ostringstream dump;
    // A registered identifier is shown as its name with the arcs in brackets, and one without a
    // name, as after the append, as bare arcs.
    oid.dump(dump) << ' ';
    oid.append_subident(1);
    oid.dump(dump);
    EXPECT_EQ(dump.str(), "CommonName (2.5.4.3) 2.5.4.3.1");
}

TEST(OIDRegistry, FindsEveryRowInEveryDirection) {
    int rows = 0;
    // The table ends at a row whose arcs pointer is null.
    for (const ZOVASNOID::Row* row = ZOVASNOID::oidMap; row->arcs; ++row, ++rows) {
        ZOVASNObjectID byType, byName;
        ASSERT_TRUE(ZOVASNOID::type2oid(byType, row->type));
        ASSERT_TRUE(ZOVASNOID::string2oid(byName, ZOVASNOID::oid2String(row->type)));
        EXPECT_TRUE(byType.is_equal(row->arcs, row->count));
        EXPECT_TRUE(byName.is_equal(row->arcs, row->count));
        // Types 147 and 148 have the same arcs, so a lookup by arcs can give just one of them, and
        // it gives 147.
        EXPECT_EQ(ZOVASNOID::oid2Type(byType), row->type == 148 ? 147 : row->type);
    }
    EXPECT_EQ(rows, 225);

    for (const int type : {0, 139, 203, 228, -1}) EXPECT_EQ(ZOVASNOID::oid2String(ZOVASNOID::Type{type}), nullptr);
    EXPECT_EQ(ZOVASNOID::oid2Type(ZOVASNOID::VALUE_RSA, 6), ZOVASNOID::Unknown);
    EXPECT_EQ(ZOVASNOID::oid2String(nullptr, 4), nullptr);
}

// Reduces a name to its core, so that "EC_ecdsa_with_SHA256" meets "ecdsa-with-SHA256".
std::string comparable(std::string_view name) {
    std::string core;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) core += zov::toLowerAscii(c);
    }
    // Order matters: "ec" ahead of "ecnamedcurve" would leave "namedcurve" behind. The inner loop
    // repeats a prefix, so "ececdsawithsha256" and "ecdsawithsha256" both end as "dsawithsha256",
    // and it stops before a name that is nothing but the prefix would become empty.
    for (const std::string_view prefix :
         {"id", "x509v3", "ecnamedcurve", "ec", "extendedkeyusage", "pkcs9", "pkcs5", "pkixad"}) {
        while (core.starts_with(prefix) && core != prefix) core.erase(0, prefix.size());
    }
    for (const std::string_view suffix : {"digestalgorithm", "signature", "encryption", "pad", "id"}) {
        if (core.ends_with(suffix)) core.resize(core.size() - suffix.size());
    }
    return core;
}

TEST(OIDRegistry, AgreesWithOpenssl) {
    // A line is "short name = [long name, ]arcs".
    std::multimap<std::string, std::string> opensslArcs;
    std::istringstream listing(run("openssl list -objects"));
    for (std::string line; std::getline(listing, line);) {
        if (line.starts_with('#')) continue;
        const std::size_t equals = line.find(" = "), arcs = line.rfind(' ') + 1;
        opensslArcs.emplace(comparable(line.substr(0, equals)), line.substr(arcs));
        opensslArcs.emplace(comparable(line.substr(equals, arcs - equals)), line.substr(arcs));
    }

    // Namesakes of other identifiers: the OIW's DSA, the ISO's ECDSA, padded RC5 (RFC 2040) and a draft of PKCS #12.
    const std::set namesakes = {ZOVASNOID::DSA, ZOVASNOID::EC_ecdsa, ZOVASNOID::RC5CBC,
                                ZOVASNOID::PBEWithSHA1And40BitRC4, ZOVASNOID::PBEWithSHA1And128BitRC4};
    int matched = 0;
    for (const ZOVASNOID::Row* row = ZOVASNOID::oidMap; row->arcs; ++row) {
        // Different names can share a core, so a row passes if one of its candidates has the same
        // arcs.
        const auto [first, last] = opensslArcs.equal_range(comparable(row->name));
        if (first == last || namesakes.contains(row->type)) continue;
        ZOVASNObjectID oid;
        oid.set_value(row->arcs, row->count);
        EXPECT_TRUE(std::any_of(first, last, [&](const auto& entry) { return entry.second == dotted(oid); }))
            << row->name << " is " << dotted(oid) << ", not " << first->second;
        ++matched;
    }
    // Rows without a counterpart are skipped silently, so this keeps the test from passing on an
    // empty listing.
    EXPECT_GT(matched, 100);
}

}  // namespace
