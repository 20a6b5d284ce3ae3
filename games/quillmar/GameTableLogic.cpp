/*
 * Turns the room server's messages into table state and UI callbacks, and the player's choices
 * into records sent back. handleGameMessage tests size and bounds before a handler runs, and
 * handlers that index by a record's seat or counts rely on that. bOperateState, the bCan flags and
 * chiListLevel_ describe the current offer: messages open it, clearOffer ends it, and card plays,
 * answers and chi choices need it. Each hand is kept twice, as the flat bHandList and as columns
 * built from it, so both must change together. dealGameStationResp rebuilds the whole state when a
 * player returns to a desk.
 */
#include "games/quillmar/GameTableLogic.h"

#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "engine/UserDefaults.h"
#include "games/quillmar/MessageBounds.h"
#include "room/QMRoomLogic.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

// Index: construction and reset; helpers (seats, offer, hands, scores, groups, discard rows); game messages 50-67
// and 201; the station record; the player's moves; room events.

namespace Quillmar {

namespace {

// Short access to the room singleton, which holds the private room's info, the count of played
// rounds and the local user. These outlive a round and are not touched by resetTableLogicData.
QM::QMRoomLogic& session()
{
    return *QM::QMRoomLogic::getInstance();
}

// The user-default key under which the private room's number is kept (the number the player entered).
constexpr const char* kRoomNumberKey = "Password";
// Game type bits of the private-room record: the scoring rule and the hu rule.
constexpr std::uint32_t kGameTypeScoringBits = 0xF0;
constexpr std::uint32_t kGameTypeHuBits = 0x0F;
// Peng and sao levels that have voices of their own.
constexpr std::uint8_t kLevelSanDa = 3;
constexpr std::uint8_t kLevelSiQing = 4;
// A kan laid down at the deal holds 3 cards, a ti 4.
constexpr int kKanCards = 3;
constexpr int kTiCards = 4;

// Stands in for the local hand when the player has no seat, so the deal callback still gets a full
// array of kMaxHandCards zero bytes.
const std::uint8_t kNoHand[kMaxHandCards] = {};

// Hu counts are added up as the server sends them; a sum past the range of int64 stays at its end instead of
// wrapping (a signed overflow would be undefined).
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // The builtin reports overflow without the addition itself being undefined. Overflow needs two
    // operands of the same sign, so the sign of b alone tells which end was passed: max + 1 stays
    // at max, min + (-1) stays at min.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Construction and reset
// ---------------------------------------------------------------------------------------------------------------------

GameTableLogic::GameTableLogic(GameTableUICallback* ui, unsigned char deskNo, bool creationFlag)
    : QMGameLogicBase(deskNo, kSeatCount, creationFlag, ui), m_pUICallback(ui)
{
    // The handlers call m_pUICallback without a null test, so a table must be given here and must
    // exist for as long as messages can arrive.
    assert(ui != nullptr && "the table logic drives a table");
    for (CompareCardData& option : m_CompareCard) {
        option = CompareCardData{};
    }
    m_FinishData.Clear();
    // Set here because resetTableLogicData leaves this flag alone. It turns true with the first
    // game start, deal or restored round and is handed to the table when a player stands up.
    bGameHasPlayed = false;
    resetTableLogicData(true);
}

GameTableLogic::~GameTableLogic() = default;

// Brings the round state back to an empty table. The finish data survives unless full is true, so
// a station record arriving after the last round does not wipe the collected names and seats. The
// totals are zeroed in both cases, and a caller that needs them must put them back, as
// dealGameStationResp does from the record's head.
void GameTableLogic::resetTableLogicData(bool full)
{
    if (full) {
        m_FinishData.Clear();
    }
    m_GameLogic.InitialData();
    bGameStation = GS_FREE;
    bCurrentCard = 0;
    bBankerSeat = kNoSeat;
    // Also sets iEatCount and chiListLevel_ to 0, so a chi list still on the screen from before
    // the reset can no longer send anything.
    clearOffer();
    bLeftCount = kDeckCards;
    std::memset(bHandList, 0, sizeof bHandList);
    std::memset(bDiscardCount, 0, sizeof bDiscardCount);
    std::memset(bDiscardList, 0, sizeof bDiscardList);
    std::fill(std::begin(iTotalScore), std::end(iTotalScore), 0);
    iEatCount = 0;
    iSelectEat = 0;
    iSelectBi1 = 0;
    for (CompareCardData& option : m_CompareCard) {
        option = CompareCardData{};
    }
    baoJingAsked_ = false;
}

// ---------------------------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------------------------

std::uint8_t GameTableLogic::viewOf(int logicSeat)
{
    // The test comes before the narrowing cast: a value such as 256 would otherwise become seat 0
    // and draw on a real player's place. Callers may therefore pass any number, including kNoSeat,
    // and get kNoSeat back.
    if (!IsValidSeat(logicSeat)) {
        return kNoSeat;
    }
    return logicToViewSeatNo(static_cast<unsigned char>(logicSeat));
}

bool GameTableLogic::isMySeat(int logicSeat) const
{
    // 255 is "no seat" on both sides: a player without a seat is never the seat a message names.
    return IsValidSeat(logicSeat) && logicSeat == getMySeatNo();
}

bool GameTableLogic::hasMySeat() const
{
    return IsValidSeat(getMySeatNo());
}

// Ends the current offer in the state only; closeChoices does the same on the screen. Handlers
// that start a new situation call this before they set flags of their own, since a call afterwards
// would erase the new offer. baoJingAsked_ is not part of the offer and keeps its value.
void GameTableLogic::clearOffer()
{
    bOperateState = kOperateNone;
    bCanChi = 0;
    bCanPeng = 0;
    bCanHu = 0;
    // The chi options belong to the offer: once it is over, a late choice in the lists must find nothing.
    iEatCount = 0;
    // Level 0 means that no chi list is open, so doSelectWantEatCardListEvent refuses any index
    // until sendOperateMsg opens the first list again.
    chiListLevel_ = 0;
}

// Takes the lists, the buttons and the permission to play a card off the screen. It does not touch
// bOperateState, so a handler that ends an offer needs clearOffer as well.
void GameTableLogic::closeChoices()
{
    m_pUICallback->onHideAllWantEatCardListCallback();
    m_pUICallback->onSetSelfCanOutCardCallback(false);
    m_pUICallback->onShowOperateBtnCallback(false, false, false);
}

void GameTableLogic::showMyHand()
{
    // A player without a seat has number 255, which must not index m_HandCard. The static empty
    // hand is shown in that case, and being static it stays valid after the call.
    static const HandCardData kEmptyHand{};
    const HandCardData& hand = hasMySeat() ? m_GameLogic.m_HandCard[getMySeatNo()] : kEmptyHand;
    m_pUICallback->onShowHandCardCallback(hand.bCardData);
}

// Derives a seat's columns from its flat list and count. Both must already be up to date when this
// is called, because cards present only in the old columns are not carried over by the callers.
void GameTableLogic::rebuildColumns(int seat)
{
    if (IsValidSeat(seat)) {
        m_GameLogic.RebuildHandColumns(seat, bHandList[seat], m_GameLogic.bHandCount[seat]);
    }
}

// Takes m cards out of a seat's hand. It serves the local hand, whose cards are known, and the
// other hands, whose cards are mostly 0 bytes; in both cases the count falls by exactly m. A bad
// seat or count changes nothing.
void GameTableLogic::removeHandCards(int seat, const std::uint8_t* cards, int m)
{
    // The bound checks have made sure the seat holds at least m cards, so the count cannot wrap.
    if (!IsValidSeat(seat) || m < 0 || m > m_GameLogic.bHandCount[seat] || (cards == nullptr && m > 0)) {
        return;
    }
    // The flat list and the columns lose the same cards, or the next rebuild of the columns (a shown card joining
    // the hand, a restore) would bring them back; the list always holds exactly the seat's count. A card the list
    // does not hold is one of the concealed cards the client does not know (a 0 byte). The columns always hold
    // exactly the real cards of the list.
    std::uint8_t* list = bHandList[seat];
    HandCardData& columns = m_GameLogic.m_HandCard[seat];
    // Works on a local length so that each pass sees the list already shortened by the passes
    // before it. This makes duplicates work: removing the same card twice takes two separate
    // copies.
    int length = m_GameLogic.bHandCount[seat];
    for (int k = 0; k < m; ++k) {
        int at = -1;
        // First choice is an exact match. A 0 byte in cards never matches here, so it goes on to
        // the search for an unknown card.
        for (int j = 0; j < length && at < 0; ++j) {
            if (IsRealCard(cards[k]) && list[j] == cards[k]) {
                at = j;
            }
        }
        // For another seat the list may be 0 0 0 while the server names the card. Nothing matches
        // above, so the first 0 byte is taken and two unknown cards remain.
        for (int j = 0; j < length && at < 0; ++j) {
            if (!IsRealCard(list[j])) {
                at = j;
            }
        }
        if (at < 0) {
            // Neither the card nor an unknown one: the server's count is followed with the list's last card.
            at = length - 1;
        }
        // Only real cards stand in the columns, so removing an unknown card must leave them alone.
        // The test looks at the list's card and not at the requested one, because the fallback may
        // have picked a different card.
        if (IsRealCard(list[at])) {
            columns.RemoveOneCard(list[at]);
        }
        // Closes the gap and clears the freed last place. With A B C and B removed, at is 1 and
        // length is 3, so one byte moves and the list becomes A C 0 with length 2.
        std::memmove(list + at, list + at + 1, static_cast<std::size_t>(length - at - 1));
        list[--length] = 0;
    }
    m_GameLogic.bHandCount[seat] = static_cast<std::uint8_t>(length);
    // The table is told only about the local hand, and after list, columns and count agree, so a
    // callback that reads the state sees the new hand.
    if (isMySeat(seat)) {
        m_pUICallback->doDeleteSelfHandCardCallback(cards, static_cast<std::uint8_t>(m));
    }
}

// Adds a message's payments to the running totals and shows both. The values are differences,
// unlike the head of a station record, whose totals are copied. Delivering the same payment
// message twice would count it twice.
void GameTableLogic::applyScores(const WireInt64 (&scores)[kSeatCount])
{
    std::uint8_t views[kSeatCount];
    std::memset(views, kNoSeat, sizeof views);
    std::int64_t deltas[kSeatCount];
    for (int i = 0; i < kSeatCount; ++i) {
        deltas[i] = scores[i];
        iTotalScore[i] = SaturatingAdd(iTotalScore[i], deltas[i]);
        // The three arrays go to the table side by side: views[i], deltas[i] and iTotalScore[i]
        // belong to logic seat i, so the order must stay the logic order.
        views[i] = viewOf(i);
    }
    m_pUICallback->onShowSystemRltScoreCallback(views, deltas, iTotalScore);
}

// Shows the current round of a private room and does nothing in other rooms. The count covers
// finished rounds, so one is added: 2 played of 8 shows 3 of 8. After the last round, min(8 + 1,
// 8) keeps it at 8 of 8.
void GameTableLogic::showPrivateRoomRound()
{
    if (!QM::QMRoomLogic::getIsWeiXinKaiFang()) {
        return;
    }
    const int total = session().WeiXinRoomInfo.totalCount;
    const int played = session().playedRounds;
    m_pUICallback->onSetGameRoundCallback(std::min(played + 1, total), total);
}

// Adds a card at the end of a seat's row, or returns false and changes nothing when the seat is
// invalid or the row can take no more. The row is not redrawn here.
bool GameTableLogic::appendDiscard(int seat, std::uint8_t card)
{
    if (!IsValidSeat(seat) || !CanAppendDiscard(bDiscardCount[seat])) {
        return false;
    }
    bDiscardList[seat][bDiscardCount[seat]++] = card;
    return true;
}

bool GameTableLogic::removeDiscard(int seat, std::uint8_t card)
{
    // Rows hold up to 38 cards, more than the 15-card list operations of the card rules take, so the row closes its
    // gap here.
    if (!IsValidSeat(seat)) {
        return false;
    }
    std::uint8_t* row = bDiscardList[seat];
    const int count = bDiscardCount[seat];
    // Removes only the first copy, because one taken card stands for one place in the row. With
    // the row A B A and A removed, j is 0, two bytes move down and B A remains with a count of 2.
    for (int j = 0; j < count; ++j) {
        if (row[j] == card) {
            std::memmove(row + j, row + j + 1, static_cast<std::size_t>(count - j - 1));
            row[count - 1] = 0;
            --bDiscardCount[seat];
            return true;
        }
    }
    return false;
}

bool GameTableLogic::cardInDiscardRow(int seat, std::uint8_t card) const
{
    if (!IsValidSeat(seat)) {
        return false;
    }
    // Searches only the counted part of the row. The bytes behind it are 0 and must not pass for
    // cards.
    return std::find(bDiscardList[seat], bDiscardList[seat] + bDiscardCount[seat], card) !=
           bDiscardList[seat] + bDiscardCount[seat];
}

bool GameTableLogic::cardInAnyDiscard(std::uint8_t card) const
{
    for (int s = 0; s < kSeatCount; ++s) {
        if (cardInDiscardRow(s, card)) {
            return true;
        }
    }
    return false;
}

// Completes pengs that show two cards because their third still lies in the provider's row. Once
// the same face turns up again, the group shows three and the card leaves that row. Example: seat
// 1 has a two-card peng of X provided by seat 3. A call with X sets its count to 3, redraws seat
// 1, removes one X from row 3 and redraws that row.
void GameTableLogic::promotePengs(std::uint8_t card)
{
    for (int s = 0; s < kSeatCount; ++s) {
        CArray<OperateCardData>& groups = m_GameLogic.m_OperateCard[s];
        for (int g = 0; g < groups.GetSize(); ++g) {
            OperateCardData& group = groups.ElementAt(g);
            // The count of 2 is the mark of a waiting peng, so a group already completed is passed
            // over and a second call with the same card changes nothing.
            if (group.iOperateType != OPERATE_PENG || group.bCardCount != 2 || group.bOperateCard != card) {
                continue;
            }
            group.bCardCount = 3;
            doUpdateUserShowCard(static_cast<std::uint8_t>(s), viewOf(s));
            const int provider = group.bProvideSeat;
            // A group without a provider carries kNoSeat, which is 255 and fails this test. The
            // row is redrawn only if a card really left it.
            if (provider < kSeatCount && removeDiscard(provider, card)) {
                doUpdateUserOutCard(static_cast<std::uint8_t>(provider), viewOf(provider));
            }
        }
    }
}

// Collects what the final result shows about the people: own seat, owner's seat, sex and nickname.
// Values are written only for users found at the table, so an empty seat keeps whatever the finish
// data already holds.
void GameTableLogic::fillFinishSeats()
{
    if (hasMySeat()) {
        m_FinishData.bMySeat = getMySeatNo();
    }
    const auto ownerId = static_cast<std::int32_t>(session().WeiXinRoomInfo.ownerUserId);
    // The owner may not be at this table or may have no valid seat; bOwnerSeat then stays as it
    // was.
    if (const QM::tagUserInfoStruct* owner = getUserByUserID(ownerId); owner != nullptr) {
        if (IsValidSeat(owner->deskStation)) {
            m_FinishData.bOwnerSeat = owner->deskStation;
        }
    }
    for (int s = 0; s < kSeatCount; ++s) {
        const QM::tagUserInfoStruct* user = getUserBySeatNo(static_cast<unsigned char>(s));
        if (user == nullptr) {
            continue;
        }
        m_FinishData.bBoy[s] = user->isMale;
        m_FinishData.SetNickName(s, user->nickName, sizeof user->nickName);
    }
}

// The single way out for a pass, peng, hu or chi answer. It does not check or end the offer:
// callers test bOperateState before it and call clearOffer after it.
void GameTableLogic::sendUserOperate(const CMD_C_UserOperate& operate)
{
    const auto bytes = RecordBytes(operate);
    sendData(kGameNotifyMainId, ASS_USER_OPERATE, bytes.data(), bytes.size());
}

void GameTableLogic::fillRows(const EatCardData* entries, int count, ChiListRows& rows)
{
    // Rows without an entry must read as empty slots, because the whole block goes to the table.
    // Entries beyond kChiListRows are left out, so the rows can never be overrun.
    std::memset(rows, kEmptySlot, sizeof rows);
    for (int i = 0; i < count && i < kChiListRows; ++i) {
        entries[i].BuildCardList(rows[i]);
    }
}

// Redraws the whole discard row from the state, so it must follow every change of the row that
// should be seen. Logic and view seat are both passed: the first picks the data, the second the
// place on the screen.
void GameTableLogic::doUpdateUserOutCard(std::uint8_t logicSeat, std::uint8_t viewSeat)
{
    if (!IsValidSeat(logicSeat)) {
        return;
    }
    m_pUICallback->onDrawOutCardListCallback(viewSeat, bDiscardList[logicSeat], bDiscardCount[logicSeat]);
}

void GameTableLogic::doUpdateUserShowCard(std::uint8_t logicSeat, std::uint8_t viewSeat)
{
    if (!IsValidSeat(logicSeat)) {
        return;
    }
    ShowGroups cards;
    // Slots and groups that are not filled below must read as empty, not as leftover stack bytes,
    // since the table receives the complete arrays.
    std::memset(cards, kEmptySlot, sizeof cards);
    ShowGroupTypes types;
    std::fill(std::begin(types), std::end(types), static_cast<tagOperateTypeEnum>(0));
    // The display holds five groups per seat; a seat's further groups are not drawn.
    const CArray<OperateCardData>& groups = m_GameLogic.m_OperateCard[logicSeat];
    const int count = std::min(groups.GetSize(), kRoundEndGroups);
    for (int g = 0; g < count; ++g) {
        const OperateCardData& group = groups.ElementAt(g);
        // The group is asked for its display form with a flag for the local seat, so the same
        // group can be drawn differently for its owner than for the others.
        group.GetCilentShowData(cards[g], isMySeat(logicSeat), false);
        types[g] = static_cast<tagOperateTypeEnum>(static_cast<std::int32_t>(group.iOperateType));
    }
    m_pUICallback->onDrawShowCardListCallback(viewSeat, cards, static_cast<std::uint8_t>(count), types);
}

// ---------------------------------------------------------------------------------------------------------------------
// Game messages (main 180)
// ---------------------------------------------------------------------------------------------------------------------

void GameTableLogic::dealGameMessage(QM::tagNetMessageHead* head, void* body, int size)
{
    // The size must be tested before the cast below: as an unsigned size, -1 would become the
    // largest possible length and pass any minimum test.
    if (head == nullptr || size < 0) {
        return;
    }
    handleGameMessage(head->bAssistantID, body, static_cast<std::size_t>(size));
}

// Reads the body into a local record, lets accept judge it and only then calls the handler. A
// false result therefore means that no handler ran and nothing changed. The handler gets a
// reference to the local record and must not keep it after the call.
template <class Record, class Accept>
bool GameTableLogic::deliverRecord(const void* body, std::size_t size, void (GameTableLogic::*handler)(const Record&),
                                   Accept accept)
{
    Record msg;
    if (!ReadRecord(body, size, msg) || !accept(msg)) {
        return false;
    }
    (this->*handler)(msg);
    return true;
}

// For records whose handlers need no bounds beyond the record's own size. Their seat values are
// taken through viewOf, isMySeat or IsValidSeat, which accept any number.
template <class Record>
bool GameTableLogic::deliverRecord(const void* body, std::size_t size, void (GameTableLogic::*handler)(const Record&))
{
    return deliverRecord(body, size, handler, [](const Record&) { return true; });
}

bool GameTableLogic::handleGameMessage(std::uint32_t assistantId, const void* body, std::size_t size)
{
    // One size test for every message; then each record's bounds against the table's arrays. A message that fails
    // either is ignored before anything changes.
    if (!AcceptsServerBody(assistantId, size)) {
        return false;
    }
    // The checks compare a record's counts with the hand it touches. An invalid seat counts as an
    // empty hand, so this never reads past bHandCount, and the refusal itself is left to the Check
    // function.
    auto handCountOf = [this](int seat) -> std::uint8_t {
        return IsValidSeat(seat) ? m_GameLogic.bHandCount[seat] : 0;
    };
    switch (assistantId) {
    case ASS_GAME_BEGIN:
        return deliverRecord(body, size, &GameTableLogic::dealGameBeginMsg);
    case ASS_SEND_CARD:
        return deliverRecord(body, size, &GameTableLogic::dealSendCardMsg,
                             [](const CMD_S_SendCard& msg) { return CheckSendCard(msg); });
    case ASS_HE_PAI:
        return deliverRecord(body, size, &GameTableLogic::dealGameHePaiMsg);
    case ASS_FAN_PAI:
        return deliverRecord(body, size, &GameTableLogic::dealGameFanPaiMsg);
    case ASS_SHOW_CARD:
        return deliverRecord(body, size, &GameTableLogic::dealShowCardMsg);
    case ASS_SHOW_CARD_OVER:
        return deliverRecord(body, size, &GameTableLogic::dealShowCardOverMsg, [&](const CMD_S_ShowCardOver& msg) {
            return CheckShowCardOver(msg, handCountOf(msg.bSeatNo));
        });
    case ASS_SYSTEM_LK_RESULT:
        return deliverRecord(body, size, &GameTableLogic::dealSystemLKRltMsg, [&](const CMD_S_SystemLKResult& msg) {
            return CheckSystemLKResult(msg, handCountOf(msg.bSeatNo));
        });
    case ASS_SYSTEM_LK_SCORE:
        return deliverRecord(body, size, &GameTableLogic::dealSystemLKScoreMsg);
    case ASS_SYSTEM_WPT_RESULT:
        // Besides the hand, this record can point at an existing group by index, so the check also
        // gets the number of groups the seat has. dealSystemWPTRltMsg uses that index directly.
        return deliverRecord(body, size, &GameTableLogic::dealSystemWPTRltMsg, [&](const CMD_S_SystemWPTResult& msg) {
            const int groups = IsValidSeat(msg.bSeatNo) ? m_GameLogic.m_OperateCard[msg.bSeatNo].GetSize() : 0;
            return CheckSystemWPTResult(msg, handCountOf(msg.bSeatNo), groups);
        });
    case ASS_SEND_ONE_CARD:
        return deliverRecord(body, size, &GameTableLogic::dealSendOneCardMsg,
                             [&](const CMD_S_SendOneCard& msg) { return CheckSendOneCard(msg, bDiscardCount); });
    case ASS_OUT_CARD:
        return deliverRecord(body, size, &GameTableLogic::dealOutCardNotifyMsg);
    case ASS_OUT_CARD_RESULT:
        return deliverRecord(body, size, &GameTableLogic::dealUserOutCardRltMsg, [&](const CMD_S_UserOutCard& msg) {
            return CheckUserOutCard(msg, handCountOf(msg.bSeatNo));
        });
    case ASS_NOTIFY_OPERATE:
        return deliverRecord(body, size, &GameTableLogic::dealNotifyOperateMsg);
    case ASS_USER_OPERATE:
        return deliverRecord(body, size, &GameTableLogic::dealUserOperateRltMsg, [&](const CMD_S_OperateResult& msg) {
            return CheckOperateResult(msg, handCountOf(msg.bSeatNo), bDiscardCount);
        });
    case ASS_NOTIFY_BAO_JING:
        return deliverRecord(body, size, &GameTableLogic::dealNotifyBaoJingMsg);
    case ASS_BAO_JING:
        return deliverRecord(body, size, &GameTableLogic::dealBaoJingRltMsg);
    case ASS_NOTIFY_WIN:
        return deliverRecord(body, size, &GameTableLogic::dealNotifyWinGameMsg);
    case ASS_ROUND_END:
        return deliverRecord(body, size, &GameTableLogic::dealGameRoundEndMsg);
    // The voice record has a reader of its own instead of ReadRecord, so it does not go through
    // deliverRecord. The rule is the same: a failed read returns false and nothing is shown.
    case ASS_GAME_VOICE: {
        CMD_GameVoice msg;
        if (!ReadGameVoice(body, size, msg)) {
            return false;
        }
        dealGameVoiceEndMsg(msg);
        return true;
    }
    default:
        return false;
    }
}

// 50: {banker, consecutive banker count}.
void GameTableLogic::dealGameBeginMsg(const CMD_S_GameBegin& msg)
{
    // A new round ends whatever was still open from the last one, including a bao-jing question.
    // Hands are not filled here; they come with the send-card message.
    clearOffer();
    baoJingAsked_ = false;
    bGameHasPlayed = true;
    bLeftCount = kDeckCards;
    bGameStation = GS_SEND_CARD;
    // Any value that is not a seat is stored as kNoSeat, so later code has one form of no banker
    // to deal with.
    bBankerSeat = IsValidSeat(msg.bBankerSeat) ? msg.bBankerSeat : kNoSeat;

    m_pUICallback->onShowReadyBtnCallback(false);
    // The plain index is enough here since all four places are switched off; no mapping from logic
    // to view seats is needed.
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onShowReadyIconCallback(i, false);
    }
    m_pUICallback->onShowInviteBtnCallback(false);
    m_pUICallback->onSetUserScoreCallback();
    m_pUICallback->onSetBackCardCountCallback(kDeckCards, true);

