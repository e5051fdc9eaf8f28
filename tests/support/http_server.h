// An HTTP server on loopback that does what a test tells it, faults included.
// A program that uses it ignores the proxy variables of its environment.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zovtest {

struct HttpRequest {
    std::string method;
    std::string target;                          ///< The path, or the whole URL if the server is taken for a proxy.
    std::map<std::string, std::string> headers;  ///< By lower-case name.
    std::string body;
};

/// A complete reply. Each of `headers` ends in "\r\n".
std::string httpReply(std::string_view body, std::string_view headers = "", int status = 200);

/// The server's end of one connection.
class HttpConnection {
public:
    explicit HttpConnection(int socket) : socket_(socket) {}

    /// False once the client has gone or the server is stopping.
    bool send(std::string_view bytes) const;
    /// Says nothing until the client has gone or the server is stopping.
    void staySilent() const;
    /// Sends one byte of TCP urgent data, which an ordinary read does not deliver.
    void sendUrgent() const;
    /// Makes the connection end with a reset.
    void resetOnClose() const;

private:
    int socket_;
};

/// Reads one request from each connection, runs the script on a thread of that connection's own, and closes it.
class HttpServer {
public:
    using Responder = std::function<std::string(const HttpRequest&)>;
    using Script = std::function<void(const HttpRequest&, HttpConnection&)>;

    /// Answers with these bytes, or with those that the responder gives; see httpReply.
    explicit HttpServer(std::string reply);
    explicit HttpServer(Responder responder);
    explicit HttpServer(Script script);
    ~HttpServer();

    int port() const;
    /// "http://127.0.0.1:PORT" and the path.
    std::string url(std::string_view path = "/") const;
    /// Answers with these bytes from now on.
    void setReply(std::string reply);
    /// All so far. A request is listed before it is answered.
    std::vector<HttpRequest> requests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zovtest
