// The HTTP client, through libcurl and through an agent.
#include "client.h"
#include "support/expect.h"
#include "support/http_server.h"

#include <climits>

using namespace zovtest;

namespace {

constexpr int kTooBig = ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR;

std::string loopback(int port, const char* scheme = "http") {
    return scheme + ("://127.0.0.1:" + std::to_string(port));
}

// Serves the files of its folder, and answers a POST with its content type and its body.
constexpr char kPythonPeer[] = R"(
import http.server, os, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.send_response(200)
        self.end_headers()
        self.wfile.write(self.headers["Content-Type"].encode() + body)
    def log_message(self, *_): pass
os.chdir(os.path.dirname(__file__))
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
)";

TEST(HttpClient, ExchangesBinaryBodiesWithAnIndependentServer) {
    const TempDir dir;
    const std::string body = binaryBody(70'000);
    dir.write("ca.crl", body);
    const int port = freePort();
    const ServerProcess peer("exec python3 " + dir.write("peer.py", kPythonPeer) + " " + std::to_string(port), port);
    Client client(100'000, 30, 0, false);

    const Outcome got = client.fetch(loopback(port), "ca.crl");
    EXPECT_EQ(got.result, 0);
    EXPECT_TRUE(got.body == body);

    const Outcome missing = client.fetch(loopback(port) + "/missing");
    EXPECT_EQ(missing.result, 0);
    EXPECT_NE(missing.body.find("404"), std::string::npos);

    client.setViaPost(true);
    const Outcome posted = client.fetch(loopback(port), body, "Content-Type: application/ocsp-request");
    EXPECT_EQ(posted.result, 0);
    EXPECT_TRUE(posted.body == "application/ocsp-request" + body);
}

TEST(HttpClient, GoesThroughItsProxy) {
    const std::string body = binaryBody(300);
    const HttpServer proxy(httpReply(body));
    Client client(ZOVSharedPtr<ZOVCURLAgent>(), "libnothing.so.0", 300, 30, 0, false);
    client.setProxy("127.0.0.1", proxy.port());

    EXPECT_EQ(client.fetch("http://ca.invalid/", "a%2b").body, body);
    client.setViaPost(true);
    EXPECT_EQ(client.fetch("http://ca.invalid/ocsp", body).body, body);

    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "GET http://ca.invalid//a%2b");
    EXPECT_EQ(requests[1].method + " " + requests[1].target, "POST http://ca.invalid/ocsp");
    EXPECT_EQ(requests[1].body, body);
}

TEST(HttpClient, DoesNotFollowRedirects) {
    const HttpServer server(httpReply("", "Location: /elsewhere\r\n", 302));
    const Outcome outcome = Client(100, 30, 0, false).fetch(server.url());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.body, "");
    EXPECT_EQ(server.requests().size(), 1U);
}

