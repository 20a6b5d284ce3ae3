#pragma once
// BotClient: one run of velmora-bot, from the platform login to the last round, on the client's own modules.
//
//   account     QMPlatformLogin (--user), or QMPlatformRegist then QMPlatformLogin with the name and digest the
//               registration answers (--register, --guest; the guest serial comes from the desktop host channel)
//   --room      QMPlatformGameList, QMPlatformRoomList, then QMRoomLogicBase: room login, then a seat (the queue in a
//               queue room; otherwise the first free seat of the fullest desk that is not full)
//   private     QMPrivateRoomFlow: the check, then create (rounds option, the create dialog's other options at their
//               start state) or join; a player still in a private room goes straight back into it
//   seated      BotTable plays until the rounds are done or the private room's final tally arrives
//
// Every step reports through BotReport. The run ends with finish(): exit status 0 for a finished run (or a
// successful --login-only), 1 for a refusal, a lost connection or an unexpected answer, 3 for the time-out. The
// password never leaves this object except as its MD5 digest, to the platform session.
//
// Thread safety: UI thread only (the bot's main thread runs the frame loop). Lifetime: lives for the whole run.

#include "bots/BotOptions.h"
#include "bots/BotReport.h"
#include "bots/BotTable.h"
#include "platform/IPlatformMessageDelegate.h"
#include "platform/QMPlatformGameList.h"
#include "platform/QMPlatformLogin.h"
#include "platform/QMPlatformRegist.h"
#include "platform/QMPlatformRoomList.h"
#include "room/IQMPrivateRoomFlow.h"
#include "room/IQMRoomLogicBase.h"
#include "room/QMPrivateRoomFlow.h"
#include "room/QMRoomLogicBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmora::bot {

class BotClient final : public IBotTableListener, public QM::IQMPrivateRoomFlow, public QM::IQMRoomLogicBase
{
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitTimeout = 3;
    // Sit attempts in an ordinary room before giving up (another player may take the seat first).
    static constexpr int kMaxSitAttempts = 8;

    BotClient(const BotOptions& options, BotReport& report);
    ~BotClient();
    BotClient(const BotClient&) = delete;
    BotClient& operator=(const BotClient&) = delete;

    // Starts the run (the first request goes out); the frame loop does the rest.
    void start();
    // The run has ended; exitCode() says how.
    bool done() const { return exitCode_.has_value(); }
    int exitCode() const { return exitCode_.value_or(kExitFailed); }
    // The bot sits at its table (the table logic runs).
    bool hasTable() const { return table_ != nullptr; }
    // The bot's last move has not been answered by a table message yet.
    bool awaitingTableMessage() const { return table_ != nullptr && table_->awaitingTableMessage(); }
    // Ends the run now with an error (the time-out, a signal).
    void fail(const std::string& message, int code = kExitFailed);

    // ---- IBotTableListener --------------------------------------------------------------------------------------
    bool onTableRoundEnd(int round, const Quillmar::CRoundEndData& data,
                         const std::vector<std::int64_t>& latencies) override;
    void onTableFinalTally(const std::array<std::int64_t, 4>& totals) override;
    void onTableLost(const std::string& message) override;
    void onTableStation(int station) override;

    // ---- IQMPrivateRoomFlow -------------------------------------------------------------------------------------
    void onPrivateRoomChoiceCallback(int choice) override;
    void onPrivateRoomAnswerCallback(bool success, const std::string& message) override;
    void onPrivateRoomNumberCallback(int number) override;
    void onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override;
    void onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                                  unsigned char deskStation) override;
    void onPrivateRoomDisConnect(const std::string& message) override;

    // ---- IQMRoomLogicBase (ordinary rooms) -----------------------------------------------------------------------
    void onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override;
    void onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                           unsigned char deskStation) override;
    void onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                unsigned char deskNo) override;
    void onRoomDisConnect(const std::string& message) override;

private:
    // The platform request objects report to small adapters (their interfaces share operation names).
    struct PlatformEvents;
    struct LoginEvents;
    struct RegistEvents;
    struct ListEvents;

    void loggedIn(bool success, const std::string& message);
    void registered(bool success, const std::string& message, const std::string& name, const std::string& digest);
    void gameListed(bool success, const std::string& message);
    void roomListed(bool success, const std::string& message);
    void platformLost(const std::string& message);
    // The room login's answer, from the room entry or the private-room flow: reported, and a refusal ends the run.
    // Returns whether the bot goes on.
    bool roomLoggedIn(bool success, const std::string& message);
    void sitDown();
    void seated(unsigned char deskNo, unsigned char deskStation);
    void finish(int code);

    const BotOptions options_;
    BotReport& report_;
    std::unique_ptr<PlatformEvents> platformEvents_;
    std::unique_ptr<LoginEvents> loginEvents_;
    std::unique_ptr<RegistEvents> registEvents_;
    std::unique_ptr<ListEvents> listEvents_;
    std::unique_ptr<QM::QMPlatformLogin> login_;
    std::unique_ptr<QM::QMPlatformRegist> regist_;
    std::unique_ptr<QM::QMPlatformGameList> gameList_;
    std::unique_ptr<QM::QMPlatformRoomList> roomList_;
    QM::QMRoomLogicBase roomLogic_{this};
    QM::QMPrivateRoomFlow privateFlow_{this};
    std::unique_ptr<BotTable> table_;

    bool connectedReported_ = false;
    bool loginDone_ = false;
    bool roomLoginReported_ = false;
    int sitAttempts_ = 0;
    int roundsPlayed_ = 0;
    std::array<std::int64_t, 4> sums_{};
    std::optional<int> exitCode_;
};

} // namespace velmora::bot
