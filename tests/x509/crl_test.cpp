// CRLs made by hand: the search on unusual and malformed lists, editing and the dumps.

#include "support/der.h"
#include "support/expect.h"
#include "support/heapwatch.h"
#include "support/trace.h"

#include <zov/x509/crl.h>

#include "asn1/readstate.h"

namespace {

using namespace zovtest;

const std::string kAlgorithm = fromHex("300d 0609 2a864886f70d01010b 0500");
const std::string kDate = tlv(0x17, "240229130509Z");
const std::string kReason = fromHex("300a 0603551d15 04030a0101");
// A general name that is not a directory name, for the search to pass over.
const std::string kUri = tlv(0x86, "http://ca.example/");

// The serial number is given in hex digits. A test may replace the date to have one in another
// form.
std::string entry(std::string_view serial, const std::string& extensions = "", const std::string& date = kDate) {
    return tlv(0x30, tlv(0x02, fromHex(serial)) + date + (extensions.empty() ? "" : tlv(0x30, extensions)));
}

// Marked critical. The value is passed in whole, so the caller decides on the list of names and
// can put an unreadable one in it.
std::string certificateIssuer(const std::string& value) {
    return tlv(0x30, fromHex("0603551d1d 0101ff") + tlv(0x04, value));
}

/// A CRL of the issuer "A" whose body goes on with `rest` after thisUpdate.
std::string crlWith(const std::string& rest) {
    return tlv(0x30, tlv(0x30, kAlgorithm + commonNameDer("A") + kDate + rest) + kAlgorithm + fromHex("030200aa"));
}

/// The entry found, or "" for none. Without an issuer, the issuer does not matter.
std::string search(const std::string& crlDer, std::string_view serialHex, const char* issuerName = nullptr) {
    // Everything is made anew for each call, so no index or result of an earlier search can help.
    ZOVASNCertificateList crl;
    ZOVASNInteger serial;
    ZOVASNx500Name issuer;
    ZOVASNRevokedCertificate found;
    EXPECT_EQ(readInto(crl, crlDer), 0);
    // "nobody" only fills the parameter when no issuer is asked for; the flag passed to the search
    // then turns the comparison off.
    EXPECT_EQ(readInto(issuer, commonNameDer(issuerName ? issuerName : "nobody")), 0);
    serial.set_value(viewOf(fromHex(serialHex)));
    const bool listed = crl.tbsCertList.findRevokedCertificate(serial, found, issuerName != nullptr, issuer);
    // The result must be filled exactly when the search says that it found something.
    EXPECT_EQ(found.is_present(), listed);
    return listed ? derOf(found) : "";
}

// The SEQUENCE around the entries is written even if there are none, unlike in crlWith(""), which
// has no list at all.
std::string listing(const std::string& entries) { return crlWith(tlv(0x30, entries)); }

// Serial numbers are compared octet by octet and not as numbers: 0001 is found, but not as 01, and
// 0300 is not found as 03. Of the two entries for 02 the first wins, which the reason in it shows.
TEST(CrlSearch, TakesTheFirstEntryWithTheSameBytes) {
    const std::string crl = listing(entry("0001") + entry("02", kReason) + entry("02") + entry("0300"));
    EXPECT_EQ(search(crl, "02"), entry("02", kReason));
    EXPECT_EQ(search(crl, "0001"), entry("0001"));
    EXPECT_EQ(search(crl, "01"), "");
    EXPECT_EQ(search(crl, "03"), "");
    EXPECT_EQ(search(listing(""), "01"), "");
    // The list is absent and the extensions follow the date directly; they must not be taken for
    // entries.
    EXPECT_EQ(search(crlWith(tlv(0xA0, tlv(0x30, kReason))), "01"), "");
}

TEST(CrlSearch, ReadsBer) {
    // The first entry has an indefinite length, the second has lengths in the long form, and the
    // third has a date without seconds and with an offset from UTC. The fourth is plain and is
    // reached only by stepping over the others.
    const std::string entries = fromHex("3080 020101") + kDate + fromHex("0000") +  //
                                fromHex("308113 02810102") + kDate +                //
                                entry("03", "", tlv(0x17, "2402291305+0100")) + entry("04");
    // The CRL and its signed part have indefinite lengths too, each closed by a 0000 of its own.
    const std::string crl = fromHex("3080 3080") + kAlgorithm + commonNameDer("A") + kDate + tlv(0x30, entries) +
                            fromHex("0000") + kAlgorithm + fromHex("030200aa 0000");
    // The entry found is encoded as DER, so it equals what entry() writes, whatever form it was
    // read from. 03 is not asked for, as its date is not the usual one.
    for (const char* serial : {"01", "02", "04"}) EXPECT_EQ(search(crl, serial), entry(serial));
    EXPECT_EQ(search(crl, "05"), "");
    ZOVASNCertificateList decoded;
    ASSERT_EQ(readInto(decoded, crl), 0);
    // "bad" is what the dump prints for an entry that it cannot decode.
    EXPECT_EQ(dumpOf(decoded).find("bad"), std::string::npos);
}

// The search steps over entries without the engine, which is sound only if the two never disagree.
TEST(CrlSearch, ThrowsForExactlyTheDamageThatTheEngineRefuses) {
    // Together with the plain reason, this has the search meet an extension with and without the
    // critical flag.
    const std::string critical = fromHex("300d 0603551d15 0101ff 04030a0101");
    // An extension whose identifier and value have one octet each.
    const std::string shortId = fromHex("3006 060155 040100");
    for (const std::string& sound :
         {entry("7788", kReason + critical), entry("7788", "", tlv(0x18, "20601229130509Z")), entry("7788", shortId)}) {
        // Puts each value in each position of the entry in turn, headers and lengths included. The
        // values are common tags, lengths and flags, and the two neighbours of the octet already
        // there.
        for (size_t at = 0; at < sound.size(); ++at) {
            for (const int octet :
                 {0x00, 0x01, 0x02, 0x04, 0x17, 0x18, 0x30, 0x33, 0x3A, 0x80, 0xFF, sound[at] - 1, sound[at] + 1}) {
                // Asking for 09, which stands behind the damaged entry, forces the search to step
                // over the damage.
                std::string entries = sound + entry("09");
                entries[at] = static_cast<char>(octet);
                SCOPED_TRACE(toHex(entries));
                ZOVASNRevokedCertificates list;
                // The engine decodes the same entries in full and sets the expectation: if it
                // fails, the search must throw the very same code.
                if (const int status = readInto(list, tlv(0x30, entries))) {
                    EXPECT_ZOV_THROW(search(listing(entries), "09"), ZOVASNException, status);
                } else {
                    // If the engine accepts the changed octet, the search must come out exactly at
                    // the start of the next entry.
                    EXPECT_EQ(search(listing(entries), "09"), entry("09"));
                }
            }
        }
    }
}

// An entry that names an issuer sets it for those after it, too. Here the five entries belong to
// A, B, B, B and C: the third names no directory and stays with B, and of the two extensions in
// the last one the second wins.
TEST(CrlSearch, FollowsTheCertificateIssuer) {
    const std::string toB =
        certificateIssuer(tlv(0x30, kUri + tlv(0xA4, commonNameDer("B")) + tlv(0xA4, commonNameDer("X"))));
    const std::string toC = certificateIssuer(tlv(0x30, tlv(0xA4, commonNameDer("C"))));
    const std::string toNobody = certificateIssuer(tlv(0x30, kUri));
    const std::string crl =
        listing(entry("01") + entry("02", toB) + entry("03", toNobody) + entry("01", kReason) + entry("04", toB + toC));
    // The names are compared without regard to case: "a" finds what "A" issued.
    EXPECT_EQ(search(crl, "01", "a"), entry("01"));
    EXPECT_EQ(search(crl, "01", "B"), entry("01", kReason));
    EXPECT_EQ(search(crl, "02", "A"), "");
    // Only the first directory name in an extension counts, and "X" is the second.
    EXPECT_EQ(search(crl, "02", "X"), "");
    // Without an issuer the serial number alone decides.
    EXPECT_NE(search(crl, "02"), "");
    EXPECT_NE(search(crl, "03", "B"), "");
    EXPECT_EQ(search(crl, "04", "B"), "");
    EXPECT_NE(search(crl, "04", "C"), "");
}

// 03 is not listed, so the search goes over both entries; the message must come once, for the one
// extension without a directory name.
TEST(CrlSearch, TracesACertificateIssuerWithoutADirectoryName) {
    const TraceCapture trace(ZOVTrace::ASN, ZOVTrace::MESSAGE);
    // Names an issuer, as the extension is of no concern to a search without one.
    search(listing(entry("01", certificateIssuer(tlv(0x30, kUri))) + entry("02")), "03", "A");
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"certificateIssuer: no GENERALNAME_directoryname"});
}

