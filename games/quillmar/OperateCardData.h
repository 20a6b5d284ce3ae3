#pragma once
// OperateCardData: one exposed group of a seat (chi, peng, kan, ti, sao, pao), 12 bytes, the same on the wire (in the
// playing station record) and in memory.
//
// A new OperateCardData has bytes 0..5 zero, bCardList all 0xFF, byte 10 zero and bProvideSeat 255. A peng whose
// bCardCount is 2 is a peng whose taken card still lies in the provider's discard row: two cards show in the group
// until the same card turns up again and the group is completed to 3.
//
// Thread safety: a plain value.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/WireRecord.h"

#include <cstddef>
#include <cstdint>

namespace Quillmar {

struct OperateCardData
{
    std::uint8_t bOperateCard = 0; // the card the group is named after (taken card; repeated card of kan/ti/sao/pao)
    WireInt32 iOperateType{};      // tagOperateTypeEnum
    std::uint8_t bCardCount = 0;   // valid bytes in bCardList (2 to 4)
    // the group's cards; empty bytes 0xFF
    std::uint8_t bCardList[kMaxGroupCards] = {kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    std::uint8_t bReserved = 0;          // 0; never read
    std::uint8_t bProvideSeat = kNoSeat; // logic seat whose card was taken, 255 if none

    // The group as it is drawn, into out[0..3] (out must hold 4 bytes). out is filled with 0xFF and receives the first
    // bCardCount cards of bCardList (at most 4: a larger count from a peer never reads past the list). Then:
    //   for the table (forResult false):
    //     chi      bytes 0..2 are the list without the first bOperateCard, then bOperateCard (taken card last)
    //     peng     bCardCount copies of bOperateCard
    //     ti, ti long   0, 0, 0 and the first card (three face down, one face up)
    //     kan, sao, 106 bytes 0..2 face down (0); to the owner byte 2 shows the first card
    //     others   the copied cards
    //   for the results (forResult true): a peng shows bOperateCard at byte 2, so a peng of count 2 shows three cards.
    void GetCilentShowData(std::uint8_t* out, bool isOwner, bool forResult) const;
};

static_assert(sizeof(OperateCardData) == 12);
static_assert(offsetof(OperateCardData, bOperateCard) == 0);
static_assert(offsetof(OperateCardData, iOperateType) == 1);
static_assert(offsetof(OperateCardData, bCardCount) == 5);
static_assert(offsetof(OperateCardData, bCardList) == 6);
static_assert(offsetof(OperateCardData, bReserved) == 10);
static_assert(offsetof(OperateCardData, bProvideSeat) == 11);
static_assert(kIsWireRecord<OperateCardData>);

} // namespace Quillmar
