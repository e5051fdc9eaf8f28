// A TCP connection to an HTTP server or proxy, and the settings of an exchange.
#pragma once

#include <zov/http/zovurl.h>
#include <zov/runtime/zovexception.h>

class ZOV_API ZOVHTTPChannelException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVHTTPChannelException", ZOVException)
};

/// Carries bytes and speaks no HTTP itself. It waits with select(), so its descriptor must be below 1024.
/// One thread at a time may use a channel. Time-outs are in seconds.
class ZOV_API ZOVHTTPChannel {
public:
    /// Results of readData and writeData that have no name in zoverrors.h.
    static constexpr int kDescriptorTooLarge = 573510, kPollTimedOut = 573511;
    /// The most that one call moves. Every larger result is an error code.
    static constexpr int kMaxTransfer = ZOV_HTTPCLN_ERR_INVALID_STATE - 1;

    ZOVHTTPChannel();
    ZOVHTTPChannel(const ZOVHTTPChannel&) = delete;
    ZOVHTTPChannel& operator=(const ZOVHTTPChannel&) = delete;
    virtual ~ZOVHTTPChannel();

    /// Null if none is set.
    virtual const char* getURL() const;
    virtual void setURL(const char* url);
    /// Stays the channel's.
    virtual const ZOVURL* getURLObject() const;

    /// Connects anew to the proxy, if one is set, or else to the URL's host. Only the first address is tried.
    /// Gives 1, or 0 with the channel closed and the cause in the trace.
    virtual int open();
    /// Always gives 1.
    virtual int close();

    /// For each read and write; 30 at first. With 0 or less they wait for ever.
    virtual void setTimeout(long seconds);
    /// With 0, as at first, the system decides how long a connection may take.
    virtual void setConnectTimeout(long seconds);
    virtual long getTimeout() const;
    virtual long getConnectTimeout() const;

    /// A proxy can be changed but not removed.
    virtual void setProxy(const char* host, unsigned int port);
    virtual bool isUsingProxy() const;
    /// Never null.
    virtual const char* getProxyServer() const;
    virtual int getProxyPort() const;

    /// Give the number of bytes moved, which may be less than `count`, or an error code with the channel closed.
    /// Reading gives 0 once the peer has closed.
    virtual int readData(void* buffer, int count);
    virtual int writeData(void* buffer, int count);
    virtual bool isChannelOpen() const;

    ZOV_ROOT_IDENTITY("ZOVHTTPChannel")

    /// The host of the URL.
    const char* getServerName() const;
    void setServerName(const ZOVString& name);
    /// 0 stands for no connection.
    int getSocket() const;
    /// Adopts the descriptor, and leaves the previous one to the caller.
    void setSocket(int descriptor);

    /// The connecting step of open().
    int OpenChannel();
    /// A socket that failed to connect stays in the channel until CloseChannel().
    bool OpenChannel_real(const char* host, unsigned int port);
    void CloseChannel();
    /// Linux has no socket layer to start or stop.
    bool StartSockets();
    void StopSockets();

private:
    ZOVURL url_;
    int socket_ = 0;
    long timeout_ = 30;
    long connectTimeout_ = 0;
    bool usingProxy_ = false;
    ZOVString proxyServer_;
    unsigned int proxyPort_ = 0;
};