// Reading the names ends at the first directory name, so an unreadable one does damage only in
// front of it, and only if the issuer matters.
TEST(CrlSearch, AnUnreadableCertificateIssuerThrowsUnlessANameCameFirst) {
    const std::string x400 = fromHex("a300");
    const std::string nameB = tlv(0xA4, commonNameDer("B"));
    const auto crl = [](const std::string& names) {
        return listing(entry("01", certificateIssuer(tlv(0x30, names))) + entry("02"));
    };
    EXPECT_ZOV_THROW(search(crl(x400 + nameB), "02", "A"), ZOVASNException, ASN_WRONG_TYPE);
    // The same list, but no issuer is asked for, so the unreadable name is not reached.
    EXPECT_EQ(search(crl(x400 + nameB), "02"), entry("02"));
    EXPECT_EQ(search(crl(nameB + x400), "02", "B"), entry("02"));
    // The name was read in time and hands the entries over to B, so this is a plain "not found"
    // and no error.
    EXPECT_EQ(search(crl(nameB + x400), "02", "A"), "");
}

// The first CRL has a nextUpdate, an entry and extensions, and the second has none of them. Each
// optional part must be cleared by the second read, which both the dump and the encoding confirm.
TEST(Crl, ASecondReadLeavesNothingOfTheFirst) {
    ZOVASNCertificateList crl;
    const std::string extensions = tlv(0xA0, tlv(0x30, kReason));
    ASSERT_EQ(readInto(crl, crlWith(tlv(0x18, "20600229130509Z") + tlv(0x30, entry("01")) + extensions)), 0);
    ASSERT_EQ(readInto(crl, crlWith("")), 0);
    EXPECT_EQ(dumpOf(crl),
              " Issuer [CN=A]\n thisUpdate: 2024/02/29 13:05:09\n nextUpdate: <not present>\n crlExtensions: {  }");
    EXPECT_EQ(derOf(crl), crlWith(""));
}

