// Fuzz target for the card game's table logic (GameTableLogic): the game messages (dealGameMessage) with any assistant
// id and body, the station record (dealGameStationResp), the room events it handles and the player's moves, in any
// order, on a table whose player sits at logic seat 1 of desk 3 with three others.
//
// Input: a sequence of steps, each starting with a kind byte (its value mod 8):
//   0-3  game message: id byte (0..17: 50..67, 18: 201, else the byte itself), body length (little-endian u16, cut to
//        the bytes left and to 600), body
//   4    station record: body length (u16), body
//   5    a move: selector byte, then two argument bytes (out card, operate type, chi list level and row, he-pai and
//        fan-pai choice, bao-jing answer, deal animation end, entering the table)
//   6    a redraw the table asks for (discard row or groups) with two seat bytes
//   7    a room event: selector byte, then a body length (u16) and body (final tally, chat, agree, cut, points,
//        private-room data, dissolution)
//
// Checked: no crash, hang, leak or undefined behaviour; every view seat handed to the table is 0..3 or 255; every list
// handed over lies within its array; after each step the table's counts stay within their arrays, the flat hand lists
// hold exactly their counts, and the columns hold exactly the real cards of the lists.

#include "base/QMLog.h"
#include "games/quillmar/EmptyGameTableUI.h"
#include "games/quillmar/GameTableLogic.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Quillmar;

constexpr std::uint8_t kDesk = 3;
constexpr std::uint8_t kMySeat = 1;
constexpr std::int32_t kMe = 2001;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkView(std::uint8_t view)
{
    check(view < kSeatCount || view == kNoSeat);
}

// Reads every byte handed over, so a list past its array shows up under the address sanitizer.
void touch(const void* bytes, std::size_t size)
{
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        sum = static_cast<std::uint8_t>(sum + static_cast<const std::uint8_t*>(bytes)[i]);
    }
    (void)sum;
}

class CheckingTable final : public EmptyGameTableUI
{
public:
    void onSetRoundScoreCallbak(std::uint8_t v, std::int64_t) override { checkView(v); }
    void onShowReadyIconCallback(std::uint8_t v, bool) override { checkView(v); }
    void onUserSitCallback(std::uint8_t, std::uint8_t v) override { checkView(v); }
    void onUserStandUpCallback(std::uint8_t, std::uint8_t v, bool) override { checkView(v); }
    void onShowUserCutIconCallback(std::uint8_t, std::uint8_t v) override { checkView(v); }
    void onSetBankerCallback(std::uint8_t v, std::uint8_t) override { checkView(v); }
    void onSetRoomOwnerCallback(std::uint8_t v) override { checkView(v); }
    void onShowFanPaiUserCallback(std::uint8_t v) override { checkView(v); }
    void onShowFanPaiDialogCallback(std::uint8_t v) override { checkView(v); }
    void onDealSendCardCallback(const std::uint8_t (&list)[kMaxHandCards]) override { touch(list, sizeof list); }
    void onShowGetOrOutCardCallback(std::uint8_t v, std::uint8_t, bool) override { checkView(v); }
    void onNTShowCardCallback(std::uint8_t v, std::uint8_t) override { checkView(v); }
    void onNTShowCardOverCallback(std::uint8_t v, std::uint8_t) override { checkView(v); }
    void onShowHandCardCallback(const HandColumns& columns) override { touch(columns, sizeof columns); }
    void doDeleteSelfHandCardCallback(const std::uint8_t* cards, std::uint8_t count) override
    {
        check(count <= kMaxHandCards);
        touch(cards, count);
    }
    void onShowSystemRltScoreCallback(const std::uint8_t (&views)[kSeatCount], const std::int64_t (&)[kSeatCount],
                                      const std::int64_t (&)[kSeatCount]) override
    {
        for (std::uint8_t v : views) {
            checkView(v);
        }
    }
    void onShowUserArrowCallback(std::uint8_t v, bool) override { checkView(v); }
    void onUserOutCardRltCallback(std::uint8_t v, std::uint8_t) override { checkView(v); }
    void onShowSendOneCardCallback(std::uint8_t v, std::uint8_t, bool) override { checkView(v); }
    void onShowOutCardActionCallback(std::uint8_t, std::uint8_t v, std::uint8_t) override { checkView(v); }
    void onDrawOutCardListCallback(std::uint8_t, const std::uint8_t* cards, std::uint8_t count) override
    {
        check(count <= kMaxDiscardCards);
        touch(cards, count);
    }
    void onShowShowCardActionCallback(std::uint8_t, std::uint8_t v, const std::uint8_t (*groups)[kMaxGroupCards],
                                      std::uint8_t count) override
    {
        checkView(v);
        check(count <= kMaxEatCount);
        touch(groups, count * sizeof groups[0]);
    }
    void onDrawShowCardListCallback(std::uint8_t, const ShowGroups& groups, std::uint8_t count,
                                    const ShowGroupTypes&) override
    {
        check(count <= kRoundEndGroups);
        touch(groups, sizeof groups);
    }
    void onShowBaoJingAnimateCallback(std::uint8_t v, bool) override { checkView(v); }
    void onShowOperateAnimateCallback(std::uint8_t v, tagOperateTypeEnum) override { checkView(v); }
    void onShowUserExpressActionCallback(std::uint8_t v, int) override { checkView(v); }
    void onShowWantEatCardListCallbcak(std::uint8_t count, const ChiListRows& rows) override { checkRows(count, rows); }
    void onShowCompareCardList1Callback(std::uint8_t count, const ChiListRows& rows) override
    {
        checkRows(count, rows);
    }
    void onShowCompareCardList2Callback(std::uint8_t count, const ChiListRows& rows) override
    {
        checkRows(count, rows);
    }
    void onShowGameRoundEndCallback(std::uint8_t, const CRoundEndData* data) override
    {
        check(data != nullptr);
        checkView(data->bWinViewSeat);
        checkView(data->bProvideViewSeat);
        for (std::uint8_t count : data->bGroupCount) {
            check(count <= kRoundEndGroups);
        }
    }
    void onClearUserDiscardCardCallback(std::uint8_t v) override { checkView(v); }
    void onChatCallback(std::uint8_t v, const std::string& text) override
    {
        checkView(v);
        touch(text.data(), text.size());
    }
    void onVoiceChatCallback(const CMD_GameVoice* record) override
    {
        check(std::memchr(record->szVoiceID, 0, sizeof record->szVoiceID) != nullptr);
    }

private:
    static void checkRows(std::uint8_t count, const ChiListRows& rows)
    {
        check(count >= 1 && count <= kMaxEatOptions);
        for (int r = count; r < kChiListRows; ++r) {
            check(rows[r][0] == kEmptySlot && rows[r][1] == kEmptySlot && rows[r][2] == kEmptySlot);
        }
    }
};

