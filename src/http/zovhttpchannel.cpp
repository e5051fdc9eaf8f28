// The channel that waits with select, and the settings of an exchange.
#include <zov/http/zovhttpchannel.h>

#include "http/zovhttpchannel_socket.h"

#include <zov/runtime/zovdiagnostics.h>

#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Implements an HTTP channel over one socket and keeps the settings of an exchange: URL, proxy and
// time-outs. Opening, connecting and moving bytes run through the shared zov functions, which call
// back into awaitConnection and awaitTransfer here to wait with select. socket_ carries the state:
// 0 means closed, and any other value is a descriptor that the channel owns and closes. Settings
// are read when a connection or transfer starts, so they must be made before it.
constexpr char kSource[] = "src/zovhttpchannel";

bool fitsDescriptorSet(int socket) {
    // An fd_set has room only for descriptors below FD_SETSIZE, and FD_SET on a larger one would
    // write outside it. With the usual 1024, descriptor 1023 fits and 1024 does not.
    if (socket < FD_SETSIZE) return true;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "FD: " << socket << " is greater than " << FD_SETSIZE << '\n');
    return false;
}

fd_set setOf(int socket) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    return set;
}

// select also reports a socket as writable when its connection attempt has failed, so SO_ERROR has
// to tell the two apart: 0 means connected, anything else is the error of the attempt.
bool connectionWasMade(int socket) {
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        const int error = errno;
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "getsockopt returned an error\nError Code: " << error << '\n');
        return false;
    }
    if (pending != 0) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "SO_ERROR returned an error\nError value: " << pending << '\n');
        // connectChannel traces errno after a failed connect, and getsockopt delivers the pending
        // error without setting errno. This comes after the trace call, which might change errno.
        errno = pending;
        return false;
    }
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "SO_ERROR did not return an error");
    return true;
}

bool awaitConnection(int socket, int seconds) {
    if (!fitsDescriptorSet(socket)) return false;
    for (;;) {
        // select may change both the set and the time limit, so each pass builds them anew. A wait
        // interrupted by a signal therefore starts again with the full number of seconds.
        fd_set writable = setOf(socket);
        timeval limit{seconds, 0};
        const int ready = select(socket + 1, nullptr, &writable, nullptr, &limit);
        const int error = errno;
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Select returned rc = " << ready << "\nFD: " << socket
                                                                    << (ready < 0 ? "\nSelect Error: " : "\nFD_ISSET: ")
                                                                    << (ready < 0 ? error : ready)
                                                                    << "\nSelect timeout: " << seconds << '\n');
        // Only an interrupted call is repeated. A time-out, which is 0, and other errors give
        // false, and a ready socket still has to pass connectionWasMade.
        if (ready >= 0 || error != EINTR) return ready > 0 && connectionWasMade(socket);
    }
}

int awaitTransfer(int socket, zov::Direction direction, long seconds) {
    if (!fitsDescriptorSet(socket)) return ZOVHTTPChannel::kDescriptorTooLarge;
    // Without a positive limit there is no wait here, and the recv or send that follows does the
    // blocking.
    if (seconds <= 0) return 0;
    const bool reading = direction == zov::Direction::read;
    for (;;) {
        fd_set usable = setOf(socket);
        // Exceptional conditions, such as urgent data, end the wait as well. They count as ready,
        // and the transfer itself then finds out what can be done.
        fd_set troubled = usable;
        timeval limit{seconds, 0};
        const int ready =
            select(socket + 1, reading ? &usable : nullptr, reading ? nullptr : &usable, &troubled, &limit);
        if (ready > 0) return 0;
        if (ready == 0 || errno != EINTR) return ZOV_HTTPCLN_ERR_IO_ERROR;
    }
}

}  // namespace

ZOVHTTPChannel::ZOVHTTPChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::ZOVHTTPChannel()");
    if (!StartSockets()) ZOV_THROW(ZOVHTTPChannelException, ZOV_HTTPCLN_ERR_CHANNEL_INIT_ERROR);
}

