// How a validation finds a certificate among a CRL's entries (RFC 5280, 5.1.2.6 and 5.3): which of several entries
// with its serial number counts, which ways of writing that number match, whose certificates an indirect list's
// entries are, and what one fault anywhere in a list does to every look-up in it. Each list is asked about twice on
// each of two validators, since later look-ups are answered from what the first one learnt of its bytes.
#include "support/forging.h"

#include <zov/runtime/zovutility.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace {

using namespace zovtest;

constexpr int kRevoked = ZOVVAL_ERR_REVOKED_CERT, kUnknown = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
constexpr unsigned int kReasonCode[] = {2, 5, 29, 21}, kInvalidityDate[] = {2, 5, 29, 24},
                       kFreshestCrl[] = {2, 5, 29, 46};
const std::string kDate = tlv(0x18, timeIn(-7200));

/// An INTEGER with these content octets after `zeros` octets 0x00, and its length in `lengthOctets` octets after the
/// first, or in the short form for none.
std::string integer(std::string content, int zeros = 0, int lengthOctets = 0) {
    content.insert(0, static_cast<std::size_t>(zeros), '\0');
    if (lengthOctets == 0) return tlv(0x02, content);
    std::string length(static_cast<std::size_t>(lengthOctets), '\0');
    std::size_t at = length.size();
    for (std::size_t rest = content.size(); rest > 0; rest >>= 8) length[--at] = static_cast<char>(rest);
    return std::string{'\x02', static_cast<char>(0x80 | lengthOctets)} + length + content;
}

/// The certificate with its serial number written as the INTEGER `serial`, and signed anew.
std::string withSerial(const Identity& subject, const Identity& issuer, const std::string& serial) {
    const std::string tbs = derOf(subject.tbs()), written = derOf(subject.tbs().serialNumber);
    std::string fields = tbs.substr((tbs[1] & 0x80) != 0 ? 2 + (tbs[1] & 0x7F) : 2);
    fields.replace(fields.find(written), written.size(), serial);
    return signedBy(issuer, tlv(0x30, fields), subject.certificate->signatureAlgorithm);
}

/// The reason code '1' (keyCompromise), '6' (certificateHold) or '8' (removeFromCRL), or none for '-'
/// (RFC 5280, 5.3.1).
std::string reason(char code) {
    return code == '-' ? "" : extensionDer(kReasonCode, tlv(0x0A, std::string(1, static_cast<char>(code - '0'))));
}

/// An entry for the INTEGER `serial`.
std::string entryOf(const std::string& serial, const std::string& extensions = "") {
    return tlv(0x30, serial + kDate + (extensions.empty() ? "" : tlv(0x30, extensions)));
}

std::string number(char value) { return extensionDer(ZOVASNOID::VALUE_CRLNumber, tlv(0x02, {&value, 1})); }
std::string deltaOver(char base) {
    return extensionDer(ZOVASNOID::VALUE_DeltaCRLIndicator, tlv(0x02, {&base, 1}), true);
}
const std::string kIndirect = extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, fromHex("3003 8401ff"), true);
/// certificateIssuer (RFC 5280, 5.3.3) with these GeneralNames.
std::string issuedBy(const std::string& names) {
    return extensionDer(ZOVASNOID::VALUE_certificateIssuer, tlv(0x30, names), true);
}

class CrlLookUp : public testing::Test {
protected:
    /// The verdicts on `certificates` with `crls` and the root's own CRL, and the event log of each validation. The
    /// later look-ups must give the verdicts and log of the first.
    std::vector<std::pair<int, std::string>> outcomes(const Ders& certificates, Ders crls) const {
        crls.push_back(crlBy(root));
        std::vector<std::pair<int, std::string>> first;
        for (int round = 0; round < 2; ++round) {
            const Engine engine({root.der()}, pool, crls);
            for (int check = 0; check < 2; ++check) {
                std::vector<std::pair<int, std::string>> found;
                for (const std::string& certificate : certificates) {
                    engine.settings().clear();
                    const int code = engine.validate(certificate);
                    // Less the times.
                    std::string log(engine.settings().eventLog.view());
                    for (std::size_t at = 0; (at = log.find("[Time=]", at)) != std::string::npos;) {
                        log.erase(at, log.find('[', at + 7) - at);
                    }
                    found.emplace_back(code, log);
                }
                if (first.empty()) first = found;
                EXPECT_EQ(found, first) << "round " << round << ", check " << check;
            }
        }
        return first;
    }

