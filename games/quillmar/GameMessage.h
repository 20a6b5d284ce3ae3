#pragma once
// The card game's messages: ids and records of everything the client and the room server exchange under main id 180,
// and the final tally of a private room.
//
// Index of this file
//   1. Message ids, and the size each received body must have
//   2. Client records (bodies built from zero: value-initialise, then set the fields)
//   3. Server records
//   4. The voice message
//   5. The final tally of a private room
//
// Layout rules: packed, little-endian, no gaps (see WireRecord.h); each record is followed by static_assert on its
// size and on every offset the protocol fixes. Read a body only with ReadRecord (or the readers below), send one with
// RecordBytes. The game-station records of main id 150 are in GameStation.h.
//
// Compatibility: the room server and every client in the field use these layouts; a field is never moved or resized,
// and a new message gets a new assistant id.
//
// Thread safety: plain values and pure functions.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/EatCardData.h"
#include "games/quillmar/WireRecord.h"
#include "network/QMNetMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmar {

// ---------------------------------------------------------------------------------------------------------------------
// 1. Message ids
// ---------------------------------------------------------------------------------------------------------------------
// The room connection's ids that the game uses; network/QMNetMessages.h holds them for every layer.
// 180: every game message, both directions. 150: the room server's game frame; 150/1 the game info request (answered
// with 150/1 and 150/2), 150/2 the game-station record (GameStation.h).
constexpr std::uint32_t kGameNotifyMainId = QM::NetMsg::kMainGameNotify;
constexpr std::uint32_t kGameFrameMainId = QM::NetMsg::kMainGameFrame;
constexpr std::uint32_t kGameInfoAssistantId = QM::NetMsg::kAssGameInfo;
constexpr std::uint32_t kGameStationAssistantId = QM::NetMsg::kAssGameStation;

enum GameAssistantId : std::uint32_t
{
    ASS_GAME_BEGIN = 50,        // S→C CMD_S_GameBegin
    ASS_SEND_CARD = 51,         // S→C CMD_S_SendCard
    ASS_HE_PAI = 52,            // S→C CMD_S_HePai; C→S CMD_C_HePaiChoice
    ASS_FAN_PAI = 53,           // S→C CMD_S_FanPai; C→S CMD_C_HePaiChoice
    ASS_SHOW_CARD = 54,         // S→C CMD_S_ShowCard
    ASS_SHOW_CARD_OVER = 55,    // S→C CMD_S_ShowCardOver
    ASS_SYSTEM_LK_RESULT = 56,  // S→C CMD_S_SystemLKResult
    ASS_SYSTEM_LK_SCORE = 57,   // S→C CMD_S_SystemLKScore
    ASS_SYSTEM_WPT_RESULT = 58, // S→C CMD_S_SystemWPTResult
    ASS_SEND_ONE_CARD = 59,     // S→C CMD_S_SendOneCard
    ASS_OUT_CARD = 60,          // S→C CMD_S_OutCardNotify; C→S CMD_C_OutCard
    ASS_OUT_CARD_RESULT = 61,   // S→C CMD_S_UserOutCard
    ASS_NOTIFY_OPERATE = 62,    // S→C CMD_S_NotifyOperate
    ASS_USER_OPERATE = 63,      // S→C CMD_S_OperateResult; C→S CMD_C_UserOperate
    ASS_NOTIFY_BAO_JING = 64,   // S→C CMD_S_NotifyBaoJing
    ASS_BAO_JING = 65,          // S→C CMD_S_BaoJing; C→S CMD_C_BaoJing
    ASS_NOTIFY_WIN = 66,        // S→C CMD_S_NotifyWin
    ASS_ROUND_END = 67,         // S→C CMD_S_RoundEnd
    ASS_GAME_VOICE = 201        // both: C→S the identifier text; S→C CMD_GameVoice
};

// Size in bytes that a body from the server must have under this assistant id (the record's size); 0 for an id the
// client does not handle and for the voice message, whose length varies (see kMinVoiceBody).
std::size_t ServerMessageSize(std::uint32_t assistantId);

// The one size test of the game dispatch: true when a body of `length` bytes under this assistant id may be handled
// (exactly the record's size; for the voice message at least kMinVoiceBody). Unknown ids: false.
bool AcceptsServerBody(std::uint32_t assistantId, std::size_t length);

// ---------------------------------------------------------------------------------------------------------------------
// 2. Client records
// ---------------------------------------------------------------------------------------------------------------------

