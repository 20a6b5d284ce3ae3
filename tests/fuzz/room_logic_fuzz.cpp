// Fuzz target for the room session's received-message routing (QMRoomLogic::onSocketMessage) and the logic objects
// that observe it: a room-entry logic, a desk logic and a table logic (a QMGameLogicBase) with stand-in vote screens.
//
// Input layout: byte 0 picks the room's rule bits (its low five bits select 0x2000, 0x10000, 0x40000, 0x100000,
// 0x800000); then messages, each:
//   byte 0      main id: an index into the session's main ids (plus two unknown ones), or the raw byte when >= 16
//   bytes 1-2   assistant id (little-endian u16)
//   byte 3      handle code; 0xFF: the next 4 bytes are a raw handle code
//   bytes 4-5   body length (little-endian u16), cut to 4096 and to the bytes left
//   body
//
// Checked: no crash, hang, leak or undefined behaviour on any message sequence; the user table never holds the user
// id -1; the session's own record, desk status and private-room record are only ever written by whole records, so
// the session stays usable (a final well-formed sit answer still reaches the observers).

#include "platform/QMPlatformLogic.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMGameLogicBase.h"
#include "room/QMRoomDeskLogic.h"
#include "room/QMRoomLogic.h"
#include "room/QMRoomLogicBase.h"

#include "base/QMLog.h"
#include "network/QMSocketMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

class FuzzTable final : public QM::QMGameLogicBase
{
public:
    FuzzTable(unsigned char desk, QM::IQMDissolveVoteUI* ui) : QMGameLogicBase(desk, 4, true, nullptr)
    {
        setDissolveVoteUI(ui);
    }
    void dealGameStationResp(void* body, int size) override { touch(body, size); }
    void dealGameMessage(QM::tagNetMessageHead*, void* body, int size) override { touch(body, size); }
    void dealUserSitResp(QM::tagMSG_GR_R_UserSit*, const QM::tagUserInfoStruct*) override { ++sits; }
    void dealUserChatMessage(QM::MSG_GR_RS_NormalTalk* talk) override
    {
        // The text must end within its field.
        check(std::memchr(talk->szMessage, 0, sizeof talk->szMessage) != nullptr);
    }
    int sits = 0;

private:
    // Reads every byte handed over, so a body pointer past its bytes shows up under the address sanitizer.
    static void touch(void* body, int size)
    {
        check(size >= 0 && size <= 4096);
        volatile std::uint8_t sum = 0;
        for (int i = 0; i < size; ++i) {
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t*>(body)[i]);
        }
        (void)sum;
    }
};

// Vote screens that accept everything and run the callables they get, as a player pressing every button would.
class PressEveryButton final : public QM::IQMDissolveVoteUI
{
public:
    void showConfirmPrompt(const std::string&, Callable onConfirm) override { run(onConfirm); }
    bool hasVoteDialog() override { return open; }
    bool createVoteDialog() override { return open = true; }
    void setVoteText(const std::string&) override {}
    void setVoteSelf(bool) override {}
    void setVoteCallbacks(Callable confirm, Callable cancel) override
    {
        run(confirm);
        run(cancel);
    }
    void updateVoteRow(const QM::DisRoomData& row) override { check(row.row >= 0 && row.row < 4); }
    void closeVoteDialog() override { open = false; }
    bool open = false;

private:
    static void run(const Callable& c)
    {
        if (c) {
            c();
        }
    }
};

class Owners final : public QM::IQMRoomLogicBase, public QM::IQMRoomDeskLogic
{};

constexpr std::uint32_t kMains[16] = {1, 100, 101, 102, 103, 107, 115, 121, 150, 180, 1, 102, 103, 150, 0, 999};
constexpr std::uint32_t kRules[5] = {0x2000, 0x10000, 0x40000, 0x100000, 0x800000};

