// Resolving, connecting and moving bytes, for both channels.
#include "http/zovhttpchannel_socket.h"

#include <zov/runtime/zovdiagnostics.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

namespace zov {
namespace {

// Resolves a host, connects a socket and moves bytes for a channel, with the waiting left to
// functions that the caller passes in. The socket goes from createSocket into the channel, which
// then owns it, and finishOpening either readies or closes it. The result of a transfer is one
// int: up to kMaxTransfer it counts bytes, above that it is an error code, and after such a code
// transfer closes the channel.
constexpr char kSource[] = "src/zovhttpchannel";
// For example, 65616 is 65536 + 80 and could end up as port 80, so resolve refuses it with
// EAI_SERVICE.
constexpr unsigned int kMaxPort = 65535;

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

AddressList resolve(const char* host, unsigned int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The resolver would cut a larger number down to some other service's port.
    const int status = port > kMaxPort ? EAI_SERVICE : getaddrinfo(host, std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        const int error = errno;
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "getaddrinfo failed: host - " << textOf(host) << "  port - " << port
                                                                          << "; error - " << gai_strerror(status)
                                                                          << "; errno " << error << '\n');
    }
    return {found, freeaddrinfo};
}

int createSocket(const addrinfo& address) {
    const int created = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (created != 0) return created;
    // A process without standard input is given descriptor 0, which to a channel means "closed".
    const int moved = fcntl(created, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(created);
    return moved;
}

std::string describeTried(const addrinfo* address) {
    std::string lines;
    for (; address; address = address->ai_next) lines.append("  tried: ").append(textOf(address->ai_canonname)) += '\n';
    return lines;
}

int setNonBlocking(int socket, int on) { return ioctl(socket, FIONBIO, &on); }

bool connectWithTimeout(int socket, const addrinfo& address, int seconds, ConnectWait wait) {
    // Non-blocking mode makes connect return at once, so that wait can limit the time.
    if (const int status = setNonBlocking(socket, 1); status != 0) {
        const int error = errno;
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Error in ioctl[socket] rc = " << status << "\nFD: " << socket
                                                                           << "\nError Code: " << error << '\n');
        return false;
    }
    const int status = ::connect(socket, address.ai_addr, address.ai_addrlen);
    const int error = errno;
    bool connected = status == 0;
    if (!connected) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Connect returned rc = " << status << "\nFD: " << socket
                                                                     << "\nError Code: " << error << '\n');
        // EINPROGRESS is the normal answer for a connect under way. Other errors, such as a
        // refused connection, fail at once without a wait.
        connected = (error == EINPROGRESS || error == EAGAIN) && wait(socket, seconds);
    }
    // Set back after success and failure alike, because moveBytes counts on blocking calls with a
    // time limit.
    setNonBlocking(socket, 0);
    return connected;
}

// A socket that is ready can still block: there may be room for only some of the bytes, or nothing to read but
// urgent data. The peer must not hold us past the time-out that way.
void limitBlocking(int socket, Direction direction, long seconds) {
    // To the socket a limit of 0 means none, and negative settings are raised to that. It is set
    // for each transfer, as the channel's time-out may have changed since the last.
    const timeval limit{std::max(seconds, 0L), 0};
    setsockopt(socket, SOL_SOCKET, direction == Direction::read ? SO_RCVTIMEO : SO_SNDTIMEO, &limit, sizeof limit);
}

int moveBytes(int socket, Direction direction, void* buffer, int count, long seconds) {
    limitBlocking(socket, direction, seconds);
    // A larger request is cut to kMaxTransfer, so a byte count cannot look like an error code.
    // Callers must expect fewer bytes than they asked for.
    const auto size = static_cast<size_t>(std::clamp(count, 0, ZOVHTTPChannel::kMaxTransfer));
    ssize_t moved = 0;
    do {
        // MSG_NOSIGNAL turns a write to a connection that the peer has closed into an error
        // instead of a SIGPIPE, which by default would end the process.
        moved = direction == Direction::read ? recv(socket, buffer, size, 0) : send(socket, buffer, size, MSG_NOSIGNAL);
    } while (moved < 0 && errno == EINTR);
    if (moved >= 0) return static_cast<int>(moved);
    const bool timedOut = errno == EAGAIN && seconds > 0;
    return timedOut ? ZOV_HTTPCLN_ERR_IO_ERROR : ZOV_HTTPCLN_ERR_SOCKET_CLOSED;
}

}  // namespace

bool connectChannel(ZOVHTTPChannel& channel, const char* host, unsigned int port, ConnectWait wait,
                    const char* createFailure) {
    channel.CloseChannel();
    const AddressList addresses = resolve(host, port);
    if (!addresses) return false;

    const addrinfo* address = addresses.get();
    // Takes the first address for which a socket can be made. Afterwards address is null if there
    // was none, and otherwise is the one that socket was made for.
    int socket = -1;
    while (address && (socket = createSocket(*address)) < 0) address = address->ai_next;
    if (!address) {
        const int error = errno;
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, createFailure << error << '\n' << describeTried(addresses.get()));
        return false;
    }
    // From here on the channel owns the socket, so the failure path below need not close it.
    channel.setSocket(socket);

    // The setting is a long: where that has 64 bits, 5000000000 becomes INT_MAX, 2147483647,
    // instead of being cut to some unrelated number.
    const auto seconds = static_cast<int>(std::clamp<long>(channel.getConnectTimeout(), INT_MIN, INT_MAX));
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, (seconds != 0 ? "Socket connect_with_timeout" : "Socket connect"));
    if (seconds != 0 ? connectWithTimeout(socket, *address, seconds, wait)
                     : ::connect(socket, address->ai_addr, address->ai_addrlen) == 0) {
        return true;
    }
    const int error = errno;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Unable to open connection to server:\n hostname= "
                                            << textOf(host) << "\n  port= " << port
                                            << "\n Network Error Code: " << error << '\n');
    return false;
}

int finishOpening(ZOVHTTPChannel& channel, bool connected) {
    if (!connected) {
        channel.CloseChannel();
        return 0;
    }
    const int on = 1;
    // Small writes then go out at once instead of being held back to be joined. A failure is
    // ignored, as the connection works without it.
    setsockopt(channel.getSocket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return 1;
}

int transfer(ZOVHTTPChannel& channel, Direction direction, void* buffer, int count, TransferWait wait) {
    const int socket = channel.getSocket();
    if (socket == 0) return ZOV_HTTPCLN_ERR_INVALID_STATE;

    const long seconds = channel.getTimeout();
    int result = wait(socket, direction, seconds);
    if (result == 0) result = moveBytes(socket, direction, buffer, count, seconds);
    // A result of exactly kMaxTransfer is still a byte count. After an error code the socket is
    // given up, and further transfers give ZOV_HTTPCLN_ERR_INVALID_STATE until the channel has a
    // socket again.
    if (result > ZOVHTTPChannel::kMaxTransfer) channel.CloseChannel();
    return result;
}

}  // namespace zov
