#pragma once
// WebServer: the web API on HTTP, served on the servers' own thread with asio: each connection's request is read,
// answered by WebApi on the same thread, and the connection closed after its answer (the client sends one request
// per connection).
//
// What a connection may hold, so that slow or idle peers cannot take the API down:
//   - one request of at most limits::kMaxWebHeaderBytes of request line and headers and limits::kMaxWebBodyBytes of
//     body (limits::kMaxWebUploadBytes on the one path that takes pictures, WebApi::acceptsUpload; given by
//     Content-Length; other transfer codings are refused);
//   - the whole of it, from the connection to the last byte of the answer, within Limits::deadline: a peer that
//     sends its request slowly (a header line every few seconds) is closed at the deadline;
//   - at most Limits::perAddress connections at once from one address, and the connections of the whole process
//     (the ConnectionCount the TCP services share) below its limit: beyond them a connection is answered 503 at
//     once and closed.
// Nothing waits on a thread: a thousand slow peers cost a thousand small buffers and timers, not the API.
//
// Request: "GET|POST <path>[?<query>] HTTP/1.x"; the path is percent-decoded, the query (and a POST's form body)
// decoded into parameters, a later key winning; the header "X-Velmora-Session" is handed over as the session token.
// Answers: the status, body and content type (JSON unless WebApi names another) of WebApi; 400 for a request that
// cannot be read, 413/431 when too large.
//
// Thread safety: listen() before the io_context's thread runs, start() too; stop() on that thread (or after it
// ended).
// Lifetime: the io_context, the WebApi and the count must outlive the server; stop() before destroying it.

#include "server/core/LogLimiter.h"
#include "server/net/TcpService.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

namespace velmora::server {

class WebApi;

class WebServer
{
public:
    struct Limits
    {
        int perAddress = 8;                           // 0 = no limit
        std::chrono::milliseconds deadline{10000};    // the whole request and its answer
        TcpService::ConnectionCount* count = nullptr; // the process's connections (may be null)
    };

    WebServer(asio::io_context& io, WebApi& api, Limits limits, LogLimiter* logs = nullptr);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool listen(const std::string& address, int port, std::string& error);
    int port() const { return port_; }
    void start();
    // Stops accepting and closes every connection.
    void stop();

    std::size_t connections() const { return open_; }
    std::uint64_t refusedConnections() const { return refused_; }
    std::uint64_t expiredRequests() const { return expired_; }

    class Connection;

private:
    void accept();
    void closed(const std::string& address);
    void logLimited(const std::string& kind, const std::string& text);

    asio::io_context& io_;
    WebApi& api_;
    Limits limits_;
    LogLimiter* logs_;
    asio::ip::tcp::acceptor acceptor_;
    int port_ = 0;
    bool running_ = false;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> live_;
    std::size_t open_ = 0;
    std::uint64_t refused_ = 0;
    std::uint64_t expired_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // connections outliving the server do nothing
};

} // namespace velmora::server
