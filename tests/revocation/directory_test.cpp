// The directory source against slapd, and against servers that misbehave.
#include "sources.h"
#include "support/expect.h"
#include "support/ldap_server.h"
#include "support/own_process.h"

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovdirdatasrc.h>
#include <zov/runtime/zovlibrarymanager.h>

#include <algorithm>
#include <map>

using namespace zovtest;

namespace {

// The entry's name in the escaped form that a URL needs, without the leading slash.
constexpr char kGoodCaUrlPath[] = "cn=Good%20CA,o=Test%20Certificates%202011,c=US";

using Entry = std::map<std::string, Ders>;

/// Every entry by the name that the server gives it, as ldapsearch reads it.
std::map<std::string, Entry> searchAll(const PkitsDirectory& directory) {
    // Unwrapped output puts each value on one line, which the line-by-line parsing below depends
    // on.
    std::istringstream ldif(
        run("ldapsearch -x -LLL -o ldif-wrap=no -H " + directory.url() + " -b '" + PkitsDirectory::kSuffix + "'"));
    std::map<std::string, Entry> entries;
    Entry* entry = nullptr;
    for (std::string line; std::getline(ldif, line);) {
        if (line.starts_with("dn: ")) entry = &entries[line.substr(4)];
        // The double colon marks a base64 value. The mark is 10 characters long, so
        // "cACertificate;binary:: MII" gives the key "cACertificate" and the value "MII".
        const size_t mark = line.find(";binary:: ");
        if (mark == std::string::npos) continue;
        const std::string block = "-----BEGIN X-----\n" + line.substr(mark + 10) + "\n-----END X-----\n";
        (*entry)[line.substr(0, mark)].push_back(pemBodies(block).at(0));
    }
    return entries;
}

// Everything in PKITS's pairs has a length of two octets.
Ders halvesOf(const std::string& pair) {
    Ders halves;
    // Skips the 4 octets of the outer header, then 4 more before each half: a tag, the octet 82
    // and the length. A length of 0310 is 784, so a half that starts at 4 is followed by one at
    // 792. The step reads halves.back(), which the body has just pushed.
    for (size_t at = 4; at < pair.size(); at += 4 + halves.back().size()) {
        halves.push_back(pair.substr(at + 4, std::stoul(toHex(pair.substr(at + 2, 2)), nullptr, 16)));
    }
    return halves;
}

// Keeps the first occurrence of a certificate that is also in a pair. The order matters, as the
// caller compares whole lists: the entry's own certificates come first, then the halves of the
// pairs. Reading an absent attribute through [] just adds an empty list.
Ders caCertificatesOf(Entry& entry) {
    Ders all;
    const auto add = [&](const Ders& certificates) {
        for (const std::string& der : certificates) {
            if (std::find(all.begin(), all.end(), der) == all.end()) all.push_back(der);
        }
    };
    add(entry["cACertificate"]);
    for (const std::string& pair : entry["crossCertificatePair"]) add(halvesOf(pair));
    return all;
}

// Names put in capitals show that the lookup does not depend on the case of the stored name.
std::string inCapitals(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), zov::toUpperAscii);
    return text;
}