TEST(HttpClient, ReadsMaxAge) {
    const struct {
        const char* header;
        int given, expected;
    } cases[] = {
        {"Cache-Control: max-age=60\r\n", 0, 60},
        {"cache-control: max-age=86400\r\n", 0, 7200},
        {"Cache-Control: max-age=99999999999999999999\r\n", 0, 7200},
        {"Cache-Control: public, s-maxage=600, max-age=300, no-transform\r\n", 0, 300},
        {"Cache-Control: max-age=-5\r\n", 0, -5},
        {"Cache-Control: max-age=-2147483649\r\n", 0, INT_MIN},
        {"Cache-Control: max-age=abc\r\n", 0, 0},
        {"Cache-Control: no-cache\r\n", 0, 0},
        {"", 0, 0},
        {"Cache-Control: max-age=60\r\n", 120, 120},
        // What a cache before us held it is gone from its life; a reply stale already, or that says no-store, gives
        // a negative number.
        {"Cache-Control: max-age=60\r\nAge: 50\r\n", 0, 10},
        {"Age: 50\r\nCache-Control: max-age=60\r\n", 0, 10},
        {"Cache-Control: max-age=60\r\nAge: 60\r\n", 0, -1},
        {"Cache-Control: max-age=0\r\n", 0, -1},
        {"Cache-Control: max-age=60\r\nAge: 70\r\n", 0, -10},
        {"Cache-Control: max-age=60\r\nAge: 99999999999999999999\r\n", 0, 60 - INT_MAX},
        {"Cache-Control: max-age=86400\r\nAge: 3600\r\n", 0, 7200},
        {"Cache-Control: max-age=60\r\nAge: 20, 30\r\n", 0, 40},
        {"Cache-Control: max-age=60\r\nAge: 20\r\nAge: 30\r\n", 0, 40},
        {"Cache-Control: max-age=60\r\nAge: -5\r\n", 0, 60},
        {"Cache-Control: max-age=60\r\nAge: 5s\r\n", 0, 60},
        {"Cache-Control: max-age=60\r\nAge:\r\n", 0, 60},
        {"Age: 50\r\n", 0, 0},
        {"Cache-Control: no-store\r\n", 0, -1},
        {"Cache-Control: max-age=600, NO-STORE\r\n", 0, -1},
        {"Cache-Control: max-age=600\r\nCache-Control: no-store\r\n", 0, -1},
        {"Cache-Control: private=\"Age, no-store, max-age=9\", max-age=600\r\n", 0, 600},
        {"Cache-Control: no-storage, xmax-age=9, max-age=600\r\n", 0, 600},
    };
    HttpServer server("");
    Client client(100, 30, 0, false);
    for (const auto& c : cases) {
        server.setReply(httpReply("x", c.header));
        EXPECT_EQ(client.fetch(server.url(), "", "", c.given).maxAge, c.expected) << c.header;
    }
}

TEST(HttpClient, LimitsTheBody) {
    const std::string undeclared = "HTTP/1.0 200 OK\r\n\r\n";
    const struct {
        int limit;
        std::string reply;
        int result;
        const char* body;
    } cases[] = {
        {4, httpReply("1234"), 0, "1234"},      {4, httpReply("12345"), 63, ""}, {4, undeclared + "1234", 0, "1234"},
        {4, undeclared + "12345", kTooBig, ""}, {0, httpReply(""), 0, ""},       {0, httpReply("1"), kTooBig, ""},
        {-1, httpReply(""), kTooBig, ""},
    };
    for (const auto& c : cases) {
        const HttpServer server(c.reply);
        const Outcome outcome = Client(c.limit, 30, 0, false).fetch(server.url());
        EXPECT_EQ(outcome.result, c.result) << c.limit << " " << c.reply;
        EXPECT_EQ(outcome.body, c.body) << c.limit << " " << c.reply;
    }
}