ZOVHTTPChannel::~ZOVHTTPChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::~ZOVHTTPChannel()");
    CloseChannel();
    StopSockets();
}

bool ZOVHTTPChannel::StartSockets() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::StartSockets()");
    return true;
}

void ZOVHTTPChannel::StopSockets() { ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::StopSockets()"); }

int ZOVHTTPChannel::open() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::open()");
    // A channel that is still open gives up its socket first, so open also serves to reconnect.
    CloseChannel();
    return OpenChannel();
}

int ZOVHTTPChannel::OpenChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::OpenChannel()");
    return zov::openToTarget(*this);
}

bool ZOVHTTPChannel::OpenChannel_real(const char* host, unsigned int port) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::OpenChannel_real()");
    return zov::connectChannel(*this, host, port, awaitConnection, "Socket create failed: errno ");
}

int ZOVHTTPChannel::close() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::close()");
    CloseChannel();
    return 1;
}

void ZOVHTTPChannel::CloseChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::CloseChannel()");
    // The field is zeroed before the descriptor is closed, so a second call does nothing and
    // cannot close a number that the system has since given to something else.
    if (socket_ != 0) ::close(std::exchange(socket_, 0));
}

int ZOVHTTPChannel::readData(void* buffer, int count) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::readData()");
    return zov::transfer(*this, zov::Direction::read, buffer, count, awaitTransfer);
}

int ZOVHTTPChannel::writeData(void* buffer, int count) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::writeData()");
    return zov::transfer(*this, zov::Direction::write, buffer, count, awaitTransfer);
}

bool ZOVHTTPChannel::isChannelOpen() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::isChannelOpen()");
    // Tells that a descriptor is held, not that it is connected: connectChannel stores the socket
    // before it connects.
    return socket_ != 0;
}

int ZOVHTTPChannel::getSocket() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getSocket()");
    return socket_;
}

void ZOVHTTPChannel::setSocket(int descriptor) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::setSocket()");
    // Negative values, the usual sign of a failed call, become 0 and so mean closed. A socket
    // already held is not closed here, so the caller must close the channel first.
    socket_ = std::max(descriptor, 0);
}

const char* ZOVHTTPChannel::getURL() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getURL()");
    return url_.getURL();
}

void ZOVHTTPChannel::setURL(const char* url) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::setURL()");
    url_.setURL(url);
}

const ZOVURL* ZOVHTTPChannel::getURLObject() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getURLObject()");
    return &url_;
}

const char* ZOVHTTPChannel::getServerName() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getServerName()");
    return url_.host.c_str();
}

void ZOVHTTPChannel::setServerName(const ZOVString& name) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::setServerName()");
    // Replaces the host alone, and the port in url_ stays as it was.
    url_.host = name;
}

void ZOVHTTPChannel::setTimeout(long seconds) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::setTimeout()");
    timeout_ = seconds;
}

void ZOVHTTPChannel::setConnectTimeout(long seconds) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::setConnectTimeout()");
    // With 0, connectChannel uses a plain blocking connect, which lasts until the system gives up.
    connectTimeout_ = seconds;
}

long ZOVHTTPChannel::getTimeout() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getTimeout()");
    return timeout_;
}

long ZOVHTTPChannel::getConnectTimeout() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getConnectTimeout()");
    return connectTimeout_;
}

void ZOVHTTPChannel::setProxy(const char* host, unsigned int port) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::setProxy()");
    proxyServer_ = host;
    proxyPort_ = port;
    // From the next opening on, the connection goes to the proxy's host and port instead of the
    // URL's.
    usingProxy_ = true;
}

bool ZOVHTTPChannel::isUsingProxy() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::isUsingProxy()");
    return usingProxy_;
}

const char* ZOVHTTPChannel::getProxyServer() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getProxyServer()");
    return proxyServer_.c_str();
}

int ZOVHTTPChannel::getProxyPort() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPChannel::getProxyPort()");
    return static_cast<int>(proxyPort_);
}
