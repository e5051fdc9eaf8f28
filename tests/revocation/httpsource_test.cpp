// Downloading CRLs, through libcurl and through an agent.
#include "http/client.h"
#include "sources.h"
#include "support/http_server.h"
#include "support/trace.h"

#include <zov/revocation/zovhttpdatasource.h>

#include <gtest/gtest.h>

using namespace zovtest;

namespace {

/// The PEM text of a CRL before and after a revocation.
Ders issueTwoCrls(const TempDir& folder) {
    // A CRL is valid for one day, which covers the 3,000 seconds by which the test of the five
    // forms moves the clock.
    folder.write("ca.cnf",
                 "[ca]\ndefault_ca=c\n[c]\ndatabase=index\ncertificate=ca.pem\nprivate_key=ca.key\n"
                 "default_md=sha256\ndefault_crl_days=1\n");
    // The CA revokes its own certificate, so no second one has to be issued. The empty index must
    // exist before openssl ca runs.
    folder.run(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=CA -keyout ca.key "
        "-out ca.pem && : > index && openssl ca -config ca.cnf -gencrl -out old.pem && "
        "openssl ca -config ca.cnf -revoke ca.pem && openssl ca -config ca.cnf -gencrl -out new.pem");
    return {folder.read("old.pem"), folder.read("new.pem")};
}

/// A distribution point, reached through libcurl or, if the parameter is true, through an agent.
class HttpSource : public testing::TestWithParam<bool> {
protected:
    // Both clock values are global and would carry over into the next test.
    ~HttpSource() override { clockOffset = stoppedClock = 0; }

    // Sets the reply of the server and what the agent hands out, so a test need not know which way
    // is in use. A maxAge of 0 sends no header, while -1 is sent as it is.
    void publish(const std::string& body, int maxAge) {
        body_ = body;
        maxAge_ = maxAge;
        server_.setReply(httpReply(body, maxAge ? "Cache-Control: max-age=" + std::to_string(maxAge) + "\r\n" : ""));
    }

    // A null client makes the source use libcurl. The agent's exchange refers to the fixture, so a
    // source that holds this client must not outlive the test. It reads the body and the age at
    // each call and so sees later publishing.
    ZOVHttpCRLClient* client() {
        if (!GetParam()) return nullptr;
        const auto exchange = [this](const ZOVCURLAgent& agent) {
            ++exchanges_;
            agent.response = body_;
            agent.maxAge = maxAge_;
            return 0;
        };
        return new ZOVHttpCRLClient(agentThat(exchange), kNoCurl, 204800, 30, 0, false);
    }