TEST(HttpClient, HangsUpOnAnEndlessBody) {
    for (const int limit : {200'000, 0}) {
        // More than the sockets can hold: the server gets to the end only if the client keeps taking.
        constexpr int kChunks = 4096;
        int sent = 0;
        {
            const HttpServer server([&](const HttpRequest&, HttpConnection& connection) {
                const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
                connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
                while (sent < kChunks && connection.send(chunk)) ++sent;
            });
            const Outcome outcome = Client(limit, 0, 0, false).fetch(server.url());
            EXPECT_EQ(outcome.result, kTooBig);
            EXPECT_EQ(outcome.body, "");
        }
        EXPECT_LT(sent, kChunks);
    }
}

TEST(HttpClient, ReportsAClosedPortAndASilentServer) {
    Client client(100, 1, 0, false);
    EXPECT_EQ(client.fetch(loopback(freePort())).result, ZOV_HTTPCLN_ERR_OPEN_CONNECTION_FAILED);

    const HttpServer silent([](const HttpRequest&, HttpConnection& connection) { connection.staySilent(); });
    EXPECT_EQ(client.fetch(silent.url()).result, 28);
}

TEST(HttpClient, KeepsWhatArrivedOfATruncatedBodyButNotItsMaxAge) {
    const HttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nCache-Control: max-age=60\r\n\r\npart");
    const Outcome outcome = Client(100, 30, 0, false).fetch(server.url());
    EXPECT_EQ(outcome.result, 18);
    EXPECT_EQ(outcome.body, "part");
    EXPECT_EQ(outcome.maxAge, 0);
}

TEST(HttpClient, RefusesAnUntrustedTlsServer) {
    const TempDir dir;
    dir.run(
        "openssl req -x509 -newkey ed25519 -nodes -subj /CN=x -addext subjectAltName=IP:127.0.0.1 -keyout key -out "
        "cert");
    const int port = freePort();
    const ServerProcess server("exec openssl s_server -quiet -www -key " + dir / "key" + " -cert " + dir / "cert" +
                                   " -accept 127.0.0.1:" + std::to_string(port) + " 2>/dev/null",
                               port);
    const Outcome outcome = Client(100'000, 30, 0, false).fetch(loopback(port, "https"));
    EXPECT_EQ(outcome.result, 60);
    EXPECT_EQ(outcome.body, "");
}

TEST(ThinCurl, LoadsNothingOnRequestAndRefusesAnotherLibrary) {
    ZOVString response = "kept";
    int maxAge = 9;
    EXPECT_EQ(zovThinCURL(kNoCurl).getviaCURLDynaLink("http://ca.invalid/", "", "", false, "", response, maxAge, 1, 0),
              ZOV_HTTPCLN_ERR_CHANNEL_INIT_ERROR);
    EXPECT_EQ(response, "kept");
    EXPECT_EQ(maxAge, 9);

    EXPECT_ZOV_THROW(zovThinCURL("libm.so.6"), ZOVException, ZOV_ERR_GET_FUNC_ADDRESS_FAILED, "");
}

TEST(ThinCurl, WorksWithOlderAndNewerVersions) {
    Client client(ZOVSharedPtr<ZOVCURLAgent>(), buildPath("lib/libscripted_curl.so"), 4, 30, 0, false);
    const Outcome fitting = client.fetch("1234");
    EXPECT_EQ(fitting.result, 0);
    EXPECT_EQ(fitting.body, "1234");
    EXPECT_EQ(fitting.maxAge, 0);

    const Outcome oversize = client.fetch("12345");
    EXPECT_EQ(oversize.result, kTooBig);
    EXPECT_EQ(oversize.body, "");
}

TEST(HttpAgent, GetsTheRequestAndGivesTheReply) {
    const auto agent = agentThat([](const ZOVCURLAgent& self) {
        self.response = self.body;
        self.maxAge = 86400;
        return 7;
    });
    Client client(agent, kNoCurl, 300, 30, 0, false);
    client.setViaPost(true);

    const Outcome outcome = client.fetch("http://ca.invalid/", binaryBody(300), "Accept: */*", 5);
    EXPECT_EQ(outcome.result, 7);
    EXPECT_EQ(outcome.body, binaryBody(300));
    EXPECT_EQ(outcome.maxAge, 86400);
    EXPECT_EQ(agent->url, "http://ca.invalid/");
    EXPECT_EQ(agent->headerLine, "Accept: */*");
    EXPECT_TRUE(agent->isPost);
    EXPECT_EQ(agent->proxy, "");

    client.setProxy("proxy", 8080);
    EXPECT_EQ(client.fetch("u").body, "");
    EXPECT_EQ(agent->proxy, "proxy:8080");

    client.setProxy("proxy", 0);
    const Outcome oversize = client.fetch("u", binaryBody(301));
    EXPECT_EQ(oversize.result, kTooBig);
    EXPECT_EQ(oversize.body, "");
    EXPECT_EQ(agent->proxy, "proxy");
}

TEST(HttpAgent, OnlyAClientExceptionBecomesTheResult) {
    const HttpServer server("");
    Client client(agentThat([](const ZOVCURLAgent& self) -> int {
                      if (self.url == "other") throw ZOVException("agent", 1, 42);
                      throw ZOVHTTPClientException("agent", 1, ZOV_HTTPCLN_ERR_IO_ERROR);
                  }),
                  kNoCurl, 100, 30, 0, false);
    ASSERT_EQ(client.reconnectIfNeeded(bufferOf(server.url())), 1);

    EXPECT_ZOV_THROW(client.fetch("other"), ZOVException, 42);
    const Outcome outcome = client.fetch("u");
    EXPECT_EQ(outcome.result, ZOV_HTTPCLN_ERR_IO_ERROR);
    EXPECT_EQ(outcome.body, "");
    EXPECT_FALSE(client.getSocketChannel()->isChannelOpen());
}

}  // namespace
