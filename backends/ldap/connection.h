// One connection to an LDAP server, which may be hostile: no wait and no reply is unbounded.
#pragma once

#include <zov/revocation/zovdirmanager.h>

#include <ldap.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zov::directory {

/// Attribute descriptions, and the values of attributes.
using Attributes = std::vector<const char*>;
using Values = std::vector<std::string>;

/// Every failure is a ZOVDIRException, after which the connection must not be used again.
class Connection {
public:
    /// Connects and binds. A message that declares more than `maxMessageSize` bytes is a failure.
    Connection(const ZOVDIRConnectInfo::LDAP& info, ber_len_t maxMessageSize);

    /// The values of each of `attributes`, in that order; all empty if the server does not hold the entry.
    std::vector<Values> read(const char* name, const Attributes& attributes);

    /// Whether the last failure was the server's hanging up, as servers do on idle connections.
    bool wasDropped() const { return dropped_; }

private:
    struct Release {
        void operator()(LDAP* session) const { ldap_unbind_ext(session, nullptr, nullptr); }
        void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
        void operator()(BerElement* reader) const { ber_free(reader, 0); }
        void operator()(berval* values) const { ber_memfree(values); }
    };
    using Message = std::unique_ptr<LDAPMessage, Release>;
    using Clock = std::chrono::steady_clock;

    void open(const ZOVDIRConnectInfo::LDAP& info, ber_len_t maxMessageSize);
    void bind(const ZOVDIRConnectInfo::LDAP& info);
    Message receive(int request, Clock::time_point deadline, int error);
    int resultOf(LDAPMessage& message);
    std::vector<Values> valuesOf(LDAPMessage& entry, const Attributes& attributes);
    void check(int result, int error);

    std::unique_ptr<LDAP, Release> session_;
    std::chrono::seconds timeout_;
    bool dropped_ = false;
};

}  // namespace zov::directory