    Ders fetch(ZOVDataSource& source, std::string_view path = "/ca.crl") {
        return take(source.getViaURI(server_.url(path)));
    }
    // The agent does not contact the server and libcurl does not touch the counter, so one of the
    // two terms stays 0. The total grows over a whole test, which is why loops compare it with a
    // starting value.
    size_t downloads() const { return exchanges_ + server_.requests().size(); }

private:
    HttpServer server_{std::string()};
    std::string body_;
    int maxAge_ = 0;
    size_t exchanges_ = 0;
};

INSTANTIATE_TEST_SUITE_P(, HttpSource, testing::Bool(), [](const auto& p) { return p.param ? "Agent" : "Curl"; });

TEST_P(HttpSource, KeepsACrlInAnyFormForItsMaxAgeAndThenSeesTheNewOne) {
    const TempDir folder;
    const Ders pems = issueTwoCrls(folder);
    const Ders before = pemBodies(pems[0]), after = pemBodies(pems[1]);
    // The "--" ends grep's options, as the pattern itself begins with dashes. What remains is the
    // base64 text with its line breaks.
    const std::string base64 = folder.run("grep -v -- ----- old.pem");
    const std::string oneLine = folder.run("grep -v -- ----- old.pem | tr -d '\\n'");

    // The forms are DER, base64 in lines and in one line, PEM, and PEM after other text; all must
    // come back as the same DER.
    for (const std::string& form : {before[0], base64, oneLine, pems[0], "Issuer: CN=CA\n" + pems[0]}) {
        const size_t start = downloads();
        ZOVHttpDataSource source(client(), true, 0);
        publish(form, 600);
        EXPECT_EQ(fetch(source), before);

        publish(pems[1], 600);
        // After 500 of 600 seconds the old CRL is still served, and to a duplicate as well. The
        // hit appears in the original's statistics, so both use one cache.
        clockOffset += 500;
        const std::unique_ptr<ZOVDataSource> duplicate(source.duplicate());
        EXPECT_EQ(fetch(*duplicate), before);
        EXPECT_EQ(downloads() - start, 1U);
        EXPECT_TRUE(source.GetStats().view().starts_with("read_hit: 1,"));

        // This makes the age 600, which is no longer less than the max age. The first fetch
        // downloads the new CRL and the second finds it kept, two downloads in all.
        clockOffset += 100;
        EXPECT_EQ(fetch(source), after);
        EXPECT_EQ(fetch(source), after);
        EXPECT_EQ(downloads() - start, 2U);
    }
}

TEST_P(HttpSource, KeepsACrlWhileItsAgeIsLessThanItsMaxAgeToTheMillisecond) {
    const struct {
        int maxAge;
        long askedAfter;  // Milliseconds after the first download.
        bool kept;
    } cases[] = {{0, 0, false},   {1, 0, true},     {1, 999, true},       {1, 1000, false},
                 {2, 1999, true}, {2, 2000, false}, {600, 599'999, true}, {600, 600'000, false}};
    // Whole seconds in milliseconds, taken before the clock is stopped, so that adding 999 reaches
    // the last millisecond of the same second.
    const long second = std::time(nullptr) * 1000L;
    for (const auto& c : cases) {
        // At the start of a second and at its end, so that no rounding of the receipt to the second goes unseen.
        for (const long received : {second, second + 999}) {
            const size_t start = downloads();
            // A new source for each case begins with nothing kept, so the first fetch is a
            // download.
            ZOVHttpDataSource source(client(), true, 0);
            publish(crlOf("A", 1), c.maxAge);
            stoppedClock = received;
            EXPECT_EQ(fetch(source), Ders{crlOf("A", 1)});
            publish(crlOf("A", 2), c.maxAge);
            // With a receipt at .999 and a max age of 1, asking 999 ms later must still hit. Had
            // the receipt been rounded down to the second, the age would seem to be 1,998 ms and
            // the CRL would be dropped.
            stoppedClock = received + c.askedAfter;
            EXPECT_EQ(fetch(source), Ders{crlOf("A", c.kept ? 1 : 2)})
                << "max-age=" << c.maxAge << ", received at ." << received % 1000 << ", asked " << c.askedAfter
                << " ms later";
            EXPECT_EQ(downloads() - start, c.kept ? 1U : 2U);
        }
    }
}

TEST_P(HttpSource, DownloadsEachTimeWithoutTheCacheOrAMaxAgeOrForAnotherUri) {
    // Each case removes one condition for a hit: the cache is off, there is no max age, or the
    // path differs in nothing but case.
    const struct {
        bool useCache;
        int maxAge;
        const char* secondPath;
    } cases[] = {{false, 600, "/ca.crl"}, {true, 0, "/ca.crl"}, {true, 600, "/CA.crl"}};
    for (const auto& c : cases) {
        const size_t start = downloads();
        ZOVHttpDataSource source(client(), c.useCache, 0);
        publish(crlOf("A", 1), c.maxAge);
        EXPECT_EQ(fetch(source), Ders{crlOf("A", 1)});
        publish(crlOf("A", 2), c.maxAge);
        EXPECT_EQ(fetch(source, c.secondPath), Ders{crlOf("A", 2)});
        EXPECT_EQ(downloads() - start, 2U);
    }
}

TEST_P(HttpSource, GivesNoRoomToACrlThatItMayNotKeep) {
    ZOVHttpDataSource source(client(), true, 0);
    publish(crlOf("A", 1), 600);
    EXPECT_EQ(fetch(source, "/kept"), Ders{crlOf("A", 1)});
    // Twice the size of the cache, each of which would push out the oldest entry if it were stored.
    publish(crlOf("A", 2), -1);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(fetch(source, "/" + std::to_string(i)), Ders{crlOf("A", 2)});
    publish(crlOf("A", 3), 600);
    // The first CRL is still there although a third is published now. The count confirms it: 1
    // download for this path and 64 for the others.
    EXPECT_EQ(fetch(source, "/kept"), Ders{crlOf("A", 1)});
    EXPECT_EQ(downloads(), 65U);
}

/// libcurl reads the header fields of the reply; an agent gives its max age itself.
struct HttpSourceThroughCurl : testing::Test {
    ~HttpSourceThroughCurl() override { stoppedClock = 0; }
};

TEST_F(HttpSourceThroughCurl, KeepsACrlForWhatItsAgeLeavesOfItsMaxAgeAndNeverOneThatSaysNoStore) {
    // An age of 50 leaves 10 of 60 seconds, so 9,999 ms is a hit and 10,000 is not. The huge age
    // is 2^32 + 10 and would leave 50 seconds if cut to 32 bits. A negative age is ignored and
    // adds nothing to the 60. The no-store directive wins before max-age and also in a second
    // header field.
    const struct {
        const char* headers;
        long askedAfter;  // Milliseconds after the first download.
        bool kept;
    } cases[] = {
        {"Cache-Control: max-age=60\r\nAge: 50\r\n", 9'999, true},
        {"Cache-Control: max-age=60\r\nAge: 50\r\n", 10'000, false},
        {"Cache-Control: max-age=60\r\nAge: 60\r\n", 0, false},
        {"Cache-Control: max-age=60\r\nAge: 4294967306\r\n", 0, false},
        {"Cache-Control: max-age=60\r\nAge: -50\r\n", 59'999, true},
        {"Cache-Control: no-store, max-age=600\r\n", 0, false},
        {"Cache-Control: max-age=600\r\nCache-Control: no-store\r\n", 0, false},
    };
    HttpServer server{std::string()};
    const long received = std::time(nullptr) * 1000L;
    for (const auto& c : cases) {
        ZOVHttpDataSource source(nullptr, true, 0);
        const size_t start = server.requests().size();
        server.setReply(httpReply(crlOf("A", 1), c.headers));
        stoppedClock = received;
        EXPECT_EQ(take(source.getViaURI(server.url("/ca.crl"))), Ders{crlOf("A", 1)});
        server.setReply(httpReply(crlOf("A", 2), c.headers));
        stoppedClock = received + c.askedAfter;
        EXPECT_EQ(take(source.getViaURI(server.url("/ca.crl"))), Ders{crlOf("A", c.kept ? 1 : 2)})
            << c.headers << "asked " << c.askedAfter << " ms later";
        EXPECT_EQ(server.requests().size() - start, c.kept ? 1U : 2U);
    }
}

TEST_P(HttpSource, GivesNothingForABadBodyAndNeitherKeepsItNorFallsBackOnAStaleCrl) {
    const std::string good = crlOf("A");
    ZOVHttpDataSource source(client(), true, 0);
    // Besides an empty and a random body these are a CRL one octet short, certificates instead of
    // a CRL, and a CRL with zeros after its end.
    for (const std::string& bad :
         {std::string(), binaryBody(900), good.substr(0, good.size() - 1), pkitsCert("GoodCACert"),
          readFile(caCertificateFiles()[0]), good + std::string(204800, '\0')}) {
        publish(bad, 600);
        EXPECT_EQ(fetch(source), Ders()) << bad.size();
        // The bad body also had a max age of 600, so getting the good CRL at once shows that the
        // bad one was not kept.
        publish(good, 600);
        EXPECT_EQ(fetch(source), Ders{good});
        // Lets the good CRL expire, so that from the second round on a stale one exists that the
        // source must not return.
        clockOffset += 600;
    }
}

TEST_P(HttpSource, TracesWhyABodyIsNoCrl) {
    ZOVHttpDataSource source(client(), false, 0);
    // An exclamation mark belongs to neither DER nor base64 here, so each attempt fails in turn
    // and leaves its message. Of the 600 characters the trace shows the first 500.
    publish(std::string(600, '!'), 0);
    const TraceCapture trace(ZOVTrace::VAL, ZOVTrace::MESSAGE);
    fetch(source);
    EXPECT_EQ(trace.texts(), (Ders{"CRL not in DER format", "CRL not base64 either", "CRL not PEM on retry",
                                   "CRL not DER on retry", "http CRL response [0..500]:" + std::string(500, '!')}));
}

TEST(HttpCrlClient, SendsOnlyGetAndOnlyToHttpUrlsAndSoDoesItsDuplicate) {
    Ders sent;
    // Records what reaches the agent; a refused URL must leave no record.
    const auto exchange = [&](const ZOVCURLAgent& agent) {
        sent.push_back((agent.isPost ? "POST " : "GET ") + std::string(agent.url.view()) + " " + agent.proxy.c_str());
        return 0;
    };
    ZOVHttpCRLClient original(agentThat(exchange), kNoCurl, 100, 7, 3, true);
    original.setProxy("proxy", 3128);
    // Made after setProxy, so the duplicate has to carry over the proxy as well as the
    // constructor's settings.
    const std::unique_ptr<ZOVHttpCRLClient> client(original.duplicate());
    EXPECT_TRUE(client->getTimeout() == 7 && client->getConnectTimeout() == 3 && client->getPoll());

    ZOVBuffer response;
    int maxAge = 0;
    const auto get = [&](std::string_view url) {
        // Asks for POST before each request, and the record still has to say GET.
        client->setViaPost(true);
        return client->getHttpResponse(bufferOf(url), ZOVBuffer(), response, maxAge, false);
    };
    using namespace std::string_view_literals;
    for (const auto url : {""sv, "htt"sv, "http@dict.host/x"sv, "http:/a"sv, "httpx://a/"sv, " http://a/"sv,
                           "ldap://a/"sv, "file:///etc/passwd"sv, "http://a\0.b/"sv}) {
        EXPECT_EQ(get(url), ZOV_HTTPCLN_ERR_NOT_SUPPROTED) << url;
    }
    EXPECT_EQ(get("http://a/"), 0);
    // The scheme is accepted in capitals and the URL is passed on unchanged.
    EXPECT_EQ(get("HTTPS://a/"), 0);
    EXPECT_EQ(sent, (Ders{"GET http://a/ proxy:3128", "GET HTTPS://a/ proxy:3128"}));
}

}  // namespace
