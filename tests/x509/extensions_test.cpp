// General names, extensions and their typed values. The corpus test has the shapes that real certificates use.

#include "support/der.h"

#include <zov/x509/distributionpoint.h>
#include <zov/x509/extension.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/policies.h>

#include <gtest/gtest.h>

namespace {

using namespace zovtest;

// Comparisons are checked for direction alone: compare() returns values such as -4 and 2, and rows
// can lie 17 apart, so both sides are cut down to -1, 0 or 1.
int sign(int order) { return (order > 0) - (order < 0); }

TEST(GeneralName, EveryAlternativeRoundTripsAndOrders) {
    // Ascending. The names of one row are equal.
    const std::vector<std::string> rows[] = {
        {fromHex("a009 06022a03 a003020101")},
        {fromHex("a009 06022a03 a003020102")},
        {tlv(0x81, "Zed@Example.org"), tlv(0x81, "zed@example.ORG")},
        {tlv(0x82, "EXAMPLE"), tlv(0x82, "example")},
        {tlv(0x82, "Example.org")},
        {tlv(0xA4, commonNameDer("Some  One")), tlv(0xA4, commonNameDer("some one"))},
        {fromHex("a505 a103 0c0142")},
        {fromHex("a50a a003 0c0141 a103 0c0142")},
        {tlv(0x86, "HTTP"), tlv(0x86, "http")},
        {tlv(0x86, "HTTP://Host"), tlv(0x86, "http://Host")},
        {tlv(0x86, "http://host")},
        {tlv(0x86, "http://host/")},
        {tlv(0x86, "https://Host")},
        {fromHex("8704 ffffffff")},
        {tlv(0x87, std::string(16, '\0'))},
        {fromHex("8802 2a09")},
        {fromHex("8802 2a0a")},
        {fromHex("8803 2a0301")},
    };
    // Both objects are decoded into again and again, so a read has to replace whatever alternative
    // the row before left behind.
    ZOVASNGeneralName a;
    ZOVASNGeneralName b;
    // The first spelling of row A meets the last spelling of row B. Within one row this sets
    // "HTTP" against "http", and two different rows meet in both directions.
    for (const auto& rowA : rows) {
        ASSERT_EQ(readInto(a, rowA.front()), 0) << toHex(rowA.front());
        EXPECT_EQ(derOf(a), rowA.front());
        for (const auto& rowB : rows) {
            ASSERT_EQ(readInto(b, rowB.back()), 0);
            // Both references point into the same array, so the subtraction counts rows: the third
            // row against the sixth gives -3, which means less.
            EXPECT_EQ(sign(ZOVASNGeneralName::compare(a, b)), sign(static_cast<int>(&rowA - &rowB)))
                << toHex(rowA.front()) << " " << toHex(rowB.back());
        }
    }
}

TEST(GeneralName, ComparesWithADistinguishedName) {
    ZOVASNx500Name wanted;
    ZOVASNGeneralName general;
    ASSERT_EQ(readInto(wanted, commonNameDer("a")), 0);
    EXPECT_EQ(ZOVASNGeneralName::compare(general, wanted), -4);
    ASSERT_EQ(readInto(general, tlv(0xA4, commonNameDer("A"))), 0);
    EXPECT_EQ(ZOVASNGeneralName::compare(general, wanted), 0);
    ASSERT_EQ(readInto(general, tlv(0xA4, commonNameDer("B"))), 0);
    EXPECT_GT(ZOVASNGeneralName::compare(general, wanted), 0);
    // With another alternative selected the text plays no part. The result matches the distance of
    // the context tags: 0x86 has tag 6, 0xA4 has tag 4, and 6 - 4 is 2.
    ASSERT_EQ(readInto(general, tlv(0x86, "a")), 0);
    EXPECT_EQ(ZOVASNGeneralName::compare(general, wanted), 2);
}

TEST(Extensions, Dump) {
    ZOVASNx509Extensions list;
    EXPECT_EQ(dumpOf(list), "{  }");
    const std::string plain = fromHex("3007 06022a03 040141");
    ASSERT_EQ(readInto(list, tlv(0x30, plain + fromHex("300f 0603551d1c 0101ff 0405 30038401ff") + plain)), 0);

    // The critical entry's value is decoded on its own as well, so the text expected for its
    // booleans comes from their own dumps. The test then fixes just the names, the order and the
    // separators. In 30038401ff the field with context tag 4 is TRUE, which is indirectCRL.
    ZOVASNXIssuingDistributionPoint point;
    ASSERT_EQ(readInto(point, fromHex("30038401ff")), 0);
    const std::string plainText = "{  extnID: 1.2.3, extnValue: " + dumpOf(list[0]->extnValue) + " }";
    const std::string pointText =
        "{ distributionPoint: ZOVASNObject: <not present>, onlyContainsUserCerts: " +
        dumpOf(point.onlyContainsUserCerts.value) +
        ", onlyContainsCACerts: " + dumpOf(point.onlyContainsCACerts.value) +
        ", onlySomeReasons: ZOVASNObject: <not present>, indirectCRL: " + dumpOf(point.indirectCRL.value) + " }";
    // A line break follows the second and the third entry but not the first.
    EXPECT_EQ(dumpOf(list), "{ " + plainText + ", { critical extnID: IssuingDistributionPoint (2.5.29.28)" + pointText +
                                " }\n, " + plainText + "\n }");
}

TEST(ExtensionValues, KeyUsageMask) {
    ZOVASNXKeyUsage usage;
    // Starts at 1 so that the 0 stored along with ASN_VALUE_NOT_SET can be told from an untouched
    // variable.
    long mask = 1;
    EXPECT_EQ(usage.get_value(mask), ASN_VALUE_NOT_SET);
    EXPECT_EQ(mask, 0);
    // Bit i of the mask becomes bit i of the BIT STRING, counted from the top of its first byte.
    // 0x5 sets bits 0 and 2, hence a0 with 5 unused bits; 0x100 sets bit 8, hence 00 80 with 7
    // unused. Nine bits exist, so -1 gives ff80, and 0x200 is dropped without an error and leaves
    // an empty string.
    for (const auto& [given, hex] :
         {std::pair{-1, "030307ff80"}, {0x5, "030205a0"}, {0x100, "0303070080"}, {0x200, "030100"}}) {
        ASSERT_EQ(usage.set_value(given), 0);
        EXPECT_EQ(toHex(derOf(usage)), hex);
        ASSERT_EQ(readInto(usage, fromHex(hex)), 0);
        EXPECT_EQ(usage.get_value(mask), 0);
        EXPECT_EQ(mask, given & 0x1FF);
    }
}

TEST(ExtensionValues, ReasonsAreThoseOfRfc2459) {
    ZOVASNDistributionPoint point;
    // 0x186 has bits 1, 2, 7 and 8. Bits 7 and 8 are not written, which leaves 0x60 with 5 unused
    // bits.
    ASSERT_EQ(point.reasons.value.set_value(0x186), 0);
    EXPECT_EQ(toHex(derOf(point)), "300481020560");
    long value = 0;
    // The same two bits are ignored on reading: 4180 sets bits 1, 7 and 8, and the value is 2,
    // which is bit 1 alone.
    ASSERT_EQ(readInto(point, fromHex("3005 8103074180")), 0);
    EXPECT_EQ(point.reasons.value.get_value(value), 0);
    EXPECT_EQ(value, 2);

    ZOVASNXCRLReason reason;
    EXPECT_EQ(reason.set_value(8), 0);
    EXPECT_EQ(reason.set_value(9), ASN_INVALID_VALUE);
    EXPECT_EQ(reason.set_value(-1), ASN_INVALID_VALUE);
    EXPECT_EQ(toHex(derOf(reason)), "0a0108");
    // Decoding is more lenient than set_value(), which refuses 9: a 10 that arrives in DER is kept
    // and returned.
    ASSERT_EQ(readInto(reason, fromHex("0a010a")), 0);
    EXPECT_EQ(reason.get_value(value), 0);
    EXPECT_EQ(value, 10);
}

template <class T>
std::string rewritten(const char* hex) {
    T value;
    const int status = readInto(value, fromHex(hex));
    return status == 0 ? toHex(derOf(value)) : "refused";
}

TEST(ExtensionValues, DefaultsAreDroppedAndUnknownShapesRefused) {
    EXPECT_EQ(rewritten<ZOVASNXBasicConstraints>("3003 010100"), "3000");
    // TRUE arrives as 01 and leaves as ff, the one form DER allows, while the two FALSE fields
    // equal their defaults and vanish.
    EXPECT_EQ(rewritten<ZOVASNXIssuingDistributionPoint>("3009 810100 820101 840100"), "30038201ff");
    // The minimum with tag 0 is dropped at its default 0 but stays in the next case, where it is
    // 1. The maximum has no default to hide behind.
    EXPECT_EQ(rewritten<ZOVASNGeneralSubtree>("3009 820161 800100 810102"), "3006820161810102");
    EXPECT_EQ(rewritten<ZOVASNGeneralSubtree>("3006 820161 800101"), "3006820161800101");
    EXPECT_EQ(rewritten<ZOVASNXNameConstraints>("3006 a004 3002 a300"), "refused");
    // The content is well formed; it is the unknown qualifier identifier 1.2.3 that gets it
    // refused.
    EXPECT_EQ(rewritten<ZOVASNPolicyQualifierInfo>("3007 06022a03 020101"), "refused");
    EXPECT_EQ(rewritten<ZOVASNUserNotice>("3000"), "3000");
    EXPECT_EQ(rewritten<ZOVASNUserNotice>("300d 3008 130141 3003020101 1a0142"), "300d300813014130030201011a0142");
    EXPECT_EQ(rewritten<ZOVASNUserNotice>("3005 3003 130141"), "refused");
    EXPECT_EQ(rewritten<ZOVASNUserNotice>("3003 140141"), "refused");
}

TEST(ExtensionValues, OnlyWhatWasSetIsWritten) {
    ZOVASNXAuthorityKeyID id;
    EXPECT_EQ(toHex(derOf(id)), "3000");
    id.keyIdentifier.value.set_value(zov::asBytes("k"));
    EXPECT_EQ(toHex(derOf(id)), "300380016b");

    ZOVASNXNameConstraints constraints;
    EXPECT_EQ(toHex(derOf(constraints)), "3000");
    // Adding a child is enough to make the optional list present; permittedSubtrees stays
    // untouched and is therefore left out.
    ZOVASNGeneralName& base = constraints.excludedSubtrees.value.add_child()->base;
    base.select(GENERALNAME_dnsname);
    base.dNSName.value.set_value_IA5("a", false);
    EXPECT_EQ(toHex(derOf(constraints)), "3007a1053003820161");

    ZOVASNUserNotice notice;
    // '@' is outside the PrintableString alphabet, which would leave UTF-8, and this field does
    // not permit that. Plain "a" fits and is written with tag 0x13.
    EXPECT_EQ(notice.explicitText.set_value_ps_or_utf8(viewOf("a@b")), ASN_CODESET_NOT_PERMITTED);
    EXPECT_EQ(notice.explicitText.set_value_T61("a"), ASN_CODESET_NOT_PERMITTED);
    EXPECT_EQ(notice.explicitText.set_value_ps_or_utf8(viewOf("a")), 0);
    EXPECT_EQ(toHex(derOf(notice)), "3003130161");
}

}  // namespace
