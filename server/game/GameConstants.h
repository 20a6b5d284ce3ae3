#pragma once
// The card game's encoding as the reference server's game engine uses it: card bytes, seats, operation types, hu
// types and the assistant ids of the game messages.
//
// Translation note for the protocol layer: every value here is the value the client's records carry on the wire
// (card bytes, `tagOperateTypeEnum`, `HU_TYPE`, assistant ids under main id 180). The engine keeps its own copy on
// purpose, so that it builds without the client's headers; the protocol layer translates 1:1 (a static_cast), and
// server/room/GameWire.cpp ties every value here to the client's with a static_assert.
//
// Thread safety: constants only.

#include <cstdint>

namespace velmora::server::game {

// ---------------------------------------------------------------------------------------------------------------------
// Cards
// ---------------------------------------------------------------------------------------------------------------------

// One card byte: 0x01..0x0A the small cards 一..十, 0x11..0x1A the big cards 壹..拾 (bit 4 set). 0 = no card.
using Card = std::uint8_t;

inline constexpr Card kNoCard = 0x00;
inline constexpr Card kEmptySlot = 0xFF; // an unused slot of a group's card list
inline constexpr Card kBigBit = 0x10;

inline constexpr int kFaceCount = 20;                         // ten small and ten big faces
inline constexpr int kCopiesPerFace = 4;                      // four identical copies of each face
inline constexpr int kDeckSize = kFaceCount * kCopiesPerFace; // 80 cards

// A byte is a real card exactly when (byte AND 0xEF) - 1, as an unsigned number, is at most 9.
constexpr bool isRealCard(Card c)
{
    return static_cast<std::uint8_t>((c & 0xEF) - 1) <= 9;
}
constexpr int cardValue(Card c)
{
    return c & 0x0F;
}
constexpr bool isBigCard(Card c)
{
    return (c & kBigBit) != 0;
}
// The same value in the other form (small <-> big).
constexpr Card otherForm(Card c)
{
    return static_cast<Card>(c ^ kBigBit);
}
// Dense index 0..19 of a real card: small 1..10 -> 0..9, big 1..10 -> 10..19.
constexpr int faceIndex(Card c)
{
    return (isBigCard(c) ? 10 : 0) + cardValue(c) - 1;
}
constexpr Card cardOfFace(int face)
{
    return static_cast<Card>(face < 10 ? face + 1 : (face - 10 + 1) | kBigBit);
}

// ---------------------------------------------------------------------------------------------------------------------
// Seats
// ---------------------------------------------------------------------------------------------------------------------

using Seat = std::uint8_t;
inline constexpr int kSeatCount = 4;
inline constexpr Seat kNoSeat = 255;
// The seat byte of the round-end record that means "no winner" (a drawn hand).
inline constexpr Seat kNoWinnerSeat = 4;

constexpr Seat nextSeat(Seat s, int steps = 1)
{
    return static_cast<Seat>((s + steps) % kSeatCount);
}

// ---------------------------------------------------------------------------------------------------------------------
// Table sizes (cards)
// ---------------------------------------------------------------------------------------------------------------------

inline constexpr int kDealtCards = 14;     // cards dealt to every seat
inline constexpr int kWallAfterDeal = 24;  // cards left after the deal, the banker's shown card included
inline constexpr int kWallAfterShow = 23;  // cards left once the banker's card is shown
inline constexpr int kMaxHandCards = 15;   // a hand list on the wire holds 15 bytes per seat
inline constexpr int kMaxEatCombos = 3;    // a chi and at most two bi combinations
inline constexpr int kMaxRemoveCards = 10; // the remove list of an operation result
inline constexpr int kMaxGroupCards = 4;   // a group holds 3 or 4 cards
// The station record of play carries this many discards and groups per seat. A seat never has more than five
// groups; a discard row longer than 20 must be cut to its last 20 cards by the protocol layer (a client ignores a
// record with a longer row).
inline constexpr int kStationDiscards = 20;
inline constexpr int kStationGroups = 7;

// ---------------------------------------------------------------------------------------------------------------------
// Operation types (the client's `tagOperateTypeEnum`, signed 32-bit on the wire)
// ---------------------------------------------------------------------------------------------------------------------

enum class OperateType : std::int32_t
{
    None = 0,
    Guo = 1,      // pass
    Chi = 2,      // 吃, a combination with the current card (one group per combination)
    Peng = 3,     // 碰
    Hu = 4,       // 胡
    Kan = 100,    // 坎 laid down at the deal
    Ti = 101,     // 提龙: four identical cards of the dealt hand, laid down at the deal
    Sao = 102,    // 扫/煨: a concealed pair plus the seat's own wall card
    Pao = 103,    // 跑: a 坎/扫 or an exposed 碰 grown to four with a card the rules allow
    TiLong = 104, // 提: a 坎/扫 grown to four with the seat's own wall card
    Sao2 = 106,   // a second sao kind of the client; this server never sends it
    DianPao = -100,
};

// ---------------------------------------------------------------------------------------------------------------------
// Hu types (the client's `HU_TYPE`; whole values, one name each)
// ---------------------------------------------------------------------------------------------------------------------

enum class HuType : std::int32_t
{
    None = 0,
    PingHu = 0x0001,      // 平胡
    TianHu = 0x0002,      // 天胡
    DiHu = 0x0004,        // 地胡
    XiaoQiDui = 0x0008,   // 小七对
    PengHu = 0x0010,      // 碰胡
    WeiHu = 0x0020,       // 煨胡
    PengSanDa = 0x0040,   // 碰三大胡
    PengSiQing = 0x0080,  // 碰四清胡
    WeiSanDa = 0x0100,    // 煨三胡
    WeiSiQing = 0x0200,   // 煨四清胡
    PaoHu = 0x0400,       // 跑胡
    TiHu = 0x0800,        // 提胡
    ZhongZhuang = 0x1000, // 中庄胡: the banker's 平胡
    ShuangLong = 0x2000,  // 双龙胡
    PengWuFu = 0x4000,    // 碰五福
    WeiWuFu = 0x8000,     // 煨五福
};

// ---------------------------------------------------------------------------------------------------------------------
// Game stations and assistant ids of the game messages (main id 180)
// ---------------------------------------------------------------------------------------------------------------------

enum class GameStation : std::uint8_t
{
    Free = 0,
    SendCard = 20,
    Playing = 21,
    WaitNext = 22,
};

namespace assistant {
inline constexpr std::uint8_t kGameBegin = 50;
inline constexpr std::uint8_t kSendCard = 51;
inline constexpr std::uint8_t kHePai = 52;
inline constexpr std::uint8_t kFanPai = 53;
inline constexpr std::uint8_t kShowCard = 54;
inline constexpr std::uint8_t kShowCardOver = 55;
inline constexpr std::uint8_t kSystemLayDown = 56;
inline constexpr std::uint8_t kSystemLayDownScore = 57;
inline constexpr std::uint8_t kSystemGroup = 58;
inline constexpr std::uint8_t kSendOneCard = 59;
inline constexpr std::uint8_t kOutCard = 60;
inline constexpr std::uint8_t kOutCardResult = 61;
inline constexpr std::uint8_t kNotifyOperate = 62;
inline constexpr std::uint8_t kUserOperate = 63;
inline constexpr std::uint8_t kNotifyBaoJing = 64;
inline constexpr std::uint8_t kBaoJing = 65;
inline constexpr std::uint8_t kNotifyWin = 66;
inline constexpr std::uint8_t kRoundEnd = 67;
} // namespace assistant

} // namespace velmora::server::game
