// What the two channels share: everything but the way they wait for their socket.
#pragma once

#include <zov/http/zovhttpchannel.h>

namespace zov {

enum class Direction { read, write };

/// Waits for a connection in progress, and tells whether it was made.
using ConnectWait = bool (*)(int socket, int seconds);

/// Resolves the host, gives the channel a socket and connects it. The socket stays there after a failed connect.
/// `createFailure` begins the trace message for a socket that cannot be made.
bool connectChannel(ZOVHTTPChannel& channel, const char* host, unsigned int port, ConnectWait wait,
                    const char* createFailure);

/// Readies a connected channel for use and gives 1, or closes an unconnected one and gives 0.
int finishOpening(ZOVHTTPChannel& channel, bool connected);

/// The OpenChannel step, through the OpenChannel_real of the channel's own class.
template <class Channel>
int openToTarget(Channel& channel) {
    const ZOVURL& url = *channel.getURLObject();
    const bool connected = channel.isUsingProxy()
                               ? channel.OpenChannel_real(channel.getProxyServer(), channel.getProxyPort())
                               : channel.OpenChannel_real(url.host.c_str(), url.port);
    return finishOpening(channel, connected);
}

/// Waits until the socket can be used, and gives 0 or the channel's error code.
using TransferWait = int (*)(int socket, Direction direction, long seconds);

/// readData or writeData.
int transfer(ZOVHTTPChannel& channel, Direction direction, void* buffer, int count, TransferWait wait);

}  // namespace zov
