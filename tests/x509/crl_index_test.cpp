// The index of a CRL's entries against the walk over them: the same answer, or the same exception, for every question.

#include "support/der.h"
#include "support/http_server.h"
#include "x509/crl_entries.h"

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovhttpdatasource.h>
#include <zov/revocation/zovmemdatasrc.h>
#include <zov/runtime/zovexception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <type_traits>

namespace {

using namespace zovtest;

// Goes into a CRL twice, within the signed part and after it, as crlOf lays it out.
const std::string kAlgorithm = fromHex("300d 0609 2a864886f70d01010b 0500");
// Serves as thisUpdate and as every entry's revocation date, so entries differ only in serial
// number and extensions.
const std::string kDate = tlv(0x17, "240229130509Z");
// One complete extension. Entries with the same serial number are given it or not, so that the
// encoding of the answer shows which of them was found.
const std::string kReason = fromHex("300a 0603551d15 04030a0101");

// `serial` is the raw content of the INTEGER, taken as it is, so padded numbers can be made.
// Without extensions their SEQUENCE is left out altogether rather than written empty.
// entry("\x01") takes 20 octets: 2 of header, 3 for the serial number and 15 for the date.
std::string entry(const std::string& serial, const std::string& extensions = "") {
    return tlv(0x30, tlv(0x02, serial) + kDate + (extensions.empty() ? "" : tlv(0x30, extensions)));
}

// `names` is a run of encoded general names, whose order matters: the first directory name in it
// is the one that counts.
std::string issuerIs(const std::string& names) {
    return tlv(0x30, fromHex("0603551d1d") + tlv(0x04, tlv(0x30, names)));
}
// The tag is explicit around the whole Name, since a Name is a CHOICE and cannot be tagged
// implicitly.
std::string directory(const char* name) { return tlv(0xA4, commonNameDer(name)); }

// The entries go in unchecked, so a test can put damaged ones in a list that is otherwise sound.
// With no entries the list is still there, but empty. The signature is a single octet, as nothing
// here verifies it.
std::string crlOf(const std::string& entries) {
    return tlv(0x30, tlv(0x30, kAlgorithm + commonNameDer("A") + kDate + tlv(0x30, entries)) + kAlgorithm +
                         fromHex("030200aa"));
}

/// The entry found, "" for none, or the code of the ZOVASNException.
using Answer = std::variant<std::string, int>;

// Runs one way of searching and turns its outcome into a value, so that the walk, the index and
// the CRL can be compared with a plain ==. An exception of another type is not caught and fails
// the test.
template <class Find>
Answer answerOf(Find find) {
    try {
        ZOVASNRevokedCertificate found;
        // The whole entry is encoded, not just its serial number, so finding the wrong one of two
        // entries with the same number shows up unless their octets are equal too.
        return find(found) ? derOf(found) : "";
    } catch (const ZOVASNException& e) {
        // The code is the variant's other alternative, so a failure can never compare equal to
        // "not found", which is an empty string.
        return e.getError();
    }
}

struct Question {
    // The raw octets. An empty string asks with an integer that was given no value.
    std::string serial;
    const char* issuer;  // Null where the issuer does not matter.
};

/// Every serial number of the entries, its padded and shortened forms, and some that are not there; of each issuer.
std::vector<Question> questionsAbout(const std::string& entries) {
    // These are asked even of an empty list. The set drops the duplicates that the forms of
    // neighbouring serial numbers produce.
    std::set<std::string> serials{"", fromHex("00"), fromHex("7f"), fromHex("0102030405060708090a")};
    ZOVASNCertificateList crl;
    if (readInto(crl, crlOf(entries)) == 0) {
        ZOVASNCBuffer rest(crl.tbsCertList.revokedCertificates.bytes());
        // Each read takes one entry off the front of `rest`. The loop ends at the first entry that
        // does not decode, so the serial numbers behind it add no questions of their own.
        for (ZOVASNRevokedCertificate each; rest.data_len > 0 && each.read(rest) == 0;) {
            const std::string serial(zov::asText(each.userCertificate.bytes()));
            // For the serial number 02 this adds 02, 0002, the empty string and 0201. substr(1)
            // needs at least one octet, as it throws on an empty string.
            serials.insert({serial, std::string(1, '\0') + serial, serial.substr(1), serial + '\x01'});
        }
    }
    std::vector<Question> questions;
    for (const std::string& serial : serials) {
        // "A" issues the CRL, while "B" and "C" are named only by extensions of entries. The cast
        // gives the list one element type, since nullptr and a string literal have none in common
        // to deduce.
        for (const char* issuer : {static_cast<const char*>(nullptr), "A", "B", "C"})
            questions.push_back({serial, issuer});
    }
    return questions;
}

/// Asks each question of the walk, of a new index and again of the same index, and of the CRL itself twice.
void expectTheWalksAnswers(const std::string& entries, bool indexable) {
    ZOVASNCertificateList crl;
    // The list must read even where an entry in it is damaged: the entries are kept as bytes, and
    // it is the search that meets the damage.
    ASSERT_EQ(readInto(crl, crlOf(entries)), 0);
    const ZOVASNTBSCertList& tbs = crl.tbsCertList;
    // Declared outside the rounds, so that the first question meets a new index and all later ones
    // meet whatever it has kept.
    zov::RevokedIndex index;
    for (int round = 0; round < 2; ++round) {
        for (const Question& question : questionsAbout(entries)) {
            SCOPED_TRACE(toHex(question.serial) + " of " + (question.issuer ? question.issuer : "anyone"));
            ZOVASNx500Name issuer;
            ZOVASNInteger serial;
            // The query needs a name even if the issuer does not matter. "A" fills the place then,
            // and the flag in the query says not to look at it.
            ASSERT_EQ(readInto(issuer, commonNameDer(question.issuer ? question.issuer : "A")), 0);
            // An empty serial number is not set at all, which puts the integer without a value to
            // all three searches.
            if (!question.serial.empty()) {
                ASSERT_EQ(serial.set_value(viewOf(question.serial)), 0);
            }
            // tbs.issuer is the issuer that entries belong to until one of them names another; the
            // last member is the issuer asked for.
            const zov::RevokedQuery query{tbs.revokedCertificates.bytes(), tbs.issuer, serial.bytes(),
                                          question.issuer != nullptr, issuer};

            // The walk is the yardstick: the other two answers are compared with this one and not
            // with a written expectation.
            const Answer walked = answerOf([&](auto& found) { return zov::walkRevokedEntries(query, found); });
            // Has three states: no value if the index declines to answer, false if it answers that
            // nothing is listed, true if it found an entry. It is assigned inside the lambda
            // because answerOf passes on only the entry or the error.
            std::optional<bool> indexed;
            const Answer looked =
                answerOf([&](auto& found) { return (indexed = index.find(query, found)).value_or(false); });
            // Depends on the entries alone and not on the question: a list with an undecodable
            // entry is declined even for a serial number that stands before the damage.
            EXPECT_EQ(indexed.has_value(), indexable);
            // If the index declined, value_or has turned that into "not found", which says nothing
            // and must not be compared.
            if (indexed) {
                EXPECT_EQ(looked, walked);
            }
            // The CRL's own search has to match in either case, including the exception thrown for
            // a list that the index declines.
            EXPECT_EQ(answerOf([&](auto& found) {
                          return tbs.findRevokedCertificate(serial, found, question.issuer != nullptr, issuer);
                      }),
                      walked);
        }
    }
}

// Each case is a small list with one peculiarity, and says whether the index is expected to take
// it on.
TEST(CrlIndex, AnswersAsTheWalkDoes) {
    // The URI has to be skipped, "B" taken, and "X" ignored as the second directory name.
    const std::string toB = issuerIs(tlv(0x86, "http://ca.example/") + directory("B") + directory("X"));
    const std::string toC = issuerIs(directory("C"));
    // Names no directory at all, so the issuer of the entry before stays in force.
    const std::string toNobody = issuerIs(tlv(0x86, "http://ca.example/"));
    // A well-formed element, but a NULL where the SEQUENCE of an entry has to be.
    const std::string bad = fromHex("0500");
    // A general name that the decoder refuses. Whether that matters depends on its place before or
    // after a directory name.
    const std::string x400 = fromHex("a300");
    // Two entries that are BER but not DER. The first has an indefinite length, closed by 0000.
    // The second spells its lengths in the long form: 0x13 is 19 octets, 4 for the serial number
    // 0a and 15 for the date.
    const std::string ber = fromHex("3080 020109") + kDate + fromHex("0000") + fromHex("308113 0281010a") + kDate;
    struct Case {
        const char* name;
        std::string entries;
        // Whether the index answers at all; the answers themselves are compared with the walk's.
        bool indexable;
    };
    // In "indirect" the issuer runs A, B, B, B, C, C, C over the seven entries, so the serial
    // number 01 is listed once under each issuer. The last two cases differ in where the
    // unreadable name stands: reading stops at the first directory name, so one behind "B" does no
    // harm.
    const Case cases[] = {
        {"none", "", true},
        {"plain", entry("\x01") + entry("\x02", kReason) + entry(fromHex("00ff")) + entry("\x7f\x01"), true},
        {"repeated", entry("\x02") + entry("\x02", kReason) + entry("\x03") + entry("\x02"), true},
        {"padded", entry(fromHex("0001")) + entry("\x01", kReason) + entry(fromHex("000001")), true},
        {"BER", entry("\x08") + ber + entry("\x0b"), true},
        {"indirect",
         entry("\x01") + entry("\x02", toB) + entry("\x03", toNobody) + entry("\x01", kReason) +
             entry("\x04", toB + toC) + entry("\x01") + entry("\x02", toC + kReason),
         true},
        {"undecodable", entry("\x01") + entry("\x02") + bad + entry("\x03"), false},
        {"unreadable issuer", entry("\x01") + entry("\x02", issuerIs(x400 + directory("B"))) + entry("\x03"), false},
        {"issuer before an unreadable one",
         entry("\x01", issuerIs(directory("B") + x400)) + entry("\x02") + entry("\x01"), true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A failed ASSERT in there returns from the helper only, so the remaining cases still run.
        expectTheWalksAnswers(each.entries, each.indexable);
    }
}

// Enough entries, with serial numbers of every length and some repeated, for buckets to fill and collide.
TEST(CrlIndex, AnswersAsTheWalkDoesOverManyEntries) {
    // The seed is fixed and the numbers are reduced with % instead of a distribution, whose
    // results the standard leaves open. Thus a failure comes back on every run and platform.
    std::mt19937 random(20);
    // "A" is among them so that the list can also return to the CRL's own issuer after it has left
    // it.
    const std::string issuers[] = {issuerIs(directory("B")), issuerIs(directory("C")), issuerIs(directory("A"))};
    std::string entries;
    std::vector<std::string> serials;
    for (int i = 0; i < 600; ++i) {
        std::string serial(1 + random() % 20, '\0');
        // Any octet may come first, so padded and negative numbers turn up among the serial
        // numbers as well.
        for (char& octet : serial) octet = static_cast<char>(random());
        // About one in eight repeats an earlier serial number. The check for an empty vector keeps
        // the second % from dividing by zero.
        if (random() % 8 == 0 && !serials.empty()) serial = serials[random() % serials.size()];
        serials.push_back(serial);
        // About one entry in 50 names an issuer, some 12 of the 600, which leaves long runs under
        // the same one. Of the others about a quarter carry the reason, so that repeated serial
        // numbers can be told apart.
        entries += entry(serial, random() % 50 == 0 ? issuers[random() % 3] : random() % 4 ? "" : kReason);
    }
    expectTheWalksAnswers(entries, true);
}

// Gives the concept below a visitor with a fixed signature. It is used only in a requires
// expression, which is not evaluated, so its body does not run.
struct AnyCandidate {
    bool operator()(std::uint32_t, std::optional<std::uint32_t>) const { return true; }
};
// The index is taken as const, so the search must not need a writable one.
template <class Index>
concept Searchable = requires(const Index& index, zov::Bytes serial) {
    index.forEachCandidate(serial, AnyCandidate());
};
// Builder& makes `builder` an lvalue. If finish() can be called only on an rvalue, the concept
// fails, and a caller has to write std::move and thereby give the builder up.
template <class Builder>
concept FinishesInPlace = requires(Builder& builder) {
    builder.finish();
};

// Only a finished index can be searched, and only a builder that is used up finishes one.
static_assert(Searchable<zov::SerialIndex> && !Searchable<zov::SerialIndex::Builder>);
// Without a default constructor there is no index to search that did not start from a finished
// builder.
static_assert(!FinishesInPlace<zov::SerialIndex::Builder> && !std::is_default_constructible_v<zov::SerialIndex>);

// The offsets of entries 20 to 1,000 octets long, with the length of all, of which the builder guesses how many there
// are from the first ones; and what a finished index gives for each of them.
TEST(SerialIndex, FindsEveryEntryAndItsIssuerOnceFinished) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t shortOnes;  // Entries of 20 octets at the start, after which each takes 1,000.
    };
    // In "longer than the sample says" the first 64 entries take 1,280 octets and the other 2,936
    // take 1,000 each, 2,937,280 in all. At 20 octets apiece that would be 146,864 entries where
    // there are 3,000.
    const Case cases[] = {{"none", 0, 0},
                          {"one", 1, 1},
                          {"as many as are sampled", 64, 64},
                          {"one more", 65, 65},
                          {"many", 5000, 5000},
                          {"longer than the sample says", 3000, 64},
                          {"shorter than the sample says", 3000, 0}};
    // Of 1 to 23 octets, none of them padded.
    const auto serialOf = [](std::size_t i) { return std::to_string(i) + std::string(i % 20, 'x'); };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<std::uint32_t> offsets;
        std::vector<std::string> serials;
        // Doubles as the offset of the next entry, so the offsets start at 0 and strictly ascend.
        std::size_t length = 0;
        for (std::size_t i = 0; i < each.count; ++i) {
            // The cast loses nothing: the longest list here has 3,000,000 octets.
            offsets.push_back(static_cast<std::uint32_t>(length));
            serials.push_back(serialOf(i));
            length += i < each.shortOnes ? 20 : 1000;
        }
        // The builder is told the length of all entries, not their number.
        zov::SerialIndex::Builder builder(length);
        for (std::size_t i = 0; i < each.count; ++i) {
            builder.add(zov::asBytes(serials[i]), offsets[i]);
            // Entries 3, 103, 203 and so on name an issuer. Each is announced right after its own
            // entry and under the same offset, so it holds from that entry on.
            if (i % 100 == 3) builder.addIssuer(offsets[i]);
        }
        zov::SerialIndex index = std::move(builder).finish();
        // Holds `index` by reference, so a call after the move below asks the index that was moved
        // from.
        const auto candidates = [&](const std::string& serial) {
            std::vector<std::uint32_t> seen;
            // Candidates may include entries with other serial numbers, so the tests look for an
            // offset among them and do not expect it to be the only one.
            index.forEachCandidate(zov::asBytes(serial),
                                   [&](std::uint32_t offset, std::optional<std::uint32_t> issuer) {
                                       // The issuer handed to the visitor must agree with the one
                                       // looked up separately by offset.
                                       EXPECT_EQ(issuer, index.issuerFor(offset));
                                       seen.push_back(offset);
                                       return true;
                                   });
            // The order counts because the first matching entry of a CRL is the answer when a
            // serial number is repeated.
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
            return seen;
        };
        for (std::size_t i = 0; i < each.count; ++i) {
            SCOPED_TRACE(i);
            // A padded number is the same number.
            for (const std::string& serial : {serials[i], '\0' + serials[i]}) {
                // One zero octet is put in front for the second form, and the lookup has to reach
                // the same entry by either.
                const std::vector<std::uint32_t> seen = candidates(serial);
                ASSERT_EQ(std::count(seen.begin(), seen.end(), offsets[i]), 1);
            }
            // The last announcement at or before the entry applies: for i = 250, (250 - 3) / 100 *
            // 100 + 3 is 203. The first three entries come before any, and testing for them first
            // also keeps the unsigned i - 3 from wrapping around.
            const std::optional<std::uint32_t> issuer =
                i < 3 ? std::nullopt : std::optional(offsets[(i - 3) / 100 * 100 + 3]);
            ASSERT_EQ(index.issuerFor(offsets[i]), issuer);
        }
        // Every serial number made here starts with a digit, so none of them equals this one.
        EXPECT_TRUE(candidates("absent").empty());

