#pragma once
// The game-station records (main id 150, assistant id 2): the table's state as the room server sends it when a
// player (re)enters a desk. Every variant begins with the same 34-byte head; stations 0 and 22 carry nothing more,
// station 20 (the deal) is 108 bytes and station 21 (play) 540 bytes. Hands follow the privacy rule: the receiving
// client's own cards, 0 bytes for the other seats' concealed cards.
//
// Layout rules as in GameMessage.h. Read the head with ReadStationHead, then the whole record with ReadRecord.
//
// Thread safety: plain values and pure functions.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/OperateCardData.h"
#include "games/quillmar/WireRecord.h"

#include <cstddef>
#include <cstdint>

namespace Quillmar {

// The common head of every station record.
struct CMD_S_StationHead
{
    std::uint8_t bGameStation = 0;       // GS_FREE, GS_SEND_CARD, GS_PLAYING or GS_WAIT_NEXT
    std::uint8_t bReserved = 0;          // stored by the client, not used
    WireInt64 iTotalScore[kSeatCount]{}; // each seat's running hu count as the table keeps it ("%lld胡")
};
static_assert(sizeof(CMD_S_StationHead) == 34);
static_assert(offsetof(CMD_S_StationHead, bGameStation) == 0);
static_assert(offsetof(CMD_S_StationHead, bReserved) == 1);
static_assert(offsetof(CMD_S_StationHead, iTotalScore) == 2);

// Station 20: cards dealt, the deal's he-pai / fan-pai decisions pending.
struct CMD_S_StationSendCard
{
    std::uint8_t bGameStation = 0;
    std::uint8_t bReserved = 0;
    WireInt64 iTotalScore[kSeatCount]{};
    WireInt32 iBankerSeat{};                             // the banker's logic seat (low byte used)
    std::uint8_t bBankerCount = 0;                       // consecutive banker count
    std::uint8_t bLeftCount = 0;                         // cards left in the wall
    std::uint8_t bCardCount[kSeatCount]{};               // hand sizes
    std::uint8_t bCardList[kSeatCount][kMaxHandCards]{}; // hands
    WireInt32 iNextStep{}; // 52: answer the he-pai question with decline at once; 53: show the fan-pai question
};
static_assert(sizeof(CMD_S_StationSendCard) == 108);
static_assert(offsetof(CMD_S_StationSendCard, bGameStation) == 0);
static_assert(offsetof(CMD_S_StationSendCard, iTotalScore) == 2);
static_assert(offsetof(CMD_S_StationSendCard, iBankerSeat) == 34);
static_assert(offsetof(CMD_S_StationSendCard, bBankerCount) == 38);
static_assert(offsetof(CMD_S_StationSendCard, bLeftCount) == 39);
static_assert(offsetof(CMD_S_StationSendCard, bCardCount) == 40);
static_assert(offsetof(CMD_S_StationSendCard, bCardList) == 44);
static_assert(offsetof(CMD_S_StationSendCard, iNextStep) == 104);

// Station 21: a round is being played.
struct CMD_S_StationPlaying
{
    std::uint8_t bGameStation = 0;
    std::uint8_t bReserved = 0;
    WireInt64 iTotalScore[kSeatCount]{};
    WireInt32 iBankerSeat{};               // the banker's logic seat (low byte used)
    std::uint8_t bBankerCount = 0;         // consecutive banker count
    WireInt32 iCurrentSeat{};              // the seat whose turn it is (low byte used)
    WireInt32 iLastMessage{};              // assistant id of the last table message: 54, 59, 60, 61, 64 or 66
    std::uint8_t bCanChi = 0;              // chi offered to the receiving player
    std::uint8_t bCanPeng = 0;             // peng offered
    std::uint8_t bCanHu = 0;               // hu offered
    std::uint8_t bCurrentCard = 0;         // the current card
    std::uint8_t bLeftCount = 0;           // cards left in the wall
    std::uint8_t bCardCount[kSeatCount]{}; // hand sizes
    std::uint8_t bCardList[kSeatCount][kMaxHandCards]{};           // hands of the four seats
    std::uint8_t bDiscardCount[kSeatCount]{};                      // discard row lengths
    std::uint8_t bDiscardList[kSeatCount][kStationDiscardCards]{}; // discard rows
    std::uint8_t bGroupCount[kSeatCount]{};                        // exposed groups per seat
    OperateCardData Group[kSeatCount][kStationGroups];             // exposed groups
};
static_assert(sizeof(CMD_S_StationPlaying) == 540);
static_assert(offsetof(CMD_S_StationPlaying, bGameStation) == 0);
static_assert(offsetof(CMD_S_StationPlaying, iTotalScore) == 2);
static_assert(offsetof(CMD_S_StationPlaying, iBankerSeat) == 34);
static_assert(offsetof(CMD_S_StationPlaying, bBankerCount) == 38);
static_assert(offsetof(CMD_S_StationPlaying, iCurrentSeat) == 39);
static_assert(offsetof(CMD_S_StationPlaying, iLastMessage) == 43);
static_assert(offsetof(CMD_S_StationPlaying, bCanChi) == 47);
static_assert(offsetof(CMD_S_StationPlaying, bCanPeng) == 48);
static_assert(offsetof(CMD_S_StationPlaying, bCanHu) == 49);
static_assert(offsetof(CMD_S_StationPlaying, bCurrentCard) == 50);
static_assert(offsetof(CMD_S_StationPlaying, bLeftCount) == 51);
static_assert(offsetof(CMD_S_StationPlaying, bCardCount) == 52);
static_assert(offsetof(CMD_S_StationPlaying, bCardList) == 56);
static_assert(offsetof(CMD_S_StationPlaying, bDiscardCount) == 116);
static_assert(offsetof(CMD_S_StationPlaying, bDiscardList) == 120);
static_assert(offsetof(CMD_S_StationPlaying, bGroupCount) == 200);
static_assert(offsetof(CMD_S_StationPlaying, Group) == 204);

// Reads the common head. The head's scores are always applied, so a body must hold the whole head (34 bytes); for
// stations 0 and 22 nothing further is read and a longer body is accepted. Returns false, out untouched, when the
// body is shorter than the head.
bool ReadStationHead(const void* body, std::size_t length, CMD_S_StationHead& out);

// The seat byte of a 32-bit seat field of a station record (its low byte; 255 and other values above 3 are no seat).
constexpr std::uint8_t StationSeatByte(std::int32_t seatField)
{
    return static_cast<std::uint8_t>(seatField & 0xFF);
}

} // namespace Quillmar