void deliver(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handle, const std::uint8_t* body,
             std::size_t length)
{
    QM::QMSocketMessage* record = QM::QMSocketMessage::getMessage();
    check(record != nullptr);
    QM::tagNetMessageHead head;
    head.uTotalSize = static_cast<std::uint32_t>(length + 20);
    head.bMainID = mainId;
    head.bAssistantID = assistantId;
    head.bHandleCode = handle;
    check(record->setMessage(head, body, length));
    record->status = QM::SocketStatus_Message;
    QM::QMRoomLogic::getInstance()->onSocketMessage(record);
    QM::QMSocketMessage::releaseMessage(record);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every routed message writes a debug line; the lines are the same for every input and only slow the search.
    QM::QMLog::setMinimumLevel(QM::QMLog::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    QM::QMRoomLogic* session = QM::QMRoomLogic::getInstance();
    session->reset();
    QM::QMUserInfoModule::getInstance()->clear();
    QM::QMPlatformLogic::getInstance()->loginResult.userId = 1001;
    session->ownUser().userId = 1001;
    std::uint32_t rule = 0;
    for (int i = 0; i < 5; ++i) {
        if ((data[0] >> i) & 1) {
            rule |= kRules[i];
        }
    }
    session->roomRule = rule;
    QM::tagComRoomInfo room;
    std::memset(&room, 0, sizeof room);
    room.deskPeopleCount = data[0] >> 5;
    room.deskCount = 300; // more desks than a desk byte can name: the walk must stay within 255
    session->setCurrentRoom(&room);

    Owners owners;
    PressEveryButton ui;
    QM::QMRoomLogicBase entry(&owners);
    QM::QMRoomDeskLogic desk(&owners);
    entry.start();
    desk.start();
    auto table = std::make_unique<FuzzTable>(static_cast<unsigned char>(data[0] & 7), &ui);
    table->sendResetGame((data[0] & 0x80) != 0);

    std::size_t at = 1;
    while (size - at >= 6) {
        const std::uint8_t pick = data[at];
        const std::uint32_t mainId = pick < 16 ? kMains[pick] : pick;
        const std::uint32_t assistantId = std::uint32_t(data[at + 1]) | std::uint32_t(data[at + 2]) << 8;
        std::uint32_t handle = data[at + 3];
        std::size_t length = std::size_t(data[at + 4]) | std::size_t(data[at + 5]) << 8;
        at += 6;
        if (handle == 0xFF && size - at >= 4) {
            std::memcpy(&handle, data + at, 4);
            at += 4;
        }
        length = std::min({length, std::size_t{4096}, size - at});
        deliver(mainId, assistantId, handle, data + at, length);
        at += length;
        // The table logic is also asked to act between messages, as its screen would.
        if (pick == 7) {
            table->askDisMissRoom();
        }
    }

    QM::QMUserInfoModule::getInstance()->transform([](const QM::tagUserInfoStruct* u, int) { check(u->userId != -1); });

    // Still usable: a well-formed sit answer of a user at the table's desk reaches the table.
    QM::tagUserInfoStruct user;
    std::memset(&user, 0, sizeof user);
    user.userId = 4242;
    QM::QMUserInfoModule::getInstance()->updateUser(&user);
    QM::tagMSG_GR_R_UserSit sit;
    std::memset(&sit, 0, sizeof sit);
    sit.dwUserID = 4242;
    sit.bDeskIndex = table->getDeskNo();
    sit.bDeskStation = 0;
    sit.bUserState = QM::USER_STATE_SIT;
    const int before = table->sits;
    deliver(102, 2, 50, reinterpret_cast<const std::uint8_t*>(&sit), sizeof sit);
    check(sit.bDeskIndex == QM::kInvalidDeskNo || table->sits == before + 1);

    table.reset();
    entry.stop();
    desk.stop();
    // Let the deferred observer sets forget the stack objects of this run.
    deliver(999, 0, 0, nullptr, 0);
    session->dispatchFrameMessage([](QM::IRoomMessageDelegate*) {});
    session->dispatchGameMessage([](QM::IGameMessageDelegate*) {});
    return 0;
}
