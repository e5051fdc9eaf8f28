// Connecting, binding and reading one entry (RFC 4511, 4.2 and 4.5).
#include "connection.h"

#include <zov/runtime/zovdiagnostics.h>

#include <sys/socket.h>

#include <algorithm>

namespace zov::directory {
namespace {

constexpr char kSource[] = "zov8dirsvc";
constexpr int kDefaultTimeout = 30;
constexpr int kMaxPort = 65535;

int secondsOrDefault(int seconds) { return seconds > 0 ? seconds : kDefaultTimeout; }

// libldap takes a list of URLs, so a blank or a comma in the host could add a server or a local socket to it.
bool isHostCharacter(char c) {
    c = toLowerAscii(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == ':';
}

std::string serverUrl(std::string_view host, int port) {
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter) || port < 0 || port > kMaxPort) {
        ZOV_THROW(ZOVDIRException, ZOVDIR_ERR_DIR_OPEN_FAILED, "Invalid host or port");
    }
    const bool isIPv6 = host.find(':') != std::string_view::npos;
    return "ldap://" + (isIPv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
           std::to_string(port != 0 ? port : LDAP_PORT);
}

int socketOf(Sockbuf_IO_Desc* layer) {
    ber_socket_t socket = -1;
    ber_sockbuf_ctrl(layer->sbiod_sb, LBER_SB_OPT_GET_FD, &socket);
    return socket;
}

// libldap's own transport raises SIGPIPE when the server has gone, and blocks past any time-out on half a message.
Sockbuf_IO quietTransport{
    .sbi_setup = nullptr,
    .sbi_remove = nullptr,
    .sbi_ctrl = [](Sockbuf_IO_Desc* layer, int option, void* argument) -> int {
        return LBER_SBIOD_CTRL_NEXT(layer, option, argument);
    },
    .sbi_read = [](Sockbuf_IO_Desc* layer, void* data, ber_len_t size) -> ber_slen_t {
        return recv(socketOf(layer), data, size, MSG_DONTWAIT);
    },
    .sbi_write = [](Sockbuf_IO_Desc* layer, void* data, ber_len_t size) -> ber_slen_t {
        return send(socketOf(layer), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    },
    .sbi_close = nullptr,
};

// A name that the server's schema cannot express has no entry, and a referral says that the entry is elsewhere.
bool meansNoEntry(int result) {
    return result == LDAP_NO_SUCH_OBJECT || result == LDAP_INVALID_DN_SYNTAX || result == LDAP_REFERRAL;
}

}  // namespace

Connection::Connection(const ZOVDIRConnectInfo::LDAP& info, ber_len_t maxMessageSize)
    : timeout_(secondsOrDefault(info.getTimeout())) {
    // A server may let a name without a password in as anonymous, and call that a success (RFC 4513, 6.3.1).
    const std::string_view user = info.getUser().view();
    if (user.find('\0') != std::string_view::npos || (!user.empty() && info.getUserPassword().empty())) {
        ZOV_THROW(ZOVDIRException, ZOVDIR_ERR_INVALID_CREDENTIALS, "Invalid user, or no password");
    }
    open(info, maxMessageSize);
    bind(info);
}

void Connection::open(const ZOVDIRConnectInfo::LDAP& info, ber_len_t maxMessageSize) {
    constexpr int kError = ZOVDIR_ERR_DIR_OPEN_FAILED;
    LDAP* session = nullptr;
    check(ldap_initialize(&session, serverUrl(info.getHost().view(), info.getPort()).c_str()), kError);
    session_.reset(session);

    const auto set = [&](int option, const void* value) {
        if (ldap_set_option(session, option, value) != LDAP_OPT_SUCCESS) check(LDAP_PARAM_ERROR, kError);
    };
    const int version = info.getVersion() == ZOVDIRConnectInfo::VERSION_2 ? LDAP_VERSION2 : LDAP_VERSION3;
    const int neverDereference = LDAP_DEREF_NEVER;
    const timeval connectTimeout{secondsOrDefault(info.getConnectTimeout()), 0};
    set(LDAP_OPT_PROTOCOL_VERSION, &version);
    set(LDAP_OPT_DEREF, &neverDereference);
    set(LDAP_OPT_NETWORK_TIMEOUT, &connectTimeout);
    set(LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    set(LDAP_OPT_RESTART, LDAP_OPT_ON);
    check(ldap_connect(session), kError);

    Sockbuf* stream = nullptr;
    if (ldap_get_option(session, LDAP_OPT_SOCKBUF, &stream) != LDAP_OPT_SUCCESS ||
        ber_sockbuf_add_io(stream, &quietTransport, LBER_SBIOD_LEVEL_TRANSPORT, nullptr) != 0) {
        check(LDAP_LOCAL_ERROR, kError);
    }
    ber_sockbuf_ctrl(stream, LBER_SB_OPT_SET_MAX_INCOMING, &maxMessageSize);
}

void Connection::bind(const ZOVDIRConnectInfo::LDAP& info) {
    constexpr int kError = ZOVDIR_ERR_DIR_OPEN_FAILED;
    const std::string_view secret = asText(info.getUserPassword().bytes());
    berval password{secret.size(), const_cast<char*>(secret.data())};
    int request = 0;
    const std::string user(info.getUser().view());
    check(ldap_sasl_bind(session_.get(), user.c_str(), LDAP_SASL_SIMPLE, &password, nullptr, nullptr, &request),
          kError);

    const int result = resultOf(*receive(request, Clock::now() + timeout_, kError));
    const bool refused =
        result == LDAP_INVALID_CREDENTIALS || result == LDAP_INAPPROPRIATE_AUTH || result == LDAP_INVALID_DN_SYNTAX;
    check(result, refused ? ZOVDIR_ERR_INVALID_CREDENTIALS : kError);
}

std::vector<Values> Connection::read(const char* name, const Attributes& attributes) {
    constexpr int kError = ZOVDIR_ERR_QUERY_ENTRY_FAILED;
    Attributes terminated = attributes;
    terminated.push_back(nullptr);
    int request = 0;
    check(ldap_search_ext(session_.get(), name, LDAP_SCOPE_BASE, "(objectClass=*)",
                          const_cast<char**>(terminated.data()), 0, nullptr, nullptr, nullptr, LDAP_NO_LIMIT, &request),
          kError);

    // A base search is answered by at most one entry and then the result. Anything more could go on for ever.
    const Clock::time_point deadline = Clock::now() + timeout_;
    std::vector<Values> values(attributes.size());
    Message message = receive(request, deadline, kError);
    if (ldap_msgtype(message.get()) == LDAP_RES_SEARCH_ENTRY) {
        values = valuesOf(*message, attributes);
        message = receive(request, deadline, kError);
    }
    const int result = resultOf(*message);
    if (meansNoEntry(result)) return std::vector<Values>(attributes.size());
    check(result, kError);
    return values;
}

Connection::Message Connection::receive(int request, Clock::time_point deadline, int error) {
    const long left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) check(LDAP_TIMEOUT, error);
    timeval wait{left / 1'000'000, left % 1'000'000};

    // Asking for one request's messages would let libldap queue unsolicited ones without limit.
    LDAPMessage* received = nullptr;
    const int type = ldap_result(session_.get(), LDAP_RES_ANY, LDAP_MSG_ONE, &wait, &received);
    Message message(received);
    if (type == 0) check(LDAP_TIMEOUT, error);
    // The only unsolicited message in use is the notice of disconnection (RFC 4511, 4.4.1).
    if (type < 0 || ldap_msgid(received) != request) check(LDAP_SERVER_DOWN, error);
    return message;
}

int Connection::resultOf(LDAPMessage& message) {
    int result = LDAP_OTHER;
    const int parsed = ldap_parse_result(session_.get(), &message, &result, nullptr, nullptr, nullptr, nullptr, 0);
    return parsed == LDAP_SUCCESS ? result : parsed;
}

// ldap_get_values_len would take a malformed entry for an empty one, and miss an attribute that comes in two parts.
std::vector<Values> Connection::valuesOf(LDAPMessage& entry, const Attributes& attributes) {
    constexpr int kError = ZOVDIR_ERR_QUERY_ENTRY_FAILED;
    BerElement* opened = nullptr;
    berval name{};
    const int started = ldap_get_dn_ber(session_.get(), &entry, &opened, &name);
    const std::unique_ptr<BerElement, Release> reader(opened);
    check(started, kError);

    std::vector<Values> values(attributes.size());
    for (;;) {
        berval* first = nullptr;
        check(ldap_get_attribute_ber(session_.get(), &entry, reader.get(), &name, &first), kError);
        const std::unique_ptr<berval, Release> list(first);
        if (!name.bv_val) return values;
        for (size_t i = 0; i < attributes.size(); ++i) {
            if (!equalsIgnoringCase({name.bv_val, name.bv_len}, attributes[i])) continue;
            for (const berval* v = first; v && v->bv_val; ++v) values[i].emplace_back(v->bv_val, v->bv_len);
        }
    }
}

void Connection::check(int result, int error) {
    if (result == LDAP_SUCCESS) return;
    dropped_ = result == LDAP_SERVER_DOWN;
    ZOV_THROW(ZOVDIRException, error, ldap_err2string(result), result);
}

}  // namespace zov::directory
