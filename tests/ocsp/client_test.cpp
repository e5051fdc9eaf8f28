// What the OCSP client puts on the wire, and where it refuses to go.

#include "http/client.h"
#include "support/http_server.h"

#include <zov/ocsp/zovocspclient.h>

#include <gtest/gtest.h>

namespace zovtest {
namespace {

// Sends requests through the OCSP client and gathers result code, body and max-age into one
// Outcome to compare. One test talks to a real HTTP server and reads back what it recorded; the
// others plug in a scripted agent, which shows whether and how the client called it.
Outcome ask(ZOVOcspClient& client, std::string_view url, std::string_view request) {
    ZOVBuffer response;
    int maxAge = 0;
    const int result = client.getHttpResponse(bufferOf(url), bufferOf(request), response, maxAge, false);
    return {result, bytesOf(response), maxAge};
}

TEST(OcspClient, EscapesAGetAndLabelsAPost) {
    const HttpServer server(httpReply("answer", "Cache-Control: max-age=120\r\n"));
    ZOVOcspClient client(1000, false, false, 30, 30, false);
    const Outcome got = ask(client, server.url("/ocsp"), "MEIw+/=");
    EXPECT_EQ(std::tuple(got.result, got.body, got.maxAge), std::tuple(0, "answer", 120));
    client.setViaPost(true);
    EXPECT_EQ(ask(client, server.url("/ocsp"), binaryBody(300)).result, 0);

    const std::vector<HttpRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The request becomes the last part of the path, so its own slash must be escaped or it would
    // split that part in two.
    EXPECT_EQ(seen[0].method + " " + seen[0].target, "GET /ocsp/MEIw%2b%2f%3d");
    EXPECT_EQ(seen[1].method + " " + seen[1].target, "POST /ocsp");
    EXPECT_EQ(seen[1].headers.at("content-type"), "application/ocsp-request");
    EXPECT_EQ(seen[1].body, binaryBody(300));
}

TEST(OcspClient, RefusesAllButHttpAlsoAfterAnHttpUrl) {
    int sent = 0;
    ZOVOcspClient client(agentThat([&](auto&) { return ++sent, 0; }), kNoCurl, 1000, true, false, 30, 30, false);
    using namespace std::string_literals;
    // The s suffix keeps the bytes behind an embedded NUL, where a plain literal would end and
    // look like a valid URL.
    for (const std::string& url : {"https://a/"s, "file:/etc/passwd"s, "file:///etc/passwd"s, "file:/x?http://a/"s,
                                   "a.example/ocsp"s, ""s, "http://a/\0b"s, "\0http://a/"s}) {
        sent = 0;
        // A good URL goes first, so that a client which remembered its approval would let the next
        // one through. The count of 1 below is this request.
        EXPECT_EQ(ask(client, "HTTP://a/", "x").result, 0);
        EXPECT_EQ(ask(client, url, "x").result, ZOV_HTTPCLN_ERR_NOT_SUPPROTED) << url;
        EXPECT_EQ(sent, 1) << url;
    }
}

TEST(OcspClient, DuplicateKeepsAgentProxyMethodAndLimits) {
    const auto agent = agentThat([](const ZOVCURLAgent& self) { return self.response = "too long", 0; });
    // The reply has 8 characters against a limit of 4, so the copy's error proves that it took
    // over the limit.
    ZOVOcspClient client(agent, kNoCurl, 4, true, true, 30, 10, false);
    client.setProxy("proxy.example", 8080);
    const std::unique_ptr<ZOVOcspClient> copy(client.duplicate());
    EXPECT_EQ(ask(*copy, "http://a/", "x").result, ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR);
    EXPECT_TRUE(agent->isPost);
    EXPECT_EQ(agent->proxy, "proxy.example:8080");
    EXPECT_EQ(std::pair(copy->getTimeout(), copy->getConnectTimeout()), std::pair(30L, 10L));
}

}  // namespace
}  // namespace zovtest