TEST(Directory, GivesWhatLdapsearchGivesForEveryEntryOfPkits) {
    const PkitsDirectory directory("sizelimit unlimited");
    ZOVDIRDataSource source(directory.connect());
    auto entries = searchAll(directory);
    // Stops here if the search came back short, since the loop would otherwise pass on whatever
    // few entries it got.
    ASSERT_EQ(entries.size(), 425U);

    for (auto& [text, entry] : entries) {
        SCOPED_TRACE(text);
        // The name is taken from a certificate where there is one, as validation does. One entry holds another
        // CA's certificate on purpose.
        const Ders& own = entry[entry.contains("userCertificate") ? "userCertificate" : "cACertificate"];
        // This is the entry with the other CA's certificate; its subject would lead the lookup to
        // a different entry.
        const bool byText = own.empty() || text.starts_with("cn=Good CA Root,");
        const std::string subject = byText ? "" : namesInCertificate(own[0]).subject;
        // Without a certificate or a CRL there is nothing to look up that would tell a right
        // answer from an empty one.
        if (own.empty() && !entry.contains("certificateRevocationList")) continue;
        // An empty name still encodes to two octets, 30 00, so a longer subject is a real one.
        // Otherwise the entry's own name is used.
        const auto name = subject.size() > 2 ? nameFromDer(subject) : nameFromText(inCapitals(text));
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole certificates and lists.
        EXPECT_TRUE(take(source.getCACertificates(*name)) == caCertificatesOf(entry));
        EXPECT_TRUE(take(source.getUserCertificates(*name)) == entry["userCertificate"]);
        EXPECT_TRUE(take(source.getARLs(*name)) == entry["authorityRevocationList"]);
        EXPECT_TRUE(take(source.getCRLs(*name)) == entry["certificateRevocationList"]);
    }
}

TEST(Directory, GivesNothingForNamesThatItDoesNotHoldAndFollowsNoReferral) {
    // The referral leads to a second running server that does hold the CRL, so following it would
    // give a list instead of nothing.
    const PkitsDirectory elsewhere;
    const PkitsDirectory directory("",
                                   "dn: CN=Moved,O=Test Certificates 2011,C=US\nobjectClass: referral\n"
                                   "objectClass: extensibleObject\ncn: Moved\nref: " +
                                       elsewhere.url(kGoodCaUrlPath) + "\n");
    ZOVDIRDataSource source(directory.connect());
    // Wildcards and filter syntax have to count as plain characters of a name. Pasted into a
    // filter unescaped, "Good*" or the one with parentheses could match a real entry.
    for (const char* name : {"Nobody", "*", "Good*", "x)(cn=Good CA", "Moved"}) {
        EXPECT_EQ(take(source.getCRLs(*pkitsName(name))), Ders()) << name;
    }
    // This is a single common name with commas in its value. Without escaping it would read as the
    // three parts of Good CA's real name and find its CRL.
    EXPECT_EQ(take(source.getCRLs(*nameFromDer(commonNameDer("Good CA,O=Test Certificates 2011,C=US")))), Ders());
    EXPECT_EQ(take(source.getCRLs(*nameFromText("1.2.3.4=unknown"))), Ders());
    EXPECT_EQ(take(source.getCACertificates(ZOVASNx500Name())), Ders());

    // The value is a UniversalString with the code point FFFFFFFF, far above the highest one,
    // 10FFFF. Such a name has no text form, and that is reported as an error, not as an empty
    // answer.
    const std::string notUnicode = tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603550403 1c04ffffffff"))));
    EXPECT_ZOV_THROW(source.getCRLs(*nameFromDer(notUnicode)), ZOVDIRException, ZOVDIR_ERR_QUERY_ENTRY_FAILED);
}

TEST(Directory, BindsWithThePasswordButNeverAtAHostThatAUrlNames) {
    // Anonymous clients may do no more than log in under this rule, so a CRL that arrives proves
    // that the bind took place.
    const PkitsDirectory directory("access to * by users read by anonymous auth");
    const auto connect = [&](std::string_view password) {
        return ZOVDIRManager::connectDIR(loopbackDirectory(directory.port(), PkitsDirectory::kManager, password));
    };
    EXPECT_ZOV_THROW(connect("wrong"), ZOVDIRException, ZOVDIR_ERR_INVALID_CREDENTIALS);
    // LDAP treats a simple bind with a name and an empty password as anonymous, so it must not
    // pass for a login.
    EXPECT_ZOV_THROW(connect(""), ZOVDIRException, ZOVDIR_ERR_INVALID_CREDENTIALS);

    const Ders good{pkitsCrl("GoodCACRL")};
    // The source that is duplicated ends with this statement, so the duplicate has to work without
    // it.
    const std::unique_ptr<ZOVDataSource> source(ZOVDIRDataSource(connect(PkitsDirectory::kPassword)).duplicate());
    EXPECT_EQ(take(source->getCRLs(*pkitsName("Good CA"))), good);
    // A URL without a host goes to the configured server and benefits from its login.
    EXPECT_EQ(take(source->getViaURI(std::string("ldap:///") + kGoodCaUrlPath)), good);
    // This is the same server, but now the URL names it. The password is not used there, so the
    // access rule refuses the read with LDAP's result code 50.
    EXPECT_ZOV_THROW(source->getViaURI(directory.url(kGoodCaUrlPath)), ZOVDIRException, ZOVDIR_ERR_QUERY_ENTRY_FAILED,
                     "Insufficient access: error 50");
}

