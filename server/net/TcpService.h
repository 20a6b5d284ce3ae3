#pragma once
// TcpService: one listening port of the servers (the platform server, or one room server). Accepts connections,
// makes a TcpLink for each with a fresh seed, probes every link at the probe interval and closes links that have
// sent nothing for the idle time-out. Messages and closings go on to the server's MessageHandler.
//
// Connection slots (Options): a connection is accepted and closed at once when the process holds its most
// connections (the count shared by every service, kept below the open-file limit), or when its address holds
// linksPerAddress on this service already; a link that has not logged in (ClientLink::markLoggedIn) within
// loginDeadline is closed, whatever it sends meanwhile. A failed accept (no file or no memory left) is retried after
// a pause that doubles from limits::kAcceptRetryFirst to kAcceptRetryLast, never at once. Refusals are logged
// through the LogLimiter.
//
// Thread safety: listen() before the io_context's thread runs; everything else on that thread.
// Lifetime: the io_context, the timer queue and the handler must outlive the service; stop() before destroying it.

#include "server/core/ServerConfig.h"
#include "server/net/ClientLink.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>

namespace velmora::server {

// The limits of one service's connections (from the settings: TcpService::optionsFrom).
struct ServiceOptions
{
    LinkLimits link;
    std::size_t sendLimit = 4u << 20;      // unsent output that closes a link
    int linksPerAddress = 0;               // 0 = no limit
    TimerQueue::Duration loginDeadline{0}; // 0 = none
};

class TcpService final : public MessageHandler
{
public:
    struct Keys
    {
        std::int64_t handshakeKey = 0;
        std::int64_t checkDivisor = 1;
    };

    // Connections of the whole process: the services share one.
    struct ConnectionCount
    {
        int open = 0;
        int max = 0; // 0 = no limit
    };
    using Options = ServiceOptions;

    // The options of the settings (connection limits, login deadline, message budget, send limits).
    static Options optionsFrom(const ServerConfig& config);

    // `count` and `logs` may be null (no process-wide limit, every line logged).
    TcpService(asio::io_context& io, TimerQueue& timers, MessageHandler& handler, CheckRule rule, Keys keys,
               std::string name, std::uint64_t seedSource, Options options = {}, ConnectionCount* count = nullptr,
               LogLimiter* logs = nullptr);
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
    // The unsent output its links hold, in all and the most of one link (queuedBytes()).
    std::size_t queuedBytes() const;
    std::size_t mostQueuedBytes() const;
    // Calls `f` for every open link (tests and the load figures).
    template <class F>
    void forEachLink(F&& f) const
    {
        for (const auto& [id, link] : links_) {
            f(*link);
        }
    }
    // Connections accepted and closed at once (too many in all or from one address), and failed accepts.
    std::uint64_t refusedConnections() const { return refused_; }
    std::uint64_t failedAccepts() const { return failedAccepts_; }
    // The handshake a new link of this service gets (for fakes that stand in for a socket).
    ClientLink::Handshake newHandshake();

    // MessageHandler (the links' own handler: passes on to the server's).
    void onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;
    void onClosed(ClientLink& link) override;

private:
    void accept();
    void accepted(asio::ip::tcp::socket socket);
    void retryAccept();
    void keepAlive();
    void logLimited(const std::string& kind, const std::string& text);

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
    std::unordered_map<std::string, int> perAddress_; // open links of each remote address
    Options options_;
    ConnectionCount* count_;
    LogLimiter* logs_;
    asio::steady_timer retry_; // the pause after a failed accept (real time in every clock mode)
    std::chrono::milliseconds retryDelay_{0};
    std::uint64_t refused_ = 0;
    std::uint64_t failedAccepts_ = 0;
};

} // namespace velmora::server
