// The base of the clients that fetch CRLs and OCSP responses.
#pragma once

#include <zov/http/zovcurlagent.h>
#include <zov/http/zovhttpchannel.h>
#include <zov/http/zovthincurl.h>
#include <zov/runtime/zovsharedptr.h>

#include <atomic>

class ZOV_API ZOVHTTPClientException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVHTTPClientException", ZOVException)
};

/// Sends requests through libcurl, or through the application's agent. Time-outs are in seconds.
/// Threads may call getResponse side by side while nobody changes the settings or uses the socket operations.
class ZOV_API ZOVHttpClient {
public:
    /// What readAmountBytes throws when the peer closes too early. It has no name in zoverrors.h.
    static constexpr int kNoMoreData = 573507;

    /// `maxPayload` is the longest reply body accepted; `poll` chooses ZOVHTTPPollChannel as the channel.
    /// Both constructors load libcurl, and throw as zovThinCURL does.
    ZOVHttpClient(int maxPayload, int timeout, int connectTimeout, bool poll);
    /// An empty or inert agent leaves the exchanges to libcurl. `curlName` is passed to zovThinCURL.
    ZOVHttpClient(ZOVSharedPtr<ZOVCURLAgent> agent, ZOVString curlName, int maxPayload, int timeout, int connectTimeout,
                  bool poll);
    virtual ~ZOVHttpClient();

    /// GET at first.
    virtual bool isViaPost() const;
    virtual void setViaPost(bool post);
    /// The exchange of a derived client, which checks the URL's scheme and calls getResponse.
    virtual int getHttpResponse(const ZOVBuffer& url, const ZOVBuffer& body, ZOVBuffer& response, int& maxAge,
                                bool flag) = 0;
    /// Sends one request to a URL that it does not check, and replaces `response` by what arrived of the reply's body.
    /// Gives the agent's status, or what zovThinCURL::getviaCURLDynaLink gives. A ZOVHTTPClientException, such as that
    /// of checkMaxPayload, becomes the result, with `response` empty and the channel closed. `flag` is not used.
    virtual int getResponse(const ZOVBuffer& url, const ZOVBuffer& body, const ZOVBuffer& headerLine,
                            ZOVBuffer& response, int& maxAge, bool flag);

    ZOV_ROOT_IDENTITY("ZOVHttpClient")

    /// Read at most `n` bytes (or 10240) from the channel; none once the peer has closed.
    /// They throw a channel's error code as ZOVHTTPClientException.
    virtual ZOVFastBuffer readBytes(int n);
    virtual ZOVString readBytes();
    virtual ZOVString readMoreBytes(int n);
    /// Appends `amount` bytes to `out` and gives their number. After kNoMoreData, `out` has what did arrive.
    virtual int readAmountBytes(ZOVString& out, int amount);
    /// Gives the number of bytes sent, which may be less than `length`. Throws as readBytes does.
    int sendBytes(void* data, int length);

    /// The channel's URL, null if none is set. getResponse uses neither it nor the channel's connection.
    void setURL(const char* url);
    const char* getURL() const;
    /// Gives 1 if connected, otherwise 0.
    int openChannel();
    int closeChannel();
    /// Sets the URL and connects anew, with the result of openChannel.
    int reconnectIfNeeded(const ZOVBuffer& url);
    /// Stays the client's; never null.
    ZOVHTTPChannel* getSocketChannel() const;

    /// Limits each read and write of the channel, and a whole transfer of libcurl.
    void setTimeout(long seconds);
    /// Only the channel heeds it.
    void setConnectTimeout(long seconds);
    long getTimeout() const;
    long getConnectTimeout() const;

    /// Port 0 leaves the choice to whoever carries the exchange.
    void setProxy(const char* host, unsigned int port);
    bool isUsingProxy() const;
    /// Null without a proxy.
    const char* getProxyServer() const;
    unsigned int getProxyPort() const;

    bool getPoll() const;
    ZOVString getCurlName() const;
    ZOVSharedPtr<ZOVCURLAgent> getCurlAgent() const;

    /// Throws ZOVHTTPClientException with ZOV_HTTPCLN_ERR_CONTENT_TOO_BIG_ERROR if `size` is above the limit.
    void checkMaxPayload(int size);
    /// zovThinCURL::getviaCURLDynaLink with this client's time-out.
    int getviaCURL(ZOVString url, ZOVString body, ZOVString headerLine, bool post, ZOVString proxy, ZOVString& response,
                   int& maxAge, int maxPayload);

protected:
    int maxPayload;

private:
    ZOVString proxyText() const;
    void deliver(const ZOVString& reply, ZOVBuffer& response);

    bool poll_;
    std::atomic<bool> viaPost_{false};
    ZOVSharedPtr<ZOVCURLAgent> curlAgent_;
    ZOVString curlName_;
    zovThinCURL thinCurl_;
    std::unique_ptr<ZOVHTTPChannel> channel_;
};
