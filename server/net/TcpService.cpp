#include "server/net/TcpService.h"

#include "base/QMLog.h"
#include "server/core/ServerLimits.h"
#include "server/net/TcpLink.h"

namespace velmora::server {

TcpService::TcpService(asio::io_context& io, TimerQueue& timers, MessageHandler& handler, CheckRule rule, Keys keys,
                       std::string name, std::uint64_t seedSource)
    : io_(io), timers_(timers), handler_(handler), rule_(rule), keys_(keys), name_(std::move(name)), rng_(seedSource),
      acceptor_(io)
{}

TcpService::~TcpService()
{
    stop();
}

bool TcpService::listen(const std::string& address, int port, std::string& error)
{
    std::error_code ec;
    const asio::ip::address bindAddress = asio::ip::make_address(address, ec);
    if (ec) {
        error = name_ + ": the bind address is not a numeric address";
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(bindAddress, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = name_ + ": cannot listen on port " + std::to_string(port) + ": " + ec.message();
        std::error_code ignored;
        acceptor_.close(ignored);
        return false;
    }
    port_ = acceptor_.local_endpoint(ec).port();
    return true;
}

ClientLink::Handshake TcpService::newHandshake()
{
    ClientLink::Handshake h;
    h.rule = rule_;
    h.seed = CheckCode::chooseSeed(rng_, rule_, keys_.handshakeKey, keys_.checkDivisor);
    h.code = CheckCode::of(rule_, h.seed, keys_.handshakeKey, keys_.checkDivisor);
    return h;
}

void TcpService::start(TimerQueue::Duration probeInterval, TimerQueue::Duration idleTimeout)
{
    running_ = true;
    probeInterval_ = probeInterval;
    idleTimeout_ = idleTimeout;
    accept();
    keepAliveTimer_ = timers_.after(probeInterval_, [this] { keepAlive(); });
}

void TcpService::stop()
{
    running_ = false;
    std::error_code ec;
    acceptor_.close(ec);
    timers_.cancel(&keepAliveTimer_);
    // Copy first: closing posts the onClosed of each link, which erases it later.
    std::vector<std::shared_ptr<ClientLink>> links;
    links.reserve(links_.size());
    for (auto& [id, link] : links_) {
        links.push_back(link);
    }
    for (auto& link : links) {
        link->close("the server stops");
    }
}

void TcpService::accept()
{
    if (!running_ || !acceptor_.is_open()) {
        return;
    }
    acceptor_.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !running_) {
            return;
        }
        if (!ec) {
            if (links_.size() >= limits::kMaxConnectionsPerService) {
                QM::QMLog::logWarning("%s: too many connections; a new one is closed", name_.c_str());
                std::error_code ignored;
                socket.close(ignored);
            } else {
                auto link = std::make_shared<TcpLink>(std::move(socket), io_, timers_, *this, newHandshake(), name_);
                links_.emplace(link->id(), link);
                link->start();
            }
        }
        accept();
    });
}

void TcpService::keepAlive()
{
    keepAliveTimer_ = 0;
    if (!running_) {
        return;
    }
    const TimerQueue::Duration now = timers_.now();
    std::vector<std::shared_ptr<ClientLink>> links;
    links.reserve(links_.size());
    for (auto& [id, link] : links_) {
        links.push_back(link);
    }
    for (auto& link : links) {
        if (!link->isOpen()) {
            continue;
        }
        if (now - link->lastReceive() >= idleTimeout_) {
            link->close("silent for longer than the idle time-out");
        } else {
            link->sendProbe();
        }
    }
    keepAliveTimer_ = timers_.after(probeInterval_, [this] { keepAlive(); });
}

void TcpService::onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                           std::size_t size)
{
    handler_.onMessage(link, head, body, size);
}

void TcpService::onClosed(ClientLink& link)
{
    // Keep the link alive through the handler's call, then let it go.
    const auto it = links_.find(link.id());
    std::shared_ptr<ClientLink> keep;
    if (it != links_.end()) {
        keep = it->second;
        links_.erase(it);
    }
    handler_.onClosed(link);
}

} // namespace velmora::server
