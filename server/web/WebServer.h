#pragma once
// WebServer: the web API on HTTP (cpp-httplib). Its worker threads parse each request and hand it to the servers'
// thread, where WebApi answers it; the worker waits for the answer (at most limits::kWebAnswerWait, then 503).
// Bodies longer than limits::kMaxWebBodyBytes are refused by the library.
//
// Thread safety: listen(), start() and stop() from one controlling thread; requests run on the library's workers
// and meet the servers only through the io_context's queue.
// Lifetime: the io_context and the WebApi must outlive the server; stop() joins its threads.

#include <asio/io_context.hpp>

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace velmora::server {

class WebApi;

class WebServer
{
public:
    WebServer(asio::io_context& io, WebApi& api);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool listen(const std::string& address, int port, std::string& error);
    int port() const { return port_; }
    // Serves on a thread of its own until stop().
    void start();
    void stop();

private:
    asio::io_context& io_;
    WebApi& api_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace velmora::server
