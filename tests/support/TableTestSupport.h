#pragma once
// What the suites that drive the card game's table logic share (the table logic's and the bot's):
//   RecordingTableUI   a GameTableUICallback that writes every call, with its arguments, as one line in order (the
//                      table's own reset calls the logic's reset, as the table screen does)
//   RecordingAudio     an IGameTableAudio that writes every sound as a line
//   Snapshot           the table logic's whole state, to prove that an ignored message changed nothing
//   body builders      the room server's game records as bytes
//   TableTest          a fixture: the room session connected to a scripted room peer over loopback, four users at
//                      desk 5 with the player at logic seat 2 (view seats: logic 2 -> 0, 3 -> 1, 0 -> 2, 1 -> 3), and
//                      a GameTableLogic observing it
//
// Line format: the operation's name, then its arguments in parentheses separated by ","; bools as 0/1, seats and
// counts in decimal, cards and card lists in two-digit hex ("onNTShowCardCallback(0,0a)"). Lists print only their
// used part.
//
// Sync over the wire: deliver() sends a message and then a marker that a selector takes; once the marker has been
// dispatched, everything sent before it has been handled. sentUntilMarker() has the logic send a force quit (150/3)
// and returns what the client sent before it (both from tests/support/RoomPeerSupport.h).

#include "games/quillmar/GameTableLogic.h"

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
#include <cstdio>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test::table {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------------------------------------

inline std::string hex(std::uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02x", b);
    return text;
}

inline std::string hexList(const std::uint8_t* bytes, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += (i == 0 ? "" : " ") + hex(bytes[i]);
    }
    return out;
}

// "[01 11][02]": the used columns of a hand (cells that are no card are left out).
inline std::string columnsText(const Quillmar::HandColumns& columns)
{
    std::string out;
    for (const auto& column : columns) {
        if (!Quillmar::IsRealCard(column[0])) {
            break;
        }
        out += "[";
        bool first = true;
        for (std::uint8_t card : column) {
            if (Quillmar::IsRealCard(card)) {
                out += (first ? "" : " ") + hex(card);
                first = false;
            }
        }
        out += "]";
    }
    return out;
}

inline std::string groupsText(const std::uint8_t (*groups)[Quillmar::kMaxGroupCards], int n)
{
    std::string out;
    for (int g = 0; g < n; ++g) {
        out += "[" + hexList(groups[g], Quillmar::kMaxGroupCards) + "]";
    }
    return out;
}

inline std::string rowsText(const Quillmar::ChiListRows& rows, int n)
{
    std::string out;
    for (int r = 0; r < n; ++r) {
        out += "[" + hexList(rows[r], 3) + "]";
    }
    return out;
}

template <class T>
std::string join4(const T (&values)[Quillmar::kSeatCount])
{
    std::string out;
    for (int i = 0; i < Quillmar::kSeatCount; ++i) {
        out += (i == 0 ? "" : " ") + std::to_string(static_cast<long long>(values[i]));
    }
    return out;
}

inline std::string b(bool v)
{
    return v ? "1" : "0";
}
inline std::string n(int v)
{
    return std::to_string(v);
}

// Expected lines: the "for each seat" lines of a message ('#' is the seat 0..3), joined parts, and the three lines
// that close the player's choices.
// The four "for each seat" lines several messages start with.
inline Lines forEachSeat(std::initializer_list<const char*> names)
{
    Lines out;
    for (int i = 0; i < Quillmar::kSeatCount; ++i) {
        for (const char* name : names) {
            std::string text = name;
            const std::size_t at = text.find('#');
            text.replace(at, 1, std::to_string(i));
            out.push_back(text);
        }
    }
    return out;
}