    m_pUICallback->onSetBankerCallback(viewOf(bBankerSeat), msg.bBankerCount);
    m_pUICallback->onSetRoomOwnerCallback(viewOf(bBankerSeat));
    for (int i = 0; i < kSeatCount; ++i) {
        // iTotalScore is not cleared by a new round, so this shows the totals carried over from
        // the rounds before.
        m_pUICallback->onSetRoundScoreCallbak(viewOf(i), iTotalScore[i]);
        m_pUICallback->onShowReadyIconCallback(viewOf(i), false);
    }
    showPrivateRoomRound();
}

// 51: {bCardCount[4], bCardList[4][15]}: the local seat's cards, 0 bytes for the others.
void GameTableLogic::dealSendCardMsg(const CMD_S_SendCard& msg)
{
    clearOffer();
    bLeftCount = kDeckCards;
    bGameStation = GS_SEND_CARD;
    for (int i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onShowReadyIconCallback(static_cast<std::uint8_t>(i), false);
        const int count = msg.bCardCount[i];
        m_GameLogic.bHandCount[i] = static_cast<std::uint8_t>(count);
        // The old hand is wiped over its full length first. Copying 14 cards over an old hand of
        // 15 would otherwise leave one old card behind the counted part.
        std::memset(bHandList[i], 0, sizeof bHandList[i]);
        std::memcpy(bHandList[i], msg.bCardList[i], static_cast<std::size_t>(count));
        // The count and the list must both be set by now, since the columns are built from them.
        rebuildColumns(i);
    }
    // Only the local hand goes to the deal animation. onSendCardAniOver continues from there when
    // the animation has ended.
    m_pUICallback->onDealSendCardCallback(hasMySeat() ? bHandList[getMySeatNo()] : kNoHand);
}

// 52: {seat, flag}: a seat's he-pai decision; an accepted one asks the others the fan-pai question.
void GameTableLogic::dealGameHePaiMsg(const CMD_S_HePai& msg)
{
    // The seat that accepted is not asked about its own decision, and a declined he-pai, flag 0,
    // opens no question for anybody.
    if (msg.bFlag == 1 && !isMySeat(msg.bSeatNo)) {
        m_pUICallback->onShowFanPaiDialogCallback(viewOf(msg.bSeatNo));
    }
}

// 53: {seat, flag}: a seat's fan-pai decision.
void GameTableLogic::dealGameFanPaiMsg(const CMD_S_FanPai& msg)
{
    if (msg.bFlag == 1) {
        m_pUICallback->onShowFanPaiUserCallback(viewOf(msg.bSeatNo));
    }
}

// 54: {card, banker, wall count}: the banker shows its fifteenth card; play begins.
void GameTableLogic::dealShowCardMsg(const CMD_S_ShowCard& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onShowReadyIconCallback(i, false);
        m_pUICallback->onShowUserArrowCallback(i, false);
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    m_pUICallback->onClearSendCardActionCallback();
    // The station leaves the deal here, after which sendHeFanPaiMsg and onSendCardAniOver do
    // nothing even if a dialog or an animation is still running.
    clearOffer();
    bGameStation = GS_PLAYING;
    // The shown card is the one on the table (a seat may win on it).
    bCurrentCard = msg.bCardData;
    bLeftCount = msg.bLeftCount;
    m_pUICallback->onSetBackCardCountCallback(bLeftCount, true);
    m_pUICallback->onNTShowCardCallback(viewOf(msg.bSeatNo), msg.bCardData);
    m_pUICallback->onShowUserArrowCallback(viewOf(msg.bSeatNo), true);
    // The shown card is not in the hand yet; it joins with the next message, 55. The columns are
    // built again from the flat list, so the hand on the screen matches what was dealt.
    if (hasMySeat()) {
        rebuildColumns(getMySeatNo());
    }
    showMyHand();
}

// 55: {card, seat}: the shown card joins the seat's hand (appended after its cards).
void GameTableLogic::dealShowCardOverMsg(const CMD_S_ShowCardOver& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onShowReadyIconCallback(i, false);
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    clearOffer();
    const int seat = msg.bSeatNo;
    // The count is also the index of the first free place, so it must be below kMaxHandCards
    // before this line, which the bounds check has to ensure. With 14 cards the new one goes to
    // index 14 and the count becomes 15.
    bHandList[seat][m_GameLogic.bHandCount[seat]] = msg.bCardData;
    ++m_GameLogic.bHandCount[seat];
    // Works for the other seats as well, although showMyHand below only draws the local hand.
    rebuildColumns(seat);
    m_pUICallback->onNTShowCardOverCallback(viewOf(seat), msg.bCardData);
    showMyHand();
}

// 56: {seat, type, count, cards}: kan (groups of 3) or ti (groups of 4) laid down from a hand at the deal.
void GameTableLogic::dealSystemLKRltMsg(const CMD_S_SystemLKResult& msg)
{
    clearOffer();
    const int seat = msg.bSeatNo;
    // The cards leave the hand for every type. Only kan and ti become groups below; another type
    // ends after the removal.
    removeHandCards(seat, msg.bCardList, msg.bCardCount);
    const std::int32_t type = msg.iOperateType;
    if (type != OPERATE_KAN && type != OPERATE_TI) {
        return;
    }
    const int size = type == OPERATE_KAN ? kKanCards : kTiCards;
    // Cuts the list into groups of equal size. A kan message with 6 cards gives groups at k = 0
    // and k = 3. The test k + size <= count keeps an incomplete rest from becoming a group, so 7
    // cards also give two.
    for (int k = 0; k + size <= msg.bCardCount; k += size) {
        OperateCardData group;
        group.bOperateCard = msg.bCardList[k];
        group.iOperateType = type;
        group.bCardCount = static_cast<std::uint8_t>(size);
        std::memcpy(group.bCardList, msg.bCardList + k, static_cast<std::size_t>(size));
        // Nobody provided these cards, and kNoSeat says so. Code that looks for a taken card in
        // the provider's row skips such groups.
        group.bProvideSeat = kNoSeat;
        m_GameLogic.m_OperateCard[seat].Add(group);
    }
    doUpdateUserShowCard(static_cast<std::uint8_t>(seat), viewOf(seat));
}

// 57: {iScore[4]}: the payments of the lay-down.
void GameTableLogic::dealSystemLKScoreMsg(const CMD_S_SystemLKScore& msg)
{
    applyScores(msg.iScore);
}

// 58: a sao, pao or ti made by the server: a new group from the hand, or an existing group grown to four.
void GameTableLogic::dealSystemWPTRltMsg(const CMD_S_SystemWPTResult& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    clearOffer();
    closeChoices();
    const int seat = msg.bSeatNo;
    const std::uint8_t view = viewOf(seat);
    const std::int32_t type = msg.iOperateType;
    const std::uint8_t card = msg.bOperateCard;
    const bool boy = boyAt(seat);

    // A count of 0 means that no card comes from the hand and an existing group grows instead.
    // Otherwise the listed cards leave the hand and form a new group with the operated card.
    if (msg.bCardCount == 0) {
        const std::int32_t index = msg.iGroupIndex;
        // A negative index names no group. The group is then left out, but the animation and the
        // payments below still happen.
        if (index >= 0) {
            OperateCardData& group = m_GameLogic.m_OperateCard[seat].ElementAt(index);
            // The group is changed in place and keeps its position, operated card and provider.
            // All slots are filled with the same face, so it no longer matters which slot the
            // group used before.
            group.bCardCount = kMaxGroupCards;
            group.iOperateType = type;
            std::memset(group.bCardList, card, sizeof group.bCardList);
            doUpdateUserShowCard(static_cast<std::uint8_t>(seat), view);
            // A peng that still had its third card in the provider's row takes that card with it.
            const int provider = group.bProvideSeat;
            // Must run after the group has grown. The row loses one copy only if it still holds
            // the card; a peng already completed by promotePengs had its card removed then and
            // finds nothing.
            if (type == OPERATE_PAO && provider < kSeatCount && removeDiscard(provider, card)) {
                doUpdateUserOutCard(static_cast<std::uint8_t>(provider), viewOf(provider));
            }
            if (m_pAudio != nullptr) {
                if (type == OPERATE_PAO) {
                    m_pAudio->playPao(boy);
                } else if (type == OPERATE_TI_LONG) {
                    m_pAudio->playTi(boy);
                }
            }
        }
    } else {
        const int n = msg.bCardCount;
        removeHandCards(seat, msg.bCardList, n);
        OperateCardData group;
        group.bOperateCard = msg.bCardList[0];
        group.iOperateType = type;
        // The operated card comes on top of the n cards from the hand. A sao with 2 hand cards
        // makes 3, at places 0, 1 and 2; with 3 hand cards the group has 4. n must leave one place
        // of bCardList free.
        group.bCardCount = static_cast<std::uint8_t>(n + 1);
        std::memcpy(group.bCardList, msg.bCardList, static_cast<std::size_t>(n));
        group.bCardList[n] = card;
        group.bProvideSeat = kNoSeat;
        m_GameLogic.m_OperateCard[seat].Add(group);
        std::uint8_t form[1][kMaxGroupCards];
        group.GetCilentShowData(form[0], isMySeat(seat), false);
        // A new group is passed to the table as an action with its display form, while the branch
        // above redraws the seat's groups directly.
        m_pUICallback->onShowShowCardActionCallback(static_cast<std::uint8_t>(seat), view, form, 1);
        if (m_pAudio != nullptr) {
            // A new group from the hand names its kind: a sao by the level it reaches; a pao or ti made from the
            // hand's kan is spoken as such, not as a sao.
            if (type == OPERATE_PAO) {
                m_pAudio->playPao(boy);
            } else if (type == OPERATE_TI_LONG) {
                m_pAudio->playTi(boy);
            } else if (msg.bWeiLevel == kLevelSiQing) {
                m_pAudio->playWeiSiQing(boy);
            } else if (msg.bWeiLevel == kLevelSanDa) {
                m_pAudio->playWeiSanDa(boy);
            } else {
                m_pAudio->playWei(boy);
            }
        }
    }
    m_pUICallback->onSetBackCardCountCallback(bLeftCount, true);
    m_pUICallback->onShowOperateAnimateCallback(view, static_cast<tagOperateTypeEnum>(type));
    // Payments come last, so the score display follows the group and its animation. They are
    // applied in both branches.
    applyScores(msg.iScore);
}

// 59: a card is turned up from the wall; the previous current card, if nobody took it, goes to a discard row.
void GameTableLogic::dealSendOneCardMsg(const CMD_S_SendOneCard& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onShowUserArrowCallback(i, false);
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    // The old offer belonged to the previous card. It must be gone before bCurrentCard changes, or
    // a late chi choice would be sent with the new card.
    clearOffer();
    closeChoices();
    bCurrentCard = msg.bCardData;
    bLeftCount = msg.bLeftCount;
    // A card that was taken leaves no real card in this field, and then no row changes. The seat
    // here is the one whose row receives the card and need not be the seat that turns up the new
    // one.
    if (IsRealCard(msg.bDiscardCard)) {
        appendDiscard(msg.bDiscardSeat, msg.bDiscardCard);
        m_pUICallback->onShowOutCardActionCallback(msg.bDiscardSeat, viewOf(msg.bDiscardSeat), msg.bDiscardCard);
        // The card has now been seen again, so a two-card peng of the same face can be completed.
        // The append comes first; the peng then takes its one copy out of the provider's row.
        promotePengs(msg.bDiscardCard);
    }
    const std::uint8_t view = viewOf(msg.bSeatNo);
    // Mode 0 speaks the card and shows it with true, mode 1 shows it silently with false. Any
    // other value shows no card, but the arrow, the wall count and the take-card sound still
    // follow.
    if (msg.bShowMode == 0) {
        if (m_pAudio != nullptr && IsRealCard(msg.bCardData)) {
            m_pAudio->playOutCard(msg.bCardData, boyAt(msg.bSeatNo));
        }
        m_pUICallback->onShowSendOneCardCallback(view, msg.bCardData, true);
    } else if (msg.bShowMode == 1) {
        m_pUICallback->onShowSendOneCardCallback(view, msg.bCardData, false);
    }
    m_pUICallback->onShowUserArrowCallback(view, true);
    m_pUICallback->onSetBackCardCountCallback(bLeftCount, true);
    if (m_pAudio != nullptr) {
        m_pAudio->playTakeCard();
    }
}

// 60: {seat}: this seat must play a card from its hand.
void GameTableLogic::dealOutCardNotifyMsg(const CMD_S_OutCardNotify& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onShowUserArrowCallback(i, false);
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    // Playing is switched off for everybody first and on again below only for the named seat, so
    // the message also ends the turn of a local player who is not named.
    m_pUICallback->onSetSelfCanOutCardCallback(false);
    m_pUICallback->onShowOperateBtnCallback(false, false, false);
    clearOffer();
    m_pUICallback->onShowUserArrowCallback(viewOf(msg.bSeatNo), true);
    if (isMySeat(msg.bSeatNo)) {
        // Set after clearOffer, which would put it back to kOperateNone. sendOutCardMsg accepts a
        // card only in this state.
        bOperateState = kOperateOutCard;
        m_pUICallback->onSetSelfCanOutCardCallback(true);
    }
}

// 61: {card, seat, -}: a seat played a card.
void GameTableLogic::dealUserOutCardRltMsg(const CMD_S_UserOutCard& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    m_pUICallback->onSetSelfCanOutCardCallback(false);
    m_pUICallback->onShowOperateBtnCallback(false, false, false);
    clearOffer();
    const std::uint8_t card = msg.bCardData;
    // The played card becomes the one that chi, peng and hu refer to. The offer for it arrives
    // separately with message 62.
    bCurrentCard = card;
    // This is where a card really leaves the hand, also for the local player: sendOutCardMsg only
    // sends the choice and waits for this result. For another seat an unknown card is usually the
    // one removed.
    removeHandCards(msg.bSeatNo, &card, 1);
    m_pUICallback->onUserOutCardRltCallback(viewOf(msg.bSeatNo), card);
    if (m_pAudio != nullptr && IsRealCard(card)) {
        m_pAudio->playOutCard(card, boyAt(msg.bSeatNo));
    }
}

// 62: {chi, peng, hu}: the operations offered to the local player on the current card.
void GameTableLogic::dealNotifyOperateMsg(const CMD_S_NotifyOperate& msg)
{
    // Each offer replaces the one before it, including its chi options. With all three flags 0 the
    // state stays at kOperateNone and the buttons are hidden, so no answer can be sent.
    clearOffer();
    bCanChi = msg.bCanChi;
    bCanPeng = msg.bCanPeng;
    bCanHu = msg.bCanHu;
    m_pUICallback->onShowOperateBtnCallback(bCanChi != 0, bCanPeng != 0, bCanHu != 0);
    if (bCanChi != 0 || bCanPeng != 0 || bCanHu != 0) {
        bOperateState = kOperateAnswer;
    }
}

// 63: a chi or peng was made.
void GameTableLogic::dealUserOperateRltMsg(const CMD_S_OperateResult& msg)
{
    for (std::uint8_t i = 0; i < kSeatCount; ++i) {
        m_pUICallback->onClearUserDiscardCardCallback(i);
    }
    closeChoices();
    clearOffer();
    const int seat = msg.bSeatNo;
    const std::uint8_t view = viewOf(seat);
    const std::uint8_t card = msg.bOperateCard;
    const bool boy = boyAt(seat);
    // The hand is reduced by the server's own list before the type is looked at, so it is right
    // even when no group is built below.
    removeHandCards(seat, msg.bRemoveList, msg.bRemoveCount);

    const std::int32_t type = msg.iOperateType;
    if (type == OPERATE_PENG) {
        // A peng shows three cards when the server says so, or when the card can be seen elsewhere (in a discard
        // row or in a group); otherwise its taken card still lies in the provider's row and the group shows two.
        std::uint8_t count = 2;
        if (msg.bPengFull != 0 || cardInAnyDiscard(card)) {
            count = 3;
        } else {
            // Looks through the groups of all seats in the form they are displayed. It has to run
            // before the new group is added, which would otherwise find its own card and always
            // count three.
            for (int s = 0; s < kSeatCount && count == 2; ++s) {
                for (const OperateCardData& group : m_GameLogic.m_OperateCard[s]) {
                    std::uint8_t form[kMaxGroupCards];
                    group.GetCilentShowData(form, isMySeat(s), true);
                    if (std::find(form, form + kMaxGroupCards, card) != form + kMaxGroupCards) {
                        count = 3;
                        break;
                    }
                }
            }
        }
        OperateCardData group;
        group.bOperateCard = card;
        group.iOperateType = OPERATE_PENG;
        group.bCardCount = count;
        // All three places get the card even if the group counts only two, so promotePengs and the
        // station restore need to change nothing but the count.
        std::memset(group.bCardList, card, 3);
        group.bProvideSeat = msg.bProvideSeat;
        m_GameLogic.m_OperateCard[seat].Add(group);
        // The two-card form and the card in the provider's row go together. When X shows up again,
        // promotePengs raises the count to 3 and takes this copy out of the row. Without the
        // append the card would be missing on the table until then.
        if (count == 2 && IsRealCard(card) && msg.bProvideSeat < kSeatCount) {
            appendDiscard(msg.bProvideSeat, card);
            m_pUICallback->onShowOutCardActionCallback(msg.bProvideSeat, viewOf(msg.bProvideSeat), card);
        }
        // The action shows three cards whatever the group counts, since the move itself is a peng
        // of three.
        const std::uint8_t form[1][kMaxGroupCards] = {{card, card, card, kEmptySlot}};
        m_pUICallback->onShowShowCardActionCallback(static_cast<std::uint8_t>(seat), view, form, 1);
        m_pUICallback->onShowOperateAnimateCallback(view, OPERATE_PENG);
        if (m_pAudio != nullptr) {
            if (msg.bPengLevel == kLevelSiQing) {
                m_pAudio->playPengSiQing(boy);
            } else if (msg.bPengLevel == kLevelSanDa) {
                m_pAudio->playPengSanDa(boy);
            } else {
                m_pAudio->playPeng(boy);
            }
        }
    } else if (type == OPERATE_CHI) {
        std::uint8_t display[kMaxEatCount][kMaxGroupCards];
        std::memset(display, kEmptySlot, sizeof display);
        int added = 0;
        // A chi can come with further combinations, and each becomes a group of its own. added
        // counts only those that gave cards, so the display has no gaps: if the second of three is
        // skipped, the third lands in row 1.
        for (int k = 0; k < msg.bEatCount; ++k) {
            std::uint8_t cards[3];
            if (msg.EatCard[k].BuildCardList(cards) == 0) {
                continue;
            }
            OperateCardData group;
            group.bOperateCard = card;
            group.iOperateType = OPERATE_CHI;
            group.bCardCount = 3;
            std::memcpy(group.bCardList, cards, sizeof cards);
            group.bProvideSeat = kNoSeat;
            m_GameLogic.m_OperateCard[seat].Add(group);
            std::memcpy(display[added], cards, sizeof cards);
            ++added;
            for (std::uint8_t c : cards) {
                // A chi makes its cards visible, and each of them may be the one a two-card peng
                // is waiting for.
                promotePengs(c);
            }
        }
        m_pUICallback->onShowShowCardActionCallback(static_cast<std::uint8_t>(seat), view, display,
                                                    static_cast<std::uint8_t>(added));
        m_pUICallback->onShowOperateAnimateCallback(view, OPERATE_CHI);
        if (m_pAudio != nullptr) {
            // The voice depends on the number of combinations in the message: one is a plain chi,
            // more than one has a call of its own, and 0 is silent.
            if (msg.bEatCount == 1) {
                m_pAudio->playEat(boy);
            } else if (msg.bEatCount > 1) {
                m_pAudio->playChiLuo(boy);
            }
        }
    }
    applyScores(msg.iScore);
}

// 64: {seat}: this seat may declare bao-jing.
void GameTableLogic::dealNotifyBaoJingMsg(const CMD_S_NotifyBaoJing& msg)
{
    // Only the asked seat gets the button. The question is kept apart from bOperateState, so it
    // does not disturb an offer and sendBaoJingMsg can test it alone.
    if (isMySeat(msg.bSeatNo)) {
        baoJingAsked_ = true;
        m_pUICallback->onShowBaoJingBtnCallback(true);
        m_pUICallback->onShowUserArrowCallback(viewOf(msg.bSeatNo), true);
    }
}

// 65: {seat, flag}: a seat's bao-jing answer; 1 = declared.
void GameTableLogic::dealBaoJingRltMsg(const CMD_S_BaoJing& msg)
{
    // The server's result also closes the question when the local answer was never sent from here,
    // so the button cannot remain open.
    if (isMySeat(msg.bSeatNo)) {
        baoJingAsked_ = false;
        m_pUICallback->onShowBaoJingBtnCallback(false);
    }
    if (msg.bFlag == 1 && m_pAudio != nullptr) {
        m_pAudio->playGameWarn();
        m_pAudio->playBaoJing(boyAt(msg.bSeatNo));
    }
    m_pUICallback->onShowBaoJingAnimateCallback(viewOf(msg.bSeatNo), msg.bFlag != 0);
}

// 66: {canHu, -, -, -}: the local player may win now.
void GameTableLogic::dealNotifyWinGameMsg(const CMD_S_NotifyWin& msg)
{
    // Hides the old buttons before the single hu button is shown. In the opposite order
    // closeChoices would take the new button away again.
    closeChoices();
    clearOffer();
    if (msg.bCanHu != 0) {
        bCanHu = 1;
        bOperateState = kOperateAnswer;
        m_pUICallback->onShowOperateBtnCallback(false, false, true);
    }
}

// 67: the round ended.
void GameTableLogic::dealGameRoundEndMsg(const CMD_S_RoundEnd& msg)
{
    bGameStation = GS_FREE;
    closeChoices();
    // Nothing can be answered once the round is over.
    clearOffer();
    baoJingAsked_ = false;

    if (QM::QMRoomLogic::getIsWeiXinKaiFang()) {
        QM::QMRoomLogic& room = session();
        // Counted before the comparison, so the end of the eighth round of eight gives 8 == 8. The
        // people are collected at that moment; dealOpenRoomFinish later fills in the same data
        // again.
        ++room.playedRounds;
        if (room.playedRounds == room.WeiXinRoomInfo.totalCount) {
            fillFinishSeats();
        }
    }

    CRoundEndData data;
    data.SetFromMessage(msg);
    // The banker comes from the table's state and not from the message, so it must still be the
    // one stored at the start of this round or taken from the station record.
    data.bBankerSeat = bBankerSeat;
    data.bWinViewSeat = viewOf(msg.bWinSeat);
    // A self-drawn win has no provider, and kNoSeat keeps the provider's mark off the result.
    data.bProvideViewSeat = msg.bZiMo == 0 ? viewOf(msg.bProvideSeat) : kNoSeat;
    for (int s = 0; s < kSeatCount; ++s) {
        // The hands come from the columns, which hold only real cards. Unknown cards of other
        // seats are therefore not part of what is passed on here.
        data.SetSeatHand(s, m_GameLogic.m_HandCard[s]);
        data.SetSeatGroups(s, m_GameLogic.m_OperateCard[s], isMySeat(s));
    }
    m_pUICallback->onSetUserScoreCallback();
    // data lives on this stack frame, so the table must copy what it wants to show after the call
    // returns.
    m_pUICallback->onShowGameRoundEndCallback(getMySeatNo(), &data);
}

// 201: a player's voice message as the server forwards it.
void GameTableLogic::dealGameVoiceEndMsg(const CMD_GameVoice& msg)
{
    QM::QMLog::logDebug("语音＝＝＝＝＝＝＝");
    // The pointer is valid only during the call, because the record is a local of
    // handleGameMessage.
    m_pUICallback->onVoiceChatCallback(&msg);
}

// ---------------------------------------------------------------------------------------------------------------------
// The station record (main 150 / assistant 2)
// ---------------------------------------------------------------------------------------------------------------------

void GameTableLogic::dealGameStationResp(void* body, int size)
{
    CMD_S_StationHead head;
    // The head is read before anything is reset, so a body that is too short leaves the running
    // table as it was.
    if (size < 0 || !ReadStationHead(body, static_cast<std::size_t>(size), head)) {
        return;
    }
    // The logic's own round state is cleared here whatever the table's reset does with it.
    resetTableLogicData(false);
    m_pUICallback->resetTableData();
    // State and screen are emptied before the record is applied. Restoring adds groups to the
    // lists and draws on the table, which would otherwise mix with the old round.
    m_pUICallback->resetTableUI(false);

    bGameStation = head.bGameStation;
    for (int i = 0; i < kSeatCount; ++i) {
        // Totals are assigned and not added, so receiving the same station twice gives the same
        // scores. This also replaces the zeros written by the reset.
        iTotalScore[i] = head.iTotalScore[i];
        m_pUICallback->onSetRoundScoreCallbak(viewOf(i), iTotalScore[i]);
    }
    showPrivateRoomRound();
    m_pUICallback->onSetUserScoreCallback();

    switch (bGameStation) {
    case GS_FREE:
    case GS_WAIT_NEXT:
        // In a private room the player is made ready by the table's own flow.
        if (!QM::QMRoomLogic::getIsWeiXinKaiFang()) {
            m_pUICallback->onShowReadyBtnCallback(true);
        }
        break;
    case GS_SEND_CARD: {
        CMD_S_StationSendCard station;
        // The head was enough for the scores, but the rest needs the whole record and valid
        // counts. If either test fails, the station and the totals stay applied and the hands
        // remain empty.
        if (ReadRecord(body, static_cast<std::size_t>(size), station) && CheckStationSendCard(station)) {
            restoreSendCard(station);
        }
        break;
    }
    case GS_PLAYING: {
        CMD_S_StationPlaying station;
        if (ReadRecord(body, static_cast<std::size_t>(size), station) && CheckStationPlaying(station)) {
            restorePlaying(station);
        }
        break;
    }
    // An unknown station keeps the head's values and shows nothing further.
    default:
        break;
    }
}

// Puts one seat's hand back. count must be at most kMaxHandCards, which the station checks have to
// ensure before this copy. The rest of the list stays 0, and the columns are built last from the
// finished list.
void GameTableLogic::restoreHand(int seat, std::uint8_t count, const std::uint8_t (&cards)[kMaxHandCards])
{
    m_pUICallback->onShowReadyIconCallback(viewOf(seat), false);
    m_GameLogic.bHandCount[seat] = count;
    std::memset(bHandList[seat], 0, sizeof bHandList[seat]);
    std::memcpy(bHandList[seat], cards, count);
    rebuildColumns(seat);
}

void GameTableLogic::restoreSendCard(const CMD_S_StationSendCard& station)
{
    bGameHasPlayed = true;
    const std::uint8_t banker = StationSeatByte(station.iBankerSeat);
    // Only the low byte of the field names the seat. A field whose low byte is 255 is no seat and
    // becomes kNoSeat, so viewOf later answers with kNoSeat too.
    bBankerSeat = IsValidSeat(banker) ? banker : kNoSeat;
    bLeftCount = station.bLeftCount;
    for (int i = 0; i < kSeatCount; ++i) {
        restoreHand(i, station.bCardCount[i], station.bCardList[i]);
    }
    m_pUICallback->onSetBankerCallback(viewOf(bBankerSeat), station.bBankerCount);
    m_pUICallback->onSetRoomOwnerCallback(viewOf(bBankerSeat));
    m_pUICallback->onSetBackCardCountCallback(bLeftCount, true);
    showMyHand();
    const std::int32_t next = station.iNextStep;
    // Repeats the step the deal was waiting for. Step 52 answers at once with choice 1, which
    // sends flag 0; step 53 asks the player. This works only because dealGameStationResp has
    // already set the station to GS_SEND_CARD.
    if (next == static_cast<std::int32_t>(ASS_HE_PAI)) {
        sendHeFanPaiMsg(1);
    } else if (next == static_cast<std::int32_t>(ASS_FAN_PAI)) {
        m_pUICallback->onShowFanPaiDialogCallback(0);
    }
}

void GameTableLogic::restorePlaying(const CMD_S_StationPlaying& station)
{
    bGameHasPlayed = true;
    const std::uint8_t banker = StationSeatByte(station.iBankerSeat);
    bBankerSeat = IsValidSeat(banker) ? banker : kNoSeat;
    bCurrentCard = station.bCurrentCard;
    bLeftCount = station.bLeftCount;
    // The flags are stored for every last message, but they open an offer only further down, where
    // bOperateState is set.
    bCanChi = station.bCanChi;
    bCanPeng = station.bCanPeng;
    bCanHu = station.bCanHu;
    const std::uint8_t current = StationSeatByte(station.iCurrentSeat);
    const std::uint8_t currentView = viewOf(current);
    m_pUICallback->onShowUserArrowCallback(currentView, true);

    for (int i = 0; i < kSeatCount; ++i) {
        restoreHand(i, station.bCardCount[i], station.bCardList[i]);
        bDiscardCount[i] = station.bDiscardCount[i];
        // Only the counted cards are copied; the places behind them are 0 from the reset. The
        // group list is appended to and must be empty at this point.
        std::memcpy(bDiscardList[i], station.bDiscardList[i], station.bDiscardCount[i]);
        for (int g = 0; g < station.bGroupCount[i]; ++g) {
            m_GameLogic.m_OperateCard[i].Add(station.Group[i][g]);
        }
    }
    // A peng whose taken card the record still lists in its provider's row shows two cards until that card turns
    // up again. Only the provider's row can hold the taken card: the same face in another seat's row is the fourth
    // copy (played from a hand after the peng, which a peng may not take), and the group keeps its three cards.
    for (CArray<OperateCardData>& groups : m_GameLogic.m_OperateCard) {
        // Needs a second pass, because the provider may be any seat: a peng of seat 0 can point at
        // row 3, which is filled last in the loop above.
        for (OperateCardData& group : groups) {
            if (group.iOperateType == OPERATE_PENG && cardInDiscardRow(group.bProvideSeat, group.bOperateCard)) {
                group.bCardCount = 2;
            }
        }
    }
    // Drawing waits until the peng counts are settled, or a peng would appear with three cards
    // while the third also lies in a row.
    for (int i = 0; i < kSeatCount; ++i) {
        doUpdateUserOutCard(static_cast<std::uint8_t>(i), viewOf(i));
        doUpdateUserShowCard(static_cast<std::uint8_t>(i), viewOf(i));
    }
    showMyHand();

    bool offer = false;
    // Puts the table back into the situation after the last message. A turned-up or played card
    // can carry an offer, while a turn or a bao-jing question concerns only the local player. An
    // unlisted message opens nothing, and the player waits for the next one.
    switch (static_cast<std::int32_t>(station.iLastMessage)) {
    case ASS_SHOW_CARD:
        m_pUICallback->onShowGetOrOutCardCallback(currentView, bCurrentCard, true);
        break;
    case ASS_SEND_ONE_CARD:
        m_pUICallback->onShowGetOrOutCardCallback(currentView, bCurrentCard, true);
        offer = true;
        break;
    case ASS_OUT_CARD_RESULT:
        m_pUICallback->onShowGetOrOutCardCallback(currentView, bCurrentCard, false);
        offer = true;
        break;
    case ASS_OUT_CARD:
        if (isMySeat(current)) {
            bOperateState = kOperateOutCard;
            m_pUICallback->onSetSelfCanOutCardCallback(true);
        }
        break;
    case ASS_NOTIFY_BAO_JING:
        if (isMySeat(current)) {
            baoJingAsked_ = true;
            m_pUICallback->onShowBaoJingBtnCallback(true);
        }
        break;
    case ASS_NOTIFY_WIN:
        // Only hu is offered here, whatever the chi and peng flags say, just as
        // dealNotifyWinGameMsg does.
        if (bCanHu != 0) {
            bOperateState = kOperateAnswer;
            m_pUICallback->onShowOperateBtnCallback(false, false, true);
        }
        break;
    default:
        break;
    }
    // All flags at 0 means the card was not offered to this player, so the state stays at
    // kOperateNone and answers are refused.
    if (offer && (bCanChi != 0 || bCanPeng != 0 || bCanHu != 0)) {
        bOperateState = kOperateAnswer;
        m_pUICallback->onShowOperateBtnCallback(bCanChi != 0, bCanPeng != 0, bCanHu != 0);
    }
    m_pUICallback->onSetBankerCallback(viewOf(bBankerSeat), station.bBankerCount);
    m_pUICallback->onSetRoomOwnerCallback(viewOf(bBankerSeat));
    m_pUICallback->onSetBackCardCountCallback(bLeftCount, true);
}

// ---------------------------------------------------------------------------------------------------------------------
// The player's moves
// ---------------------------------------------------------------------------------------------------------------------

void GameTableLogic::sendOutCardMsg(std::uint8_t card)
{
    // Three things must hold: it is the local player's turn, the player has a seat, and the card
    // is real. Anything else is dropped silently, so the table may call this for every touch.
    if (bOperateState != kOperateOutCard || !hasMySeat() || !IsRealCard(card)) {
        return;
    }
    CMD_C_OutCard out;
    out.bCardData = card;
    out.bSeatNo = getMySeatNo();
    out.bReserved = 0;
    const auto bytes = RecordBytes(out);
    sendData(kGameNotifyMainId, ASS_OUT_CARD, bytes.data(), bytes.size());
    // Played: a second card is not the answer to the same turn.
    clearOffer();
}

void GameTableLogic::sendOperateMsg(int type)
{
    // An answer is valid only while an offer is open. Pass, peng and hu send at once and end it;
    // chi first opens a list and leaves the offer open until a choice is made.
    if (bOperateState != kOperateAnswer || !hasMySeat()) {
        return;
    }
    switch (type) {
    case OPERATE_GUO:
    case OPERATE_PENG:
    case OPERATE_HU: {
        CMD_C_UserOperate operate;
        operate.bSeatNo = getMySeatNo();
        // These answers send 0 as the card. Only a chi choice names bCurrentCard.
        operate.bOperateCard = 0;
        operate.iOperateType = type;
        operate.bEatCount = 0;
        sendUserOperate(operate);
        m_pUICallback->onHideAllWantEatCardListCallback();
        m_pUICallback->onShowOperateBtnCallback(false, false, false);
        clearOffer();
        break;
    }
    case OPERATE_CHI: {
        // Options from an earlier press are removed first. If nothing is found below, iEatCount
        // stays 0, no list opens and the buttons remain for another answer.
        iEatCount = 0;
        chiListLevel_ = 0;
        for (CompareCardData& option : m_CompareCard) {
            option = CompareCardData{};
        }
        // Large enough for every place of the column grid, so a full hand always fits when it is
        // flattened.
        std::uint8_t hand[kHandColumns * kColumnRows];
        const int n = m_GameLogic.Change2ArrayTo1Array(getMySeatNo(), hand);
        // Three or more of the card in the hand form a kan, which cannot be eaten.
        if (GameLogic::GetSpecifyCardCount(hand, n, bCurrentCard) <= 2) {
            iEatCount = m_GameLogic.TrackOutEatCardList(hand, n, bCurrentCard, m_CompareCard);
        }
        if (iEatCount > 0) {
            EatCardData chis[kMaxEatOptions];
            for (int i = 0; i < iEatCount; ++i) {
                // iEatCount must not exceed kMaxEatOptions, the size of chis. The options stay in
                // m_CompareCard, where the index chosen in the list will look them up.
                chis[i] = m_CompareCard[i].EatCard;
            }
            ChiListRows rows;
            fillRows(chis, iEatCount, rows);
            chiListLevel_ = 1;
            m_pUICallback->onShowWantEatCardListCallbcak(static_cast<std::uint8_t>(iEatCount), rows);
        }
        break;
    }
    default:
        break;
    }
}

void GameTableLogic::doSelectWantEatCardListEvent(int level, int index)
{
    // Level 0 closes the lists but not the offer. The state stays at kOperateAnswer, so the player
    // can still pass, peng or open chi again.
    if (level == 0) {
        chiListLevel_ = 0;
        m_pUICallback->onHideAllWantEatCardListCallback();
        return;
    }
    // A choice counts only in a list that is open for the current offer.
    if (level < 1 || level > 3 || level > chiListLevel_ || bOperateState != kOperateAnswer || !hasMySeat() ||
        index < 0) {
        return;
    }
    CMD_C_UserOperate operate;
    operate.bSeatNo = getMySeatNo();
    operate.bOperateCard = bCurrentCard;
    operate.iOperateType = OPERATE_CHI;

    if (level == 1) {
        if (index >= iEatCount) {
            return;
        }
        const CompareCardData& option = m_CompareCard[index];
        // The chosen chi needs a further combination, so nothing is sent yet and the second list
        // opens. With bBiCount1 at 0 the choice is complete and goes out as a single chi.
        if (option.bBiCount1 > 0) {
            iSelectEat = index;
            ChiListRows rows;
            const int count = std::min<int>(option.bBiCount1, kMaxEatOptions);
            fillRows(option.BiCard1, count, rows);
            // Choosing again in the first list while the third is open brings the level back from
            // 3 to 2, so an index from the outdated third list is refused.
            chiListLevel_ = 2;
            m_pUICallback->onShowCompareCardList1Callback(static_cast<std::uint8_t>(count), rows);
            return;
        }
        operate.bEatCount = 1;
        operate.EatCard[0] = option.EatCard;
    } else if (level == 2) {
        const CompareCardData& option = m_CompareCard[iSelectEat];
        if (index >= std::min<int>(option.bBiCount1, kMaxEatOptions)) {
            return;
        }
        // The count is limited to the rows that BiCard2 offers. 0 means the pair is complete and
        // two chis are sent. Example: option 2, then row 1 with iBiCount2[2][1] = 0 sends EatCard
        // and BiCard1[1].
        const int second = std::clamp(m_GameLogic.iBiCount2[iSelectEat][index], 0, kMaxEatOptions);
        if (second > 0) {
            iSelectBi1 = index;
            ChiListRows rows;
            fillRows(option.BiCard2[index], second, rows);
            chiListLevel_ = 3;
            m_pUICallback->onShowCompareCardList2Callback(static_cast<std::uint8_t>(second), rows);
            return;
        }
        operate.bEatCount = 2;
        operate.EatCard[0] = option.EatCard;
        operate.EatCard[1] = option.BiCard1[index];
    } else {
        const CompareCardData& option = m_CompareCard[iSelectEat];
        // Uses the two stored choices to find the third list's length. The record then holds the
        // whole path: the chi, the row of list 2 and the row of list 3.
        const int second = std::clamp(m_GameLogic.iBiCount2[iSelectEat][iSelectBi1], 0, kMaxEatOptions);
        if (index >= second) {
            return;
        }
        operate.bEatCount = 3;
        operate.EatCard[0] = option.EatCard;
        operate.EatCard[1] = option.BiCard1[iSelectBi1];
        operate.EatCard[2] = option.BiCard2[iSelectBi1][index];
    }
    sendUserOperate(operate);
    m_pUICallback->onHideAllWantEatCardListCallback();
    m_pUICallback->onShowOperateBtnCallback(false, false, false);
    // Comes after the record is filled and sent. It resets iEatCount and the level, so a second
    // touch on the same row sends nothing.
    clearOffer();
}

// Maps the four dialog choices to two messages: 1 and 2 answer he-pai with flag 0 and 1, 3 and 4
// answer fan-pai with flag 0 and 1. Another number returns before anything is sent.
void GameTableLogic::sendHeFanPaiMsg(int choice)
{
    // The deal's questions are answered only while the deal is on.
    if (!hasMySeat() || bGameStation != GS_SEND_CARD) {
        return;
    }
    CMD_C_HePaiChoice answer;
    answer.bSeatNo = getMySeatNo();
    std::uint32_t assistant = 0;
    switch (choice) {
    case 1:
    case 2:
        assistant = ASS_HE_PAI;
        answer.bFlag = choice == 2 ? 1 : 0;
        break;
    case 3:
    case 4:
        assistant = ASS_FAN_PAI;
        answer.bFlag = choice == 4 ? 1 : 0;
        break;
    default:
        return;
    }
    const auto bytes = RecordBytes(answer);
    sendData(kGameNotifyMainId, assistant, bytes.data(), bytes.size());
}

void GameTableLogic::sendBaoJingMsg(std::uint8_t flag)
{
    if (!hasMySeat() || !baoJingAsked_) {
        return;
    }
    // Cleared before sending, so each question gets one answer at most and a repeated press is
    // ignored.
    baoJingAsked_ = false;
    CMD_C_BaoJing answer;
    answer.bSeatNo = getMySeatNo();
    answer.bFlag = flag;
    const auto bytes = RecordBytes(answer);
    sendData(kGameNotifyMainId, ASS_BAO_JING, bytes.data(), bytes.size());
}

void GameTableLogic::onSendCardAniOver()
{
    // A deal animation that ends after the play has begun has nothing left to show.
    if (bGameStation != GS_SEND_CARD) {
        return;
    }
    // Only the banker's client answers here, and it declines: choice 1 sends flag 0 for he-pai.
    // The other clients just show the banker's arrow and their hands.
    if (isMySeat(bBankerSeat)) {
        sendHeFanPaiMsg(1);
    }
    m_pUICallback->onShowUserArrowCallback(viewOf(bBankerSeat), true);
    showMyHand();
}

// ---------------------------------------------------------------------------------------------------------------------
// Room events
// ---------------------------------------------------------------------------------------------------------------------

void GameTableLogic::onUserSitAction()
{
    const std::uint32_t owner = session().WeiXinRoomInfo.ownerUserId;
    for (int s = 0; s < kSeatCount; ++s) {
        const auto seat = static_cast<unsigned char>(s);
        const QM::tagUserInfoStruct* user = getUserBySeatNo(seat);
        // Both sources must agree that somebody sits here; otherwise the place is skipped.
        if (user == nullptr || !isSeatTaken(seat)) {
            continue;
        }
        const std::uint8_t view = viewOf(s);
        m_pUICallback->onUserSitCallback(seat, view);
        if (user->userState == QM::USER_STATE_ARGEE) {
            m_pUICallback->onShowReadyIconCallback(view, true);
            if (isMySeat(s)) {
                m_pUICallback->onShowReadyBtnCallback(false);
            }
        }
        // The buttons below depend on the local player alone, so the other seats end here.
        if (!isMySeat(s)) {
            continue;
        }
        const bool playing = user->userState == QM::USER_STATE_PLAYING;
        // The room's owner, or a player in a running game, gets the dismiss button instead of
        // quit. A guest who is not playing gets quit, and the invite button is shown to anyone not
        // playing.
        if (static_cast<std::uint32_t>(user->userId) == owner || playing) {
            m_pUICallback->onShowQuitBtnCallback(false);
            m_pUICallback->onShowDismissBtnCallback(true);
        } else {
            m_pUICallback->onShowQuitBtnCallback(true);
            m_pUICallback->onShowDismissBtnCallback(false);
        }
        m_pUICallback->onShowInviteBtnCallback(!playing);
    }
}

void GameTableLogic::doEnterGameAction()
{
    // Without a seat and without the creation flag, the first free seat is requested and nothing
    // is drawn yet; dealUserSitResp goes on when the answer comes. If every seat is taken, nothing
    // is sent.
    if (!hasMySeat() && !getCreationFlag()) {
        for (int s = 0; s < kSeatCount; ++s) {
            if (!isSeatTaken(static_cast<unsigned char>(s))) {
                sendUserSit(static_cast<unsigned char>(s));
                return;
            }
        }
        return;
    }
    onUserSitAction();
    // The game info is requested only when the player is already seated. In the queue case without
    // a seat, dealQueueUserSitMessage sends it later.
    if (hasMySeat() && getCreationFlag()) {
        sendGameInfo();
    }
}

void GameTableLogic::dealUserSitResp(QM::tagMSG_GR_R_UserSit* answer, const QM::tagUserInfoStruct* user)
{
    (void)user;
    if (answer == nullptr) {
        return;
    }
    const int seat = answer->bDeskStation;
    if (answer->dwUserID == session().ownUser().userId) {
        if (IsValidSeat(seat)) {
            // The offset is minus the own seat, for instance -3 for seat 3. It is set before
            // onUserSitAction, which asks viewOf for every occupied seat it draws.
            seatOffset_ = -seat;
        }
        onUserSitAction();
        // The player gets ready at once when no round is running.
        if (bGameStation == GS_FREE || bGameStation == GS_WAIT_NEXT) {
            sendAgreeGame();
        }
        return;
    }
    m_pUICallback->onUserSitCallback(answer->bDeskStation, viewOf(seat));
}

void GameTableLogic::dealQueueUserSitMessage(unsigned char deskNo,
                                             const std::vector<QM::QUEUE_USER_SIT_RESULT*>& seated)
{
    QMGameLogicBase::dealQueueUserSitMessage(deskNo, seated);
    // Asked only after the base has handled the seating. If the local player is not among those
    // seated, the table stays as it is.
    if (!hasMySeat()) {
        return;
    }
    // Repeats the offset rule of dealUserSitResp, since this way of sitting down does not pass
    // through that method.
    seatOffset_ = -static_cast<int>(getMySeatNo());
    onUserSitAction();
    sendGameInfo();
}

void GameTableLogic::dealUserUpResp(QM::tagMSG_GR_R_UserSit* answer, const QM::tagUserInfoStruct* user)
{
    QMGameLogicBase::dealUserUpResp(answer, user);
    if (answer == nullptr) {
        return;
    }
    m_pUICallback->onUserStandUpCallback(answer->bDeskStation, viewOf(answer->bDeskStation), bGameHasPlayed);
    // The base has handled the standing up by now, so a missing own seat means the local player is
    // the one who left. In a private room the table stays open in that case.
    if (!QM::QMRoomLogic::getIsWeiXinKaiFang() && !hasMySeat()) {
        m_pUICallback->onLeaveTableCallback(2);
    }
}

void GameTableLogic::dealUserAgreeResp(QM::tagMSG_GR_R_UserAgree* agree)
{
    if (agree == nullptr) {
        return;
    }
    // The server marks a desk to be cleared with 22 in the game info; the first agree after it clears the desk.
    if (gameInfoB_ == GS_WAIT_NEXT) {
        // Reset first, so only one agree clears the desk. The clearing also comes before the ready
        // icon is drawn below, which it might otherwise wipe out.
        gameInfoB_ = 0;
        clearDesk();
    }
    if (agree->bAgreeGame != 1) {
        return;
    }
    const int seat = agree->bDeskStation;
    // An invalid seat gives no user and counts as not playing; viewOf then turns it into kNoSeat
    // for the icon.
    const QM::tagUserInfoStruct* user = IsValidSeat(seat) ? getUserBySeatNo(agree->bDeskStation) : nullptr;
    const bool playing = user != nullptr && user->userState == QM::USER_STATE_PLAYING;
    // A late agree must not put a ready icon over a round that is being dealt or played.
    if (!playing && bGameStation != GS_SEND_CARD && bGameStation != GS_PLAYING) {
        m_pUICallback->onShowReadyIconCallback(viewOf(seat), true);
    }
    if (isMySeat(seat)) {
        m_pUICallback->onShowReadyBtnCallback(false);
    }
}

void GameTableLogic::dealGameStartResp(unsigned char deskNo)
{
    QMGameLogicBase::dealGameStartResp(deskNo);
    bGameHasPlayed = true;
    m_pUICallback->onGameStartCallback();
}

void GameTableLogic::dealGamePointResp(void* body, int size)
{
    QMGameLogicBase::dealGamePointResp(body, size);
    m_pUICallback->onSetUserScoreCallback();
}

void GameTableLogic::dealGameInfoResp(QM::tagMSG_GM_S_GameInfo* info)
{
    // The game info's bytes are kept by the base; the table needs nothing more from it.
    (void)info;
}

void GameTableLogic::dealUserCutMessageResp(int userID, unsigned char seat)
{
    (void)userID;
    m_pUICallback->onShowUserCutIconCallback(seat, viewOf(seat));
}

void GameTableLogic::I_R_M_DisConnect()
{
    m_pUICallback->onDisconnectCallback();
}

void GameTableLogic::dealWeiXinGetRoom()
{
    const std::uint32_t gameType = session().WeiXinRoomInfo.gameType;
    // Both parts are passed on as masked, without a shift. A game type of 0x21 gives 0x20 for the
    // scoring rule and 0x01 for the hu rule, so the table must compare with the unshifted values.
    m_pUICallback->onSetGameTypeCallback(static_cast<int>(gameType & kGameTypeScoringBits));
    m_pUICallback->onSetHuPaiTypeCallback(static_cast<int>(gameType & kGameTypeHuBits));
    m_pUICallback->onSetRoomIDCallback(engine::UserDefaults::shared().getInt(kRoomNumberKey, 0));
    showPrivateRoomRound();
}

void GameTableLogic::dealDisMissRoomResult(bool dissolved)
{
    if (dissolved) {
        m_pUICallback->onDismissRoomCallback();
        m_pUICallback->onSetUserScoreCallback();
    }
}

void GameTableLogic::dealOpenRoomFinish(void* body, int size)
{
    // The scores are refreshed even if the finish record turns out to be unreadable; the finish
    // data is then left as it was.
    m_pUICallback->onSetUserScoreCallback();
    CMD_S_RoomFinish finish;
    if (size < 0 || !ReadRecord(body, static_cast<std::size_t>(size), finish)) {
        return;
    }
    m_FinishData.SetFromRoomFinish(finish);
    // Runs after the record has been taken over, so the seats and names found at the table are
    // written on top of it.
    fillFinishSeats();
}

void GameTableLogic::dealUserChatMessage(QM::MSG_GR_RS_NormalTalk* talk)
{
    if (talk == nullptr) {
        return;
    }
    const QM::tagUserInfoStruct* sender = getUserByUserID(talk->dwSendID);
    if (sender == nullptr) {
        return; // not at this table
    }
    const std::uint8_t view = viewOf(sender->deskStation);
    m_pUICallback->onShowUserExpressActionCallback(view, talk->nDefaultIndex);
    // The text may fill the whole array without a closing 0, so the length is limited to the
    // array. The conversion then turns the GB2312 bytes into the UTF-8 the chat callback receives.
    const std::size_t length = strnlen(talk->szMessage, sizeof talk->szMessage);
    m_pUICallback->onChatCallback(view, QM::QMConverCode::GB2312ToUtf8(std::string(talk->szMessage, length)));
}

} // namespace Quillmar
