/*
 * Builds the servers around one io_context and runs them on one thread. start() works on the
 * caller's thread: it opens the database, makes the services and room servers, binds their ports,
 * links them together and only then starts the thread. From then on outside work reaches the
 * servers through call(), which posts a function and waits for it. stop() goes the other way: it
 * closes the servers on their own thread, joins it, joins the password threads, drains what is
 * still queued and destroys everything. The parts share a ServerContext, one connection count and
 * one random stream.
 */
#include "server/VelmoraServer.h"

#include "base/QMLog.h"
#include "server/core/EventTurn.h"
#include "server/core/PasswordWorker.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerLimits.h"
#include "server/core/TimerQueue.h"
#include "server/core/UserDirectory.h"
#include "server/bank/BankService.h"
#include "server/contest/ContestService.h"
#include "server/db/ServerStore.h"
#include "server/promotion/PromotionApi.h"
#include "server/records/RecordsApi.h"
#include "server/store/GiftShopApi.h"
#include "server/store/StoreApi.h"
#include "server/lobby/RankingService.h"
#include "server/lobby/RewardService.h"
#include "server/db/SqliteLobbyStore.h"
#include "server/platform/PlatformServer.h"
#include "server/room/PrivateRoomRegistry.h"
#include "server/room/RoomServer.h"
#include "server/web/WebApi.h"
#include "server/web/WebServer.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <future>
#include <optional>
#include <random>
#include <thread>

namespace velmora::server {

// Holds what lives for one run. start() makes a new one and stop() or a failed start() destroys
// it, so a later start() begins with fresh timers, users and counts.
struct VelmoraServer::Impl
{
    // The private rooms get a seed that differs from the context's but follows from it, so one
    // server seed fixes both. The password limit per address is multiplied only for a positive
    // linksPerAddress: a negative one cast to std::size_t would become a huge number.
    Impl(const ServerConfig& config, Clock clock, std::uint64_t seed)
        : timers(io, clock == Clock::Manual ? TimerQueue::Mode::Manual : TimerQueue::Mode::Real),
          store(config.passwordCost), lobby(store),
          privateRooms(config.privateDesks, seed ^ 0x5EED, config.privateServers),
          passwords(io, limits::kPasswordThreads,
                    config.linksPerAddress > 0
                        ? limits::kPasswordJobsPerConnection * static_cast<std::size_t>(config.linksPerAddress)
                        : 0),
          logs(timers),
          throttles(config), context{io,           timers,    config, store,       lobby,     users,
                                     privateRooms, passwords, logs,   connections, throttles, std::mt19937_64(seed)}
    {
        connections.max = config.maxConnections;
    }

    // Declared in the order of making; destroyed the other way round (the io_context last).
    asio::io_context io;
    // Empty until start() fills it. While it is held, run() does not return when the queue is
    // empty; stop() resets it to let the thread end.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    TimerQueue timers;
    ServerStore store;
    SqliteLobbyStore lobby;
    UserDirectory users;
    PrivateRoomRegistry privateRooms;
    PasswordWorker passwords; // its threads end before the servers that its results go to
    LogLimiter logs;
    TcpService::ConnectionCount connections;
    Throttles throttles;
    // Has to stay below the members it is built from, since members are initialised in the order
    // of declaration, whatever the order of the initialiser list.
    ServerContext context;
    std::unique_ptr<BankService> bank;
    std::unique_ptr<RankingService> ranking;
    std::unique_ptr<RewardService> rewards;
    std::unique_ptr<PlatformServer> platform;
    std::vector<std::unique_ptr<RoomServer>> rooms;
    std::vector<std::unique_ptr<RoomServer>> contestRooms;
    std::unique_ptr<ContestService> contests;
    std::vector<std::unique_ptr<RoomServer>> privateServers; // the first is kPrivateRoomId, the next ones follow
    std::unique_ptr<WebApi> webApi;
    std::unique_ptr<StoreApi> storeApi;
    std::unique_ptr<GiftShopApi> giftShopApi;
    std::unique_ptr<PromotionApi> promotionApi;
    std::unique_ptr<RecordsApi> recordsApi;
    std::unique_ptr<WebServer> web;
    std::thread thread;
};

// Builds the text by hand, which works without escaping because the values are all numbers. The
// separator goes before each element but the first, so ports 3017 and 3018 give "[3017, 3018]" and
// an empty list gives "[]".
std::string ServerPorts::json(long pid) const
{
    std::string out = "{\"platform\": " + std::to_string(platform) + ", \"rooms\": [";
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(rooms[i]);
    }
    out += "], \"contest_rooms\": [";
    for (std::size_t i = 0; i < contestRooms.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(contestRooms[i]);
    }
    out += "], \"private_room\": " + std::to_string(privateRoom) + ", \"private_rooms\": [";
    for (std::size_t i = 0; i < privateRooms.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(privateRooms[i]);
    }
    out += "], \"web\": " + std::to_string(web) + ", \"pid\": " + std::to_string(pid) + "}";
    return out;
}

