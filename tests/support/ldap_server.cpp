// Setting up and starting slapd.
#include "support/ldap_server.h"

namespace zovtest {
namespace {

// The schema that comes with PKITS does not load in OpenLDAP 2.5, so the classes that its entries use are given here.
constexpr char kSchema[] = R"(
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
objectclass ( 1.2.840.113533.7.67.14 NAME 'entrustDNQualifierUser' AUXILIARY MAY dnQualifier )
objectclass ( 1.2.840.113533.7.67.15 NAME 'entrustNamedObject' AUXILIARY MAY ( name $ generationQualifier ) )
objectclass ( 1.2.840.113549.1.9.24.2 NAME 'naturalPerson' AUXILIARY MAY pseudonym )
objectclass ( 1.3.6.1.4.1.18227.2.1.2 NAME 'opencaEmailAddress' AUXILIARY MAY emailAddress )
moduleload back_mdb
)";

// Debian keeps the server's programs off an ordinary user's path.
constexpr char kWithServerPath[] = "PATH=\"$PATH:/usr/sbin\"; ";

// The entries refer to their certificates and CRLs as if PKITS were unpacked in /tmp.
std::string pkitsEntries() {
    constexpr std::string_view kAssumed = "file:///tmp/";
    const std::string actual = "file://" + pkitsPath("");
    std::string ldif = readFile(pkitsPath("pkits.ldif"));
    for (size_t at = 0; (at = ldif.find(kAssumed, at)) != std::string::npos; at += actual.size()) {
        ldif.replace(at, kAssumed.size(), actual);
    }
    return ldif;
}

}  // namespace

ZOVDIRConnectInfo::LDAP loopbackDirectory(int port, const char* user, std::string_view password, int timeout) {
    return {"127.0.0.1",
            port,
            timeout,
            timeout,
            false,
            user,
            viewOf(password),
            "",
            nullptr,
            ZOVDIRConnectInfo::VERSION_3,
            ZOVDIRConnectInfo::ERROR_LEVEL_DEFAULT};
}

PkitsDirectory::PkitsDirectory(std::string_view settings, std::string_view entries) {
    folder_.write("slapd.conf", kSchema + std::string(settings) +
                                    "\ndatabase mdb\ndbnosync\nmaxsize 67108864\ndirectory \"" + folder_.path() +
                                    "\"\nsuffix \"" + kSuffix + "\"\nrootdn \"" + kManager + "\"\nrootpw " + kPassword +
                                    "\n");
    folder_.write("entries.ldif", pkitsEntries() + "\n" + std::string(entries));
    folder_.run(std::string(kWithServerPath) + "slapadd -q -s -f slapd.conf -l entries.ldif");
    port_ = freePort();
    start();
}

void PkitsDirectory::start() {
    server_.emplace(std::string(kWithServerPath) + "exec slapd -d 0 -f '" + folder_ / "slapd.conf" + "' -h " + url(),
                    port_);
}

std::string PkitsDirectory::url(std::string_view rest) const {
    return "ldap://127.0.0.1:" + std::to_string(port_) + "/" + std::string(rest);
}

ZOVDIRManager* PkitsDirectory::connect() const { return ZOVDIRManager::connectDIR(loopbackDirectory(port_)); }

}  // namespace zovtest
