#pragma once
// TcpService: one listening port of the servers (the platform server, or one room server). Accepts connections,
// makes a TcpLink for each with a fresh seed, probes every link at the probe interval and closes links that have
// sent nothing for the idle time-out. Messages and closings go on to the server's MessageHandler.
//
// Thread safety: listen() before the io_context's thread runs; everything else on that thread.
// Lifetime: the io_context, the timer queue and the handler must outlive the service; stop() before destroying it.

#include "server/core/ServerConfig.h"
#include "server/net/ClientLink.h"

#include <asio/ip/tcp.hpp>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>

namespace velmora::server {

class TcpService final : public MessageHandler
{
public:
    struct Keys
    {
        std::int64_t handshakeKey = 0;
        std::int64_t checkDivisor = 1;
    };

    TcpService(asio::io_context& io, TimerQueue& timers, MessageHandler& handler, CheckRule rule, Keys keys,
               std::string name, std::uint64_t seedSource);
    ~TcpService() override;

    // Binds and listens on address:port (0 = a free port). False with a text for the log on failure.
    bool listen(const std::string& address, int port, std::string& error);
    int port() const { return port_; }
    const std::string& name() const { return name_; }

    // Starts accepting and the keep-alive rounds at the given interval and idle time-out.
    void start(TimerQueue::Duration probeInterval, TimerQueue::Duration idleTimeout);
    // Stops accepting and closes every link.
    void stop();

    std::size_t linkCount() const { return links_.size(); }
    // The handshake a new link of this service gets (for fakes that stand in for a socket).
    ClientLink::Handshake newHandshake();

    // MessageHandler (the links' own handler: passes on to the server's).
    void onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;
    void onClosed(ClientLink& link) override;

private:
    void accept();
    void keepAlive();

    asio::io_context& io_;
    TimerQueue& timers_;
    MessageHandler& handler_;
    CheckRule rule_;
    Keys keys_;
    std::string name_;
    std::mt19937_64 rng_;
    asio::ip::tcp::acceptor acceptor_;
    int port_ = 0;
    bool running_ = false;
    TimerQueue::Duration probeInterval_{5000};
    TimerQueue::Duration idleTimeout_{60000};
    TimerQueue::TimerId keepAliveTimer_ = 0;
    std::unordered_map<std::uint64_t, std::shared_ptr<ClientLink>> links_;
};

} // namespace velmora::server