VelmoraServer::VelmoraServer(ServerConfig config, Clock clock) : config_(std::move(config)), clock_(clock) {}

// Defined here because the unique_ptr needs the complete Impl to delete it. After an earlier
// stop(), or without a successful start(), the call does nothing.
VelmoraServer::~VelmoraServer()
{
    stop();
}

// On failure impl_ is destroyed and running_ stays false, so start() may be called again. Until
// the thread is made near the end, the servers can be touched directly, without call().
bool VelmoraServer::start(std::string& error)
{
    if (running_) {
        return true;
    }
    std::uint64_t seed = config_.seed;
    // 0 asks for a random seed, so it cannot serve as a fixed one. The first draw fills the upper
    // 32 bits and the second the lower 32.
    if (seed == 0) {
        std::random_device random;
        seed = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    }
    impl_ = std::make_unique<Impl>(config_, clock_, seed);
    Impl& m = *impl_;
    // Every connection is a file: the services together stay below the process's open-file limit, so that the
    // database, the web API and the logs always have theirs.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // Signed, because a file limit below the reserve makes this negative. A result of -20 then
        // gives a maximum of 16 connections, not a wrapped-around large number.
        const auto room = static_cast<long long>(files.rlim_cur) - limits::kReservedFiles;
        if (room < m.connections.max) {
            m.connections.max = static_cast<int>(std::max(16LL, room));
            QM::QMLog::logWarning("velmora-server: at most %d connections (the open-file limit is %llu)",
                                  m.connections.max, static_cast<unsigned long long>(files.rlim_cur));
        }
    }
    if (clock_ == Clock::Manual) {
        // Dates follow the manual clock too: a test moves a day forward with advance().
        m.store.setClock([&m, epoch = config_.manualEpoch] {
            // Whole seconds, rounded down: with the timers at 90.5 s the store's time is
            // manualEpoch + 90. It is set before the store opens, so the store.now() calls below
            // already follow it.
            return epoch + std::chrono::duration_cast<std::chrono::seconds>(m.timers.now()).count();
        });
    }
    if (!m.store.open(config_.dbPath, config_.news, error)) {
        impl_.reset();
        return false;
    }
    // The lobby store is built on the main store, so it opens second. It reports only success or
    // failure, hence the text made here.
    if (!m.lobby.open(m.store.now())) {
        error = "the lobby services' tables cannot be made";
        impl_.reset();
        return false;
    }
    // Contests the last run was killed in give their entry fees back.
    m.lobby.abortOpenContests(m.store.now());
    m.platform = std::make_unique<PlatformServer>(m.context, config_.platformPort);
    m.bank = std::make_unique<BankService>(m.context);
    m.platform->addService(m.bank.get());
    m.ranking = std::make_unique<RankingService>(m.context);
    m.platform->addService(m.ranking.get());
    m.rewards = std::make_unique<RewardService>(m.context);
    m.platform->addService(m.rewards.get());
    for (std::size_t i = 0; i < config_.rooms.size(); ++i) {
        // With roomPort 0 each room asks for a free port of its own. Otherwise the ports are
        // consecutive: 3017 and three rooms give 3017, 3018 and 3019 for room ids 1, 2 and 3.
        const int port = config_.roomPort == 0 ? 0 : config_.roomPort + static_cast<int>(i);
        m.rooms.push_back(std::make_unique<RoomServer>(m.context, RoomServer::Kind::Ordinary,
                                                       static_cast<std::uint32_t>(i + 1), config_.rooms[i], port));
    }
    RoomSettings privateSettings;
    privateSettings.desks = config_.privateDesks;
    for (int i = 0; i < config_.privateServers; ++i) {
        const int port = config_.privateRoomPort == 0 ? 0 : config_.privateRoomPort + i;
        m.privateServers.push_back(std::make_unique<RoomServer>(m.context, RoomServer::Kind::Private,
                                                                kPrivateRoomId + static_cast<std::uint32_t>(i),
                                                                privateSettings, port, static_cast<std::uint8_t>(i)));
    }
    // The contest rooms draw their connections' seeds from a stream of their own, so that the deals and seeds of the
    // other servers stay what they are for a given server seed.
    const std::mt19937_64 mainStream = m.context.rng;
    m.context.rng.seed(seed ^ 0xC0A7E57ULL);
    const ServiceConfig& services = config_.services;
    for (std::size_t i = 0; i < services.contests.size(); ++i) {
        const int port = services.contestRoomPort == 0 ? 0 : services.contestRoomPort + static_cast<int>(i);
        auto room =
            std::make_unique<RoomServer>(m.context, RoomServer::Kind::Ordinary,
                                         kFirstContestRoomId + static_cast<std::uint32_t>(i), RoomSettings{}, port);
        // The contest number counts from 1 while the room id counts from kFirstContestRoomId: the
        // second contest is number 2 in room 202.
        room->makeContest(services.contests[i], static_cast<std::uint32_t>(i + 1));
        m.contestRooms.push_back(std::move(room));
    }
    // Puts the stream back as it stood before the first contest room, so adding or removing a
    // contest does not shift the numbers drawn after this point.
    m.context.rng = mainStream;
    m.contests = std::make_unique<ContestService>(m.context);
    m.platform->addService(m.contests.get());
    // The listen() calls are chained with ok: after the first failure the later ones are skipped
    // and its error text is not overwritten. The result is tested once, after the web server's
    // turn.
    bool ok = m.platform->listen(error);
    for (auto& r : m.rooms) {
        ok = ok && r->listen(error);
    }
    for (auto& r : m.contestRooms) {
        ok = ok && r->listen(error);
    }
    std::vector<RoomServer*> privateServers;
    for (auto& r : m.privateServers) {
        ok = ok && r->listen(error);
        privateServers.push_back(r.get());
    }
    m.webApi = std::make_unique<WebApi>(m.context, privateServers);
    m.storeApi = std::make_unique<StoreApi>(m.context);
    m.giftShopApi = std::make_unique<GiftShopApi>(m.context);
    m.promotionApi = std::make_unique<PromotionApi>(m.context);
    m.recordsApi = std::make_unique<RecordsApi>(m.context);
    m.webApi->addService(m.storeApi.get());
    m.webApi->addService(m.giftShopApi.get());
    m.webApi->addService(m.promotionApi.get());
    m.webApi->addService(m.recordsApi.get());
    WebServer::Limits webLimits;
    webLimits.perAddress = config_.webLinksPerAddress;
    webLimits.deadline = config_.webRequestDeadline;
    // The web server counts its connections in the same counter that was capped above, so web
    // links and game links draw on one maximum.
    webLimits.count = &m.connections;
    m.web = std::make_unique<WebServer>(m.io, *m.webApi, webLimits, &m.logs);
    ok = ok && m.web->listen(config_.bindAddress, config_.webPort, error);
    if (ok) {
        // The addresses the web API hands out (prize pictures, promotion links) name the port it listens on.
        const std::string address = "http://" + config_.publicHost() + ":" + std::to_string(m.web->port());
        m.giftShopApi->setPublicAddress(address);
        m.promotionApi->setPublicAddress(address);
    }
    // Nothing has been started and there is no thread to join yet, so destroying Impl is enough to
    // undo the binding and close the database.
    if (!ok) {
        impl_.reset();
        return false;
    }
    // The addresses the web API gives (head pictures, the package) name the host the clients reach it at.
    const std::string host = config_.publicHost();
    const bool v6 = host.find(':') != std::string::npos;
    m.webApi->setPublicBase("http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(m.web->port()));
    std::vector<RoomServer*> rooms;
    for (auto& r : m.rooms) {
        rooms.push_back(r.get());
    }
    std::vector<RoomServer*> contestRooms;
    for (auto& r : m.contestRooms) {
        // The platform server is given the ordinary rooms followed by the contest rooms, the
        // contest service the contest rooms alone. Private-room servers are in neither list; the
        // web API got those.
        rooms.push_back(r.get());
        contestRooms.push_back(r.get());
    }
    m.platform->setRooms(rooms);
    m.contests->setRooms(contestRooms);

    m.platform->start();
    for (auto& r : m.rooms) {
        r->start();
    }
    for (auto& r : m.contestRooms) {
        r->start();
    }
    for (auto& r : m.privateServers) {
        r->start();
    }
    m.web->start();
    // Must come before run(): with no work waiting, run() would return at once and the thread
    // would end while the servers seem to be up.
    m.work.emplace(m.io.get_executor());
    m.thread = std::thread([&m] { m.io.run(); });

    // Starts from an empty record, as the loops below append and a second start() would otherwise
    // add to the ports of the last run.
    ports_ = ServerPorts{};
    ports_.platform = m.platform->port();
    for (auto& r : m.rooms) {
        ports_.rooms.push_back(r->port());
    }
    for (auto& r : m.contestRooms) {
        ports_.contestRooms.push_back(r->port());
    }
    for (auto& r : m.privateServers) {
        ports_.privateRooms.push_back(r->port());
    }
    // Takes the first entry, so the settings have to ask for at least one private-room server.
    ports_.privateRoom = ports_.privateRooms.front();
    ports_.web = m.web->port();
    running_ = true;
    QM::QMLog::logInfo("velmora-server: platform %d, %zu rooms from %d, private rooms %d, web %d, on %s",
                       ports_.platform, ports_.rooms.size(), ports_.rooms.empty() ? 0 : ports_.rooms.front(),
                       ports_.privateRoom, ports_.web, config_.bindAddress.c_str());
    return true;
}