        // An index moved from lists nothing rather than reading the table that it gave away.
        const zov::SerialIndex taken = std::move(index);
        // With no entries there is no serials[0] to ask for.
        if (each.count > 0) {
            EXPECT_TRUE(candidates(serials[0]).empty());
            std::size_t found = 0;
            taken.forEachCandidate(zov::asBytes(serials[0]), [&](std::uint32_t, std::optional<std::uint32_t>) {
                ++found;
                return true;
            });
            // Not exactly one, since other entries may come up as candidates too.
            EXPECT_GE(found, 1U);
        }
    }
}

// Each look-up could leave an index behind, so the next one shows whether a change of the entries
// discards it. The entries are changed in two ways: by reading another CRL into the same object
// and by setting them directly.
TEST(CrlIndex, IsForgottenWhenTheEntriesChange) {
    // Lists of the same length, so that only forgetting can tell them apart.
    const std::string first = crlOf(entry("\x01") + entry("\x02")), second = crlOf(entry("\x03") + entry("\x01"));
    ASSERT_EQ(first.size(), second.size());
    ZOVASNCertificateList crl;
    ZOVASNInteger three;
    ZOVASNRevokedCertificate found;
    ASSERT_EQ(three.set_value(3), 0);
    ASSERT_EQ(readInto(crl, first), 0);
    // The issuer does not matter here and in the calls below; the CRL's own name only fills the
    // parameter.
    EXPECT_FALSE(crl.tbsCertList.findRevokedCertificate(three, found, false, crl.tbsCertList.issuer));
    ASSERT_EQ(readInto(crl, second), 0);
    EXPECT_TRUE(crl.tbsCertList.findRevokedCertificate(three, found, false, crl.tbsCertList.issuer));
    // This bypasses the reading of a CRL, so the entries themselves have to notice the change.
    ASSERT_EQ(crl.tbsCertList.revokedCertificates.set_value(viewOf(entry("\x04") + entry("\x05"))), 0);
    EXPECT_FALSE(crl.tbsCertList.findRevokedCertificate(three, found, false, crl.tbsCertList.issuer));
}

