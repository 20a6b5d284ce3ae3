// The room server's message handling for one connection, fed arbitrary input: no crash, no leak, no undefined
// behaviour, whatever a client sends.
//
// The input is read as a script of messages so that the fuzzer reaches past the room login: each message is
// {main selector, assistant id, handle, body length (2 bytes), body}, sent with the connection's check code (one
// selector value sends a wrong one). The first byte chooses whether the script logs in first with a known account
// and whether the rest of the input is fed raw, as arbitrary framed bytes. Between messages the server's manual clock
// moves on, so robots fill the desk, time-outs fire and rounds are played.
#include "base/QMLog.h"
#include "room/QMRoomMessages.h"
#include "server/core/PasswordWorker.h"
#include "server/core/ServerConfig.h"
#include "server/core/ServerContext.h"
#include "server/core/TimerQueue.h"
#include "server/core/UserDirectory.h"
#include "server/db/ServerStore.h"
#include "server/db/SqliteLobbyStore.h"
#include "server/net/ClientLink.h"
#include "server/room/PrivateRoomRegistry.h"
#include "server/room/RoomServer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace velmora::server;

constexpr const char* kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";

class FakeLink final : public ClientLink
{
public:
    using ClientLink::ClientLink;

protected:
    void writeMessage(const std::uint8_t*, std::size_t headSize, const void*, std::size_t size) override
    {
        written += headSize + size;
    }
    void shutdownTransport() override {}

public:
    std::size_t written = 0;
};

struct World
{
    World()
        : config(makeConfig()), timers(io, TimerQueue::Mode::Manual), store(config.passwordCost), lobby(store),
          registry(config.privateDesks, 1), passwords(io, 0, 64), logs(timers), throttles(config),
          context{io,        timers,     config, store, lobby, users, registry, passwords, logs, connections,
                  throttles, std::mt19937_64(1)}
    {
        QM::QMLog::setMinimumLevel(QM::QMLog::Error); // refusals are expected here by the thousand
        std::string error;
        store.open(":memory:", "", error);
        lobby.open(0);
        store.createAccount("fuzzer", kDigest, 0, 100000, 10, userId);
        room = std::make_unique<RoomServer>(context, RoomServer::Kind::Ordinary, 1, config.rooms[0], 0);
        privateRoom = std::make_unique<RoomServer>(context, RoomServer::Kind::Private, 100, RoomSettings{}, 0);
    }

    static ServerConfig makeConfig()
    {
        ServerConfig c = ServerConfig::forTests();
        c.rooms = {RoomSettings{0, 0, 1, 4, {}}};
        c.privateDesks = 2;
        c.playTimeout = std::chrono::milliseconds(1000);
        c.claimTimeout = std::chrono::milliseconds(1000);
        c.dissolveTimeout = std::chrono::milliseconds(1000);
        return c;
    }

    asio::io_context io;
    ServerConfig config;
    TimerQueue timers;
    ServerStore store;
    SqliteLobbyStore lobby;
    UserDirectory users;
    PrivateRoomRegistry registry;
    PasswordWorker passwords; // inline: the check's result comes from the io_context's queue
    LogLimiter logs;
    TcpService::ConnectionCount connections;
    Throttles throttles;
    ServerContext context;
    std::int32_t userId = 0;
    std::unique_ptr<RoomServer> room;
    std::unique_ptr<RoomServer> privateRoom;
};

World& world()
{
    static World* w = new World(); // lives for the whole run, as the server does
    return *w;
}

constexpr std::uint32_t kMains[] = {1, 100, 101, 102, 103, 115, 121, 150, 180};

std::vector<std::uint8_t> frame(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t checkCode,
                                const std::uint8_t* body, std::size_t size)
{
    std::vector<std::uint8_t> bytes(20 + size);
    QM::tagNetMessageHead h;
    h.uTotalSize = static_cast<std::uint32_t>(bytes.size());
    h.bMainID = mainId;
    h.bAssistantID = assistantId;
    h.bCheckCode = checkCode;
    h.write(bytes.data());
    if (size > 0) {
        std::memcpy(bytes.data() + 20, body, size);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    World& w = world();
    // A private room (id 1) for 121/4 to enter; made again once an input has ended or dissolved it.
    if (w.registry.byId(1) == nullptr) {
        if (std::optional<PrivateRoom> room = w.registry.reserve()) {
            room->id = 1;
            room->owner = w.userId;
            room->rounds = 2;
            room->gameSet = data[0] & 0x11;
            room->admitted.insert(w.userId); // as the web API's answer would
            w.registry.add(*room);
        }
    }
    const std::uint8_t mode = data[0];
    RoomServer& server = (mode & 4) != 0 ? *w.privateRoom : *w.room;
    ClientLink::Handshake handshake = server.service().newHandshake();
    auto link = std::make_shared<FakeLink>(w.io, w.timers, server, handshake, "fuzz");
    ++data;
    --size;

    if ((mode & 1) != 0) {
        QM::MSG_GR_S_RoomLogon login{};
        login.uNameID = 10100104;
        login.dwUserID = w.userId;
        QM::setRecordText(login.szMD5Pass, kDigest);
        const auto bytes = frame(100, 5, handshake.code, reinterpret_cast<const std::uint8_t*>(&login), sizeof login);
        link->receive(bytes.data(), bytes.size());
        w.io.poll(); // the password check's result: the login is answered
    }
    if ((mode & 2) != 0) {
        // Arbitrary framed input, in two chunks.
        const std::size_t half = size / 2;
        link->receive(data, half);
        link->receive(data + half, size - half);
    } else {
        std::size_t at = 0;
        while (at + 5 <= size && link->isOpen()) {
            const std::uint8_t selector = data[at];
            const std::uint32_t assistantId = data[at + 1];
            const std::size_t length = (static_cast<std::size_t>(data[at + 3]) | data[at + 4] << 8) % 600;
            at += 5;
            const std::size_t take = length < size - at ? length : size - at;
            const std::uint32_t mainId = kMains[selector % (sizeof kMains / sizeof kMains[0])];
            const std::uint32_t check = selector == 0xFF ? handshake.code + 1 : handshake.code;
            const auto bytes = frame(mainId, assistantId, check, data + at, take);
            link->receive(bytes.data(), bytes.size());
            at += take;
            w.timers.advance(std::chrono::milliseconds((selector >> 4) * 250));
            w.io.poll();
        }
    }
    link->close("the input ended");
    // Let the server see the close and play out whatever the robots now play for the seat.
    for (int i = 0; i < 16; ++i) {
        w.io.poll();
        w.timers.advance(std::chrono::milliseconds(1000));
    }
    w.io.poll();
    w.io.restart();
    return 0;
}
