// The call-back through which an application carries HTTP exchanges itself.
#pragma once

#include <zov/runtime/zovagent.h>

#include <mutex>

/// The client fills in the request and calls operator()(), which sets `response` and `maxAge` and gives 0 or a
/// status of its own; it may also throw ZOVHTTPClientException. Clients that share an agent take turns.
/// Time-outs are the agent's business.
class ZOV_API ZOVCURLAgent : public ZOVAgent {
public:
    ZOVCURLAgent() = default;
    ~ZOVCURLAgent() override;

    ZOVString url;
    bool isPost = false;
    ZOVString body;        ///< For GET, text to append to the URL after a "/".
    ZOVString headerLine;  ///< One more request header, or empty.
    ZOVString proxy;       ///< "host:port", "host", or empty.

    /// The reply's body, and for how many seconds it may be cached. The client does not clear them between exchanges.
    mutable ZOVString response;
    mutable int maxAge = 0;

    /// True leaves the exchanges to libcurl.
    bool isInert = false;

private:
    friend class ZOVHttpClient;

    std::recursive_mutex exchangeMutex_;
};

/// The agent of a client that uses libcurl.
class ZOV_API ZOVInertCURLAgent : public ZOVCURLAgent {
public:
    ZOVInertCURLAgent() { isInert = true; }

    using ZOVCURLAgent::operator();
    int operator()() const override;
};