// Takes over a container that a source returns as a plain pointer, so that it is freed even when
// an ASSERT leaves the test early.
template <class Container>
std::unique_ptr<Container> adopt(Container* container) {
    return std::unique_ptr<Container>(container);
}

// The reference points into the container, so the container has to outlive it, and it must hold at
// least one CRL.
const ZOVASNCertificateList& first(const std::unique_ptr<ZOVASNCRLContainer>& crls) { return *(*crls)[0]; }

// get_value lends out the entries writable, and a write through that pointer needs no word until the next encoding:
// every look-up must see it as a fresh decoding of the octets does. After an encoding, a write is announced by
// invalidate_encoding(). The CRL is read from its DER, or lent its entries by a memory source.
TEST(CrlIndex, SeesEveryWriteThroughThePointerThatGetValueLends) {
    const std::string first = entry("\x01"), entries = first + entry("\x02") + entry("\x03");
    // The first entry takes 20 octets; the second starts with 2 of its own header and 2 of the
    // INTEGER's, which makes the offset 24.
    const std::size_t second = first.size() + 4;  // The octet of the second entry's serial number.
    const auto name = std::make_unique<ZOVASNx500Name>();
    ASSERT_EQ(readInto(*name, commonNameDer("A")), 0);
    const auto lists = [](const ZOVASNCertificateList& crl, char serial) {
        ZOVASNInteger number;
        ZOVASNRevokedCertificate found;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a bool.
        EXPECT_EQ(number.set_value(serial), 0);
        return crl.tbsCertList.findRevokedCertificate(number, found, false, crl.tbsCertList.issuer);
    };
    // Which of 1 to 9 `crl` lists, and which a fresh decoding of its entries lists.
    const auto listed = [&](const ZOVASNCertificateList& crl) {
        ZOVASNCertificateList fresh;
        // The fresh list is built from the octets as they are now, so it has no earlier index that
        // could be out of date.
        EXPECT_EQ(readInto(fresh, crlOf(std::string(zov::asText(crl.tbsCertList.revokedCertificates.bytes())))), 0);
        std::string seen, freshly;
        for (char serial = 1; serial <= 9; ++serial) {
            if (lists(crl, serial)) seen += static_cast<char>('0' + serial);
            if (lists(fresh, serial)) freshly += static_cast<char>('0' + serial);
        }
        EXPECT_EQ(seen, freshly);
        return seen;
    };
    auto given = std::make_unique<ZOVASNCRLContainer>();
    given->push_back(std::make_unique<ZOVASNCertificateList>());
    ASSERT_EQ(readInto(*(*given)[0], crlOf(entries)), 0);
    // release() gives the container up, so from here on it is the source's.
    ZOVMemoryDataSource memory(nullptr, given.release());
    for (const bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "lent by a source" : "read");
        ZOVASNCertificateList read;
        ASSERT_EQ(readInto(read, crlOf(entries)), 0);
        // Has to stay alive for the whole round, because `crl` may refer into it.
        const auto copies = adopt(memory.getCRLs(*name));
        ZOVASNCertificateList& crl = lent ? *(*copies)[0] : read;
        // Makes sure that the round tests what it claims to: only entries lent by a source have a
        // shared id other than 0.
        ASSERT_EQ(crl.tbsCertList.revokedCertificates.sharedId() != 0, lent);

        unsigned char* octets = nullptr;
        unsigned int length = 0;
        ASSERT_EQ(crl.tbsCertList.revokedCertificates.get_value(octets, length), 0);
        ASSERT_EQ(length, entries.size());
        // Looks up before the first write, so that an index made from the old octets would be
        // there to give a wrong answer.
        EXPECT_EQ(listed(crl), "123");
        octets[second] = 7;
        EXPECT_EQ(listed(crl), "137");
        // A second write after another look-up: seeing one write must not be the end of watching
        // for more.
        octets[second] = 8;
        EXPECT_EQ(listed(crl), "138");

        // From here on a write no longer goes without saying, so the next one is followed by
        // invalidate_encoding().
        ZOVASNUtility::getDEREncoding(crl);
        EXPECT_EQ(listed(crl), "138");
        octets[second] = 9;
        crl.tbsCertList.revokedCertificates.invalidate_encoding();
        EXPECT_EQ(listed(crl), "139");
    }
}

