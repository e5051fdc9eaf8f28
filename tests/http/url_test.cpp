// Taking URLs apart.
#include <zov/http/zovurl.h>

#include <gtest/gtest.h>

namespace {

TEST(Url, SplitsATextWhateverWasParsedBefore) {
    const struct {
        const char* text;
        ZOVURL::Protocol protocol;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://host", ZOVURL::PROTOCOL_HTTP, "host", 80, ""},
        {"HTTPS://Srv:8443/a/b?x=1", ZOVURL::PROTOCOL_HTTPS, "Srv", 8443, "/a/b?x=1"},
        {"https://host/a:1", ZOVURL::PROTOCOL_HTTPS, "host", 443, "/a:1"},
        {"ftp://host:65535", ZOVURL::PROTOCOL_FTP, "host", 65535, ""},
        {"ldap://[fe80::1]:1389/o=x", ZOVURL::PROTOCOL_LDAP, "fe80::1", 1389, "/o=x"},
        {"ldap://[fe80::1]", ZOVURL::PROTOCOL_LDAP, "fe80::1", 389, ""},
        {"http://[fe80::1", ZOVURL::PROTOCOL_HTTP, "", 80, ""},
        {"http://host?x=/1", ZOVURL::PROTOCOL_HTTP, "host", 80, ""},
        {"http://host:81?x", ZOVURL::PROTOCOL_HTTP, "host", 81, ""},
        {"http://host#frag", ZOVURL::PROTOCOL_HTTP, "host#frag", 80, ""},
        {"http://user:secret@host/", ZOVURL::PROTOCOL_HTTP, "user", 0, "/"},
        {"http://host:70000/", ZOVURL::PROTOCOL_HTTP, "host", 0, "/"},
        {"http://host:-1/", ZOVURL::PROTOCOL_HTTP, "host", 0, "/"},
        {"http://:81/x", ZOVURL::PROTOCOL_HTTP, "", 80, ""},
        {"http://", ZOVURL::PROTOCOL_HTTP, "", 80, ""},
        {"file:///etc/hosts", ZOVURL::PROTOCOL_FILE, "", 0, ""},
        {"gopher://host/x", ZOVURL::PROTOCOL_NONE, "", 0, ""},
        {"host/path", ZOVURL::PROTOCOL_NONE, "", 0, ""},
        {"C://dir/file", ZOVURL::PROTOCOL_NONE, "", 0, ""},
        {"\xC3\xA9http://host", ZOVURL::PROTOCOL_NONE, "", 0, ""},
        {nullptr, ZOVURL::PROTOCOL_NONE, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        ZOVURL url("http://earlier:8080/earlier");
        url.setURL(c.text);
        url.setURL(url.getURL());
        EXPECT_STREQ(url.getURL(), c.text);
        EXPECT_EQ(url.protocol, c.protocol);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.path, c.path);
    }
}

}  // namespace
