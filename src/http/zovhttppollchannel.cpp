// The channel that waits with poll, and so takes a descriptor of any number.
#include <zov/http/zovhttppollchannel.h>

#include "http/zovhttpchannel_socket.h"

#include <zov/runtime/zovdiagnostics.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace {

constexpr char kSource[] = "src/zovhttppollchannel";

int failure(const char* event, int code) {
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Poll returned " << event);
    return code;
}

int judgeEvents(const pollfd& polled) {
    if (polled.revents & POLLERR) return failure("POLLERR", ZOV_HTTPCLN_ERR_IO_ERROR);
    // What the peer sent before it hung up is still there to be read.
    if (polled.revents & POLLIN) return 0;
    if (polled.revents & POLLHUP) return failure("POLLHUP", ZOV_HTTPCLN_ERR_SOCKET_CLOSED);
    if (polled.revents & POLLNVAL) return failure("POLLNVAL", ZOV_HTTPCLN_ERR_INVALID_STATE);
    if (polled.revents & polled.events) return 0;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Poll unknown revents: " << polled.revents << '\n');
    return ZOV_HTTPCLN_ERR_IO_ERROR;
}

// Gives 0 once the event has come, or the channel's error code.
int awaitEvent(int socket, short event, long seconds, const char* activity) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(std::clamp<long>(seconds, 0, INT_MAX / 1000));
    for (;;) {
        const auto budget = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (budget <= 0) {
            ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, activity << " Poll timeout");
            break;
        }
        pollfd polled{socket, event, 0};
        const int ready = poll(&polled, 1, static_cast<int>(budget));
        if (ready > 0) return judgeEvents(polled);
        if (ready == 0) {
            ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Poll timed out: " << budget << '\n');
            return ZOVHTTPChannel::kPollTimedOut;
        }
        if (errno != EINTR) break;
    }
    const int error = errno;
    ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "Poll error: " << error << '\n');
    return ZOV_HTTPCLN_ERR_IO_ERROR;
}

// A refused connection shows as POLLERR or POLLHUP.
bool awaitConnection(int socket, int seconds) { return awaitEvent(socket, POLLOUT, seconds, "Connect") == 0; }

int awaitTransfer(int socket, zov::Direction direction, long seconds) {
    return direction == zov::Direction::read ? awaitEvent(socket, POLLIN, seconds, "Read")
                                             : awaitEvent(socket, POLLOUT, seconds, "Write");
}

}  // namespace

ZOVHTTPPollChannel::ZOVHTTPPollChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::ZOVHTTPPollChannel()");
}

ZOVHTTPPollChannel::~ZOVHTTPPollChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::~ZOVHTTPPollChannel()");
}

int ZOVHTTPPollChannel::open() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::open()");
    CloseChannel();
    return OpenChannel();
}

int ZOVHTTPPollChannel::OpenChannel() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::OpenChannel()");
    return zov::openToTarget(*this);
}

bool ZOVHTTPPollChannel::OpenChannel_real(const char* host, unsigned int port) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::OpenChannel_real()");
    return zov::connectChannel(*this, host, port, awaitConnection, "Socket create failed: errno - ");
}

int ZOVHTTPPollChannel::readData(void* buffer, int count) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::readData()");
    return zov::transfer(*this, zov::Direction::read, buffer, count, awaitTransfer);
}

int ZOVHTTPPollChannel::writeData(void* buffer, int count) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHTTPPollChannel::writeData()");
    return zov::transfer(*this, zov::Direction::write, buffer, count, awaitTransfer);
}
