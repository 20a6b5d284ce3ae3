/*
 * Takes one automated player from the platform login to a seat, then counts rounds until the run
 * ends. Control moves through callbacks: start() sends the first request, and each good answer
 * leads to the next step, through an adapter or a callback on the client itself. The handlers
 * share exitCode_, which the first finish() sets and done() tests, and table_, which marks the
 * change from seeking a seat to playing. Ordinary and private rooms take separate paths that meet
 * in seated(). The frame loop has to run for this, and finish() ends the run by stopping it.
 */
#include "bots/BotClient.h"

#include "common/util/MD5_CTX.h"
#include "base/QMLog.h"
#include "engine/FrameLoop.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "room/QMRoomMessages.h"

#include <cstdio>
#include <vector>

namespace velmora::bot {

// ---------------------------------------------------------------------------------------------------------------------
// Adapters: each request object reports to its own small object, which hands the result to the client.
// ---------------------------------------------------------------------------------------------------------------------

struct BotClient::PlatformEvents final : QM::IPlatformMessageDelegate
{
    // The observer list holds this object's address, so registration lasts exactly as long as the
    // object, and copying is deleted because a copy would unregister an address that was never
    // added.
    explicit PlatformEvents(BotClient& c) : client(c) { QM::QMPlatformLogic::getInstance()->addObserver(this); }
    ~PlatformEvents() { QM::QMPlatformLogic::getInstance()->removeObserver(this); }
    PlatformEvents(const PlatformEvents&) = delete;
    PlatformEvents& operator=(const PlatformEvents&) = delete;

    void I_P_M_Connect(bool success) override
    {
        // Only the first successful connect is reported; the flag lives in the client, and later
        // connects or failed ones pass without a report.
        if (success && !client.connectedReported_) {
            client.connectedReported_ = true;
            client.report_.connected();
        }
    }