    std::vector<int> verdicts(const Ders& certificates, const Ders& crls) const {
        std::vector<int> codes;
        for (const auto& [code, log] : outcomes(certificates, crls)) codes.push_back(code);
        return codes;
    }

    const Identity root = makeCa("CN=Root");
    const Identity ca = makeCa("CN=CA", &root);
    const Identity leaf = makeLeaf(ca);
    Ders pool = {ca.der()};
};

// Whatever the order of the entries: removeFromCRL < certificateHold < any other reason. In a complete list only
// removeFromCRL clears, a newer list lifts only a hold, and a delta overrides only a hold (RFC 5280, 5.3.1 and 6.3.3).
TEST_F(CrlLookUp, TheStrongestOfSeveralEntriesCounts) {
    const std::string serial = derOf(leaf.tbs().serialNumber), elsewhere = entryOf(integer("\x42"), reason('1'));
    const auto entries = [&](std::string reasons) {
        std::string all;
        for (const char code : reasons) all += entryOf(serial, reason(code)) + elsewhere;
        return all;
    };
    const std::string announced =
        number(5) + extensionDer(kFreshestCrl, tlv(0x30, tlv(0x30, tlv(0xA0, tlv(0xA0, tlv(0x86, "urn:delta"))))));
    struct Case {
        std::string complete;
        std::optional<std::string> delta;  ///< With the complete list announcing it.
        bool newerClean;                   ///< With a later complete list that does not list it.
        int verdict;
    };
    const Case kCases[] = {
        {"8", {}, false, 0},          {"88", {}, false, 0},          {"68", {}, false, kRevoked},
        {"18", {}, false, kRevoked},  {"-688", {}, false, kRevoked}, {"668", {}, true, 0},
        {"168", {}, true, kRevoked},  {"6", "8", false, 0},          {"6", "88", false, 0},
        {"6", "68", false, kRevoked}, {"6", "18", false, kRevoked},  {"", "68", false, kRevoked},
        {"68", "8", false, 0},        {"16", "8", false, kRevoked},
    };
    for (const Case& each : kCases) {
        std::string complete = each.complete, delta = each.delta.value_or("");
        std::sort(complete.begin(), complete.end());
        do {
            std::sort(delta.begin(), delta.end());
            do {
                SCOPED_TRACE("complete " + complete + ", delta " + (each.delta ? delta : "none"));
                Ders crls = {crlBy(
                    ca,
                    {.entries = entries(complete), .extensions = each.delta ? announced : "", .thisUpdate = -1800})};
                if (each.delta) {
                    crls.push_back(crlBy(
                        ca, {.entries = entries(delta), .extensions = number(9) + deltaOver(5), .thisUpdate = -60}));
                }
                if (each.newerClean) crls.push_back(crlBy(ca, {.thisUpdate = -10}));
                EXPECT_EQ(verdicts({leaf.der()}, crls), std::vector{each.verdict});
            } while (std::next_permutation(delta.begin(), delta.end()));
        } while (std::next_permutation(complete.begin(), complete.end()));
    }
}