// 60: play a card from the hand.
struct CMD_C_OutCard
{
    std::uint8_t bCardData = 0; // the card played
    std::uint8_t bSeatNo = 0;   // the sender's logic seat
    std::uint8_t bReserved = 0; // 0
};
static_assert(sizeof(CMD_C_OutCard) == 3);
static_assert(offsetof(CMD_C_OutCard, bCardData) == 0);
static_assert(offsetof(CMD_C_OutCard, bSeatNo) == 1);
static_assert(offsetof(CMD_C_OutCard, bReserved) == 2);

// 63: answer to an offered operation.
struct CMD_C_UserOperate
{
    std::uint8_t bSeatNo = 0;            // the sender's logic seat
    std::uint8_t bOperateCard = 0;       // the current card for a chi; 0 for pass, peng and hu
    WireInt32 iOperateType{};            // 1 pass, 2 chi, 3 peng, 4 hu
    std::uint8_t bEatCount = 0;          // for a chi: EatCardData filled (1 to 3); otherwise 0
    EatCardData EatCard[kMaxEatCount]{}; // the chi, then the first and second bi when the rules demand them
};
static_assert(sizeof(CMD_C_UserOperate) == 19);
static_assert(offsetof(CMD_C_UserOperate, bSeatNo) == 0);
static_assert(offsetof(CMD_C_UserOperate, bOperateCard) == 1);
static_assert(offsetof(CMD_C_UserOperate, iOperateType) == 2);
static_assert(offsetof(CMD_C_UserOperate, bEatCount) == 6);
static_assert(offsetof(CMD_C_UserOperate, EatCard) == 7);

// 52 (he-pai) or 53 (fan-pai): the deal-time decision.
struct CMD_C_HePaiChoice
{
    std::uint8_t bSeatNo = 0; // the sender's logic seat
    std::uint8_t bFlag = 0;   // 0 = decline, 1 = accept
};
static_assert(sizeof(CMD_C_HePaiChoice) == 2);
static_assert(offsetof(CMD_C_HePaiChoice, bFlag) == 1);

// 65: answer to a bao-jing (报警) offer.
struct CMD_C_BaoJing
{
    std::uint8_t bSeatNo = 0; // the sender's logic seat
    std::uint8_t bFlag = 0;   // 0 = no, 1 = yes
};
static_assert(sizeof(CMD_C_BaoJing) == 2);
static_assert(offsetof(CMD_C_BaoJing, bFlag) == 1);

// ---------------------------------------------------------------------------------------------------------------------
// 3. Server records
// ---------------------------------------------------------------------------------------------------------------------

// 50
struct CMD_S_GameBegin
{
    std::uint8_t bBankerSeat = 0;  // logic seat of the banker (庄)
    std::uint8_t bBankerCount = 0; // rounds in a row this seat is banker ("x%d")
};
static_assert(sizeof(CMD_S_GameBegin) == 2);
static_assert(offsetof(CMD_S_GameBegin, bBankerCount) == 1);

// 51: the deal. Each client sees its own cards; the other seats' counts come with 0 bytes for their cards.
struct CMD_S_SendCard
{
    std::uint8_t bCardCount[kSeatCount]{};               // cards dealt to each seat
    std::uint8_t bCardList[kSeatCount][kMaxHandCards]{}; // each seat's cards, the first bCardCount[seat] used
};
static_assert(sizeof(CMD_S_SendCard) == 64);
static_assert(offsetof(CMD_S_SendCard, bCardCount) == 0);
static_assert(offsetof(CMD_S_SendCard, bCardList) == 4);

// 52
struct CMD_S_HePai
{
    std::uint8_t bSeatNo = 0;
    std::uint8_t bFlag = 0; // 1 = accepted
};
static_assert(sizeof(CMD_S_HePai) == 2);
static_assert(offsetof(CMD_S_HePai, bFlag) == 1);

// 53
struct CMD_S_FanPai
{
    std::uint8_t bSeatNo = 0;
    std::uint8_t bFlag = 0; // 1 = accepted
};
static_assert(sizeof(CMD_S_FanPai) == 2);
static_assert(offsetof(CMD_S_FanPai, bFlag) == 1);

