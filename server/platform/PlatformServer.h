#pragma once
// PlatformServer: the platform (lobby) server. It speaks the platform session of the client: login by name (handle
// codes 1 success, 2 unknown name, 3 wrong password, 11 already logged in; 12 for a client whose token or fixed
// number is not the deployment's), account and guest registration (handle codes 0 failure, 1 success, 2 name taken,
// 3 name not allowed, 4 unknown agent), the game kind and name lists and the room list in packets whose last one
// carries handle code 10, people counts, the online count, the system news and the room password check.
//
// Platform messages handled (client -> server) are the routes of one table in PlatformServer.cpp (ids, body size,
// whether a login is needed, handler); everything else is refused:
//   99/0 registration (202)   100/1 login (440)   101/1 game list (0)   101/3 room list (8)   101/6 password (54)
// The lists and the password check need a login. Messages of other ids go to the services added with addService()
// (the bank, the ranking, the rewards, the contests), for logged-in connections only.
//
// Secret checks are throttled per account and per address (Throttles: back-off, then a lock-out answered with the
// wrong-password code) and each failure is logged without the secret; the room password check too.
//
// Password work (the login's check, a new account's or guest's verifier) runs on the PasswordWorker; the answer goes
// out when its result is back. Meanwhile a connection's second login or second registration is refused, and a
// connection that has closed gets nothing.
//
// Thread safety: the servers' thread only (listen() before that thread runs).
// Lifetime: the ServerContext and the room servers outlive it; stop() before destroying it.

#include "server/core/PasswordHash.h"
#include "server/core/ServerContext.h"
#include "server/net/TcpService.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::server {

class RoomServer;
class PlatformService;

class PlatformServer final : public MessageHandler
{
public:
    // The game's kind id in the lists (the client only needs it to be neither 0 nor all bits set).
    static constexpr std::uint32_t kGameKindId = 1;

    PlatformServer(ServerContext& context, int port);
    ~PlatformServer() override;

    // The ordinary rooms of the room list (not owned).
    void setRooms(std::vector<RoomServer*> rooms) { rooms_ = std::move(rooms); }
    // A service for messages that are not the platform server's own (not owned; it must outlive this server).
    void addService(PlatformService* service) { services_.push_back(service); }
    // The ordinary and contest rooms of the room list.
    const std::vector<RoomServer*>& rooms() const { return rooms_; }
    // Platform news to every logged-in player (an operator's command, or the settings' news_push). The text is
    // UTF-8; the players get it as the platform's system news (103/1). Returns the players it went to.
    int pushNews(const std::string& text);

    bool listen(std::string& error);
    void start();
    void stop();
    int port() const { return service_.port(); }
    TcpService& service() { return service_; }

    void onMessage(ClientLink& link, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;
    void onClosed(ClientLink& link) override;

private:
    struct Session
    {
        std::shared_ptr<ClientLink> link;
        std::int32_t user = 0;    // 0 until a login is accepted
        bool checking = false;    // a login's password is being checked
        bool registering = false; // a registration's verifier is being made
    };

    // One message of the platform session: its ids, its record's size, whether it needs a login, and its handler.
    // The table of routes (route()) is the one list of the messages handled; every other message is refused.
    struct Route
    {
        std::uint32_t mainId;
        std::uint32_t assistantId;
        std::size_t size;
        bool needsLogin;
        void (PlatformServer::*handle)(Session& s, ClientLink& link, const std::uint8_t* body);
    };
    static const Route* route(std::uint32_t mainId, std::uint32_t assistantId);

    // ---- Handlers of the routes; `body` holds the route's size ----
    void onLogin(Session& s, ClientLink& link, const std::uint8_t* body);
    void onRegistration(Session& s, ClientLink& link, const std::uint8_t* body);
    void onGameList(Session& s, ClientLink& link, const std::uint8_t* body);
    void onRoomList(Session& s, ClientLink& link, const std::uint8_t* body);
    void onRoomPassword(Session& s, ClientLink& link, const std::uint8_t* body);
    // The periodic news of the settings (news_push), from start() on.
    void scheduleNewsPush();

    // The rest of a login once its password has been checked against `verifier`.
    void loginChecked(ClientLink& link, std::int32_t accountId, const std::string& digest,
                      const PasswordVerifier& verifier, bool right);
    // After a successful login: replaces a verifier of an earlier kind or cost by one made at the current cost.
    void upgradeVerifier(ClientLink& link, std::int32_t accountId, const std::string& digest,
                         const PasswordVerifier& verifier);
    // Logs a refused or failed secret check (never the secret), through the log limiter.
    void logSecretRefusal(const char* what, std::int32_t account, const std::string& address);
    // The session of a link that is still open, or null.
    Session* liveSession(ClientLink& link);
    void sendNews(ClientLink& link);
    std::uint32_t peopleInRooms() const;

    ServerContext& context_;
    int wantedPort_;
    TcpService service_;
    std::vector<RoomServer*> rooms_;
    std::vector<PlatformService*> services_;
    std::unordered_map<std::uint64_t, Session> sessions_;
};

} // namespace velmora::server