// A serial number written with octets 0x00 in front that it does not need (which X.690, 8.3.2 forbids, and issuers
// write all the same) or with its length in more octets than it needs (which BER allows, X.690, 8.1.3) is the same
// number, in the entry and in the certificate alike; another number is not, even one that differs only in its sign.
// Of every length to 21 octets.
TEST_F(CrlLookUp, ASerialNumberMatchesHoweverItIsWritten) {
    const char* const kSerials[] = {
        "05",
        "0080",
        "7f0102",
        "11223344556677",
        "0102030405060708",
        "0102030405060708090a0b0c",
        "00ff0102030405060708090a0b0c0d0e",
        "7f0102030405060708090a0b0c0d0e0f10",
        "3f0102030405060708090a0b0c0d0e0f10111213",
        "00c00102030405060708090a0b0c0d0e0f10111213",
    };
    // Zeros in front, and octets of a long length.
    const std::pair<int, int> kForms[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 2}};
    for (const char* hex : kSerials) {
        SCOPED_TRACE(hex);
        const std::string serial = fromHex(hex);
        Ders certificates;
        for (const auto& [zeros, lengthOctets] : {kForms[0], kForms[1], kForms[3], kForms[4]}) {
            certificates.push_back(withSerial(leaf, ca, integer(serial, zeros, lengthOctets)));
        }
        std::vector<std::string> others = {integer(serial + '\0'), integer(serial.substr(0, serial.size() - 1) +
                                                                           static_cast<char>(serial.back() ^ 1))};
        if (serial[0] == 0)
            others.insert(others.end(), {integer(serial.substr(1)), integer('\xff' + serial.substr(1))});

        for (const auto& [zeros, lengthOctets] : kForms) {
            SCOPED_TRACE(testing::Message() << "listed with " << zeros << " zeros, length in " << lengthOctets);
            const std::string listed = entryOf(integer(serial, zeros, lengthOctets));
            EXPECT_EQ(verdicts(certificates, {crlBy(ca, {.entries = listed})}),
                      std::vector<int>(certificates.size(), kRevoked));
        }
        for (const std::string& other : others) {
            SCOPED_TRACE("listed as " + toHex(other));
            EXPECT_EQ(verdicts(certificates, {crlBy(ca, {.entries = entryOf(other)})}),
                      std::vector<int>(certificates.size(), 0));
        }
    }
}

// RFC 5280, 5.3.3: in an indirect list the entries from one that names a certificate issuer on are that issuer's,
// up to the next one that names another; before any, they are the list's issuer's. The list's issuer here is "CN=CA",
// and another authority under the same root points its certificates at that list; each issuer has a certificate with
// the same serial number, so that only the issuer tells their entries apart.
TEST_F(CrlLookUp, AnIndirectListsIssuerHoldsUntilAnotherIsNamed) {
    const Identity other = makeCa("CN=Other", &root);
    const std::string points = tlv(0x30, tlv(0x30, tlv(0xA2, directoryName(ca))));
    const std::string serial = derOf(leaf.tbs().serialNumber);
    const Identity foreign =
        makeLeaf(other, "CN=foreign", extensionDer(ZOVASNOID::VALUE_CRLDistributionPoints, points));
    pool.push_back(other.der());
    const Ders certificates = {leaf.der(), withSerial(foreign, other, serial)};

    const std::string ofCa = issuedBy(directoryName(ca)), ofOther = issuedBy(directoryName(other)),
                      ofRoot = issuedBy(directoryName(root));
    const auto listed = [&](const std::string& extensions = "") { return entryOf(serial, extensions); };
    const auto unrelated = [&](const std::string& extensions = "") { return entryOf(integer("\x42"), extensions); };
    struct Case {
        std::string entries;
        std::vector<int> verdicts;  ///< Of the leaf of "CN=CA", and of that of "CN=Other".
    };
    const Case kCases[] = {
        {listed(), {kRevoked, 0}},
        {listed(ofOther), {0, kRevoked}},
        {listed(ofCa), {kRevoked, 0}},
        {listed(ofRoot), {0, 0}},
        {unrelated(ofOther) + unrelated() + listed(), {0, kRevoked}},
        {unrelated(ofOther) + unrelated(ofCa) + listed(), {kRevoked, 0}},
        {unrelated(ofCa) + unrelated(ofOther) + unrelated() + listed(), {0, kRevoked}},
        {unrelated(ofOther) + listed(ofRoot) + unrelated() + listed(reason('8')), {0, 0}},
        {listed(ofOther + reason('8')) + unrelated(ofCa) + listed(reason('8')) + unrelated(ofOther) + listed(),
         {0, kRevoked}},
        {listed(ofOther) + unrelated(ofCa) + listed(reason('8')), {0, kRevoked}},
        {listed(ofOther + reason('8')) + listed(ofCa + reason('6')), {kRevoked, 0}},
        {unrelated(issuedBy(directoryName(other) + directoryName(ca))) + listed(), {kRevoked, kRevoked}},
        {unrelated(issuedBy(tlv(0x86, "urn:other") + directoryName(other))) + listed(), {0, kRevoked}},
    };
    for (const Case& each : kCases) {
        SCOPED_TRACE(&each - kCases);
        EXPECT_EQ(verdicts(certificates, {crlBy(ca, {each.entries, kIndirect})}), each.verdicts);
    }
}