// Must not be called on the servers' own thread, for example from a function given to call(),
// since a thread cannot join itself.
void VelmoraServer::stop()
{
    if (!running_ || !impl_) {
        return;
    }
    running_ = false;
    Impl& m = *impl_;
    // The closing is posted because links and timers belong to the servers' thread. Capturing m by
    // reference works because join() below waits for these handlers before Impl goes.
    asio::post(m.io, [&m] {
        m.web->stop();
        m.platform->stop();
        for (auto& r : m.rooms) {
            r->stop();
        }
        for (auto& r : m.contestRooms) {
            r->stop();
        }
        for (auto& r : m.privateServers) {
            r->stop();
        }
        // The links' closings are queued by now; the timers end after them.
        asio::post(m.io, [&m] {
            m.timers.shutdown();
            // Without the guard run() returns once the remaining handlers are done, which is what
            // join() waits for.
            m.work.reset();
        });
    });
    m.thread.join();
    // No more password work is asked for; what runs ends now and queues its result.
    m.passwords.join();
    // Let the last aborted operations (and those results, on links that are closed by now) finish while every
    // server still exists.
    m.io.restart();
    // Repeated until a pass runs nothing, because a handler may queue another one. This thread may
    // run them now that the servers' thread has ended.
    while (m.io.poll() > 0) {
    }
    impl_.reset();
}