    BotClient& client;
};

struct BotClient::LoginEvents final : QM::IQMPlatformLogin
{
    explicit LoginEvents(BotClient& c) : client(c) {}
    void onPlatformLoginCallback(bool success, const std::string& message, const std::string&,
                                 const std::string&) override
    {
        client.loggedIn(success, message);
    }
    void onPlatformDisConnectCallback(const std::string& message) override { client.platformLost(message); }
    BotClient& client;
};

struct BotClient::RegistEvents final : QM::IQMPlatformRegist
{
    explicit RegistEvents(BotClient& c) : client(c) {}
    void onPlatformRegistCallback(bool success, bool, const std::string& message, const std::string& name,
                                  const std::string& password, const std::string&, int) override
    {
        client.registered(success, message, name, password);
    }
    void onPlatformDisConnectCallback(const std::string& message) override { client.platformLost(message); }
    BotClient& client;
};

// One object can serve both list requests because the game list and the room list answer under
// different names; the constructor hands the same pointer to both.
struct BotClient::ListEvents final : QM::IQMPlatformGameList, QM::IQMPlatformRoomList
{
    explicit ListEvents(BotClient& c) : client(c) {}
    void onPlatformGameListCallback(bool success, const std::string& message) override
    {
        client.gameListed(success, message);
    }
    void onPlatformRoomListCallback(bool success, const std::string& message) override
    {
        client.roomListed(success, message);
    }
    void onPlatformDisConnectCallback(const std::string& message) override { client.platformLost(message); }
    BotClient& client;
};

// ---------------------------------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------------------------------

BotClient::BotClient(const BotOptions& options, BotReport& report)
    : options_(options), report_(report), platformEvents_(std::make_unique<PlatformEvents>(*this)),
      loginEvents_(std::make_unique<LoginEvents>(*this)), registEvents_(std::make_unique<RegistEvents>(*this)),
      listEvents_(std::make_unique<ListEvents>(*this)),
      login_(std::make_unique<QM::QMPlatformLogin>(loginEvents_.get())),
      regist_(std::make_unique<QM::QMPlatformRegist>(registEvents_.get())),
      gameList_(std::make_unique<QM::QMPlatformGameList>(listEvents_.get())),
      roomList_(std::make_unique<QM::QMPlatformRoomList>(listEvents_.get()))
{}

// After this body the members go in reverse order of declaration, so the request objects are
// destroyed before the adapters whose raw pointers they were given. Keep the adapters declared
// first in the class.
BotClient::~BotClient()
{
    // A sit retry may still wait; it captures this object.
    engine::FrameLoop::shared().scheduler().unscheduleAll(this);
    // The table holds this client as its listener, so it goes first, while the client's other
    // members still exist.
    table_.reset();
    // These stops also run when seated() has already stopped both objects or when the run never
    // started them, so stop() has to tolerate both cases.
    privateFlow_.stop();
    roomLogic_.stop();
}

void BotClient::start()
{
    // Both are started whatever the account kind, because a registration ends in a login:
    // registered() calls requestLogin() without starting login_ itself.
    login_->start();
    regist_->start();
    switch (options_.account) {
    case BotOptions::Account::User:
        // The platform session sends the digest only; the password itself goes no further than this line.
        login_->requestLogin(options_.name, QM::MD5_CTX::MD5String(options_.password));
        break;
    case BotOptions::Account::Register:
        regist_->requestRegist(options_.name, QM::MD5_CTX::MD5String(options_.password), "", false);
        break;
    case BotOptions::Account::Guest:
        // A guest sends no name or password; the answer brings the name and digest that
        // registered() then logs in with.
        regist_->requestRegist("", "", "", true);
        break;
    case BotOptions::Account::None:
        fail("no account to log in with");
        break;
    }
}

// Records the exit code and stops the loop but destroys nothing, so it may be called from inside a
// callback of the table or of a request object; those live on until the destructor. The first code
// wins: after a finished run with 0, a late failure can't turn it into 1.
void BotClient::finish(int code)
{
    if (exitCode_) {
        return;
    }
    exitCode_ = code;
    engine::FrameLoop::shared().stop();
}

void BotClient::fail(const std::string& message, int code)
{
    // Tested here as well as in finish(), so that a second failure doesn't add another error line
    // to the report.
    if (exitCode_) {
        return;
    }
    report_.error(message);
    finish(code);
}

void BotClient::platformLost(const std::string& message)
{
    // Once seated the table runs on the room connection alone; the platform connection is only needed before.
    if (table_ != nullptr || done()) {
        QM::QMLog::logInfo("bot: the platform connection ended");
        return;
    }
    fail("platform connection lost: " + message);
}

// ---- Account ----------------------------------------------------------------------------------------------------

void BotClient::registered(bool success, const std::string& message, const std::string& name, const std::string& digest)
{
    if (done()) {
        return;
    }
    regist_->stop();
    if (!success) {
        report_.login(false, message, 0);
        fail("registration refused: " + message);
        return;
    }
    // The registration answers the account's name and password digest; the login goes on with them.
    login_->requestLogin(name, digest);
}

void BotClient::loggedIn(bool success, const std::string& message)
{
    // done() alone would not stop a repeated answer, because a successful login leaves the run
    // open; loginDone_ keeps the next request from being sent twice.
    if (done() || loginDone_) {
        return;
    }
    loginDone_ = true;
    login_->stop();
    const std::int32_t userId = success ? QM::QMPlatformLogic::getInstance()->loginResult.userId : 0;
    report_.login(success, message, userId);
    if (!success) {
        fail("login refused: " + message);
        return;
    }
    // Tested before the target, so a login-only run needs no target and doesn't reach the failure
    // for Target::None.
    if (options_.loginOnly) {
        finish(kExitOk);
        return;
    }
    switch (options_.target) {
    // The room path runs game list, room list, room login, seat; each handler stops its own
    // request object and starts the next.
    case BotOptions::Target::Room:
        gameList_->start();
        gameList_->requestGameList();
        break;
    case BotOptions::Target::Create:
        privateFlow_.start();
        privateFlow_.requestCheck(QM::QMPrivateRoomFlow::kChoiceCreate);
        break;
    case BotOptions::Target::Join:
        privateFlow_.start();
        privateFlow_.requestCheck(QM::QMPrivateRoomFlow::kChoiceJoin);
        break;
    case BotOptions::Target::None:
        fail("nothing to do after the login");
        break;
    }
}

// ---- Ordinary rooms ---------------------------------------------------------------------------------------------

void BotClient::gameListed(bool success, const std::string& message)
{
    if (done()) {
        return;
    }
    gameList_->stop();
    if (!success) {
        fail("game list: " + message);
        return;
    }
    roomList_->start();
    roomList_->requestRoomList();
}

void BotClient::roomListed(bool success, const std::string& message)
{
    if (done()) {
        return;
    }
    roomList_->stop();
    if (!success) {
        fail("room list: " + message);
        return;
    }
    roomLogic_.start();
    roomLogic_.requestLogin(options_.roomId); // a refusal comes back through onRoomLoginCallback
}

// Reached on the ordinary room path, where the client has to pick a desk itself once the login is
// accepted.
void BotClient::onRoomLoginCallback(bool success, const std::string& message, unsigned int /*roomID*/)
{
    if (roomLoggedIn(success, message)) {
        sitDown();
    }
}

bool BotClient::roomLoggedIn(bool success, const std::string& message)
{
    if (done()) {
        return false;
    }
    // Set for a refusal too; onRoomSitCallback() reads it to tell whether the room login still has
    // to be reported.
    roomLoginReported_ = true;
    report_.roomLogin(success, message);
    if (!success) {
        fail("room login refused: " + message);
    }
    return success;
}

// Chooses a desk from the room's current state and asks for a seat there. It runs after the room
// login and again after each refused sit, so it keeps no result between calls.
void BotClient::sitDown()
{
    const QM::QMRoomLogic* session = QM::QMRoomLogic::getInstance();
    const QM::tagComRoomInfo* room = session->getCurrentRoom();
    if (room == nullptr) {
        fail("room login: no current room");
        return;
    }
    // In a queue room the server picks the desk, so no search is made; the seat arrives through
    // onRoomQueueSitCallback().
    if ((session->roomRule & QM::kRoomRuleQueue) != 0) {
        roomLogic_.requestJoinQueue();
        return;
    }
    // The fullest desk that still has a seat, so that bots entering one after another share a desk.
    const auto seats = static_cast<int>(room->deskPeopleCount);
    // Desk numbers travel as one byte, so the search is capped: with 300 desks it looks at 0 to
    // 254.
    const auto desks = static_cast<int>(room->deskCount < 255 ? room->deskCount : 255);
    // Goes from one free seat down to an empty desk, and within one count takes the lowest desk
    // number. With four seats and desks holding 1, 4 and 2 players, wanted 3 finds nothing and
    // wanted 2 picks desk 2; the full desk can never match.
    for (int wanted = seats - 1; wanted >= 0; --wanted) {
        for (int desk = 0; desk < desks; ++desk) {
            const auto deskNo = static_cast<std::uint8_t>(desk);
            std::vector<QM::tagUserInfoStruct*> users;
            QM::QMUserInfoModule::getInstance()->findDeskUsers(deskNo, users);
            int count = 0;
            for (const QM::tagUserInfoStruct* user : users) {
                const auto state = user->userState;
                // Adds 1 for a user in one of these four states and 0 otherwise. A cut-off player
                // counts, since the seat is still taken.
                count += state == QM::USER_STATE_SIT || state == QM::USER_STATE_ARGEE || state == QM::USER_STATE_CUT ||
                         state == QM::USER_STATE_PLAYING;
            }
            // Counting a locked or password desk as full puts it above the highest wanted value,
            // seats - 1, so it is never chosen.
            if (session->isDeskLocked(deskNo) || session->isDeskPassword(deskNo)) {
                count = seats;
            }
            if (count == wanted) {
                roomLogic_.requestSit(deskNo);
                return;
            }
        }
    }
    // Also reached when the room reports no desks or no seats. This ends the run at once; only a
    // refused sit is tried again.
    fail("room full: no desk with a free seat");
}

void BotClient::onRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                                  unsigned char deskStation)
{
    (void)roomID;
    // An answer that comes after the bot is seated must not build a second table over the running
    // one.
    if (done() || table_ != nullptr) {
        return;
    }
    if (success) {
        if (!roomLoginReported_) {
            // Back into a running game: the login finished with the seat the server kept.
            roomLoginReported_ = true;
            report_.roomLogin(true, message);
        }
        seated(deskNo, deskStation);
        return;
    }
    // The eighth refusal ends the run, so there are at most seven retries, with delays growing
    // from 0.05 to 0.35.
    if (++sitAttempts_ >= kMaxSitAttempts) {
        fail("sit refused: " + message);
        return;
    }
    // Another player took the seat first: look again once the room's news of it has arrived.
    QM::QMLog::logInfo("bot: sit refused (%s), trying again", message.c_str());
    // Scheduled under this object as the key, which is what lets the destructor cancel it.
    engine::FrameLoop::shared().scheduler().scheduleOnce(
        [this](float) {
            // The run may have ended or a seat may have arrived during the wait, so both are
            // tested again when the timer fires.
            if (!done() && table_ == nullptr) {
                sitDown();
            }
        },
        0.05f * static_cast<float>(sitAttempts_), this);
}

