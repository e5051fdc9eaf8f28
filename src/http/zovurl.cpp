// Taking a URL apart.
#include <zov/http/zovurl.h>

#include <cstdlib>
#include <limits>

namespace {

struct Scheme {
    std::string_view name;
    ZOVURL::Protocol protocol;
    unsigned short port;
};

constexpr Scheme kSchemes[] = {
    {"http", ZOVURL::PROTOCOL_HTTP, 80}, {"https", ZOVURL::PROTOCOL_HTTPS, 443}, {"ftp", ZOVURL::PROTOCOL_FTP, 21},
    {"file", ZOVURL::PROTOCOL_FILE, 0},  {"ldap", ZOVURL::PROTOCOL_LDAP, 389},
};

// A number out of range must not wrap round to some other service's port; nothing listens on 0.
unsigned short readPort(std::string_view text) {
    const long number = std::strtol(std::string(text).c_str(), nullptr, 10);
    return number >= 0 && number <= std::numeric_limits<unsigned short>::max() ? static_cast<unsigned short>(number)
                                                                               : 0;
}

}  // namespace

ZOVURL::ZOVURL(const ZOVString& text) { store(text); }

void ZOVURL::setURL(const char* text) { store(text); }

const char* ZOVURL::getURL() const { return url_.empty() ? nullptr : url_.c_str(); }

// Drive paths and other texts that are no URL need no test of their own: they do not begin with a known scheme.
void ZOVURL::store(ZOVString text) {
    ParseURL(text);
    url_ = std::move(text);
}

void ZOVURL::setProtocol(const ZOVString& scheme) {
    protocol = PROTOCOL_NONE;
    port = 0;
    for (const Scheme& known : kSchemes) {
        if (zov::equalsIgnoringCase(scheme.view(), known.name)) {
            protocol = known.protocol;
            port = known.port;
        }
    }
}

void ZOVURL::ParseURL(ZOVString text) {
    constexpr std::string_view kAfterScheme = "://";
    const size_t schemeEnd = text.view().find(kAfterScheme);
    host.clear();
    path.clear();
    setProtocol(schemeEnd == ZOVString::npos ? ZOVString() : text.substr(0, schemeEnd));
    if (protocol != PROTOCOL_NONE) parseAuthorityAndPath(text.view().substr(schemeEnd + kAfterScheme.size()));
}

void ZOVURL::parseAuthorityAndPath(std::string_view rest) {
    constexpr size_t npos = std::string_view::npos;
    const bool bracketed = rest.starts_with('[');
    const size_t hostEnd = bracketed ? rest.find(']') : rest.find_first_of(":/?");
    if (hostEnd == (bracketed ? npos : 0)) return;
    host = ZOVString(bracketed ? rest.substr(1, hostEnd - 1) : rest.substr(0, hostEnd));

    const size_t authorityEnd = rest.find_first_of("/?", hostEnd);
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (const size_t colon = authority.find(':', hostEnd); colon != npos) port = readPort(authority.substr(colon + 1));
    if (authorityEnd != npos && rest[authorityEnd] == '/') path = ZOVString(rest.substr(authorityEnd));
}