void checkTable(const GameTableLogic& t)
{
    check(t.bOperateState <= GameTableLogic::kOperateAnswer);
    check(t.iEatCount >= 0 && t.iEatCount <= kMaxEatOptions);
    for (int s = 0; s < kSeatCount; ++s) {
        const int count = t.m_GameLogic.bHandCount[s];
        check(count <= kMaxHandCards);
        check(t.bDiscardCount[s] <= kMaxDiscardCards);
        std::vector<std::uint8_t> list;
        for (int i = 0; i < kMaxHandCards; ++i) {
            const std::uint8_t card = t.bHandList[s][i];
            if (i >= count) {
                check(card == 0);
            } else if (IsRealCard(card)) {
                list.push_back(card);
            }
        }
        std::vector<std::uint8_t> columns;
        for (const auto& column : t.m_GameLogic.m_HandCard[s].bCardData) {
            for (std::uint8_t card : column) {
                if (IsRealCard(card)) {
                    columns.push_back(card);
                }
            }
        }
        std::sort(list.begin(), list.end());
        std::sort(columns.begin(), columns.end());
        check(list == columns);
    }
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // A body: a u16 length, cut to the bytes left and to `limit`.
    std::vector<std::uint8_t> body(std::size_t limit)
    {
        std::size_t length = byte();
        length |= static_cast<std::size_t>(byte()) << 8;
        length = std::min({length, limit, size - at});
        std::vector<std::uint8_t> out(data + at, data + at + length);
        at += length;
        return out;
    }
};

void seatTable()
{
    QM::QMPlatformLogic::getInstance()->loginResult.userId = kMe;
    QM::QMRoomLogic::getInstance()->ownUser().userId = kMe;
    for (std::uint8_t s = 0; s < kSeatCount; ++s) {
        QM::tagUserInfoStruct user;
        std::memset(&user, 0, sizeof user);
        user.userId = s == kMySeat ? kMe : 3000 + s;
        user.deskNo = kDesk;
        user.deskStation = s;
        user.userState = QM::USER_STATE_SIT;
        user.isMale = s & 1;
        QM::QMUserInfoModule::getInstance()->updateUser(&user);
    }
}

