#pragma once
// LoadSwarm: the load run's bots as clients in this process, on one thread: every seat of every table is a
// BotClient (the bot of velmora-bot, on the client's own sessions, table logic and card rules) in a client context
// of its own (engine::ClientContext: its own platform and room sessions, data modules, web sender, frame loop,
// check codes and guest identity), and one socket poller (QM::QMSocketPoller) reads every connection instead of two
// reader threads per bot. The web calls go through one HTTP client (its worker thread) that the swarm provides.
//
// `threads` above 1 splits the tables over that many such threads (table t on thread t % threads), each with its
// own poller, HTTP client and clients, so that the driver keeps up with a server that plays more rounds than one
// thread can: the threads share nothing but the process's shared services (settings, log, record pool).
//
// Each table plays private rooms back to back, as velmora-load-run's processes do: its first seat creates one, the
// other three join by its number, and when all four have ended the next room starts with four fresh clients (a
// fresh context each: connect, guest registration and login, as a bot process does; a seat keeps its guest account
// from room to room through its own data folder). Rooms are started a few tables at a time (at most
// kMaxEnteringTables entering at once: their guest logins and web calls), and the first table alone, so that the
// memory of the first four clients is measured apart from the others'.
//
// Frames: every client has its own frame loop at the bots' frame rate, on a grid of its own (a random phase), and
// runs a frame only when it has something to do: while it enters (every frame, as a bot process does), when its
// connection delivered a message (at its next frame; at once while its move waits for the server's next table
// message, as velmora-bot's short waits do, so that the delay measured is the server's), when a posted step or a
// timer falls due. A moment without work costs nothing.
//
// Thread safety: run() from one thread, which is the (first) driver thread. Lifetime: run() returns when every room
// it started has ended.

#include "bots/BotOptions.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::bot {

struct LoadSwarmOptions
{
    std::string platformHost = "127.0.0.1";
    int platformPort = 0;
    std::string webHost; // "HOST:PORT" of the web API
    int tables = 1;
    int seconds = 60;                                     // new rooms start until then
    int option = 1;                                       // the private rooms' rounds option
    int frameRate = 250;                                  // the clients' frames per second
    int threads = 1;                                      // driver threads (the tables spread over them)
    int timeoutSeconds = 300;                             // each client's own limit, as velmora-bot's --timeout
    std::chrono::seconds finishLimit{120};                // rooms still running at the deadline end within this
    std::string workFolder;                               // the seats' data folders go under it
    const volatile std::sig_atomic_t* stopFlag = nullptr; // set from outside: every client is stopped at once
};

struct LoadSwarmResult
{
    long long roomsStarted = 0;
    long long roomsFinished = 0;
    long long lostGames = 0;
    long long rounds = 0;
    long long errors = 0;
    std::vector<long long> latencies; // microseconds, move -> next table message
    std::vector<std::string> errorNotes;
    bool interrupted = false;
    double elapsedSeconds = 0.0;

    // Memory of this process (resident, kB): before the first client, with the first table's four clients seated,
    // when the most clients were alive at once (clientsMost), and the highest sample (once a second).
    long long rssBeforeKb = 0;
    long long rssFirstTableKb = 0;
    long long rssAtMostKb = 0;
    long long rssPeakKb = 0;
    int clientsMost = 0;
    // The driver threads' CPU time over the run, the turns of their loops and the client frames they ran.
    double cpuSeconds = 0.0;
    long long turns = 0;
    long long frames = 0;
};

class LoadSwarm
{
public:
    // Tables a room is started at while at most this many are still entering (logging in, creating or joining).
    static constexpr int kMaxEnteringTables = 48;

    explicit LoadSwarm(LoadSwarmOptions options);
    ~LoadSwarm();
    LoadSwarm(const LoadSwarm&) = delete;
    LoadSwarm& operator=(const LoadSwarm&) = delete;

    // Plays until the time is up and every room has ended. `sample` (optional) is called about once a second.
    LoadSwarmResult run(const std::function<void()>& sample = {});

    // Sets the process-wide settings the clients read (platform and web addresses, log level) and registers the
    // card game, as velmora-bot's start does. Once per process, before run().
    static void prepareProcess(const LoadSwarmOptions& options);

private:
    struct Shard;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velmora::bot