TEST(Directory, ReadsTheListsAtLdapUrlsOnly) {
    const PkitsDirectory directory;
    ZOVDIRDataSource source(directory.connect());
    const std::string url = directory.url(kGoodCaUrlPath);
    const Ders good{pkitsCrl("GoodCACRL")};
    // The scheme and the attribute may be in any case, the binary option may be left out, and the
    // filter is ignored. With "sub" the base entry alone is still read, and it holds no list.
    // Other schemes give an empty answer without an error.
    const std::pair<std::string, Ders> cases[] = {
        {url, good},
        {"LDAP" + url.substr(4) + "?certificaterevocationlist", good},
        {url + "?cn,certificateRevocationList;binary?base?(cn=ignored)", good},
        {url + "?authorityRevocationList;binary", {}},
        {url + "?cACertificate;binary", {}},
        {directory.url("o=Test%20Certificates%202011,c=US??sub"), {}},
        {"ldapi" + url.substr(4), {}},
        {"http" + url.substr(4), {}},
        {"", {}},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(take(source.getViaURI(uri)), expected) << uri;

    for (const std::string& uri : {url + "????" + "!unknown", url + "%00x", url + '\0', std::string("ldap://[/")}) {
        EXPECT_ZOV_THROW(source.getViaURI(uri), ZOVDIRException, ZOVDIR_ERR_QUERY_ENTRY_FAILED) << uri;
    }
    for (const std::string& host : {"127.0.0.1:" + std::to_string(directory.port() + 65536),
                                    std::string("a%20ldapi%3A%2F%2F"), "127.0.0.1:" + std::to_string(freePort())}) {
        EXPECT_ZOV_THROW(source.getViaURI("ldap://" + host + "/c=US"), ZOVDIRException, ZOVDIR_ERR_DIR_OPEN_FAILED);
    }
}

TEST(Directory, TakesAHugeCrlOnlyFromTheConfiguredServer) {
    const std::string algorithm = fromHex("300d 06092a864886f70d01010b 0500");
    // One revoked entry with a serial number of 8 << 20, or 8,388,608, octets makes the list huge
    // while its structure stays that of a CRL.
    const std::string entries = tlv(0x30, tlv(0x30, tlv(0x02, std::string(8 << 20, 1)) + tlv(0x17, "200101000000Z")));
    const std::string list = tlv(0x30, algorithm + commonNameDer("Huge") + tlv(0x17, "200101000000Z") + entries);
    const std::string crl = tlv(0x30, list + algorithm + fromHex("0302 0001"));
    const TempDir folder;
    // The LDIF refers to the CRL by file, so the folder is declared first and outlives the server.
    const PkitsDirectory directory("",
                                   "dn: CN=Huge,O=Test Certificates 2011,C=US\nobjectClass: cRLDistributionPoint\n"
                                   "cn: Huge\ncertificateRevocationList;binary:< file://" +
                                       folder.write("huge.crl", crl) + "\n");
    ZOVDIRDataSource source(directory.connect());
    EXPECT_TRUE(take(source.getCRLs(*pkitsName("Huge"))) == Ders{crl});
    // The entry that was just read in full is refused when a URL names the host.
    EXPECT_ZOV_THROW(source.getViaURI(directory.url("cn=Huge,o=Test%20Certificates%202011,c=US")), ZOVDIRException,
                     ZOVDIR_ERR_QUERY_ENTRY_FAILED);
}

TEST(Directory, OutlivesItsServerAndTheCacheInFrontNeedsNone) {
    PkitsDirectory directory;
    // Kept for the validateConnection calls further down. The test does not delete it, so it may
    // be used only while the source lives.
    ZOVDIRManager* const manager = directory.connect();
    ZOVDIRDataSource source(manager);
    ZOVCRLCacheManager cache(source, 0, 0);
    const auto name = pkitsName("Good CA");
    const Ders good{pkitsCrl("GoodCACRL")};
    // The replaced time() already includes clockOffset, so this sum is right only while the offset
    // is still 0.
    clockOffset = 1'600'000'000 - time(nullptr);  // While the CRLs of PKITS are current.
    // Fills the cache with an empty answer too, which has to remain an answer once the server is
    // gone.
    EXPECT_EQ(take(cache.getARLs(*name)), Ders());
    EXPECT_EQ(take(cache.getCRLs(*name)), good);

    directory.stop();
    directory.start();
    // The restart cut the old connection, so this lookup has to open a new one by itself.
    EXPECT_EQ(take(source.getCRLs(*name)), good);
    EXPECT_TRUE(manager->validateConnection());

    directory.stop();
    EXPECT_ZOV_THROW(source.getCRLs(*name), ZOVDIRException, ZOVDIR_ERR_DIR_OPEN_FAILED);
    EXPECT_FALSE(manager->validateConnection());
    // The source has just failed for the same name, so both answers can come only from the cache.
    EXPECT_EQ(take(cache.getARLs(*name)), Ders());
    EXPECT_EQ(take(cache.getCRLs(*name)), good);
    // No fixture restores the clock for the tests that follow.
    clockOffset = 0;
}

TEST(Directory, GivesUpOnServersThatMisbehave) {
    // Wraps an operation as an LDAP message with a one-octet id. The replies count on the client
    // numbering its bind 1 and its search 2.
    const auto message = [](char id, const std::string& operation) {
        return tlv(0x30, tlv(0x02, {&id, 1}) + operation);
    };
    // Result code 0 with an empty name and an empty text, the body that the bind, search and
    // notice replies share.
    const std::string success = fromHex("0a0100 0400 0400");
    const std::string bound = message(1, tlv(0x61, success));
    const std::string attribute = tlv(0x04, "certificateRevocationList;binary") + tlv(0x31, tlv(0x04, "no CRL"));
    const std::string entry = tlv(0x64, tlv(0x04, "") + tlv(0x30, tlv(0x30, attribute)));
    // The half message promises 1000 hex, or 4096, octets and sends 4. In the malformed entry an
    // inner sequence claims 5 octets where 1 is left. Tag 64 is a search entry, 65 the end of a
    // search, and 78 under id 0 a notice that nobody asked for.
    const struct {
        const char* fault;
        std::string toBind, toSearch;
        bool endless;
    } cases[] = {
        {"silence", "", "", false},
        {"half a message", bound, fromHex("3084 00001000 020102 64"), false},
        {"a huge length", bound, fromHex("3084 7fffffff 020102 64") + std::string(4000, 'x'), true},
        {"endless entries", bound, message(2, entry), true},
        {"endless notices", bound, message(0, tlv(0x78, success)), true},
        {"endless answers to another request", bound, message(9, tlv(0x65, success)), true},
        {"a value that is no CRL", bound, message(2, entry) + message(2, tlv(0x65, success)), false},
        {"a malformed entry", bound,
         message(2, tlv(0x64, fromHex("0400 3003 300504"))) + message(2, tlv(0x65, success)), false},
        {"a result that is no success", bound, message(2, tlv(0x65, fromHex("0a0133 0400 0400"))), false},
    };
    const TempDir folder;
    // Answers the first request with one reply and the second with the other; an empty reply sends
    // nothing. The endless cases then repeat the last reply. The final loop holds the connection
    // open, so the client must give up by itself instead of seeing it close.
    const std::string script = folder.write("server.py", R"(
import socketserver, sys
class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            for reply in sys.argv[2:4]:
                if not self.request.recv(4096): return
                self.request.sendall(bytes.fromhex(reply))
            while sys.argv[4] == '1': self.request.sendall(bytes.fromhex(reply))
            while self.request.recv(4096): pass
        except OSError: pass
socketserver.ThreadingTCPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
)");
    for (const auto& c : cases) {
        const int port = freePort();
        // The quotes keep an empty reply as an argument of its own, so the later ones do not move.
        // The flag becomes "1" or "0", as the script expects.
        const ServerProcess server("exec python3 " + script + " " + std::to_string(port) + " '" + toHex(c.toBind) +
                                       "' '" + toHex(c.toSearch) + "' " + std::to_string(c.endless),
                                   port);
        // Connecting and searching share one lambda because the fault may surface in either.
        // Without an answer to the bind the directory counts as not opened; in the other cases the
        // query fails.
        const auto lookUp = [&] {
            ZOVDIRDataSource source(ZOVDIRManager::connectDIR(loopbackDirectory(port, "", "", 2)));
            take(source.getCRLs(*pkitsName("Good CA")));
        };
        EXPECT_ZOV_THROW(lookUp(), ZOVDIRException,
                         c.toBind.empty() ? ZOVDIR_ERR_DIR_OPEN_FAILED : ZOVDIR_ERR_QUERY_ENTRY_FAILED)
            << c.fault;
    }
}

TEST(Directory, ReportsAMissingBackEndAndDoesNotTryToLoadItAgain) {
    if (ranInInstallationOf({})) return;
    const ZOVDIRConnectInfo::LDAP info = loopbackDirectory(freePort());
    EXPECT_ZOV_THROW(ZOVDIRManager::connectDIR(info), ZOVException, ZOV_ERR_LOAD_LIBRARY_FAILED);
    // The second attempt differs in type, code and message from the first, which shows that it
    // reports the remembered failure.
    EXPECT_ZOV_THROW(ZOVDIRManager::connectDIR(info), ZOVDIRException, ZOVDIR_ERR_INVALID_IMPL_LIBRARY, "");
}

TEST(Directory, ReportsABackEndThatGivesNoManager) {
    ZOV_TEST_IN_OWN_PROCESS();
    // The registration stands in for a back end that is found but returns null. It has to live
    // until connectDIR has run.
    const ZOVLibraryManager::Registration useless("zov8dirsvc", [](void*) -> void* { return nullptr; });
    EXPECT_ZOV_THROW(ZOVDIRManager::connectDIR(loopbackDirectory(freePort())), ZOVDIRException,
                     ZOVDIR_ERR_INVALID_IMPL_LIBRARY, "");
}

TEST(Directory, NeedsAManagerAndKeepsItsPasswordSensitive) {
    EXPECT_ZOV_THROW(ZOVDIRDataSource{nullptr}, ZOVException, ZOV_ERR_INVALID_ARGUMENT, "dirMgrPtr is NULL");

    ZOVDIRConnectInfo::LDAP info = loopbackDirectory(389, "CN=A", "first");
    const std::unique_ptr<ZOVDIRConnectInfo::OBJECT> copy(info.duplicate());
    // The new password is empty and comes from a plain view, yet the field stays marked as
    // sensitive. The copy made before keeps "first", so the two do not share the value.
    info.setUserPassword(viewOf(""));
    EXPECT_EQ(bytesOf(info.getUserPassword()), "");
    EXPECT_EQ(bytesOf(copy->getUserPassword()), "first");
    EXPECT_TRUE(info.getUserPassword().isSensitiveData() && copy->getUserPassword().isSensitiveData());
}

}  // namespace
