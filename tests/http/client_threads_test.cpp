// HTTP clients on several threads.
#include "client.h"
#include "support/http_server.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zovtest;

namespace {

void onFourThreads(const std::function<void(std::string name)>& work) {
    std::vector<std::jthread> threads;
    for (const char* name : {"a", "b", "c", "d"}) threads.emplace_back(work, name);
}

TEST(HttpClientThreads, ClientsThatShareAnAgentGetTheirOwnReplies) {
    const auto agent = agentThat([](const ZOVCURLAgent& self) {
        std::this_thread::yield();
        self.response = self.url;
        return 0;
    });
    onFourThreads([&](const std::string& name) {
        Client client(agent, kNoCurl, 100, 30, 0, false);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(client.fetch(name).body, name);
    });
}

TEST(HttpClientThreads, ClientsComeAndGoWhileOthersTransfer) {
    const HttpServer server([](const HttpRequest& request) { return httpReply(request.target); });
    Client shared(100, 30, 0, false);
    onFourThreads([&](const std::string& name) {
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(Client(100, 30, 0, false).fetch(server.url("/" + name)).body, "/" + name);
            shared.setViaPost(false);
            ASSERT_EQ(shared.fetch(server.url("/" + name)).body, "/" + name);
        }
    });
}

}  // namespace