// 54
struct CMD_S_ShowCard
{
    std::uint8_t bCardData = 0;  // the card the banker shows
    std::uint8_t bSeatNo = 0;    // the banker's logic seat
    std::uint8_t bLeftCount = 0; // cards left in the wall
};
static_assert(sizeof(CMD_S_ShowCard) == 3);
static_assert(offsetof(CMD_S_ShowCard, bSeatNo) == 1);
static_assert(offsetof(CMD_S_ShowCard, bLeftCount) == 2);

// 55
struct CMD_S_ShowCardOver
{
    std::uint8_t bCardData = 0; // the shown card
    std::uint8_t bSeatNo = 0;   // the seat whose hand receives it
};
static_assert(sizeof(CMD_S_ShowCardOver) == 2);
static_assert(offsetof(CMD_S_ShowCardOver, bSeatNo) == 1);

// 56: groups the server lays down from a hand (kan and ti at the start of a round).
struct CMD_S_SystemLKResult
{
    std::uint8_t bSeatNo = 0;                // the seat whose hand is affected
    WireInt32 iOperateType{};                // 100 (kan, groups of 3) or 101 (ti, groups of 4); other: no group
    std::uint8_t bCardCount = 0;             // cards taken out of the hand
    std::uint8_t bCardList[kMaxHandCards]{}; // the cards, group after group
};
static_assert(sizeof(CMD_S_SystemLKResult) == 21);
static_assert(offsetof(CMD_S_SystemLKResult, bSeatNo) == 0);
static_assert(offsetof(CMD_S_SystemLKResult, iOperateType) == 1);
static_assert(offsetof(CMD_S_SystemLKResult, bCardCount) == 5);
static_assert(offsetof(CMD_S_SystemLKResult, bCardList) == 6);

// 57
struct CMD_S_SystemLKScore
{
    WireInt64 iScore[kSeatCount]{}; // hu to add to each logic seat's total
};
static_assert(sizeof(CMD_S_SystemLKScore) == 32);
static_assert(offsetof(CMD_S_SystemLKScore, iScore) == 0);

// 58: a wei (sao), pao or ti completed by the server.
struct CMD_S_SystemWPTResult
{
    std::uint8_t bSeatNo = 0;                // the seat that owns the group
    WireInt32 iOperateType{};                // 102 or 106 (sao), 103 (pao), 104 (ti long)
    std::uint8_t bCardCount = 0;             // cards taken out of the hand for a new group; 0 = a group grows
    std::uint8_t bCardList[kMaxHandCards]{}; // those cards
    std::uint8_t bOperateCard = 0;           // the card that completes the group
    WireInt32 iGroupIndex{};                 // index of the seat's group that becomes four cards; −1 for none
    std::uint8_t bWeiLevel = 0;              // new group: 4 = 扫四清, 3 = 扫三大, up to 2 = plain 扫
    WireInt64 iScore[kSeatCount]{};          // hu won or lost by this move, per logic seat
};
static_assert(sizeof(CMD_S_SystemWPTResult) == 59);
static_assert(offsetof(CMD_S_SystemWPTResult, bSeatNo) == 0);
static_assert(offsetof(CMD_S_SystemWPTResult, iOperateType) == 1);
static_assert(offsetof(CMD_S_SystemWPTResult, bCardCount) == 5);
static_assert(offsetof(CMD_S_SystemWPTResult, bCardList) == 6);
static_assert(offsetof(CMD_S_SystemWPTResult, bOperateCard) == 21);
static_assert(offsetof(CMD_S_SystemWPTResult, iGroupIndex) == 22);
static_assert(offsetof(CMD_S_SystemWPTResult, bWeiLevel) == 26);
static_assert(offsetof(CMD_S_SystemWPTResult, iScore) == 27);

// 59: a card is turned up from the wall.
struct CMD_S_SendOneCard
{
    std::uint8_t bDiscardCard = 0; // the previous current card, now in a discard row; not a real card = none
    std::uint8_t bDiscardSeat = 0; // logic seat whose discard row receives bDiscardCard
    std::uint8_t bCardData = 0;    // the new current card
    std::uint8_t bSeatNo = 0;      // logic seat in front of which the card is turned up
    std::uint8_t bLeftCount = 0;   // cards left in the wall
    std::uint8_t bShowMode = 0;    // 0 = face up with its spoken name; 1 = face down, silently; other = not shown
};
static_assert(sizeof(CMD_S_SendOneCard) == 6);
static_assert(offsetof(CMD_S_SendOneCard, bDiscardCard) == 0);
static_assert(offsetof(CMD_S_SendOneCard, bDiscardSeat) == 1);
static_assert(offsetof(CMD_S_SendOneCard, bCardData) == 2);
static_assert(offsetof(CMD_S_SendOneCard, bSeatNo) == 3);
static_assert(offsetof(CMD_S_SendOneCard, bLeftCount) == 4);
static_assert(offsetof(CMD_S_SendOneCard, bShowMode) == 5);