// None of the refusals depends on the certificate, so that one fault anywhere in the list, however far after the
// entry that is looked for, is every look-up's answer, with its code and reason in the event log. Without the fault,
// the same list revokes the listed leaf and clears another.
TEST_F(CrlLookUp, AFaultAnywhereInAListRefusesEveryLookUp) {
    const Identity clear = makeLeaf(ca, "CN=clear");
    const std::string unknown = extensionDer(ZOVASNOID::VALUE_TLSFeature, "", true);
    const std::string plain = integer("\x42");
    struct Case {
        const char* what;
        std::string entry;
        bool indirect;
        int code;
        const char* reason;
    };
    const char* const kMalformed = "a CRL entry is malformed";
    const Case kCases[] = {
        {"no date", tlv(0x30, plain), false, ZOVVAL_ERR_ASN_ERROR, kMalformed},
        {"a serial number that is no INTEGER", tlv(0x30, tlv(0x04, "\x42") + kDate), false, ZOVVAL_ERR_ASN_ERROR,
         kMalformed},
        {"something after the extensions", tlv(0x30, entryOf(plain, reason('1')).substr(2) + fromHex("0500")), false,
         ZOVVAL_ERR_ASN_ERROR, kMalformed},
        {"an indefinite length", fromHex("3080") + plain + kDate + fromHex("0000"), false, ZOVVAL_ERR_ASN_ERROR,
         kMalformed},
        {"a SET for an entry", tlv(0x31, plain + kDate), false, ZOVVAL_ERR_ASN_ERROR, kMalformed},
        {"a reason that is not ENUMERATED", entryOf(plain, extensionDer(kReasonCode, fromHex("020101"))), false,
         ZOVVAL_ERR_ASN_ERROR, kMalformed},
        {"extensions that are no SEQUENCE", tlv(0x30, plain + kDate + tlv(0x31, reason('1'))), false,
         ZOVVAL_ERR_ASN_ERROR, kMalformed},
        {"two reasons", entryOf(plain, reason('1') + reason('8')), false, ZOVVAL_ERR_DUP_XTNS,
         "a CRL entry has two reasons"},
        {"two issuers", entryOf(plain, issuedBy(directoryName(ca)) + issuedBy(directoryName(ca))), true,
         ZOVVAL_ERR_DUP_XTNS, "a CRL entry has two issuers"},
        {"an unknown critical extension", entryOf(plain, extensionDer(kInvalidityDate, kDate) + unknown), false,
         ZOVVAL_ERR_UNKNOWN_CRIT_XTNS, "a CRL entry has an unknown critical extension"},
        {"an issuer in a direct list", entryOf(plain, issuedBy(directoryName(ca))), false, ZOVVAL_ERR_UNKNOWN_CRIT_XTNS,
         "a direct CRL names another issuer"},
        {"an issuer without a directory name", entryOf(plain, issuedBy(tlv(0x82, "ca.example"))), true,
         ZOVVAL_ERR_UNRECOGNIZED_ISSUERALTNAME, "a CRL entry's issuer has no directory name"},
    };
    constexpr std::size_t kEntries = 3000;
    std::vector<std::string> fillers;
    for (std::size_t i = 0; i < kEntries; ++i) {
        fillers.push_back(entryOf(integer(std::string{'\x10', static_cast<char>(i >> 8), static_cast<char>(i)})));
    }
    const Ders certificates = {leaf.der(), clear.der()};
    for (const Case& each : kCases) {
        const std::string scope = each.indirect ? kIndirect : "";
        const auto listWith = [&](std::size_t at, const std::string& fault) {
            std::string entries = entryOf(derOf(leaf.tbs().serialNumber));
            for (std::size_t i = 0; i < kEntries; ++i) entries += (i == at ? fault : "") + fillers[i];
            return crlBy(ca, {entries, scope});
        };
        SCOPED_TRACE(each.what);
        EXPECT_EQ(verdicts(certificates, {listWith(kEntries, "")}), (std::vector{kRevoked, 0}));
        const std::string logged =
            "[Error=]" + std::string(ZOVUtility::getErrorString(each.code).view()) + "[Info=]" + each.reason;
        for (const std::size_t at : {std::size_t{0}, kEntries / 2, kEntries - 1}) {
            SCOPED_TRACE(at);
            for (const auto& [code, log] : outcomes(certificates, {listWith(at, each.entry)})) {
                EXPECT_EQ(code, kUnknown);
                EXPECT_NE(log.find(logged), std::string::npos) << log;
            }
        }
    }
}