void BotClient::onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                       unsigned char deskNo)
{
    (void)roomID;
    if (done() || table_ != nullptr) {
        return;
    }
    if (!success) {
        fail("queue: " + message);
        return;
    }
    // The queue answer carries the desk but no station, so the station is read from the room
    // session's own user.
    seated(deskNo, QM::QMRoomLogic::getInstance()->ownUser().deskStation);
}

void BotClient::onRoomDisConnect(const std::string& message)
{
    // Once a table exists, a lost connection reaches the client through onTableLost() instead.
    if (done() || table_ != nullptr) {
        return;
    }
    fail("room connection lost: " + message);
}

// ---- Private rooms ----------------------------------------------------------------------------------------------

void BotClient::onPrivateRoomChoiceCallback(int choice)
{
    if (done()) {
        return;
    }
    bool sent = false;
    // Follows the choice the check answered with, not options_.target. Any other value leaves sent
    // false and ends the run.
    if (choice == QM::QMPrivateRoomFlow::kChoiceCreate) {
        // The create dialog's other options at their start state: 中庄X2 scoring, 强制胡牌.
        sent = privateFlow_.requestCreate(options_.createOption, 0, 1);
    } else if (choice == QM::QMPrivateRoomFlow::kChoiceJoin) {
        sent = privateFlow_.requestJoin(options_.joinNumber);
    }
    if (!sent) {
        fail("private room: the request could not be sent");
    }
}

