/*
 * Turns the callbacks of a live room session into text and saved values that a test can compare.
 * The two recording observers append to the fixture's single log, and data that would clutter an
 * entry goes to their last... members. RoomSessionTest resets the session, registers both
 * observers, and takes them off again at the end. A test calls connectSession() before deliver()
 * or sync(), because both need the open connection, and reads the client's own messages from the
 * peer through nextSent(). The byte helpers convert between fixed-size records and message bodies.
 */
#pragma once
// What the room suites share: recording observers of the room session, builders of the room server's records, and
// a fixture that connects the room session to a scripted room peer over loopback.
//
// Ordering checks: both recording observers write into one EventLog, each entry prefixed with "game:" or "room:",
// so a test sees in which order the two observer sets were called.
//
// Sync: RoomSessionTest::deliver() sends a message and then a marker that a selector takes; once the marker has been
// dispatched, everything sent before it has been handled (one connection, one order; tests/support/RoomPeerSupport.h).

#include "common/config/PlatformConfig.h"
#include "engine/Configuration.h"
#include "network/QMSocketProtocolData.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "tests/support/SettingsEnvironment.h"
#include "tests/support/FrameStepper.h"
#include "tests/support/RoomPeerSupport.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UserRecordSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test::room {

using Bytes = std::vector<std::uint8_t>;

// The player's user id in every room suite.
inline constexpr std::int32_t kPlayerId = 1001;

// Copies the record's memory as it lies, so padding and the host's byte order go into the body
// unchanged. Record must be trivially copyable, and its unset bytes should come from zeroed(), or
// the body would carry leftovers from the stack.
template <class Record>
Bytes bytesOf(const Record& record)
{
    Bytes b(sizeof(Record));
    std::memcpy(b.data(), &record, sizeof(Record));
    return b;
}

