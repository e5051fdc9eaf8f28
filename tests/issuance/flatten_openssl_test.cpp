// The flattened view of real certificates against what openssl prints of them.
//
// Both sides are brought to the same list of facts. One `openssl storeutl -text` prints for a whole bundle what
// `openssl x509 -text` prints for each certificate, which spares the test some hundreds of processes.
#include "support/flattened.h"
#include "support/pki.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace zovtest;

namespace {

using Facts = std::multiset<std::string>;

// The position is the bit number in the flattened key usage, and the words are those openssl
// prints. A value of 5 has bits 0 and 2 set, so it gives "Digital Signature" and "Key
// Encipherment". Reordering the names breaks that match.
constexpr const char* kUsages[] = {"Digital Signature", "Non Repudiation", "Key Encipherment",
                                   "Data Encipherment", "Key Agreement",   "Certificate Sign",
                                   "CRL Sign",          "Encipher Only",   "Decipher Only"};

// Empty pieces are kept, so n separators always give n + 1 pieces, and callers index by that. The
// separator must not be empty, or the search would never advance.
std::vector<std::string> split(const std::string& text, std::string_view separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size()) {
        pieces.push_back(text.substr(start, end - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// A line of spaces only makes find_first_not_of return npos. Capping it at the size gives an empty
// string where substr would otherwise throw.
std::string trimmed(const std::string& line) { return line.substr(std::min(line.find_first_not_of(' '), line.size())); }

// openssl prints a sign and a magnitude. The one negative serial number here has a single octet.
std::string serialFact(std::string hex, bool negative) {
    // Both sides pass through here, so colons and leading zeros cannot make them differ:
    // "00:8f:01" becomes "serial 8f01". A zero serial number ends up with no digits on either
    // side.
    std::erase(hex, ':');
    return "serial " + std::string(negative ? "-" : "") + hex.substr(std::min(hex.find_first_not_of('0'), hex.size()));
}

std::string printedDate(const std::string& calendarText) {
    std::tm fields{};
    strptime(calendarText.c_str(), "%H:%M:%S %d-%m-%Y", &fields);
    char text[32];
    // %e pads the day with a space, as openssl does: "08:07:09 05-03-2024" becomes "Mar  5
    // 08:07:09 2024 GMT". The braces build the string from the buffer and the length strftime
    // returns.
    return {text, std::strftime(text, sizeof text, "%b %e %H:%M:%S %Y GMT", &fields)};
}

std::string printedAddress(const veb_cert_data_elem_t& element) {
    char text[INET_ADDRSTRLEN];
    return element.len <= 5 ? inet_ntop(AF_INET, element.data, text, sizeof text) : "not IPv4";
}

Facts ourFacts(const std::string& der) {
    ZOVASNx509Certificate certificate;
    EXPECT_EQ(readInto(certificate, der), 0);
    Flattened list;
    ZOVASNUtility::getCertData(certificate, list);

    Facts facts;
    for (const veb_cert_data_elem_t& element : list) {
        // Drops the closing NUL of a text element. The address case needs its raw octets and so
        // goes back to the element.
        const std::string text = Flattened::contentOf(element).substr(0, element.len - 1);
        switch (element.id) {
            case zov::kElementSerial:
                // Two digits from "80" up are a single octet with its sign bit set. "ff" is -1, so
                // it is negated to "01" and becomes "serial -1". A positive number with that bit
                // set has a leading zero octet and so more than two digits.
                facts.insert(text.size() == 2 && text >= "80"
                                 ? serialFact(toHex(std::string(1, static_cast<char>(-fromHex(text)[0]))), true)
                                 : serialFact(text, false));
                break;
            case zov::kElementStart: facts.insert("Not Before: " + printedDate(text)); break;
            case zov::kElementEnd: facts.insert("Not After : " + printedDate(text)); break;
            case zov::kElementMd5:
            case zov::kElementSha1:
            case zov::kElementSha256: facts.insert(text); break;
            case zov::kElementAltMail: facts.insert("email:" + text); break;
            case zov::kElementAltDns: facts.insert("DNS:" + text); break;
            case zov::kElementAltUri: facts.insert("URI:" + text); break;
            // Only the presence of a directory name is compared, not how each side spells it. The
            // multiset still makes the number of such names count.
            case zov::kElementAltDirectory: facts.insert("DirName"); break;
            case zov::kElementAltAddress: facts.insert("IP Address:" + printedAddress(element)); break;
            case zov::kElementDistributionPoint:
                facts.insert(text.find("://") == std::string::npos ? "point DirName" : "point URI:" + text);
                break;
            case zov::kElementKeyUsage:
                for (size_t bit = 0; bit < std::size(kUsages); ++bit) {
                    if (std::stoi(text) >> bit & 1) facts.insert(kUsages[bit]);
                }
                break;
            default: break;
        }
    }
    return facts;
}

// The lines of an extension's value, which are indented further than its heading.
std::string section(const std::vector<std::string>& lines, size_t heading) {
    std::string text;
    for (size_t i = heading + 1; i < lines.size(); ++i) {
        // Blank lines do not end the value. The first other line indented by less than 16 spaces
        // does.
        if (!lines[i].empty() && !lines[i].starts_with(std::string(16, ' '))) break;
        text += lines[i] + "\n";
    }
    return text;
}

// Depending on the version, a line break or just indentation comes between a name and the next label.
void addDistributionPoints(Facts& facts, const std::string& text) {
    bool inFullName = false;
    for (const std::string& line : split(text, "\n")) {
        for (const std::string& item : split(line, "    ")) {
            const std::string word = trimmed(item);
            // The state lasts across lines until another label ends it, so names listed under a
            // different label than "Full Name:" are not counted as points.
            if (word.ends_with(':')) inFullName = word == "Full Name:";
            if (inFullName && word.starts_with("URI:")) facts.insert("point " + word);
            if (inFullName && word.starts_with("DirName:")) facts.insert("point DirName");
        }
    }
}

Facts printedFacts(const std::string& printed) {
    Facts facts;
    const std::vector<std::string> lines = split(printed, "\n");
    // Stopping one short of the end keeps lines[i + 1] valid.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string line = trimmed(lines[i]), next = trimmed(lines[i + 1]);
        if (line == "Serial Number:") {
            // A long serial number stands on its own line, with "(Negative)" before the digits if
            // it is below zero. The split then gives two pieces, and the digits are in the last
            // one either way.
            const std::vector<std::string> pieces = split(next, "(Negative)");
            facts.insert(serialFact(pieces.back(), pieces.size() > 1));
        } else if (line.starts_with("Serial Number: ")) {
            // The short form is like "5 (0x5)" or "-1 (-0x1)". What follows "0x" is the digits and
            // a closing bracket, which is cut off.
            const std::string hex = split(line, "0x").at(1);
            facts.insert(serialFact(hex.substr(0, hex.size() - 1), line.find('-') != std::string::npos));
        } else if (line == "Validity") {
            facts.insert({next, trimmed(lines.at(i + 2))});
        } else if (line.starts_with("X509v3 Key Usage:") || line.starts_with("X509v3 Subject Alternative Name:")) {
            for (const std::string& item : split(next, ", ")) {
                facts.insert(item.starts_with("DirName:") ? "DirName" : item);
            }
        } else if (line.starts_with("X509v3 CRL Distribution Points:")) {
            addDistributionPoints(facts, section(lines, i));
        }
    }
    return facts;
}

void expectAgreement(const std::vector<std::string>& files) {
    // A wrong path or an empty directory would otherwise pass without comparing anything.
    ASSERT_GT(files.size(), 100u);
    const TempDir dir;
    std::vector<std::string> ders;
    std::string bundle, names;
    for (const std::string& file : files) {
        const std::string content = readFile(file);
        ders.push_back(content.starts_with("-----") ? pemBodies(content).at(0) : content);
        bundle += pemOf("CERTIFICATE", ders.back());
        // The files are named 1, 2, 3 and so on, from the size after the push above. The leading
        // space also parts the first name from the digest option below.
        names += " " + std::to_string(ders.size());
        dir.write(std::to_string(ders.size()), ders.back());
    }
    dir.write("bundle.pem", bundle);
    const auto printed = split(dir.run("openssl storeutl -certs -text -noout bundle.pem"), "\nCertificate:\n");
    // The text before the first heading is a piece too, hence the extra one, and file i is found
    // at printed[i + 1].
    ASSERT_EQ(printed.size(), files.size() + 1);
    std::vector<std::vector<std::string>> digests;
    for (const char* digest : {"md5", "sha1", "sha256"}) {
        digests.push_back(split(dir.run("openssl dgst -r -" + (digest + names)), "\n"));
    }

    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        Facts theirs = printedFacts(printed[i + 1]);
        // With -r each line starts with the digest and a space, one line per file in the order of
        // the names.
        for (const auto& lines : digests) theirs.insert(split(lines.at(i), " ")[0]);
        // A certificate that throws fails alone, and the loop goes on to the next.
        EXPECT_NO_THROW(EXPECT_EQ(ourFacts(ders[i]), theirs));
    }
}

TEST(FlattenLikeOpenssl, Pkits) { expectAgreement(listFiles(pkitsPath("certs"), ".crt")); }

TEST(FlattenLikeOpenssl, SystemRoots) { expectAgreement(caCertificateFiles()); }

}  // namespace
