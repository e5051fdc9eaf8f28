// The two channels, against real sockets.
#include "client.h"
#include "support/expect.h"
#include "support/http_server.h"

#include <zov/http/zovhttppollchannel.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>

using namespace zovtest;

namespace {

// Every test runs on the select channel and on the poll channel.
class Channel : public testing::TestWithParam<bool> {
protected:
    ~Channel() override { hangUp(); }

    static bool polls() { return GetParam(); }

    // Joins the channel to `peer`, by a descriptor of at least `lowest`.
    void pair(int lowest = 3) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        channel.setSocket(fcntl(ends[0], F_DUPFD, lowest));
        close(ends[0]);
        peer = ends[1];
        ASSERT_TRUE(channel.isChannelOpen());
    }
    void hangUp() {
        if (peer >= 0) close(std::exchange(peer, -1));
    }
    void send(std::string bytes) {
        for (int sent = 0, size = static_cast<int>(bytes.size()); sent < size;) {
            sent += client.sendBytes(bytes.data() + sent, size - sent);
        }
    }
    void expectPage(const std::string& page) {
        send("GET /page HTTP/1.0\r\n\r\n");
        ZOVString received;
        EXPECT_EQ(client.readAmountBytes(received, static_cast<int>(page.size())), static_cast<int>(page.size()));
        EXPECT_TRUE(received.view() == page);
        EXPECT_EQ(client.readBytes(), "");
    }

    Client client{ZOVSharedPtr<ZOVCURLAgent>(), kNoCurl, 0, 30, 0, polls()};
    ZOVHTTPChannel& channel = *client.getSocketChannel();
    int peer = -1;
    char byte = 'x';
};

INSTANTIATE_TEST_SUITE_P(Http, Channel, testing::Bool(),
                         [](const auto& test) { return test.param ? "Poll" : "Select"; });

TEST_P(Channel, FetchesAPage) {
    EXPECT_EQ(channel.getInstanceName(), polls() ? "ZOVHTTPPollChannel" : "ZOVHTTPChannel");
    const std::string page = httpReply(binaryBody(1'500'000));
    const HttpServer server(page);
    // The last of these overflows 32 bits when counted in milliseconds.
    for (const long seconds : {0L, 30L, 4'294'967L}) {
        client.setConnectTimeout(seconds);
        client.setTimeout(std::max(seconds, 30L));
        ASSERT_EQ(client.reconnectIfNeeded(bufferOf(server.url())), 1);
        EXPECT_TRUE(fcntl(channel.getSocket(), F_GETFD) & FD_CLOEXEC);
        EXPECT_FALSE(fcntl(channel.getSocket(), F_GETFL) & O_NONBLOCK);
        expectPage(page);
    }
}

TEST_P(Channel, ConnectsToTheProxyInsteadOfTheHost) {
    const HttpServer proxy("page");
    client.setURL("http://ca.invalid/");
    client.setProxy("127.0.0.1", proxy.port());
    ASSERT_EQ(client.openChannel(), 1);
    expectPage("page");

    client.setProxy("127.0.0.1", proxy.port() + 65536);
    EXPECT_EQ(client.openChannel(), 0);
}

TEST_P(Channel, AFailedOpenLeavesItClosedAndNeverReachesTheEarlierHost) {
    const HttpServer server("");
    const std::string host = "http://127.0.0.1:";
    for (const long connectTimeout : {0, 30}) {
        client.setConnectTimeout(connectTimeout);
        for (const std::string& url : {host + std::to_string(freePort()), host + std::to_string(server.port() + 65536),
                                       std::string("no scheme")}) {
            ASSERT_EQ(client.reconnectIfNeeded(bufferOf(server.url())), 1);
            EXPECT_EQ(client.reconnectIfNeeded(bufferOf(url)), 0) << url;
            EXPECT_FALSE(channel.isChannelOpen());
        }
    }
    EXPECT_ZOV_THROW(client.readBytes(), ZOVHTTPClientException, ZOV_HTTPCLN_ERR_INVALID_STATE, "http data read error");
    EXPECT_ZOV_THROW(send("x"), ZOVHTTPClientException, ZOV_HTTPCLN_ERR_INVALID_STATE, "http Data write error");
}