inline Lines concat(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline const Lines kCloseChoices = {"onHideAllWantEatCardListCallback()", "onSetSelfCanOutCardCallback(0)",
                                    "onShowOperateBtnCallback(0,0,0)"};

// ---------------------------------------------------------------------------------------------------------------------
// The recording table
// ---------------------------------------------------------------------------------------------------------------------

class RecordingTableUI final : public Quillmar::GameTableUICallback
{
public:
    // The logic whose reset the table's reset calls (as the table screen does); may be null.
    Quillmar::GameTableLogic* logic = nullptr;
    Lines lines;
    // Copies of what only lives during a call.
    std::optional<Quillmar::CRoundEndData> lastRoundEnd;
    std::string lastVoiceId;

    // Lines since the last take().
    Lines take()
    {
        Lines out;
        out.swap(lines);
        return out;
    }

    void onGameDisconnect() override { add("onGameDisconnect()"); }
    void resetTableData() override
    {
        add("resetTableData()");
        if (logic != nullptr) {
            logic->resetTableLogicData(false);
        }
    }
    void resetTableUI(bool full) override { add("resetTableUI(" + b(full) + ")"); }
    void onDisconnectCallback() override { add("onDisconnectCallback()"); }
    void onDismissRoomCallback() override { add("onDismissRoomCallback()"); }
    void onLeaveTableCallback(std::uint8_t code) override { add("onLeaveTableCallback(" + n(code) + ")"); }
    void onUserSitCallback(std::uint8_t logicSeat, std::uint8_t view) override
    {
        add("onUserSitCallback(" + n(logicSeat) + "," + n(view) + ")");
    }
    void onUserStandUpCallback(std::uint8_t logicSeat, std::uint8_t view, bool played) override
    {
        add("onUserStandUpCallback(" + n(logicSeat) + "," + n(view) + "," + b(played) + ")");
    }
    void onGameStartCallback() override { add("onGameStartCallback()"); }
    void onSetUserScoreCallback() override { add("onSetUserScoreCallback()"); }
    void onSetRoundScoreCallbak(std::uint8_t view, std::int64_t total) override
    {
        add("onSetRoundScoreCallbak(" + n(view) + "," + std::to_string(total) + ")");
    }
    void onSetRoomIDCallback(int id) override { add("onSetRoomIDCallback(" + n(id) + ")"); }
    void onSetGameTypeCallback(int bits) override { add("onSetGameTypeCallback(" + n(bits) + ")"); }
    void onSetHuPaiTypeCallback(int bits) override { add("onSetHuPaiTypeCallback(" + n(bits) + ")"); }
    void onSetGameRoundCallback(int current, int total) override
    {
        add("onSetGameRoundCallback(" + n(current) + "," + n(total) + ")");
    }
    void onShowReadyBtnCallback(bool show) override { add("onShowReadyBtnCallback(" + b(show) + ")"); }
    void onShowInviteBtnCallback(bool show) override { add("onShowInviteBtnCallback(" + b(show) + ")"); }
    void onShowQuitBtnCallback(bool show) override { add("onShowQuitBtnCallback(" + b(show) + ")"); }
    void onShowDismissBtnCallback(bool show) override { add("onShowDismissBtnCallback(" + b(show) + ")"); }
    void onShowHePaiBtnCallback(bool show) override { add("onShowHePaiBtnCallback(" + b(show) + ")"); }
    void onShowBaoJingBtnCallback(bool show) override { add("onShowBaoJingBtnCallback(" + b(show) + ")"); }
    void onShowReadyIconCallback(std::uint8_t view, bool show) override
    {
        add("onShowReadyIconCallback(" + n(view) + "," + b(show) + ")");
    }
    void onShowUserCutIconCallback(std::uint8_t logicSeat, std::uint8_t view) override
    {
        add("onShowUserCutIconCallback(" + n(logicSeat) + "," + n(view) + ")");
    }
    void onSetBankerCallback(std::uint8_t view, std::uint8_t count) override
    {
        add("onSetBankerCallback(" + n(view) + "," + n(count) + ")");
    }
    void onSetRoomOwnerCallback(std::uint8_t view) override { add("onSetRoomOwnerCallback(" + n(view) + ")"); }
    void onShowFanPaiUserCallback(std::uint8_t view) override { add("onShowFanPaiUserCallback(" + n(view) + ")"); }
    void onShowFanPaiDialogCallback(std::uint8_t view) override { add("onShowFanPaiDialogCallback(" + n(view) + ")"); }
    void onSetBackCardCountCallback(std::uint8_t count, bool show) override
    {
        add("onSetBackCardCountCallback(" + n(count) + "," + b(show) + ")");
    }
    void onDealSendCardCallback(const std::uint8_t (&list)[Quillmar::kMaxHandCards]) override
    {
        add("onDealSendCardCallback(" + hexList(list, Quillmar::kMaxHandCards) + ")");
    }
    void onShowGetOrOutCardCallback(std::uint8_t view, std::uint8_t card, bool turned) override
    {
        add("onShowGetOrOutCardCallback(" + n(view) + "," + hex(card) + "," + b(turned) + ")");
    }
    void onNTShowCardCallback(std::uint8_t view, std::uint8_t card) override
    {
        add("onNTShowCardCallback(" + n(view) + "," + hex(card) + ")");
    }
    void onNTShowCardOverCallback(std::uint8_t view, std::uint8_t card) override
    {
        add("onNTShowCardOverCallback(" + n(view) + "," + hex(card) + ")");
    }
    void onShowHandCardCallback(const Quillmar::HandColumns& columns) override
    {
        add("onShowHandCardCallback(" + columnsText(columns) + ")");
    }
    void doDeleteSelfHandCardCallback(const std::uint8_t* cards, std::uint8_t count) override
    {
        add("doDeleteSelfHandCardCallback(" + hexList(cards, count) + ")");
    }
    void onShowSystemRltScoreCallback(const std::uint8_t (&views)[Quillmar::kSeatCount],
                                      const std::int64_t (&deltas)[Quillmar::kSeatCount],
                                      const std::int64_t (&totals)[Quillmar::kSeatCount]) override
    {
        add("onShowSystemRltScoreCallback(" + join4(views) + "," + join4(deltas) + "," + join4(totals) + ")");
    }
    void onSetSelfCanOutCardCallback(bool can) override { add("onSetSelfCanOutCardCallback(" + b(can) + ")"); }
    void onShowUserArrowCallback(std::uint8_t view, bool show) override
    {
        add("onShowUserArrowCallback(" + n(view) + "," + b(show) + ")");
    }
    void onUserOutCardRltCallback(std::uint8_t view, std::uint8_t card) override
    {
        add("onUserOutCardRltCallback(" + n(view) + "," + hex(card) + ")");
    }
    void onShowSendOneCardCallback(std::uint8_t view, std::uint8_t card, bool faceUp) override
    {
        add("onShowSendOneCardCallback(" + n(view) + "," + hex(card) + "," + b(faceUp) + ")");
    }
    void onShowOperateBtnCallback(bool chi, bool peng, bool hu) override
    {
        add("onShowOperateBtnCallback(" + b(chi) + "," + b(peng) + "," + b(hu) + ")");
    }
    void onShowOutCardActionCallback(std::uint8_t logicSeat, std::uint8_t view, std::uint8_t card) override
    {
        add("onShowOutCardActionCallback(" + n(logicSeat) + "," + n(view) + "," + hex(card) + ")");
    }
    void onDrawOutCardListCallback(std::uint8_t view, const std::uint8_t* cards, std::uint8_t count) override
    {
        add("onDrawOutCardListCallback(" + n(view) + "," + hexList(cards, count) + ")");
    }
    void onShowShowCardActionCallback(std::uint8_t logicSeat, std::uint8_t view,
                                      const std::uint8_t (*groups)[Quillmar::kMaxGroupCards],
                                      std::uint8_t count) override
    {
        add("onShowShowCardActionCallback(" + n(logicSeat) + "," + n(view) + "," + groupsText(groups, count) + ")");
    }
    void onDrawShowCardListCallback(std::uint8_t view, const Quillmar::ShowGroups& groups, std::uint8_t count,
                                    const Quillmar::ShowGroupTypes& types) override
    {
        std::string t;
        for (int g = 0; g < count; ++g) {
            t += (g == 0 ? "" : " ") + n(types[g]);
        }
        add("onDrawShowCardListCallback(" + n(view) + "," + groupsText(groups, count) + "," + t + ")");
    }
    void onShowBaoJingAnimateCallback(std::uint8_t view, bool show) override
    {
        add("onShowBaoJingAnimateCallback(" + n(view) + "," + b(show) + ")");
    }
    void onShowOperateAnimateCallback(std::uint8_t view, Quillmar::tagOperateTypeEnum type) override
    {
        add("onShowOperateAnimateCallback(" + n(view) + "," + n(type) + ")");
    }
    void onShowUserExpressActionCallback(std::uint8_t view, int expression) override
    {
        add("onShowUserExpressActionCallback(" + n(view) + "," + n(expression) + ")");
    }
    void onHideAllWantEatCardListCallback() override { add("onHideAllWantEatCardListCallback()"); }
    void onShowWantEatCardListCallbcak(std::uint8_t count, const Quillmar::ChiListRows& rows) override
    {
        add("onShowWantEatCardListCallbcak(" + n(count) + "," + rowsText(rows, count) + ")");
        lastRows = rowsText(rows, Quillmar::kChiListRows);
    }
    void onShowCompareCardList1Callback(std::uint8_t count, const Quillmar::ChiListRows& rows) override
    {
        add("onShowCompareCardList1Callback(" + n(count) + "," + rowsText(rows, count) + ")");
        lastRows = rowsText(rows, Quillmar::kChiListRows);
    }
    void onShowCompareCardList2Callback(std::uint8_t count, const Quillmar::ChiListRows& rows) override
    {
        add("onShowCompareCardList2Callback(" + n(count) + "," + rowsText(rows, count) + ")");
        lastRows = rowsText(rows, Quillmar::kChiListRows);
    }
    void onShowGameRoundEndCallback(std::uint8_t mySeat, const Quillmar::CRoundEndData* data) override
    {
        add("onShowGameRoundEndCallback(" + n(mySeat) + ")");
        lastRoundEnd = *data;
    }
    void onClearSendCardActionCallback() override { add("onClearSendCardActionCallback()"); }
    void onClearUserDiscardCardCallback(std::uint8_t view) override
    {
        add("onClearUserDiscardCardCallback(" + n(view) + ")");
    }
    void onChatCallback(std::uint8_t view, const std::string& text) override
    {
        add("onChatCallback(" + n(view) + "," + text + ")");
    }
    void onVoiceChatCallback(const Quillmar::CMD_GameVoice* record) override
    {
        lastVoiceId = Quillmar::VoiceIdOf(*record);
        add("onVoiceChatCallback(" + n(record->bSeatNo) + "," + lastVoiceId + ")");
    }

    // All ten rows of the last chi list shown (rows past the count must be ff ff ff).
    std::string lastRows;

private:
    void add(std::string line) { lines.push_back(std::move(line)); }
};

class RecordingAudio final : public Quillmar::IGameTableAudio
{
public:
    Lines lines;
    Lines take()
    {
        Lines out;
        out.swap(lines);
        return out;
    }

    void playTakeCard() override { lines.push_back("playTakeCard()"); }
    void playGameWarn() override { lines.push_back("playGameWarn()"); }
    void playEat(bool boy) override { lines.push_back("playEat(" + b(boy) + ")"); }
    void playChiLuo(bool boy) override { lines.push_back("playChiLuo(" + b(boy) + ")"); }
    void playPeng(bool boy) override { lines.push_back("playPeng(" + b(boy) + ")"); }
    void playPengSanDa(bool boy) override { lines.push_back("playPengSanDa(" + b(boy) + ")"); }
    void playPengSiQing(bool boy) override { lines.push_back("playPengSiQing(" + b(boy) + ")"); }
    void playWei(bool boy) override { lines.push_back("playWei(" + b(boy) + ")"); }
    void playWeiSanDa(bool boy) override { lines.push_back("playWeiSanDa(" + b(boy) + ")"); }
    void playWeiSiQing(bool boy) override { lines.push_back("playWeiSiQing(" + b(boy) + ")"); }
    void playPao(bool boy) override { lines.push_back("playPao(" + b(boy) + ")"); }
    void playTi(bool boy) override { lines.push_back("playTi(" + b(boy) + ")"); }
    void playBaoJing(bool boy) override { lines.push_back("playBaoJing(" + b(boy) + ")"); }
    void playOutCard(std::uint8_t card, bool boy) override
    {
        lines.push_back("playOutCard(" + hex(card) + "," + b(boy) + ")");
    }
};

// ---------------------------------------------------------------------------------------------------------------------
// The logic's whole state
// ---------------------------------------------------------------------------------------------------------------------

struct Snapshot
{
    Bytes bytes; // every plain field, byte for byte
    std::vector<std::vector<Quillmar::OperateCardData>> groups;

    static Snapshot of(const Quillmar::GameTableLogic& t)
    {
        Snapshot s;
        auto put = [&s](const void* p, std::size_t size) {
            const auto* c = static_cast<const std::uint8_t*>(p);
            s.bytes.insert(s.bytes.end(), c, c + size);
        };
        put(&t.bGameHasPlayed, sizeof t.bGameHasPlayed);
        put(&t.bGameStation, 1);
        put(&t.bBankerSeat, 1);
        put(&t.bLeftCount, 1);
        put(&t.bCurrentCard, 1);
        put(&t.bOperateState, 1);
        put(&t.bCanChi, 1);
        put(&t.bCanPeng, 1);
        put(&t.bCanHu, 1);
        put(t.bHandList, sizeof t.bHandList);
        put(t.bDiscardCount, sizeof t.bDiscardCount);
        put(t.bDiscardList, sizeof t.bDiscardList);
        put(t.iTotalScore, sizeof t.iTotalScore);
        put(&t.iEatCount, sizeof t.iEatCount);
        put(&t.iSelectEat, sizeof t.iSelectEat);
        put(&t.iSelectBi1, sizeof t.iSelectBi1);
        put(t.m_CompareCard, sizeof t.m_CompareCard);
        put(&t.m_FinishData, sizeof t.m_FinishData);
        put(t.m_GameLogic.bHandCount, sizeof t.m_GameLogic.bHandCount);
        put(t.m_GameLogic.m_HandCard, sizeof t.m_GameLogic.m_HandCard);
        put(t.m_GameLogic.iBiCount2, sizeof t.m_GameLogic.iBiCount2);
        for (const auto& seat : t.m_GameLogic.m_OperateCard) {
            s.groups.emplace_back(seat.begin(), seat.end());
        }
        return s;
    }

    bool operator==(const Snapshot& o) const
    {
        if (bytes != o.bytes || groups.size() != o.groups.size()) {
            return false;
        }
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].size() != o.groups[i].size() ||
                !std::equal(groups[i].begin(), groups[i].end(), o.groups[i].begin(),
                            [](const auto& a, const auto& c) { return std::memcmp(&a, &c, sizeof a) == 0; })) {
                return false;
            }
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------------------------------
// Bodies
// ---------------------------------------------------------------------------------------------------------------------

template <class Record>
Bytes bodyOf(const Record& record)
{
    const auto bytes = Quillmar::RecordBytes(record);
    return Bytes(bytes.begin(), bytes.end());
}

inline Quillmar::CMD_S_SendCard dealRecord(int mySeat, const Bytes& myCards, int othersCount = 14)
{
    Quillmar::CMD_S_SendCard deal;
    for (int s = 0; s < Quillmar::kSeatCount; ++s) {
        deal.bCardCount[s] = static_cast<std::uint8_t>(s == mySeat ? myCards.size() : othersCount);
    }
    std::copy(myCards.begin(), myCards.end(), deal.bCardList[mySeat]);
    return deal;
}

// A turn-up (59): `card` turned up in front of `seat`, `left` cards in the wall; the previous card `discard` goes to
// `discardSeat`'s row. `mode` is the show mode (0 face up and spoken, 1 face down).
inline Quillmar::CMD_S_SendOneCard turnUpRecord(std::uint8_t discard, std::uint8_t discardSeat, std::uint8_t card,
                                                std::uint8_t seat, std::uint8_t left, std::uint8_t mode = 0)
{
    Quillmar::CMD_S_SendOneCard m;
    m.bDiscardCard = discard;
    m.bDiscardSeat = discardSeat;
    m.bCardData = card;
    m.bSeatNo = seat;
    m.bLeftCount = left;
    m.bShowMode = mode;
    return m;
}

// A peng (63): `seat` takes `card` from `provider`; `removed` copies of the card (at most kMaxRemoveCards) are listed
// as leaving the taker's hand. Level, full flag and scores stay 0.
inline Quillmar::CMD_S_OperateResult pengResult(std::uint8_t seat, std::uint8_t provider, std::uint8_t card,
                                                std::uint8_t removed)
{
    Quillmar::CMD_S_OperateResult r;
    r.bSeatNo = seat;
    r.bProvideSeat = provider;
    r.bOperateCard = card;
    r.iOperateType = Quillmar::OPERATE_PENG;
    r.bRemoveCount = removed;
    std::fill_n(r.bRemoveList, std::min<int>(removed, Quillmar::kMaxRemoveCards), card);
    return r;
}

// A kan laid down by the server (56): three copies of `card` from `seat`'s hand.
inline Quillmar::CMD_S_SystemLKResult kanResult(std::uint8_t seat, std::uint8_t card)
{
    Quillmar::CMD_S_SystemLKResult r;
    r.bSeatNo = seat;
    r.iOperateType = Quillmar::OPERATE_KAN;
    r.bCardCount = 3;
    r.bCardList[0] = r.bCardList[1] = r.bCardList[2] = card;
    return r;
}

inline Quillmar::EatCardData run(std::uint8_t centre)
{
    Quillmar::EatCardData e;
    e.bCenterCard = centre;
    return e;
}

inline Quillmar::EatCardData mixed(std::uint8_t centre)
{
    Quillmar::EatCardData e;
    e.bMixed = 1;
    e.bCenterCard = centre;
    return e;
}

template <class Record>
void setScores(Record& r, std::int64_t a, std::int64_t b0, std::int64_t c, std::int64_t d)
{
    r.iScore[0] = a;
    r.iScore[1] = b0;
    r.iScore[2] = c;
    r.iScore[3] = d;
}

// ---------------------------------------------------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------------------------------------------------

class TableTest : public velmora::test::SettingsEnvironment
{
protected:
    static constexpr std::int32_t kMe = 1001;
    static constexpr std::uint8_t kDesk = 5;
    static constexpr std::uint8_t kMySeat = 2;

    // The user id at each logic seat; the player is male, the others female.
    static std::int32_t idAt(int seat) { return seat == kMySeat ? kMe : 500 + seat; }

    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        ASSERT_TRUE(peer.listening());
        session = velmora::test::room::resetRoomSession(kMe);
        session->ownUser().userId = kMe;
        session->ownUser().deskNo = kDesk;
        session->ownUser().deskStation = kMySeat;
        connectSession();
        if (seatUsers()) {
            for (int s = 0; s < Quillmar::kSeatCount; ++s) {
                addUser(idAt(s), static_cast<std::uint8_t>(s), QM::USER_STATE_SIT);
            }
        }
        logic = std::make_unique<Quillmar::GameTableLogic>(&ui, kDesk, creationFlag());
        ui.logic = logic.get();
        logic->setAudio(&audio);
    }

    void TearDown() override
    {
        logic.reset();
        session->reset();
        QM::QMUserInfoModule::getInstance()->clear();
        QM::QMRoomInfoModule::getInstance()->clear();
        // Let the session's deferred observer set forget the logic before the next case makes its own.
        session->dispatchGameMessage([](QM::IGameMessageDelegate*) {});
        EXPECT_TRUE(session->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(15)));
        velmora::test::SettingsEnvironment::TearDown();
    }

    // Whether the four users are at the desk when the logic is made (a suite may seat them later).
    virtual bool seatUsers() const { return true; }
    virtual bool creationFlag() const { return true; }

    // Adds (or replaces) a user of the room at a seat of `desk` (255: standing in the room).
    void addUser(std::int32_t id, std::uint8_t seat, std::uint8_t state, std::uint8_t desk = kDesk)
    {
        QM::tagUserInfoStruct u = velmora::test::makeUser(id, desk, seat, state, ("nick" + std::to_string(id)).c_str());
        u.isMale = id == kMe ? 1 : 0;
        QM::QMUserInfoModule::getInstance()->updateUser(&u);
    }

    void connectSession()
    {
        ASSERT_TRUE(session->connect(peer.address(), peer.port()));
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(peer.sendMessage(1, 2, 0, velmora::test::room::connectBody(0x9E3779B9u)));
        ASSERT_TRUE(frames.runUntil([&] { return session->isConnect(); }));
    }

    // ---- Feeding ----------------------------------------------------------------------------------------------
    // Over the wire: the peer sends it, the session routes it.
    void deliver(std::uint32_t mainId, std::uint32_t assistantId, const Bytes& body, std::uint32_t handle = 0)
    {
        ASSERT_TRUE(peer.sendMessage(mainId, assistantId, handle, body));
        sync();
    }
    void deliverGame(std::uint32_t assistantId, const Bytes& body) { deliver(180, assistantId, body); }
    template <class Record>
    void deliverGame(std::uint32_t assistantId, const Record& record)
    {
        deliverGame(assistantId, bodyOf(record));
    }
    // Straight into the logic, as the room session hands it over.
    void feed(std::uint32_t assistantId, Bytes body)
    {
        QM::tagNetMessageHead head{};
        head.uTotalSize = static_cast<std::uint32_t>(20 + body.size());
        head.bMainID = 180;
        head.bAssistantID = assistantId;
        logic->dealGameMessage(&head, body.empty() ? nullptr : body.data(), static_cast<int>(body.size()));
    }
    template <class Record>
    void feed(std::uint32_t assistantId, const Record& record)
    {
        feed(assistantId, bodyOf(record));
    }
    void feedStation(Bytes body) { logic->dealGameStationResp(body.data(), static_cast<int>(body.size())); }
    template <class Record>
    void feedStation(const Record& record)
    {
        feedStation(bodyOf(record));
    }

    void sync() { ASSERT_TRUE(velmora::test::room::syncWithMarker(*session, peer, frames)); }

    // ---- What the client sent ---------------------------------------------------------------------------------
    std::optional<velmora::test::ScriptedPeer::Message> nextSent() { return velmora::test::room::nextSent(peer); }
    // Everything the client sent before a marker sent now (a force quit, 150/3).
    std::vector<velmora::test::ScriptedPeer::Message> sentUntilMarker()
    {
        return velmora::test::room::sentBeforeForceQuit(*logic, peer);
    }
    // "main/assistant:bytes" of each message sent before the marker.
    Lines sentText()
    {
        Lines out;
        for (const auto& m : sentUntilMarker()) {
            out.push_back(std::to_string(m.head.bMainID) + "/" + std::to_string(m.head.bAssistantID) + ":" +
                          hexList(m.body.data(), static_cast<int>(m.body.size())));
        }
        return out;
    }

    // The used columns of a seat's hand as text.
    std::string columnsOf(int seat) const { return columnsText(logic->m_GameLogic.m_HandCard[seat].bCardData); }

    velmora::test::FrameStepper frames;
    velmora::test::ScriptedPeer peer;
    QM::QMRoomLogic* session = nullptr;
    RecordingTableUI ui;
    RecordingAudio audio;
    std::unique_ptr<Quillmar::GameTableLogic> logic;
};

} // namespace velmora::test::table