void roomEvent(GameTableLogic& table, Reader& in)
{
    const std::uint8_t which = in.byte();
    std::vector<std::uint8_t> body = in.body(600);
    void* bytes = body.empty() ? nullptr : body.data();
    const int size = static_cast<int>(body.size());
    QM::QMRoomLogic& session = *QM::QMRoomLogic::getInstance();
    switch (which % 8) {
    case 0:
        table.I_R_M_OpenRoomFinish(bytes, size);
        break;
    case 1: {
        // Chat bodies reach the table as the session copies them: a whole, zero-filled record.
        QM::MSG_GR_RS_NormalTalk talk;
        std::memset(&talk, 0, sizeof talk);
        if (!body.empty()) {
            std::memcpy(&talk, body.data(), std::min(body.size(), sizeof talk));
        }
        talk.szMessage[sizeof talk.szMessage - 1] = '\0';
        table.I_R_M_NormalTalk(&talk, static_cast<int>(sizeof talk));
        break;
    }
    case 2: {
        QM::tagMSG_GR_R_UserAgree agree{kDesk, static_cast<std::uint8_t>(body.empty() ? 0 : body[0]),
                                        static_cast<std::uint8_t>(body.size() > 1 ? body[1] : 1)};
        table.I_R_M_UserAgree(&agree);
        break;
    }
    case 3:
        table.I_R_M_UserCut(3000, kDesk, body.empty() ? 0 : body[0]);
        break;
    case 4:
        table.I_R_M_GamePoint(bytes, size);
        break;
    case 5:
        session.loginResult.dwRoomFlags = body.empty() ? 0 : (body[0] & 1) * QM::kRoomFlagOpenRoom;
        session.WeiXinRoomInfo.totalCount = body.size() > 1 ? body[1] : 0;
        session.WeiXinRoomInfo.ownerUserId = body.size() > 2 ? 3000u + body[2] : 0;
        session.WeiXinRoomInfo.gameType = body.size() > 3 ? body[3] : 0;
        table.I_R_M_WeiXinGetRoom();
        break;
    case 6:
        table.I_R_M_QustionDisMissRoomResult(!body.empty() && body[0] != 0);
        break;
    default:
        table.I_R_M_GameBegin(kDesk);
        break;
    }
}

void move(GameTableLogic& table, Reader& in)
{
    const std::uint8_t which = in.byte();
    const std::uint8_t a = in.byte();
    const std::uint8_t b = in.byte();
    switch (which % 7) {
    case 0:
        table.sendOutCardMsg(a);
        break;
    case 1:
        table.sendOperateMsg(a % 6);
        break;
    case 2:
        table.doSelectWantEatCardListEvent(a % 5, static_cast<int>(b % 12) - 1);
        break;
    case 3:
        table.sendHeFanPaiMsg(a % 6);
        break;
    case 4:
        table.sendBaoJingMsg(a);
        break;
    case 5:
        table.onSendCardAniOver();
        break;
    default:
        table.doEnterGameAction();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Voice messages and refused lists write lines that are the same for every input and only slow the search.
    QM::QMLog::setMinimumLevel(QM::QMLog::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool seated = [] {
        seatTable();
        return true;
    }();
    (void)seated;
    QM::QMRoomLogic& session = *QM::QMRoomLogic::getInstance();
    session.loginResult.dwRoomFlags = 0;
    session.WeiXinRoomInfo = {};
    session.playedRounds = 0;

    CheckingTable ui;
    auto table = std::make_unique<GameTableLogic>(&ui, kDesk, true);
    ui.attach(table.get());
    check(table->getMySeatNo() == kMySeat);

    Reader in{data, size};
    while (in.more()) {
        const std::uint8_t kind = in.byte();
        switch (kind % 8) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::uint8_t pick = in.byte();
            QM::tagNetMessageHead head{};
            head.bMainID = kGameNotifyMainId;
            head.bAssistantID =
                pick < 18 ? 50u + pick : (pick == 18 ? static_cast<std::uint32_t>(ASS_GAME_VOICE) : pick);
            std::vector<std::uint8_t> body = in.body(600);
            table->dealGameMessage(&head, body.empty() ? nullptr : body.data(), static_cast<int>(body.size()));
            break;
        }
        case 4: {
            std::vector<std::uint8_t> body = in.body(600);
            table->dealGameStationResp(body.empty() ? nullptr : body.data(), static_cast<int>(body.size()));
            break;
        }
        case 5:
            move(*table, in);
            break;
        case 6: {
            const std::uint8_t logicSeat = in.byte();
            const std::uint8_t viewSeat = in.byte();
            table->doUpdateUserOutCard(logicSeat, viewSeat);
            table->doUpdateUserShowCard(logicSeat, viewSeat);
            break;
        }
        default:
            roomEvent(*table, in);
            break;
        }
        checkTable(*table);
    }

    ui.attach(nullptr);
    table.reset();
    // Let the session's deferred observer set forget the table of this run.
    session.dispatchGameMessage([](QM::IGameMessageDelegate*) {});
    return 0;
}
