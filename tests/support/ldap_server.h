// OpenLDAP's slapd on loopback, serving the directory of NIST's PKITS.
#pragma once

#include "support/support.h"

#include <zov/revocation/zovdirmanager.h>

#include <optional>

namespace zovtest {

/// Connect information for a port on loopback.
ZOVDIRConnectInfo::LDAP loopbackDirectory(int port, const char* user = "", std::string_view password = "",
                                          int timeout = 0);

/// Anyone may read it, unless the settings say otherwise.
class PkitsDirectory {
public:
    static constexpr char kSuffix[] = "O=Test Certificates 2011,C=US";
    static constexpr char kManager[] = "CN=Manager,O=Test Certificates 2011,C=US";
    static constexpr char kPassword[] = "directory-secret";

    /// `settings` are global lines of slapd.conf, and `entries` more LDIF records.
    explicit PkitsDirectory(std::string_view settings = "", std::string_view entries = "");

    int port() const { return port_; }
    /// "ldap://127.0.0.1:PORT/" and the rest.
    std::string url(std::string_view rest = "") const;
    /// A new anonymous manager, which the caller owns: `ZOVDIRDataSource source(directory.connect())`.
    ZOVDIRManager* connect() const;

    /// Kill the server, and start it again on the same port.
    void stop() { server_.reset(); }
    void start();

private:
    TempDir folder_;
    int port_ = 0;
    std::optional<ServerProcess> server_;
};

}  // namespace zovtest