void BotClient::onPrivateRoomAnswerCallback(bool success, const std::string& message)
{
    // Success needs no action here; the flow goes on to the login and sit callbacks.
    if (!success && !done()) {
        fail("private room refused: " + message);
    }
}

void BotClient::onPrivateRoomNumberCallback(int number)
{
    if (!done()) {
        report_.privateRoom(number);
    }
}

void BotClient::onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int /*roomID*/)
{
    // The private-room entry goes on to the seat by itself: its sit answer comes through onPrivateRoomSitCallback.
    roomLoggedIn(success, message);
}

void BotClient::onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID,
                                         unsigned char deskNo, unsigned char deskStation)
{
    onRoomSitCallback(success, message, roomID, deskNo, deskStation);
}

void BotClient::onPrivateRoomDisConnect(const std::string& message)
{
    onRoomDisConnect(message);
}

// ---- The table --------------------------------------------------------------------------------------------------

void BotClient::seated(unsigned char deskNo, unsigned char deskStation)
{
    roomLogic_.stop(); // its job is done; the table observes the room session from here on
    privateFlow_.stop();
    report_.seated(deskNo, deskStation);
    // Stored before enter() is called, so a callback arriving during enter() already sees table_
    // set and is treated as seated.
    table_ = std::make_unique<BotTable>(*this, deskNo);
    table_->enter();
}

// Reports the round, adds it to the running sums and tells the table whether to go on: false means
// the run is over.
bool BotClient::onTableRoundEnd(int round, const Quillmar::CRoundEndData& data,
                                const std::vector<std::int64_t>& latencies)
{
    if (done()) {
        return false;
    }
    report_.moves(round, latencies);
    std::array<std::int64_t, 4> scores{};
    for (std::size_t i = 0; i < scores.size(); ++i) {
        scores[i] = data.iScore[i];
        // Kept per seat across rounds: 10 followed by -4 leaves 6. These sums are reported only
        // when the round limit ends the run.
        sums_[i] += data.iScore[i];
    }
    report_.roundEnd(round, data.bWinSeat, data.iHuType, scores);
    ++roundsPlayed_;

    const bool privateRoom = options_.target != BotOptions::Target::Room;
    // Without a rounds option an ordinary room stops after one round, while a private room gets 0,
    // which never ends the run here and leaves that to onTableFinalTally(). With 3, rounds one and
    // two return true and the third finishes.
    const int limit = options_.rounds.value_or(privateRoom ? 0 : 1); // 0: the private room's own count
    if (limit > 0 && roundsPlayed_ >= limit) {
        report_.finished(sums_);
        finish(kExitOk);
        return false;
    }
    return true;
}

void BotClient::onTableFinalTally(const std::array<std::int64_t, 4>& totals)
{
    if (done()) {
        return;
    }
    // Reports the totals that came with the tally, not the client's own sums_.
    report_.finished(totals);
    finish(kExitOk);
}

void BotClient::onTableLost(const std::string& message)
{
    if (!done()) {
        fail("table lost: " + message);
    }
}

void BotClient::onTableStation(int station)
{
    if (!done()) {
        report_.station(station);
    }
}

} // namespace velmora::bot
