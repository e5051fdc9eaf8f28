// The channel for processes with many open files.
#pragma once

#include <zov/http/zovhttpchannel.h>

/// Waits with poll(), which takes any descriptor. A signal does not lengthen a wait.
/// Unlike in the base class, a time-out of 0 or less makes every read and write fail at once.
class ZOV_API ZOVHTTPPollChannel : public ZOVHTTPChannel {
public:
    ZOVHTTPPollChannel();
    ~ZOVHTTPPollChannel() override;

    int open() override;
    /// A time-out gives kPollTimedOut.
    int readData(void* buffer, int count) override;
    int writeData(void* buffer, int count) override;

    ZOV_SOLE_IDENTITY("ZOVHTTPPollChannel")

    int OpenChannel();
    bool OpenChannel_real(const char* host, unsigned int port);
};
