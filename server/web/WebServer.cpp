#include "server/web/WebServer.h"

#include "base/QMLog.h"
#include "server/core/ServerLimits.h"
#include "server/web/WebApi.h"

#include <asio/post.hpp>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>

namespace velmora::server {

WebServer::WebServer(asio::io_context& io, WebApi& api)
    : io_(io), api_(api), server_(std::make_unique<httplib::Server>())
{
    server_->new_task_queue = [] { return new httplib::ThreadPool(limits::kWebThreads); };
    server_->set_payload_max_length(limits::kMaxWebBodyBytes);
    // One request per connection: a kept-alive idle connection holds one of the few workers for its whole keep-alive
    // time, so a handful of idle clients would starve everyone else (the client sends one request per connection).
    server_->set_keep_alive_max_count(1);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        auto request = std::make_shared<WebApi::Request>();
        request->method = req.method;
        request->path = req.path;
        request->remoteAddress = req.remote_addr;
        for (const auto& [k, v] : req.params) {
            request->params[k] = v;
        }
        if (req.method == "POST") {
            WebApi::parseForm(req.body, request->params);
        }
        // The answer is made on the servers' thread; the promise is shared so that a late answer has somewhere to go.
        auto promise = std::make_shared<std::promise<WebApi::Response>>();
        std::future<WebApi::Response> future = promise->get_future();
        asio::post(io_, [this, request, promise] { promise->set_value(api_.handle(*request)); });
        if (future.wait_for(limits::kWebAnswerWait) != std::future_status::ready) {
            res.status = 503;
            res.set_content("{\"rs\":\"0\",\"msg\":\"busy\"}", "application/json; charset=utf-8");
            return;
        }
        const WebApi::Response answer = future.get();
        res.status = answer.status;
        res.set_content(answer.body, "application/json; charset=utf-8");
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
}

WebServer::~WebServer()
{
    stop();
}

bool WebServer::listen(const std::string& address, int port, std::string& error)
{
    if (port == 0) {
        port_ = server_->bind_to_any_port(address);
    } else if (server_->bind_to_port(address, port)) {
        port_ = port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) {
        error = "web API: cannot listen on port " + std::to_string(port);
        port_ = 0;
        return false;
    }
    return true;
}

void WebServer::start()
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        if (!server_->listen_after_bind()) {
            QM::QMLog::logError("web API: the server stopped with an error");
        }
        ended->store(true);
    });
    // Serving begins on the thread; wait until it runs so that an early stop() is not lost.
    while (!server_->is_running() && !ended->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WebServer::stop()
{
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

} // namespace velmora::server
