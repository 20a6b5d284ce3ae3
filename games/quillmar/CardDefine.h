#pragma once
// The card game's encoding and the constants of its table: card bytes, seats, limits, operation types, hu types and
// game stations. Everything here is shared by the card rules, the table logic, the bots and the reference server.
//
// Index of this file
//   1. Card bytes
//   2. Seats
//   3. Table limits (one place; each with its unit)
//   4. Operation types (tagOperateTypeEnum)
//   5. Hu types (HU_TYPE) and the names the round result shows
//   6. Game stations
//
// Thread safety: constants and pure functions only; safe from any thread.

#include <cstddef>
#include <cstdint>

namespace Quillmar {

// ---------------------------------------------------------------------------------------------------------------------
// 1. Card bytes
//    0x01..0x0A the small cards 一..十, 0x11..0x1A the big cards 壹..拾 (value = low four bits, bit 4 = big form).
//    In a display list 0x00 is a card shown face down and 0xFF an empty slot; in a hand or count table 0x00 is no card.
// ---------------------------------------------------------------------------------------------------------------------
constexpr std::uint8_t kFaceDownCard = 0x00;
constexpr std::uint8_t kNoCard = 0x00;
constexpr std::uint8_t kEmptySlot = 0xFF;
constexpr std::uint8_t kBigFormBit = 0x10;

// The one real-card test every module uses: (byte AND 0xEF) − 1, taken as an unsigned number, is at most 9.
constexpr bool IsRealCard(std::uint8_t card)
{
    return static_cast<unsigned>(card & 0xEF) - 1u <= 9u;
}
// Value 1..10 of a real card (the low four bits).
constexpr std::uint8_t CardValue(std::uint8_t card)
{
    return static_cast<std::uint8_t>(card & 0x0F);
}
constexpr bool IsBigCard(std::uint8_t card)
{
    return (card & kBigFormBit) != 0;
}
// The same value in the other form (small <-> big).
constexpr std::uint8_t OtherFormOf(std::uint8_t card)
{
    return static_cast<std::uint8_t>(card ^ kBigFormBit);
}
// Form offset f of a card: 0 for a small card, 0x10 for a big one (f + value is the card).
constexpr std::uint8_t FormOf(std::uint8_t card)
{
    return static_cast<std::uint8_t>(card & kBigFormBit);
}

// ---------------------------------------------------------------------------------------------------------------------
// 2. Seats: logic seats 0..3 in the server's order; 255 means no seat. View seats (the local player is view seat 0)
//    are converted by the game-logic base of the room session.
// ---------------------------------------------------------------------------------------------------------------------
constexpr int kSeatCount = 4;
constexpr std::uint8_t kNoSeat = 0xFF;

constexpr bool IsValidSeat(int seat)
{
    return seat >= 0 && seat < kSeatCount;
}

// ---------------------------------------------------------------------------------------------------------------------
// 3. Table limits
// ---------------------------------------------------------------------------------------------------------------------
constexpr int kDeckCards = 80;           // cards: four of each of the 20 cards
constexpr int kCopiesPerCard = 4;        // cards of one byte in the deck
constexpr int kMaxHandCards = 15;        // cards in one seat's flat hand list
constexpr int kHandColumns = 15;         // columns of a seat's hand (HandCardData)
constexpr int kColumnRows = 4;           // cards in one hand column
constexpr int kMaxDiscardCards = 38;     // cards of one seat's discard row kept by the client
constexpr int kStationDiscardCards = 20; // cards of one seat's discard row in the playing station record
constexpr int kStationGroups = 7;        // exposed groups per seat in the playing station record
constexpr int kRoundEndGroups = 5;       // exposed groups per seat in the round result
constexpr int kMaxGroupCards = 4;        // cards in one exposed group (OperateCardData::bCardList)
constexpr int kMaxEatOptions = 6;        // chi options, and bi combinations, offered at one level
constexpr int kMaxEatCount = 3;          // EatCardData in one chi message (the chi and up to two bi)
constexpr int kMaxRemoveCards = 10;      // cards a chi or peng takes out of the taker's hand
constexpr int kCardCountTableSize = 27;  // entries of a count table indexed by card byte (1..10 and 17..26 used)
constexpr int kChiListRows = 10;         // rows of 3 bytes in which choice lists reach the screen
constexpr int kVoiceIdBytes = 256;       // bytes of a forwarded voice identifier, terminator included

// ---------------------------------------------------------------------------------------------------------------------
// 4. Operation types, a signed 32-bit integer on the wire.
// ---------------------------------------------------------------------------------------------------------------------
enum tagOperateTypeEnum : std::int32_t
{
    OPERATE_GUO = 1,        // 过: decline the offered chi, peng or hu
    OPERATE_CHI = 2,        // 吃: take the current card into a run or a chi combination
    OPERATE_PENG = 3,       // 碰: take the current card onto a pair in the hand
    OPERATE_HU = 4,         // 胡: win on the current card
    OPERATE_KAN = 100,      // 坎: three equal cards laid down from the hand by the server
    OPERATE_TI = 101,       // 提: four equal cards laid down from the hand by the server
    OPERATE_SAO = 102,      // 扫: three equal cards completed by a card from the wall
    OPERATE_PAO = 103,      // 跑: an exposed three completed to four with another seat's card
    OPERATE_TI_LONG = 104,  // 提龙: an exposed or hidden three completed to four with one's own card
    OPERATE_SAO_2 = 106,    // a second sao kind, shown and sounded exactly like OPERATE_SAO
    OPERATE_DIAN_PAO = -100 // never stored in a group; names the "dianpao" animation only
};

// ---------------------------------------------------------------------------------------------------------------------
// 5. Hu types. The round result names a hu type by its whole value: a value with two bits set has no name of its own.
// ---------------------------------------------------------------------------------------------------------------------
enum HU_TYPE : std::int32_t
{
    HU_PING = 0x0001,         // 平胡
    HU_TIAN = 0x0002,         // 天胡
    HU_DI = 0x0004,           // 地胡
    HU_XIAO_QI_DUI = 0x0008,  // 小七对
    HU_PENG = 0x0010,         // 碰胡
    HU_WEI = 0x0020,          // 煨胡
    HU_PENG_SAN_DA = 0x0040,  // 碰三大胡
    HU_PENG_SI_QING = 0x0080, // 碰四清胡
    HU_WEI_SAN = 0x0100,      // 煨三胡
    HU_WEI_SI_QING = 0x0200,  // 煨四清胡
    HU_PAO = 0x0400,          // 跑胡
    HU_TI = 0x0800,           // 提胡
    HU_ZHONG_ZHUANG = 0x1000, // 中庄胡
    HU_SHUANG_LONG = 0x2000,  // 双龙胡
    HU_PENG_WU_FU = 0x4000,   // 碰五福
    HU_WEI_WU_FU = 0x8000,    // 煨五福
    HU_BANKER_MARK = 0x10000  // no name; selects a result marker of its own on the banker's row
};

// The UTF-8 name the round result shows for a hu type: one of the sixteen names, or "错误胡牌" for any other value
// (0x10000 and combinations of bits included). The pointer is to a string literal and never null.
const char* GetHuTypeName(std::int32_t huType);

// ---------------------------------------------------------------------------------------------------------------------
// 6. Game stations: the table's phase, one byte.
// ---------------------------------------------------------------------------------------------------------------------
enum GameStation : std::uint8_t
{
    GS_FREE = 0,       // no round running; seats may get ready
    GS_SEND_CARD = 20, // cards dealt; the he-pai / fan-pai decisions of the deal are pending
    GS_PLAYING = 21,   // a round is being played
    GS_WAIT_NEXT = 22  // a round has ended; waiting for the seats to get ready again
};

} // namespace Quillmar
