// The smallest concrete HTTP client and agent.
#pragma once

#include "support/support.h"

#include <zov/http/zovhttpclient.h>

#include <functional>

namespace zovtest {

inline constexpr char kNoCurl[] = "__THINCURL__NOLOAD__";

struct Outcome {
    int result;
    std::string body;
    int maxAge;
};

class Client : public ZOVHttpClient {
public:
    using ZOVHttpClient::ZOVHttpClient;

    int getHttpResponse(const ZOVBuffer& url, const ZOVBuffer& body, ZOVBuffer& response, int& maxAge,
                        bool flag) override {
        return getResponse(url, body, ZOVBuffer(), response, maxAge, flag);
    }

    /// The response buffer starts out full, so that anything left over shows.
    Outcome fetch(std::string_view url, std::string_view body = "", std::string_view header = "", int maxAge = 0) {
        ZOVBuffer response = bufferOf("stale");
        const int result = getResponse(bufferOf(url), bufferOf(body), bufferOf(header), response, maxAge, false);
        return {result, bytesOf(response), maxAge};
    }
};

inline ZOVSharedPtr<ZOVCURLAgent> agentThat(std::function<int(const ZOVCURLAgent&)> exchange) {
    struct Agent : ZOVCURLAgent {
        int operator()() const override { return exchange(*this); }
        std::function<int(const ZOVCURLAgent&)> exchange;
    };
    auto agent = std::make_unique<Agent>();
    agent->exchange = std::move(exchange);
    return ZOVSharedPtr<ZOVCURLAgent>(std::move(agent));
}

/// Every byte value, in a pattern that does not repeat at any power of two.
inline std::string binaryBody(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i % 257);
    return body;
}

}  // namespace zovtest
