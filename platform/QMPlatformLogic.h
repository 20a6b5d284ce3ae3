#pragma once
// QMPlatformLogic: the one session with the platform (lobby) server.
//
// It opens the platform connection, derives the connection's check code from the server's connect message, sends
// the login, registration and list requests, stores what the lists bring in the data modules (rooms, game kinds and
// names) and the game registry (kind ids), keeps the logged-in user's record (loginResult), and tells its observers
// (IPlatformMessageDelegate) what happened. Lobby features it does not handle itself send through sendData and take
// their replies through selectors registered under the same (main, assistant) pair.
//
// Received messages are read through one table (routes(): ids, body rule, handler): a message it does not list, or a
// record of the wrong size, is ignored without an event; a list is cut to the whole records it holds. Nothing is sent
// before the connect message has set the check code.
//
// Index of the implementation (QMPlatformLogic.cpp): requests; the dispatch table; handlers (H_P_M_*);
// connection events; observers.
//
// Thread safety: UI thread only. The check code written here is read by the connection's reader thread (atomic).
// Lifetime: a process-wide singleton, made on the first getInstance() and never destroyed (in a client context,
// engine::ClientContext, the client's own, destroyed with the context); it reuses its socket
// logic across reconnects.

#include "network/ISocketMessageDelegate.h"
#include "network/QMDispatchTable.h"
#include "network/QMDeferredObserverSet.h"
#include "network/QMSocketLogic.h"
#include "platform/IPlatformMessageDelegate.h"
#include "platform/QMPlatformMessages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace QM {

struct QMSocketMessage;

class QMPlatformLogic final : public ISocketMessageDelegate
{
public:
    static QMPlatformLogic* getInstance();

    // The connection tag of the platform connection.
    static constexpr const char* kConnectionTag = "platform";
    // Unanswered heartbeats after which heartBeat() closes the connection.
    static constexpr int kMaxMissedHeartbeats = 6;

    QMPlatformLogic(const QMPlatformLogic&) = delete;
    QMPlatformLogic& operator=(const QMPlatformLogic&) = delete;

    // ---- Connection ------------------------------------------------------------------------------------------
    // Empties the room and game tables, then opens the connection to the configured platform server. Returns true;
    // the outcome arrives as I_P_M_Connect.
    bool connect();
    // Ends the connection (every selector goes with it); no I_P_M_DisConnect follows.
    void close();
    // Connected: the connect message has arrived and the connection is up.
    bool isConnect() const;
    // The result of the last login reply.
    bool isLogin() const { return loggedIn_; }

    // ---- Requests (each returns the bytes sent, 0 when nothing could be built, -1 when not connected) -----------
    // The login by name (100/1). `password` is the lower-case hex MD5 digest of the password, never the password.
    // `gameNameId` is not sent.
    int login(const std::string& name, const std::string& password, std::uint32_t gameNameId);
    // A registration (99/0). kind: kRegisterGuest (serial only) or kRegisterAccount (name, password digest, agent).
    // The agent text is sent as its decimal value (0 when empty or not a number). `gameNameId` is not sent.
    int regist(std::uint8_t kind, std::uint32_t gameNameId, const std::string& serial, const std::string& name,
               const std::string& password, const std::string& agent);
    // Empties the room table, then asks for the rooms of a game (101/3).
    int getRoomList(std::uint32_t kindId, std::uint32_t nameId);
    // Any message of the platform connection, with the platform check code. `body` is read during the call.
    int sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t length);
    // The same, then registers `selector` for the pair: the reply with that pair goes to it (it stays registered
    // until it is removed or the connection ends). What the selector captures must live until then.
    int sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t length,
                 QMSocketLogic::Selector selector);
    void addEventSelector(std::uint32_t mainId, std::uint32_t assistantId, QMSocketLogic::Selector selector);
    void removeEventSelector(std::uint32_t mainId, std::uint32_t assistantId);

    // One heartbeat step for a periodic timer: when connected, sends the heartbeat (1/2) and counts it as missed
    // until its answer arrives; at kMaxMissedHeartbeats the count restarts and the connection is closed.
    void heartBeat(float dt);
    int missedHeartbeats() const { return missedHeartbeats_; }

    // ---- Observers (deferred: see IPlatformMessageDelegate) -----------------------------------------------------
    void addObserver(IPlatformMessageDelegate* observer) { observers_.addObserver(observer); }
    void removeObserver(IPlatformMessageDelegate* observer) { observers_.removeObserver(observer); }
    bool isObserver(IPlatformMessageDelegate* observer) const { return observers_.isObserver(observer); }
    // Calls `event(observer)` for every observer. Returns true.
    template <class Event>
    bool dispatchMessage(Event&& event)
    {
        return observers_.dispatch(std::forward<Event>(event));
    }

    // ---- State -----------------------------------------------------------------------------------------------
    // The logged-in user's record, copied from the last successful login reply; all zero before. Lobby features
    // update its money fields and send it back whole (115/2).
    MSG_GP_R_LoginResult loginResult{};

    const std::string& serverAddress() const { return serverAddress_; }
    int serverPort() const { return serverPort_; }
    QMSocketLogic& socketLogic() { return *socket_; }

    // ---- ISocketMessageDelegate (called by the socket logic's dispatch) -----------------------------------------
    void onSocketMessage(QMSocketMessage* message) override;
    void onConnected(bool connected, emSocketStatus status) override;
    void onDisConnect() override;

    // The check code of a seed: (seed - key) / divisor in signed 64-bit arithmetic (truncating), low 32 bits.
    static std::int32_t checkCodeOf(std::uint32_t seed, std::int64_t key, std::int64_t divisor);

private:
    QMPlatformLogic();
    ~QMPlatformLogic() override = default;

    // ---- Received messages (QMPlatformLogic.cpp: the table, then the handlers) ----------------------------------
    // Every message the session reads, with the body each must have: the one place a message is let in.
    static QMDispatchTable<QMPlatformLogic> routes();

    void onHeartBeatAnswer(QMSocketMessage& message);
    void H_P_M_Connect(QMSocketMessage& message);
    void H_P_M_Regist(QMSocketMessage& message);
    void H_P_M_Login(QMSocketMessage& message);
    void H_P_M_ListKind(QMSocketMessage& message);
    void H_P_M_ListName(QMSocketMessage& message);
    void H_P_M_ListRoom(QMSocketMessage& message);
    void H_P_M_ListRoomUserCount(QMSocketMessage& message);
    void H_P_M_ListGameUserCount(QMSocketMessage& message);
    void H_P_M_ListRoomPassword(QMSocketMessage& message);
    void H_P_M_Message(QMSocketMessage& message);
    void H_P_M_LoginUsers(QMSocketMessage& message);

    QMDeferredObserverSet<IPlatformMessageDelegate*> observers_;
    std::unique_ptr<QMSocketLogic> socket_;
    bool connected_ = false;
    bool loggedIn_ = false;
    int missedHeartbeats_ = 0;
    std::string serverAddress_;
    int serverPort_ = -1;
};

} // namespace QM
