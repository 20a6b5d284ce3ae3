#pragma once
// A web server on 127.0.0.1 (port chosen by the system) for the HTTP tests: the test registers its handlers on
// server(), calls start(), and points requests at url(path). Every request is recorded (seen()).
//
// The gate lets a test hold answers back: a handler that calls waitAtGate() blocks until openGate() (or the server's
// destruction), so a test can observe a transfer in flight, cancel it, or let a time-out pass.
//
// Thread safety: handlers run on the server's threads; seen(), the gate and port() are safe from any thread.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

struct SeenRequest
{
    std::string method;
    std::string path;
    std::string target; // path and raw query as sent
    std::string body;
    std::string contentLength;
    std::string contentType;
    std::string session;                            // the web API's session header, empty when not sent
    std::multimap<std::string, std::string> params; // decoded query, and the form body of a POST
};

class LocalHttpServer
{
public:
    LocalHttpServer()
    {
        // One request per connection: a client that keeps connections open (the shared HTTP client does) would
        // otherwise hold the server's stop() until its keep-alive wait ends.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Recorded after the handler and before the answer is written (the body has been read by then), so a test
        // that has its answer also finds the request in seen().
        server_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) { record(req); });
    }

    ~LocalHttpServer()
    {
        openGate();
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    httplib::Server& server() { return server_; }

    void start()
    {
        // The socket already listens (bound in the constructor), so connections made early wait in its backlog. The
        // wait below is for stop(): this library's stop() does nothing before the accept loop has started, and the
        // destructor would then wait for a loop that never ends.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::vector<SeenRequest> seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // Blocks the calling handler until the gate opens.
    void waitAtGate()
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return gateOpen_; });
    }
    // Waits until `count` handlers are blocked at the gate (a request has reached the server).
    bool waitForWaiters(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= count; });
    }
    void openGate()
    {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }

private:
    void record(const httplib::Request& req)
    {
        SeenRequest s;
        s.method = req.method;
        s.path = req.path;
        s.target = req.target;
        s.body = req.body;
        s.contentLength = req.get_header_value("Content-Length");
        s.contentType = req.get_header_value("Content-Type");
        s.session = req.get_header_value("X-Velmora-Session");
        for (const auto& [k, v] : req.params) {
            s.params.emplace(k, v);
        }
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(s));
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeenRequest> seen_;
    bool gateOpen_ = false;
    int waiting_ = 0;
};

// A loopback port that refuses connections (bound, never listening), for connection-refused cases.
int closedLoopbackPort();

} // namespace velmora::test
