// The scripted HTTP server.
#include "support/http_server.h"

#include <zov/runtime/zovstring.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zovtest {
namespace {

// libcurl obeys these, and they are safe to change only before any thread starts.
[[gnu::constructor]] void ignoreAmbientProxies() {
    // libcurl reads the plain HTTP proxy from lower-case http_proxy only, so HTTP_PROXY is not in
    // the list.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
}

// Appends what one recv() gives, at most 16384 bytes. End of stream, shutdown and errors all give
// false.
bool receiveMore(int socket, std::string& received) {
    char block[16384];
    const ssize_t count = recv(socket, block, sizeof block, 0);
    if (count > 0) received.append(block, static_cast<size_t>(count));
    return count > 0;
}

std::optional<HttpRequest> readRequest(int socket) {
    std::string received;
    size_t headEnd = 0;
    // The head may come in pieces, and the last piece may already hold some of the body. If the
    // client leaves before the blank line, there is no request, and serve() closes without running
    // the script.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (!receiveMore(socket, received)) return {};
    }
    HttpRequest request;
    std::istringstream head(received.substr(0, headEnd));
    std::string name, value;
    std::getline(head >> request.method >> request.target, value);
    // A value stops at '\r', and the next std::ws skips the '\n'. The last header ends with the
    // stream, as the head was cut before its '\r'.
    while (std::getline(head >> std::ws, name, ':') && std::getline(head >> std::ws, value, '\r')) {
        // A repeated header keeps its last value.
        request.headers[ZOVString(name).toLower().getStr()] = value;
    }

    request.body = received.substr(headEnd + 4);
    const auto length = request.headers.find("content-length");
    // With "Content-Length: 5" and two body bytes that came with the head, this reads on until
    // five are there. Without that header the body is just what came with the head.
    while (length != request.headers.end() && request.body.size() < std::stoul(length->second)) {
        if (!receiveMore(socket, request.body)) return {};
    }
    return request;
}

HttpServer::Script sending(HttpServer::Responder responder) {
    return [responder = std::move(responder)](const HttpRequest& request, HttpConnection& connection) {
        connection.send(responder(request));
    };
}

HttpServer::Responder always(std::string reply) {
    return [reply = std::move(reply)](const HttpRequest&) { return reply; };
}

}  // namespace

std::string httpReply(std::string_view body, std::string_view headers, int status) {
    std::ostringstream reply;
    reply << "HTTP/1.1 " << status << " Scripted\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n"
          << headers << "\r\n"
          << body;
    return reply.str();
}

bool HttpConnection::send(std::string_view bytes) const {
    while (!bytes.empty()) {
        // One call may take only some of the bytes, so the loop sends the rest. Without
        // MSG_NOSIGNAL a vanished client could end the whole program by SIGPIPE.
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

void HttpConnection::staySilent() const {
    for (std::string ignored; receiveMore(socket_, ignored);) ignored.clear();
}

void HttpConnection::sendUrgent() const { ::send(socket_, "!", 1, MSG_OOB | MSG_NOSIGNAL); }

void HttpConnection::resetOnClose() const {
    // With a linger time of zero, the close() in serve() drops unsent data and sends a reset.
    const linger abruptly{1, 0};
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abruptly, sizeof abruptly);
}

struct HttpServer::State {
    void acceptConnections() {
        for (;;) {
            const int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Shutting the listener down makes accept4() fail with some other error, which ends
            // this thread.
            if (socket < 0 && errno != EINTR && errno != ECONNABORTED) return;
            if (socket < 0) continue;
            const std::lock_guard lock(mutex);
            openSockets.insert(socket);
            workers.emplace_back([this, socket] { serve(socket); });
        }
    }

    void serve(int socket) {
        if (const std::optional<HttpRequest> request = readRequest(socket)) {
            HttpConnection connection(socket);
            (*record(*request))(*request, connection);
        }
        // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
        // number that has since been reused.
        const std::lock_guard lock(mutex);
        openSockets.erase(socket);
        close(socket);
    }

    // Gives the script that is to answer.
    std::shared_ptr<Script> record(const HttpRequest& request) {
        const std::lock_guard lock(mutex);
        requests.push_back(request);
        // The shared pointer keeps this script alive while it runs, even if setReply() replaces it
        // meanwhile.
        return script;
    }

    int listener = -1;
    int port = 0;
    std::thread acceptor;
    std::vector<std::thread> workers;

    // Guards the script, the open sockets and the requests, which several threads use. The
    // listener and the port are set before the acceptor starts.
    std::mutex mutex;
    std::shared_ptr<Script> script;
    std::set<int> openSockets;
    std::vector<HttpRequest> requests;
};

HttpServer::HttpServer(std::string reply) : HttpServer(always(std::move(reply))) {}

HttpServer::HttpServer(Responder responder) : HttpServer(sending(std::move(responder))) {}

HttpServer::HttpServer(Script script) : state_(std::make_unique<State>()) {
    state_->script = std::make_shared<Script>(std::move(script));
    const int listener = state_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one, which getsockname() then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(listener, generic, length) != 0 || listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, generic, &length) != 0) {
        // The destructor does not run when this constructor throws, so the listener is closed
        // here.
        close(listener);
        throw std::runtime_error("cannot listen on loopback");
    }
    state_->port = ntohs(address.sin_port);
    state_->acceptor = std::thread(&State::acceptConnections, state_.get());
}

// Shutting a socket down wakes the thread that waits on it.
HttpServer::~HttpServer() {
    shutdown(state_->listener, SHUT_RDWR);
    // After this no worker can be added, so the loops below see them all.
    state_->acceptor.join();
    close(state_->listener);
    {
        // The lock must be released before the workers are joined, because each needs it in
        // serve() to finish.
        const std::lock_guard lock(state_->mutex);
        for (const int socket : state_->openSockets) shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& worker : state_->workers) worker.join();
}

int HttpServer::port() const { return state_->port; }

std::string HttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

void HttpServer::setReply(std::string reply) {
    const std::lock_guard lock(state_->mutex);
    state_->script = std::make_shared<Script>(sending(always(std::move(reply))));
}

std::vector<HttpRequest> HttpServer::requests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->requests;
}

}  // namespace zovtest