// Handing the entries out for writing leaves the signed part's mark, whose bytes take the entries as they stand, but
// the part no longer writes what it read: a write through the pointer would change that.
TEST(Crl, EntriesHandedOutForWritingNoLongerWriteAsRead) {
    ZOVASNCertificateList crl;
    ASSERT_EQ(readInto(crl, listing(entry("01") + entry("02"))), 0);
    // A part that was just read must write as read, or the checks below would prove nothing.
    ASSERT_TRUE(zov::ReadState::writesAsRead(crl.tbsCertList));
    unsigned char* octets = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(crl.tbsCertList.revokedCertificates.get_value(octets, length), 0);
    EXPECT_TRUE(zov::ReadState::unchanged(crl.tbsCertList));
    EXPECT_FALSE(zov::ReadState::writesAsRead(crl.tbsCertList));
    // The CRL contains the signed part, so it cannot write as read any longer either.
    EXPECT_FALSE(zov::ReadState::writesAsRead(crl));
    // Reading again replaces the entries that were handed out, and the state starts afresh.
    ASSERT_EQ(readInto(crl, listing(entry("01") + entry("02"))), 0);
    EXPECT_TRUE(zov::ReadState::writesAsRead(crl.tbsCertList));
}

// The entries are the bulk of a large CRL. The bytes that were signed are kept too, but only what surrounds them.
TEST(Crl, HoldsItsEntriesOnce) {
    std::string entries;
    // 100000 to 100999 give six hex digits each, so every serial number has three octets and none
    // is repeated.
    for (int i = 0; i < 1000; ++i) entries += entry(std::to_string(100000 + i));
    const std::string der = listing(entries);
    // `entries` and `der` exist before the watch starts and outlive the count, so only reading and
    // destroying the CRL falls in between.
    const HeapWatch watch(entries);
    {
        ZOVASNCertificateList crl;
        ASSERT_EQ(readInto(crl, der), 0);
    }
    // Read after the inner block, when the CRL is already gone.
    EXPECT_EQ(watch.leaks(), 1);
}

