#pragma once
// ServerContext: what every server of the process shares: the io_context and its timers, the settings, the store,
// who is where, the open private rooms, the threads that do the password work, the log limiter and the count of
// connections. Made by VelmoraServer (or a test
// fixture), which outlives every server.
//
// Thread safety: the servers' thread only (the io_context's).

#include "server/core/LogLimiter.h"
#include "server/core/PasswordWorker.h"
#include "server/core/ServerConfig.h"
#include "server/core/Throttles.h"
#include "server/core/TimerQueue.h"
#include "server/core/UserDirectory.h"
#include "server/net/TcpService.h"

#include <asio/io_context.hpp>

#include <cstdint>
#include <random>

namespace velmora::server {

class ServerStore;
class LobbyStore;
class PrivateRoomRegistry;

struct ServerContext
{
    asio::io_context& io;
    TimerQueue& timers;
    const ServerConfig& config;
    ServerStore& store;
    LobbyStore& lobby; // the lobby services' state: orders, prizes, contests, rewards, bank passwords
    UserDirectory& users;
    PrivateRoomRegistry& privateRooms;
    PasswordWorker& passwords;
    LogLimiter& logs;                         // floods write one line with a count
    TcpService::ConnectionCount& connections; // every service's connections together
    Throttles& throttles;                     // failed secret checks and costly requests, per account and address
    std::mt19937_64 rng;                      // deals, robots and seeds: repeatable with the setting "server_seed"

    // A service of this process: the settings' limits, the shared connection count and log limiter.
    TcpService::Options serviceOptions() const { return TcpService::optionsFrom(config); }

    std::uint64_t nextSeed() { return rng(); }
};

} // namespace velmora::server
