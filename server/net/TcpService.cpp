/*
 * Runs one listening port from accept to close. accept() keeps one asynchronous accept
 * outstanding; accepted() either refuses the socket or counts it, wraps it in a TcpLink, stores it
 * in links_ and starts it. keepAlive() is a timer that re-arms itself and closes late or silent
 * links. A closed link comes back through onClosed(), which takes it out of links_ and undoes the
 * counts before the server's handler hears of it. running_ is the switch that stop() clears to end
 * the accept and timer chains.
 */
#include "server/net/TcpService.h"

#include "base/QMLog.h"
#include "server/core/EventTurn.h"
#include "server/core/ServerLimits.h"
#include "server/net/TcpLink.h"

#include <algorithm>
#include <cerrno>

namespace velmora::server {

TcpService::TcpService(asio::io_context& io, TimerQueue& timers, MessageHandler& handler, CheckRule rule, Keys keys,
                       std::string name, std::uint64_t seedSource, Options options, ConnectionCount* count,
                       LogLimiter* logs)
    : io_(io), timers_(timers), handler_(handler), rule_(rule), keys_(keys), name_(std::move(name)), rng_(seedSource),
      acceptor_(io), options_(options), count_(count), logs_(logs), retry_(io)
{}

TcpService::Options TcpService::optionsFrom(const ServerConfig& config)
{
    Options o;
    o.link.messagesPerMinute = config.messagesPerMinute;
    o.link.relayDropBytes = config.relayDropBytes;
    o.sendLimit = config.sendQueueBytes;
    o.linksPerAddress = config.linksPerAddress;
    o.loginDeadline = config.loginDeadline;
    return o;
}

std::size_t TcpService::queuedBytes() const
{
    std::size_t all = 0;
    for (const auto& [id, link] : links_) {
        all += link->queuedBytes();
    }
    return all;
}

std::size_t TcpService::mostQueuedBytes() const
{
    std::size_t most = 0;
    for (const auto& [id, link] : links_) {
        most = std::max(most, link->queuedBytes());
    }
    return most;
}

// The service's name is part of the limiter's key, so a flood on one port does not hold back the
// same kind of line from another.
void TcpService::logLimited(const std::string& kind, const std::string& text)
{
    std::uint64_t more = 0;
    if (logs_ == nullptr || logs_->allow(name_ + ": " + kind, more)) {
        QM::QMLog::logWarning("%s%s", text.c_str(), LogLimiter::moreText(more).c_str());
    }
}

TcpService::~TcpService()
{
    stop();
}

// The steps share ec and each group runs only if the one before succeeded. On failure the acceptor
// is closed again, which also makes a later accept() return at once.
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
        // The result of this option is overwritten by bind(), so failing to set it does not stop
        // the listening.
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
    // With port 0 the system chooses the port, so the real number has to be read back from the
    // socket.
    port_ = acceptor_.local_endpoint(ec).port();
    return true;
}

// Seed and code must come from the same rule, key and divisor, since the code is what the client's
// messages are checked against.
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

// May run twice, as the destructor calls it again: the second time the acceptor is closed and
// closing a closed link does nothing. running_ goes first so that a handler still queued does not
// start a new accept or round.
void TcpService::stop()
{
    running_ = false;
    std::error_code ec;
    acceptor_.close(ec);
    retry_.cancel();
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
        // The error is read by its number only: comparing or naming it calls its category, and with no file left
        // even the sanitizers' checks of such a call fail.
        const int error = ec.value();
        // The cancel code is tested before running_, so an accept ended by closing the acceptor
        // returns without touching the service.
        if (error == ECANCELED || !running_) {
            return;
        }
        if (error != 0) {
            // No file or no memory left: the connection waits in the backlog. Retrying at once would spin.
            ++failedAccepts_;
            logLimited("accept failed",
                       name_ + ": a connection cannot be accepted (error " + std::to_string(error) + "); retrying in " +
                           std::to_string(std::max(retryDelay_, limits::kAcceptRetryFirst).count()) + " ms");
            retryAccept();
            return;
        }
        retryDelay_ = std::chrono::milliseconds(0);
        {
            const EventTurn turn;
            accepted(std::move(socket));
        }
        accept();
    });
}

void TcpService::retryAccept()
{
    // If the first pause were 100 ms and the last 1000 ms, failures in a row would wait 100, 200,
    // 400, 800, 1000 and then 1000 ms each time. One successful accept sets the delay back to 0,
    // so the next failure starts from the first pause.
    retryDelay_ = retryDelay_.count() == 0
                      ? limits::kAcceptRetryFirst
                      : std::min(retryDelay_ * 2, std::chrono::milliseconds(limits::kAcceptRetryLast));
    retry_.expires_after(retryDelay_);
    retry_.async_wait([this](const std::error_code& ec) {
        if (!ec) {
            accept();
        }
    });
}

void TcpService::accepted(asio::ip::tcp::socket socket)
{
    std::error_code ec;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
    const std::string address = ec ? std::string("-") : peer.address().to_string();
    const char* refusal = nullptr;
    // The process-wide limit is tested first. With linksPerAddress at 3, an address with three
    // open links has its fourth refused, since 3 >= 3.
    if (count_ != nullptr && count_->max > 0 && count_->open >= count_->max) {
        refusal = "too many connections in all";
    } else if (options_.linksPerAddress > 0 && perAddress_[address] >= options_.linksPerAddress) {
        refusal = "too many connections from one address";
    }
    if (refusal != nullptr) {
        ++refused_;
        // Looking the address up with [] creates an entry of 0; it is removed here so that refused
        // addresses do not pile up in the map.
        if (perAddress_[address] == 0) {
            perAddress_.erase(address);
        }
        logLimited(refusal, name_ + ": " + refusal + " (" + address + "); a new one is closed");
        std::error_code ignored;
        socket.close(ignored);
        return;
    }
    // The counts go up here and come down in onClosed(), which looks the entry up by
    // link.remoteAddress(); the key used here has to be that same text.
    ++perAddress_[address];
    if (count_ != nullptr) {
        ++count_->open;
    }
    auto link = std::make_shared<TcpLink>(std::move(socket), io_, timers_, *this, newHandshake(), name_, options_.link,
                                          logs_, options_.sendLimit);
    // The link is stored before it starts, because onClosed() gives the counts back only for links
    // it finds in the map.
    links_.emplace(link->id(), link);
    link->start();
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
        // Deadlines are looked at once per round, so a link can outlive one by up to a probe
        // interval: with 5 s rounds and a 30 s login deadline it closes between 30 and 35 s after
        // opening.
        if (options_.loginDeadline.count() > 0 && !link->loggedIn() && now - link->opened() >= options_.loginDeadline) {
            link->close("no login before the login deadline");
        } else if (now - link->lastReceive() >= idleTimeout_) {
            link->close("silent for longer than the idle time-out");
        } else {
            link->sendProbe();
        }
    }
    if (logs_ != nullptr) {
        logs_->flush();
    }
    // The next round is timed from the end of this one, so rounds never overlap.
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
    // A link not in the map was never counted here; the handler is still told, but no count
    // changes.
    if (it != links_.end()) {
        keep = it->second;
        links_.erase(it);
        const auto a = perAddress_.find(link.remoteAddress());
        if (a != perAddress_.end() && --a->second <= 0) {
            perAddress_.erase(a);
        }
        if (count_ != nullptr && count_->open > 0) {
            --count_->open;
        }
    }
    handler_.onClosed(link);
}

} // namespace velmora::server