// 60
struct CMD_S_OutCardNotify
{
    std::uint8_t bSeatNo = 0; // this seat must now play a card from its hand
};
static_assert(sizeof(CMD_S_OutCardNotify) == 1);

// 61
struct CMD_S_UserOutCard
{
    std::uint8_t bCardData = 0; // the card played
    std::uint8_t bSeatNo = 0;   // who played it
    std::uint8_t bReserved = 0; // not read
};
static_assert(sizeof(CMD_S_UserOutCard) == 3);
static_assert(offsetof(CMD_S_UserOutCard, bSeatNo) == 1);
static_assert(offsetof(CMD_S_UserOutCard, bReserved) == 2);

// 62: the operations offered to the receiving player on the current card (each 0 or 1).
struct CMD_S_NotifyOperate
{
    std::uint8_t bCanChi = 0;
    std::uint8_t bCanPeng = 0;
    std::uint8_t bCanHu = 0;
};
static_assert(sizeof(CMD_S_NotifyOperate) == 3);
static_assert(offsetof(CMD_S_NotifyOperate, bCanPeng) == 1);
static_assert(offsetof(CMD_S_NotifyOperate, bCanHu) == 2);

// 63: a chi or peng was made.
struct CMD_S_OperateResult
{
    std::uint8_t bSeatNo = 0;                    // the seat that took the card
    std::uint8_t bProvideSeat = 0;               // the seat whose card was taken
    std::uint8_t bOperateCard = 0;               // the taken card
    WireInt32 iOperateType{};                    // 2 (chi) or 3 (peng); other: only hand and scores change
    std::uint8_t bEatCount = 0;                  // chi: combinations in EatCard (1 plain, 2 or 3 with bi, 吃落)
    EatCardData EatCard[kMaxEatCount]{};         // the chi combination followed by its bi combinations
    std::uint8_t bRemoveCount = 0;               // cards taken out of the taker's hand
    std::uint8_t bRemoveList[kMaxRemoveCards]{}; // those cards
    std::uint8_t bPengLevel = 0;                 // peng: 4 = 碰四清, 3 = 碰三大, up to 2 = plain 碰
    std::uint8_t bPengFull = 0;                  // peng: non-zero = three cards; 0 = the client decides
    WireInt64 iScore[kSeatCount]{};              // hu won or lost by this move, per logic seat
};
static_assert(sizeof(CMD_S_OperateResult) == 65);
static_assert(offsetof(CMD_S_OperateResult, bSeatNo) == 0);
static_assert(offsetof(CMD_S_OperateResult, bProvideSeat) == 1);
static_assert(offsetof(CMD_S_OperateResult, bOperateCard) == 2);
static_assert(offsetof(CMD_S_OperateResult, iOperateType) == 3);
static_assert(offsetof(CMD_S_OperateResult, bEatCount) == 7);
static_assert(offsetof(CMD_S_OperateResult, EatCard) == 8);
static_assert(offsetof(CMD_S_OperateResult, bRemoveCount) == 20);
static_assert(offsetof(CMD_S_OperateResult, bRemoveList) == 21);
static_assert(offsetof(CMD_S_OperateResult, bPengLevel) == 31);
static_assert(offsetof(CMD_S_OperateResult, bPengFull) == 32);
static_assert(offsetof(CMD_S_OperateResult, iScore) == 33);

// 64
struct CMD_S_NotifyBaoJing
{
    std::uint8_t bSeatNo = 0; // this seat may declare bao-jing
};
static_assert(sizeof(CMD_S_NotifyBaoJing) == 1);

// 65
struct CMD_S_BaoJing
{
    std::uint8_t bSeatNo = 0;
    std::uint8_t bFlag = 0; // 1 = declared
};
static_assert(sizeof(CMD_S_BaoJing) == 2);
static_assert(offsetof(CMD_S_BaoJing, bFlag) == 1);