TEST_P(Channel, WorksWithoutStandardInput) {
    const int input = dup(STDIN_FILENO);
    {
        const HttpServer server("page");
        // accept() reserves the lowest free descriptor as it begins to wait, so let the server get there first.
        ASSERT_EQ(client.reconnectIfNeeded(bufferOf(server.url())), 1);
        expectPage("page");

        close(STDIN_FILENO);
        ASSERT_EQ(client.openChannel(), 1);
        expectPage("page");
    }
    dup2(input, STDIN_FILENO);
    close(input);
}

TEST_P(Channel, AByteCountNeverLooksLikeAnErrorCode) {
    pair();
    std::jthread drain([&] {
        char block[65536];
        while (read(peer, block, sizeof block) > 0) continue;
    });
    std::string bytes(ZOV_HTTPCLN_ERR_INVALID_STATE, 'x');
    EXPECT_EQ(channel.writeData(bytes.data(), static_cast<int>(bytes.size())), 573503);
    channel.close();
}

TEST_P(Channel, DeliversWhatCameBeforeAHangUp) {
    pair();
    ASSERT_EQ(write(peer, "0123456789", 10), 10);
    hangUp();
    ZOVString received = ">";
    EXPECT_ZOV_THROW(client.readAmountBytes(received, 50), ZOVHTTPClientException, 573507, "");
    EXPECT_EQ(received, ">0123456789");
    EXPECT_TRUE(channel.isChannelOpen());
}

TEST_P(Channel, WritingToAClosedPeerGivesACodeAndNoSignal) {
    pair();
    // Unlike a full close this shows in no poll event, so both channels get as far as sending.
    shutdown(peer, SHUT_RD);
    EXPECT_EQ(channel.writeData(&byte, 1), ZOV_HTTPCLN_ERR_SOCKET_CLOSED);
    EXPECT_FALSE(channel.isChannelOpen());
}

TEST_P(Channel, ReportsAReset) {
    const HttpServer server([](const HttpRequest&, HttpConnection& connection) { connection.resetOnClose(); });
    ASSERT_EQ(client.reconnectIfNeeded(bufferOf(server.url())), 1);
    send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(channel.readData(&byte, 1), polls() ? ZOV_HTTPCLN_ERR_IO_ERROR : ZOV_HTTPCLN_ERR_SOCKET_CLOSED);
    EXPECT_FALSE(channel.isChannelOpen());
}

TEST_P(Channel, GivesUpOnAPeerThatNeitherReadsNorWrites) {
    const int timedOut = polls() ? 573511 : ZOV_HTTPCLN_ERR_IO_ERROR;
    channel.setTimeout(1);
    pair();
    EXPECT_EQ(channel.readData(&byte, 1), timedOut);
    EXPECT_FALSE(channel.isChannelOpen());

    hangUp();
    pair();
    const int smallBuffer = 4096;
    setsockopt(channel.getSocket(), SOL_SOCKET, SO_SNDBUF, &smallBuffer, sizeof smallBuffer);
    EXPECT_ZOV_THROW(send(std::string(500'000, 'x')), ZOVHTTPClientException, timedOut);
}

TEST_P(Channel, UrgentDataDoesNotLiftTheTimeout) {
    const HttpServer server([](const HttpRequest&, HttpConnection& connection) {
        connection.sendUrgent();
        connection.staySilent();
    });
    channel.setTimeout(1);
    ASSERT_EQ(client.reconnectIfNeeded(bufferOf(server.url())), 1);
    send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(channel.readData(&byte, 1), polls() ? 573511 : ZOV_HTTPCLN_ERR_IO_ERROR);
    EXPECT_FALSE(channel.isChannelOpen());
}

TEST_P(Channel, NoTimeoutMeansWaitingForSelectAndFailingForPoll) {
    pair();
    channel.setTimeout(0);
    EXPECT_EQ(channel.writeData(&byte, 1), polls() ? ZOV_HTTPCLN_ERR_IO_ERROR : 1);
}

TEST_P(Channel, OnlyPollTakesALargeDescriptor) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    pair(1024);
    ASSERT_EQ(write(peer, "y", 1), 1);
    EXPECT_EQ(channel.readData(&byte, 1), polls() ? 1 : 573510);
    EXPECT_EQ(channel.isChannelOpen(), polls());
}

}  // namespace