// Building an index is worth it only if the copies handed out by a source use the same one. Two
// copies are asked of each source, and their indexes are compared by address.
TEST(CrlIndex, IsSharedByTheCopiesFromACacheOrASource) {
    const std::string der = crlOf(entry("\x01") + entry("\x02"));
    auto given = std::make_unique<ZOVASNCRLContainer>();
    given->push_back(std::make_unique<ZOVASNCertificateList>());
    ASSERT_EQ(readInto(*(*given)[0], der), 0);
    ZOVMemoryDataSource memory(nullptr, given.release());
    ZOVCRLCacheManager cache(memory, 0, 0);
    // The reply may be kept for 600 seconds, so the second question can be answered without a
    // second request.
    const HttpServer server(httpReply(der, "Cache-Control: max-age=600\r\n"));
    ZOVHttpDataSource web(nullptr, true, 0);
    const auto name = std::make_unique<ZOVASNx500Name>();
    ASSERT_EQ(readInto(*name, commonNameDer("A")), 0);
    const auto indexOf = [](const std::unique_ptr<ZOVASNCRLContainer>& crls) {
        return zov::RevokedIndex::of(first(crls).tbsCertList.revokedCertificates);
    };
    const std::function<ZOVASNCRLContainer*()> asks[] = {[&] { return memory.getCRLs(*name); },
                                                         [&] { return cache.getCRLs(*name); },
                                                         [&] { return web.getViaURI(server.url("/a.crl")); }};
    // Holding the pointers keeps every index alive to the end, so a later one cannot get the
    // address of an earlier one and be counted as the same.
    std::set<std::shared_ptr<zov::RevokedIndex>> indexes;
    for (const auto& ask : asks) {
        // Both copies are alive together, so neither answer can depend on the other having been
        // freed.
        const auto one = adopt(ask()), other = adopt(ask());
        ASSERT_EQ(one->size(), 1U);
        ASSERT_EQ(other->size(), 1U);
        // The difference is the position of the source in `asks`, printed on failure.
        EXPECT_EQ(indexOf(one), indexOf(other)) << &ask - asks;
        indexes.insert(indexOf(one));
    }
    // The cache keeps the very CRL that the memory source lent it.
    EXPECT_EQ(indexes.size(), 2U);
    // Both answers of the web source came from one download.
    EXPECT_EQ(server.requests().size(), 1U);
}