// 66
struct CMD_S_NotifyWin
{
    std::uint8_t bCanHu = 0;     // 1 = the receiving player may win now
    std::uint8_t bReserved[3]{}; // not used by the client
};
static_assert(sizeof(CMD_S_NotifyWin) == 4);
static_assert(offsetof(CMD_S_NotifyWin, bReserved) == 1);

// 67
struct CMD_S_RoundEnd
{
    std::uint8_t bZiMo = 0;         // 0: the winning card came from another seat (bProvideSeat is meaningful)
    std::uint8_t bHuCard = 0;       // the winning card
    std::uint8_t bWinSeat = 0;      // the winner's logic seat; 4 or more = no winner
    std::uint8_t bProvideSeat = 0;  // the seat that gave the winning card (点炮)
    WireInt32 iHuType{};            // HU_TYPE
    WireInt64 iScore[kSeatCount]{}; // the round's result in hu, per logic seat
};
static_assert(sizeof(CMD_S_RoundEnd) == 40);
static_assert(offsetof(CMD_S_RoundEnd, bZiMo) == 0);
static_assert(offsetof(CMD_S_RoundEnd, bHuCard) == 1);
static_assert(offsetof(CMD_S_RoundEnd, bWinSeat) == 2);
static_assert(offsetof(CMD_S_RoundEnd, bProvideSeat) == 3);
static_assert(offsetof(CMD_S_RoundEnd, iHuType) == 4);
static_assert(offsetof(CMD_S_RoundEnd, iScore) == 8);

// ---------------------------------------------------------------------------------------------------------------------
// 4. The voice message (201). The client sends only the recording's identifier as text with its terminating zero;
//    the server forwards it to the table as CMD_GameVoice.
// ---------------------------------------------------------------------------------------------------------------------
struct CMD_GameVoice
{
    std::uint8_t bSeatNo = 0;        // the speaker's logic seat
    WireInt32 iVoiceInfo{};          // only written to the log
    char szVoiceID[kVoiceIdBytes]{}; // NUL-terminated identifier of the recording
};
static_assert(sizeof(CMD_GameVoice) == 261);
static_assert(offsetof(CMD_GameVoice, bSeatNo) == 0);
static_assert(offsetof(CMD_GameVoice, iVoiceInfo) == 1);
static_assert(offsetof(CMD_GameVoice, szVoiceID) == 5);

// A forwarded voice body must hold the seat, the number and at least one byte of the identifier.
constexpr std::size_t kMinVoiceBody = 6;
// Longest identifier the client sends, in bytes without the terminator: what the forwarded record can carry.
constexpr std::size_t kMaxVoiceIdLength = kVoiceIdBytes - 1;

// Reads a forwarded voice body of at least kMinVoiceBody bytes: the bytes present (at most the record's 261) are
// copied, the rest is zero, and the identifier always ends with a NUL inside its field, so a reader of szVoiceID can
// never run past the record. Returns false (out untouched) for a shorter body.
bool ReadGameVoice(const void* body, std::size_t length, CMD_GameVoice& out);

// The identifier of a voice record, up to its NUL or the end of its field.
std::string VoiceIdOf(const CMD_GameVoice& voice);

// The body the client sends: the identifier's bytes and one zero. Empty (send nothing) when the identifier holds a
// zero byte or is longer than kMaxVoiceIdLength, since the server could not forward it whole.
std::vector<std::uint8_t> BuildVoiceBody(std::string_view voiceId);

// ---------------------------------------------------------------------------------------------------------------------
// 5. The final tally of a private room. It reaches the table logic through the room session's open-room-finish
//    notification, not under main id 180.
// ---------------------------------------------------------------------------------------------------------------------
struct CMD_S_RoomFinish
{
    std::uint8_t bHuCount[kSeatCount]{};     // rounds won
    std::uint8_t bBankerCount[kSeatCount]{}; // rounds played as banker
    std::uint8_t bPaoCount[kSeatCount]{};    // winning cards given away (点炮)
    WireInt64 iTotalScore[kSeatCount]{};     // total over the room
};
static_assert(sizeof(CMD_S_RoomFinish) == 44);
static_assert(offsetof(CMD_S_RoomFinish, bHuCount) == 0);
static_assert(offsetof(CMD_S_RoomFinish, bBankerCount) == 4);
static_assert(offsetof(CMD_S_RoomFinish, bPaoCount) == 8);
static_assert(offsetof(CMD_S_RoomFinish, iTotalScore) == 12);

} // namespace Quillmar