// A big list is grouped by a hash of the serial number into buckets, as many as its first entries suggest: 100,000
// entries whose first ones are much shorter, or much longer, than the rest, with serial numbers near those looked for
// and thousands of entries for one, answer as the entries of the certificates alone do.
TEST_F(CrlLookUp, ABigListAnswersAsItsFewEntriesDo) {
    constexpr std::size_t kEntries = 100'000, kFirst = 64;
    struct Listed {
        std::size_t at;  ///< Before this filler.
        char reason;
        int zeros = 0, lengthOctets = 0;
    };
    struct Subject {
        const char* serial;
        std::vector<Listed> entries;
        int verdict;
    };
    std::vector<Listed> crowded, spread;
    for (std::size_t at = 0; at < kEntries; at += 50) crowded.push_back({at, '8', at % 100 == 0 ? 1 : 0});
    crowded.push_back({99'000, '6', 0, 1});
    for (std::size_t at = 25; at < kEntries; at += 100) spread.push_back({at, '8'});
    const std::string nearby = "7f0102030405060708090a0b";
    const Subject kSubjects[] = {
        {"0a", {{0, '8'}, {kEntries, '-'}}, kRevoked},
        {"0102030405060708", {{kFirst - 1, '8'}, {kFirst, '8', 1}, {kFirst + 1, '8', 0, 1}}, 0},
        {"00ff0102030405060708090a0b0c0d0e", {{10, '8'}, {kEntries / 2, '6', 1}}, kRevoked},
        {"00c00102030405060708090a0b0c0d0e0f10111213", crowded, kRevoked},
        {"1122334455", spread, 0},
        {"3f0102030405060708090a0b0c0d0e0f10111213", {{kEntries / 2, '1'}, {kEntries / 2 + 1, '8'}}, kRevoked},
        {nearby.c_str(), {}, 0},
    };
    Ders certificates;
    std::vector<std::vector<std::string>> inserted(kEntries + 1);
    std::string alone;
    for (const Subject& subject : kSubjects) {
        const std::string serial = fromHex(subject.serial);
        certificates.push_back(withSerial(leaf, ca, integer(serial)));
        for (const Listed& each : subject.entries) {
            inserted[each.at].push_back(entryOf(integer(serial, each.zeros, each.lengthOctets), reason(each.reason)));
            alone += inserted[each.at].back();
        }
    }
    inserted[kEntries / 3].push_back(entryOf(integer(fromHex(nearby + "00"))));
    inserted[kEntries / 3 + 1].push_back(entryOf(integer(fromHex(nearby.substr(0, nearby.size() - 1) + "a"))));

    std::vector<int> expected;
    for (const Subject& subject : kSubjects) expected.push_back(subject.verdict);
    EXPECT_EQ(verdicts(certificates, {crlBy(ca, {.entries = alone})}), expected);

    std::mt19937 random(5280);
    // Of 1 or 20 octets, and none in a longer form than it needs, so that none is a serial number looked for.
    const auto filler = [&](std::size_t length, bool extended) {
        std::string serial(1, static_cast<char>(0x40 + random() % 0x40));
        while (serial.size() < length) serial += static_cast<char>(random());
        return entryOf(integer(serial), extended ? reason('1') + extensionDer(kInvalidityDate, kDate) : "");
    };
    for (const bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst ? "short entries first" : "long entries first");
        std::string entries;
        for (std::size_t i = 0; i <= kEntries; ++i) {
            for (const std::string& each : inserted[i]) entries += each;
            if (i < kEntries) entries += (i < kFirst) == shortFirst ? filler(1, false) : filler(20, true);
        }
        EXPECT_EQ(verdicts(certificates, {crlBy(ca, {.entries = entries})}), expected);
    }
}

}  // namespace