// ZOVASNCertificateListEx holds its entries as objects that are added and filled in one by one,
// ZOVASNCertificateList as encoded octets that are set as a whole. Both must give the same
// encoding.
TEST(Crl, EntriesCanBeAddedToEitherForm) {
    ZOVASNCertificateListEx decoded;
    ASSERT_EQ(readInto(decoded, crlWith("")), 0);
    // The list keeps the new entry; the reference is for filling it in.
    ZOVASNRevokedCertificate& added = *decoded.tbsCertList.revokedCertificates.add_child();
    added.userCertificate.set_value(7);
    added.revocationDate.set_value(ZOVASNUTCDateTime{2024, 2, 29, 13, 5, 9, 0});
    EXPECT_EQ(derOf(decoded), listing(entry("07")));

    ZOVASNCertificateList raw;
    ASSERT_EQ(readInto(raw, crlWith("")), 0);
    // The octets have to be complete encoded entries, without the SEQUENCE around them.
    raw.tbsCertList.revokedCertificates.set_value(viewOf(entry("07")));
    EXPECT_EQ(derOf(raw), listing(entry("07")));
    // isSameClass tells the two forms of the signed part apart.
    EXPECT_TRUE(ZOVASNTBSCertList::isSameClass(raw.tbsCertList));
    EXPECT_FALSE(ZOVASNTBSCertList::isSameClass(decoded.tbsCertList));
}

TEST(Crl, DumpsListTheEntries) {
    // Cuts off what comes before the entries. If the heading is not there, substr throws, so a
    // dump without a list cannot pass unnoticed.
    const auto entriesIn = [](const ZOVASNObject& crl) {
        const std::string text = dumpOf(crl);
        return text.substr(text.find("\n revokedCertificates: "));
    };
    const std::string first = "\n S#= 0x1\n date= 2024/02/29 13:05:09\n extensions= {  }";
    const std::string second = "\n S#= 0x1f\n date= 2024/02/29 13:05:09\n extensions= {  }";
    ZOVASNCertificateListEx decoded;
    ASSERT_EQ(readInto(decoded, listing(entry("01") + entry("1f"))), 0);
    // The decoded form knows the number of its entries and puts commas between them.
    EXPECT_EQ(entriesIn(decoded), "\n revokedCertificates: \n 2 revoked certs." + first + ", " + second);
    ZOVASNCertificateList raw;
    ASSERT_EQ(readInto(raw, listing(entry("01") + entry("1f") + fromHex("0500") + entry("02"))), 0);
    // The raw form decodes as it prints, so it gives no count. It stops at the first entry that it
    // cannot read: 02 behind the NULL is not shown.
    EXPECT_EQ(entriesIn(raw), "\n revokedCertificates: " + first + second + "bad ZOVASNRevokedCertificate ");
    ASSERT_EQ(readInto(raw, listing(entry("01", kReason) + entry("1f"))), 0);
    // The first entry now has an extension; only the end is compared, to show that the second
    // entry is dumped without it.
    EXPECT_TRUE(entriesIn(raw).ends_with(second));
}

}  // namespace