int VelmoraServer::pushNews(const std::string& text)
{
    int sent = 0;
    call([&] { sent = impl_->platform->pushNews(text); });
    return sent;
}

bool VelmoraServer::lockDesk(std::size_t room, std::uint8_t desk, bool locked)
{
    bool done = false;
    // The room index is tested before it is used; whether the desk exists is left to the room's
    // own answer. When the server is not running, call() skips this and the result stays false.
    call([&] { done = room < impl_->rooms.size() && impl_->rooms[room]->lockDesk(desk, locked); });
    return done;
}

// Calling this on the servers' thread would wait for ever, as that same thread would have to run
// the posted handler. `f` must not throw either: the exception would leave run() and end the
// process.
void VelmoraServer::call(const std::function<void()>& f)
{
    if (!running_) {
        return;
    }
    std::promise<void> done;
    std::future<void> future = done.get_future();
    // References to locals are enough here, since wait() keeps this frame alive until the handler
    // has set the promise.
    asio::post(impl_->io, [&f, &done] {
        {
            // The inner block ends the turn before the promise is set, so the caller wakes up
            // after the turn is over and not in the middle of it.
            const EventTurn turn;
            f();
        }
        done.set_value();
    });
    future.wait();
}

ServerStore& VelmoraServer::store()
{
    return impl_->store;
}

LobbyStore& VelmoraServer::lobby()
{
    return impl_->lobby;
}

PrivateRoomRegistry& VelmoraServer::privateRooms()
{
    return impl_->privateRooms;
}

WebServer& VelmoraServer::web()
{
    return *impl_->web;
}

PasswordWorker& VelmoraServer::passwords()
{
    return impl_->passwords;
}

PlatformServer& VelmoraServer::platform()
{
    return *impl_->platform;
}

// Counts from 0, so index 0 is room id 1. at() throws std::out_of_range for an index past the end.
RoomServer& VelmoraServer::room(std::size_t index)
{
    return *impl_->rooms.at(index);
}

RoomServer& VelmoraServer::contestRoom(std::size_t index)
{
    return *impl_->contestRooms.at(index);
}

RoomServer& VelmoraServer::privateServer(std::size_t index)
{
    return *impl_->privateServers.at(index);
}

void VelmoraServer::advance(std::chrono::milliseconds step)
{
    if (clock_ != Clock::Manual) {
        return;
    }
    call([this, step] { impl_->timers.advance(step); });
}

} // namespace velmora::server