// A copy borrows the entries that its source keeps, also once the source is gone, and copies them before they change:
// neither the source nor the other copies see the change, and the changed copy no longer passes for a borrower.
TEST(CrlIndex, CopiesBorrowTheirSourcesEntriesUntilTheyChangeThem) {
    // Both are 40 octets long, which the change in place relies on, and they share no serial
    // number, so a look-up tells which of them a CRL holds.
    const std::string lent = entry("\x01") + entry("\x02"), other = entry("\x03") + entry("\x04");
    const std::string der = crlOf(lent);
    const auto entriesOf = [](const ZOVASNCertificateList& crl) {
        return std::string(zov::asText(crl.tbsCertList.revokedCertificates.bytes()));
    };
    const auto lists = [](const ZOVASNCertificateList& crl, char serial) {
        ZOVASNInteger number;
        ZOVASNRevokedCertificate found;
        EXPECT_EQ(number.set_value(serial), 0);
        return crl.tbsCertList.findRevokedCertificate(number, found, false, crl.tbsCertList.issuer);
    };
    struct Change {
        std::function<int(ZOVASNCertificateList&)> apply;
        std::string entries;  // Afterwards.
    };
    // The lambdas hold `other` and `der` by reference, so both must outlive this array. Every
    // change returns 0 on success.
    const Change kChanges[] = {
        {[&](auto& crl) { return crl.tbsCertList.revokedCertificates.set_value(viewOf(other)); }, other},
        {[&](auto& crl) { return readInto(crl, crlOf(other)); }, other},
        {[&](auto& crl) { return crl.tbsCertList.revokedCertificates.set_value(viewOf("")); }, ""},
        // The same bytes, from elsewhere.
        {[&](auto& crl) { return readInto(crl, std::string(der)); }, lent},
        // In place, through the pointer that get_value hands out.
        {[&](auto& crl) {
             unsigned char* octets = nullptr;
             unsigned int length = 0;
             const int status = crl.tbsCertList.revokedCertificates.get_value(octets, length);
             // Copies only if the lengths agree, so it never writes past the lent octets. If they
             // do not, the later comparison of the entries fails.
             if (status == 0 && length == other.size()) std::copy(other.begin(), other.end(), octets);
             return status;
         },
         other},
    };
    const auto name = std::make_unique<ZOVASNx500Name>();
    ASSERT_EQ(readInto(*name, commonNameDer("A")), 0);
    for (const bool cached : {false, true}) {
        // Sources and copies are made anew for every change, as each round ends by destroying its
        // sources.
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::to_string(cached) + " " + std::to_string(&change - kChanges));
            auto given = std::make_unique<ZOVASNCRLContainer>();
            given->push_back(std::make_unique<ZOVASNCertificateList>());
            ASSERT_EQ(readInto(*(*given)[0], der), 0);
            auto memory = std::make_unique<ZOVMemoryDataSource>(nullptr, given.release());
            auto cache = std::make_unique<ZOVCRLCacheManager>(*memory, 0, 0);
            // The cast gives both branches the common base type; without it the two classes have
            // no common type to refer to.
            ZOVDataSource& source = cached ? static_cast<ZOVDataSource&>(*cache) : *memory;
            adopt(source.getCRLs(*name));  // The cache's first answer is the memory source's.
            // One copy is going to be changed, the other is the witness that must not notice.
            const auto one = adopt(source.getCRLs(*name)), another = adopt(source.getCRLs(*name));
            const zov::RawRevokedCertificates& borrowed = first(another).tbsCertList.revokedCertificates;
            const std::uint64_t id = borrowed.sharedId();
            EXPECT_NE(id, 0U);
            EXPECT_EQ(first(one).tbsCertList.revokedCertificates.sharedId(), id);
            // Equal addresses show that the octets are not merely equal but the same ones.
            EXPECT_EQ(first(one).tbsCertList.revokedCertificates.bytes().data(), borrowed.bytes().data());
            // Looks up before the change, so that an index kept from the lent entries could give
            // itself away afterwards.
            EXPECT_TRUE(lists(first(one), 1));

            ZOVASNCertificateList& changed = *(*one)[0];
            ASSERT_EQ(change.apply(changed), 0);
            // Holds even for the change that reads the same bytes again: they are the copy's own
            // then, and no longer borrowed.
            EXPECT_EQ(changed.tbsCertList.revokedCertificates.sharedId(), 0U);
            EXPECT_EQ(entriesOf(changed), change.entries);
            // 3 is only in `other` and 1 only in `lent`; after the change to no entries neither is
            // listed.
            EXPECT_EQ(lists(changed, 3), change.entries == other);
            EXPECT_EQ(lists(changed, 1), change.entries == lent);

            // The cache goes first because it was built on the memory source.
            cache.reset();
            memory.reset();
            // The untouched copy keeps its id, its octets and its answers with no source left, so
            // the lent entries live as long as a borrower does.
            EXPECT_EQ(borrowed.sharedId(), id);
            EXPECT_EQ(entriesOf(first(another)), lent);
            EXPECT_TRUE(lists(first(another), 1));
            EXPECT_FALSE(lists(first(another), 3));
        }
    }
}

}  // namespace
