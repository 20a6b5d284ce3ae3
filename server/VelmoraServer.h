#pragma once
// VelmoraServer: the reference servers in one object, for the program and for tests. start() binds every port
// (0 = a free port, reported by ports()), opens the database, and serves on a thread of its own: the platform
// server, the ordinary room servers, the private-room server and the web API. stop() ends it all.
//
//   ServerConfig c = ServerConfig::forTests();     // loopback, free ports, in-memory database, no pauses
//   VelmoraServer server(c, VelmoraServer::Clock::Manual);
//   std::string error;
//   ASSERT_TRUE(server.start(error)) << error;
//   connect to server.ports().platform ...
//   server.advance(std::chrono::seconds(3));       // manual clock: the robot wait passes
//   server.stop();
//
// Thread safety: start(), stop(), ports(), advance() and call() from one controlling thread. The servers run on
// their own thread (the io_context's); call() runs a function there and waits for it.
// Lifetime: stop() (or the destructor) joins every thread the server made.

#include "server/core/ServerConfig.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::server {

class ServerStore;
class LobbyStore;
class PrivateRoomRegistry;
class RoomServer;
class PlatformServer;
class PasswordWorker;
class WebServer;

struct ServerPorts
{
    int platform = 0;
    std::vector<int> rooms;        // the ordinary rooms, in the order of the settings (room ids 1, 2, ...)
    std::vector<int> contestRooms; // the contest rooms, in the order of the settings (room ids 201, 202, ...)
    int privateRoom = 0;           // the first private-room server
    std::vector<int> privateRooms; // every private-room server (private_servers), the first one first
    int web = 0;

    // {"platform": 3016, "rooms": [3017, 3018, 3019], "contest_rooms": [3040, 3041], "private_room": 3030,
    //  "web": 8016, "pid": 1234}
    std::string json(long pid) const;
};

class VelmoraServer
{
public:
    enum class Clock
    {
        Real,
        Manual, // time moves only with advance()
    };
    // Room ids: the ordinary rooms are 1, 2, ...; the private-room servers are kPrivateRoomId, kPrivateRoomId + 1, ...
    static constexpr std::uint32_t kPrivateRoomId = 100;
    // Contest rooms are 201, 202, ...
    static constexpr std::uint32_t kFirstContestRoomId = 201;

    explicit VelmoraServer(ServerConfig config, Clock clock = Clock::Real);
    ~VelmoraServer();
    VelmoraServer(const VelmoraServer&) = delete;
    VelmoraServer& operator=(const VelmoraServer&) = delete;

    // False with a text for the log when a port cannot be bound or the database not opened.
    bool start(std::string& error);
    void stop();
    bool running() const { return running_; }
    const ServerPorts& ports() const { return ports_; }
    const ServerConfig& config() const { return config_; }

    // Manual clock: moves time forward on the servers' thread, running every deadline that comes due, and returns
    // when that is done. Nothing with the real clock.
    void advance(std::chrono::milliseconds step);
    // Runs `f` on the servers' thread and returns when it has run (tests look inside with it). `f` must not block.
    void call(const std::function<void()>& f);

    // Operator commands (from the controlling thread): platform news to every logged-in player (returns how many
    // got it); a desk of an ordinary room locked or unlocked (room from 0, desk from 0; false for no such desk).
    int pushNews(const std::string& text);
    bool lockDesk(std::size_t room, std::uint8_t desk, bool locked);

    // The servers' parts, for tests inside call(): valid while running, on the servers' thread only.
    ServerStore& store();
    LobbyStore& lobby();
    PrivateRoomRegistry& privateRooms();
    PlatformServer& platform();
    PasswordWorker& passwords();
    WebServer& web();
    RoomServer& room(std::size_t index);
    RoomServer& contestRoom(std::size_t index);
    RoomServer& privateServer(std::size_t index = 0);

    struct Impl;

private:
    ServerConfig config_;
    Clock clock_;
    std::unique_ptr<Impl> impl_;
    ServerPorts ports_;
    bool running_ = false;
};

} // namespace velmora::server