// Clears the whole object with memset, which reaches padding as well as fields and also overwrites
// any default member values. It suits plain records; one that owns memory or has virtual functions
// would be broken by it.
template <class Record>
Record zeroed()
{
    Record r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Accepts a body that does not match the record's size: with a 12-byte record, a 5-byte body fills
// the first 5 bytes and leaves 7 at zero, while a 20-byte body is cut off after 12.
template <class Record>
Record recordFrom(const Bytes& body)
{
    Record r = zeroed<Record>();
    std::memcpy(&r, body.data(), std::min(body.size(), sizeof r));
    return r;
}

// Entries stand in call order, so comparing the vector checks both what was called and when. The
// observers keep a reference to the log, which therefore has to outlive them.
struct EventLog
{
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
    void clear() { events.clear(); }
    // Counts whole entries, arguments included: "room:UserSit" does not match
    // "room:UserSit(1001,5,2,rec)".
    std::size_t count(const std::string& e) const
    {
        std::size_t n = 0;
        for (const auto& x : events) {
            // The comparison binds tighter than +=, so a match adds 1 and a mismatch adds 0.
            n += x == e;
        }
        return n;
    }
};

// Gives user id, desk, seat and whether a user record came along: user 1001 at desk 5, seat 2 with
// a record reads "room:UserSit(1001,5,2,rec)". The numbers come from the message, not from the
// record, and a missing record is a valid case that ends in "null".
inline std::string sitText(const char* prefix, const QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct* u)
{
    return std::string(prefix) + "(" + std::to_string(a->dwUserID) + "," + std::to_string(a->bDeskIndex) + "," +
           std::to_string(a->bDeskStation) + "," + (u != nullptr ? "rec" : "null") + ")";
}

// Writes the "room:" half of the shared log. Payloads are read during the callback and kept as
// copies, so a test never has to follow a pointer the session handed out.
class RecordingRoomObserver final : public QM::IRoomMessageDelegate
{
public:
    explicit RecordingRoomObserver(EventLog& log) : log_(log) {}

    void I_R_M_ContestNotic(QM::tagMSG_GR_I_ContestInfo* info) override
    {
        log_.add("room:ContestNotic(" + std::to_string(info->iContestNum) + ")");
    }
    void I_R_M_ContestOver(QM::tagMSG_GR_ContestAward* award) override
    {
        log_.add("room:ContestOver(" + std::to_string(award->iAward) + ")");
    }
    // Takes the first value of each result and closes it with a semicolon: results starting with
    // 10 and 20 read "room:ContestAwards(10;20;)", and an empty list reads "room:ContestAwards()".
    void I_R_M_ContestAwards(std::vector<QM::NET_ROOM_CONTEST_AWARD_RESULT*>* awards) override
    {
        std::string e = "room:ContestAwards(";
        for (const auto* a : *awards) {
            e += std::to_string(a->iValue[0]) + ";";
        }
        log_.add(e + ")");
    }
    void I_R_M_NormalTalk(void*, int) override { log_.add("room:NormalTalk"); }
    void I_R_M_UserSit(QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct* u) override
    {
        log_.add(sitText("room:UserSit", a, u));
        // The desk is taken from the record, whereas the log entry shows the one in the message,
        // so a test can see whether the record agreed at the time of the call. Without a record
        // the previous value stays.
        if (u != nullptr) {
            lastUserDesk = u->deskNo;
        }
    }
    // Logs how many users were seated; who sits where appears in the game observer's entry.
    void I_R_M_QueueUserSit(unsigned char desk, const std::vector<QM::QUEUE_USER_SIT_RESULT*>& seated) override
    {
        log_.add("room:QueueUserSit(" + std::to_string(desk) + "," + std::to_string(seated.size()) + ")");
    }
    void I_R_M_UserUp(QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct* u) override
    {
        log_.add(sitText("room:UserUp", a, u));
    }
    void I_R_M_UserCut(int id, unsigned char desk, unsigned char seat) override
    {
        log_.add("room:UserCut(" + std::to_string(id) + "," + std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    void I_R_M_SitError(const std::string& t) override
    {
        log_.add("room:SitError");
        // Kept outside the entry so that the log stays comparable with a fixed string. Login
        // writes the same member, so the later of the two calls wins.
        lastText = t;
    }
    void I_R_M_DisConnect() override { log_.add("room:DisConnect"); }
    void I_R_M_Connect(bool success) override
    {
        log_.add(std::string("room:Connect(") + (success ? "1" : "0") + ")");
        if (success) {
            ++connects;
        } else {
            ++connectFailures;
        }
    }
    void I_R_M_Login(bool success, unsigned int handleCode, const std::string& t) override
    {
        log_.add(std::string("room:Login(") + (success ? "1" : "0") + "," + std::to_string(handleCode) + ")");
        lastText = t;
    }
    void I_R_M_LoginFinish() override { log_.add("room:LoginFinish"); }
    void I_R_M_UserCome(QM::tagUserInfoStruct* u) override
    {
        log_.add("room:UserCome(" + std::to_string(u->userId) + ")");
    }
    void I_R_M_UserLeft(const QM::tagUserInfoStruct* u) override
    {
        log_.add("room:UserLeft(" + std::to_string(u->userId) + ")");
        // Copied during the callback, so the name can still be checked once the user's record is
        // gone.
        lastLeftNick = QM::recordText(u->nickName);
    }
    void I_R_M_GamePoint(void*, int size) override { log_.add("room:GamePoint(" + std::to_string(size) + ")"); }
    void I_R_M_LockDesk(unsigned char desk) override { log_.add("room:LockDesk(" + std::to_string(desk) + ")"); }
    void I_R_M_UnLockDesk(unsigned char desk) override { log_.add("room:UnLockDesk(" + std::to_string(desk) + ")"); }

    // The counters keep growing when the log is cleared, which is why connectSession() waits on
    // this one and not on a log entry.
    int connects = 0;
    int connectFailures = 0;
    std::string lastText;
    std::string lastLeftNick;
    // Stays -1 until a sit notice arrives together with a user record.
    int lastUserDesk = -1;

private:
    EventLog& log_;
};

// Writes the "game:" half of the shared log, with more detail than the room side for talk and
// queue seating. It also keeps the last body and offers a hook at game end.
class RecordingGameObserver final : public QM::IGameMessageDelegate
{
public:
    explicit RecordingGameObserver(EventLog& log) : log_(log) {}

    void I_R_M_ContestNotic(QM::tagMSG_GR_I_ContestInfo* info) override
    {
        log_.add("game:ContestNotic(" + std::to_string(info->iContestNum) + ")");
    }
    void I_R_M_UserContest(QM::tagMSG_GR_ContestChange* c) override
    {
        log_.add("game:UserContest(" + std::to_string(c->dwUserID) + ")");
    }
    void I_R_M_ContestOver(QM::tagMSG_GR_ContestAward* award) override
    {
        log_.add("game:ContestOver(" + std::to_string(award->iAward) + ")");
    }
    void I_R_M_ContestKick() override { log_.add("game:ContestKick"); }
    void I_R_M_ContestWaitOver() override { log_.add("game:ContestWaitOver"); }
    void I_R_M_NormalTalk(void* body, int size) override
    {
        log_.add("game:NormalTalk(" + std::to_string(size) + ")");
        std::memcpy(&lastTalk, body, sizeof lastTalk);
    }
    void I_R_M_UserSit(QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct* u) override
    {
        log_.add(sitText("game:UserSit", a, u));
    }
    // Lists each seated user as id@seat behind the desk: users 1001 at seat 0 and 502 at seat 2 of
    // desk 5 read "game:QueueUserSit(5,1001@0,502@2)".
    void I_R_M_QueueUserSit(unsigned char desk, const std::vector<QM::QUEUE_USER_SIT_RESULT*>& seated) override
    {
        std::string e = "game:QueueUserSit(" + std::to_string(desk);
        for (const auto* s : seated) {
            e += "," + std::to_string(s->dwUserID) + "@" + std::to_string(s->bDeskStation);
        }
        log_.add(e + ")");
    }
    void I_R_M_UserUp(QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct* u) override
    {
        log_.add(sitText("game:UserUp", a, u));
    }
    void I_R_M_UserCut(int id, unsigned char desk, unsigned char seat) override
    {
        log_.add("game:UserCut(" + std::to_string(id) + "," + std::to_string(desk) + "," + std::to_string(seat) + ")");
    }
    void I_R_M_SitError(const std::string& t) override
    {
        log_.add("game:SitError");
        lastText = t;
    }
    void I_R_M_DisConnect() override { log_.add("game:DisConnect"); }
    void I_R_M_UserAgree(QM::tagMSG_GR_R_UserAgree* a) override
    {
        log_.add("game:UserAgree(" + std::to_string(a->bDeskNO) + "," + std::to_string(a->bDeskStation) + ")");
    }
    void I_R_M_GameBegin(unsigned char desk) override { log_.add("game:GameBegin(" + std::to_string(desk) + ")"); }
    void I_R_M_GamePoint(void*, int size) override { log_.add("game:GamePoint(" + std::to_string(size) + ")"); }
    void I_R_M_GameEnd(unsigned char desk) override
    {
        log_.add("game:GameEnd(" + std::to_string(desk) + ")");
        // Runs after the entry is written, so whatever the hook sets off is logged behind GameEnd.
        // An unset hook is skipped.
        if (onGameEnd) {
            onGameEnd();
        }
    }
    void I_R_M_GameInfo(QM::tagMSG_GM_S_GameInfo* info) override
    {
        log_.add("game:GameInfo(" + std::to_string(info->bGameInfoA) + "," + std::to_string(info->bGameInfoB) + "," +
                 std::to_string(info->bGameInfoC) + ")");
    }
    void I_R_M_GameStation(void* body, int size) override
    {
        log_.add("game:GameStation(" + std::to_string(size) + ")");
        // Replaces the previous bytes with a copy. onGameMessage() fills the same member, so check
        // it before the next of either callback.
        lastBody.assign(static_cast<std::uint8_t*>(body), static_cast<std::uint8_t*>(body) + size);
    }
    void I_R_M_WeiXinGetRoom() override { log_.add("game:WeiXinGetRoom"); }
    void I_R_M_Ask_DisMiss(int seat) override { log_.add("game:AskDisMiss(" + std::to_string(seat) + ")"); }
    void I_R_M_QustionDisMissRoomResult(bool d) override
    {
        log_.add(std::string("game:DisMissResult(") + (d ? "1" : "0") + ")");
    }
    void I_R_M_OpenRoomFinish(void*, int size) override
    {
        log_.add("game:OpenRoomFinish(" + std::to_string(size) + ")");
    }
    bool onGameMessage(QM::tagNetMessageHead* head, void* body, int size) override
    {
        // The entry holds the assistant id and the body size but not the main id; the bytes
        // themselves go to lastBody.
        log_.add("game:GameMessage(" + std::to_string(head->bAssistantID) + "," + std::to_string(size) + ")");
        lastBody.assign(static_cast<std::uint8_t*>(body), static_cast<std::uint8_t*>(body) + size);
        return true;
    }
    void I_R_M_DismissRoomReply(void* body, int size) override
    {
        // Reads the first two bytes as numbers, so the body must have at least two: the body {1,
        // 2} gives "game:DismissReply(1,2,2)", the last number being the size.
        const auto* b = static_cast<const std::uint8_t*>(body);
        log_.add("game:DismissReply(" + std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(size) +
                 ")");
    }

    std::string lastText;
    std::vector<std::uint8_t> lastBody;
    QM::MSG_GR_RS_NormalTalk lastTalk{};
    // Lets a test act from inside the GameEnd callback, while the session is still in the middle
    // of its dispatch.
    std::function<void()> onGameEnd;

private:
    EventLog& log_;
};

// A user record for the tables.
using velmora::test::makeUser;

// A user cut notice (102/7): MSG_GR_R_UserCut, every other byte zero.
inline Bytes cutBody(std::int32_t id, std::uint8_t desk, std::uint8_t seat)
{
    auto cut = zeroed<QM::MSG_GR_R_UserCut>();
    cut.dwUserID = id;
    cut.bDeskNO = desk;
    cut.bDeskStation = seat;
    return bytesOf(cut);
}

// The check code the room server expects for a seed (written out independently of the session).
inline std::int32_t expectedCheckCode(std::uint32_t seed)
{
    // The mask keeps the low 32 bits, so the arithmetic below is 32 bits wide whatever type the
    // key has.
    const std::uint32_t key = static_cast<std::uint32_t>(QM::getSecrectKey() & 0xFFFFFFFFu);
    const std::uint32_t divisor = static_cast<std::uint32_t>(QM::getCheckDivisor());
    // Unsigned on purpose: a seed below the key wraps instead of going negative. With seed 5, key
    // 7 and divisor 2 the difference is 0xFFFFFFFE and the quotient 0x7FFFFFFF, where signed
    // arithmetic would give -1.
    const std::uint32_t difference = seed - key;
    return static_cast<std::int32_t>(difference / divisor);
}

// The room session connected to a scripted room peer, with recording observers of both kinds.
class RoomSessionTest : public velmora::test::SettingsEnvironment
{
protected:
    static constexpr std::int32_t kMe = kPlayerId;
    static constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";

    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        ASSERT_TRUE(peer.listening());
        session = velmora::test::room::resetRoomSession(kMe);
        // Stands in for a finished platform login by writing the balance and the digest straight
        // into the singleton.
        auto& platform = QM::QMPlatformLogic::getInstance()->loginResult;
        platform.money = 5000;
        QM::setRecordText(platform.szMD5Pass, kDigest);
        session->ownUser().userId = kMe;
        // The player starts at no table; a test that needs a seat adds it through the user module.
        session->ownUser().deskNo = QM::kInvalidDeskNo;
        session->ownUser().deskStation = QM::kInvalidDeskStation;
        // Registered last, so nothing the steps above cause can reach the log.
        session->addRoomObserver(&roomObserver);
        session->addObserver(&gameObserver);
    }

    void TearDown() override
    {
        // The observers are members of this fixture while the session lives on, so they must be
        // off its lists before the fixture is destroyed. Taking them off before reset() also keeps
        // the reset out of the log.
        session->removeRoomObserver(&roomObserver);
        session->removeObserver(&gameObserver);
        session->reset();
        // Both modules are singletons; users or rooms left in them would be found by the next
        // case.
        QM::QMUserInfoModule::getInstance()->clear();
        QM::QMRoomInfoModule::getInstance()->clear();
        engine::Configuration::shared().remove("bEnterBackground");
        engine::Configuration::shared().remove("bControl");
        // The session lives on; its reader of this case is joined here, so no case leaves a thread behind.
        EXPECT_TRUE(session->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(15)));
        velmora::test::SettingsEnvironment::TearDown();
    }

    // Opens the room connection to the peer and completes the handshake with `seed`.
    void connectSession(std::uint32_t seed = 0x9E3779B9u)
    {
        // A failing ASSERT returns from this helper but not from the test that called it, which
        // then runs on. The same holds for deliver() and sync().
        ASSERT_TRUE(session->connect(peer.address(), peer.port()));
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(peer.sendMessage(1, 2, 0, connectBody(seed)));
        // Read before any frame runs, so the wait ends on this handshake and not on an earlier
        // one: after one previous connect it waits for the count to reach 2.
        const int before = roomObserver.connects;
        ASSERT_TRUE(frames.runUntil([&] { return roomObserver.connects > before; }));
        // Drops the entries of the handshake, so the test's log starts with what the test itself
        // causes.
        log.clear();
    }

    // Sends one message from the peer and runs frames until it (and everything before it) has been handled.
    void deliver(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode = 0, const Bytes& body = {})
    {
        ASSERT_TRUE(peer.sendMessage(mainId, assistantId, handleCode, body));
        sync();
    }

    // Runs frames until a marker sent now has been dispatched.
    void sync() { ASSERT_TRUE(velmora::test::room::syncWithMarker(*session, peer, frames)); }

    // The next message the client sent that is not a probe answer or a heartbeat.
    std::optional<velmora::test::ScriptedPeer::Message> nextSent() { return velmora::test::room::nextSent(peer); }

    QM::tagUserInfoStruct* user(std::int32_t id) { return QM::QMUserInfoModule::getInstance()->findUser(id); }
    void addUser(const QM::tagUserInfoStruct& u) { QM::QMUserInfoModule::getInstance()->addUser(&u); }

    velmora::test::FrameStepper frames;
    velmora::test::ScriptedPeer peer;
    // Not owned: it points to the long-lived session and is set in SetUp().
    QM::QMRoomLogic* session = nullptr;
    // Must stay declared before the observers: members are built in declaration order and
    // destroyed in reverse, and both observers hold a reference to this log.
    EventLog log;
    RecordingRoomObserver roomObserver{log};
    RecordingGameObserver gameObserver{log};
};

} // namespace velmora::test::room
