#pragma once
// The records the result screens read: CRoundEndData (one round's result) and CFinishEndData (the final tally of a
// private room). The table logic fills them from the server's messages and its own state; they are not on the wire.
//
// Thread safety: plain values.

#include "games/quillmar/CArray.h"
#include "games/quillmar/CardDefine.h"
#include "games/quillmar/GameMessage.h"
#include "games/quillmar/HandCardData.h"
#include "games/quillmar/OperateCardData.h"

#include <cstddef>
#include <cstdint>

namespace Quillmar {

struct CRoundEndData
{
    std::uint8_t bBankerSeat = kNoSeat;      // the banker's logic seat
    std::uint8_t bWinViewSeat = kNoSeat;     // view seat of the winner, 255 when bWinSeat is 4 or more
    std::uint8_t bProvideViewSeat = kNoSeat; // view seat of the provider when bZiMo is 0 and bProvideSeat < 4
    std::uint8_t bZiMo = 0;                  // copied from the message
    std::uint8_t bHuCard = 0;                // copied
    std::uint8_t bWinSeat = kNoSeat;         // copied (logic seat)
    std::uint8_t bProvideSeat = kNoSeat;     // copied (logic seat)
    std::int32_t iHuType = 0;                // copied
    std::int64_t iScore[kSeatCount]{};       // copied
    std::uint8_t bHandCard[kSeatCount][kHandColumns][kColumnRows]{}; // every seat's columns at the end of the round
    std::uint8_t bGroupCount[kSeatCount]{};                          // exposed groups per seat, at most 5
    std::uint8_t bGroupCard[kSeatCount][kRoundEndGroups][kMaxGroupCards]; // result display form; empty slots 0xFF
    std::int32_t iGroupType[kSeatCount][kRoundEndGroups]{};               // each group's tagOperateTypeEnum

    CRoundEndData() { Clear(); }

    // Seats 255, everything else 0, every group slot 0xFF.
    void Clear();

    // Copies bZiMo, bHuCard, bWinSeat, bProvideSeat, iHuType and iScore from the round-end message. The view seats
    // are the table logic's (they need its seat conversion).
    void SetFromMessage(const CMD_S_RoundEnd& message);

    // Copies a seat's columns. Does nothing for a seat outside 0..3.
    void SetSeatHand(int seat, const HandCardData& hand);

    // Stores the first five groups of a seat in their result display form (OperateCardData::GetCilentShowData with
    // the for-result flag) with their types; further groups are not carried. Does nothing for a seat outside 0..3.
    void SetSeatGroups(int seat, const CArray<OperateCardData>& groups, bool isOwner);
};

struct CFinishEndData
{
    static constexpr std::size_t kNickNameBytes = 128; // bytes of a nick name field, terminator included
    static constexpr std::size_t kNickNameCopied = 61; // bytes of the user's nick name copied into it, at most

    std::uint8_t bMySeat = kNoSeat;                // the local player's logic seat
    std::uint8_t bOwnerSeat = kNoSeat;             // the logic seat of the room's owner
    std::uint8_t bBoy[kSeatCount]{};               // per logic seat: the user's gender flag (selects the default head)
    char szNickName[kSeatCount][kNickNameBytes]{}; // per logic seat: GBK nick name, NUL-terminated
    std::uint8_t bHuCount[kSeatCount]{};
    std::uint8_t bBankerCount[kSeatCount]{};
    std::uint8_t bPaoCount[kSeatCount]{};
    std::int64_t iTotalScore[kSeatCount]{};

    // Seats 255, everything else 0.
    void Clear();

    // Copies the four tallies of the final-tally message.
    void SetFromRoomFinish(const CMD_S_RoomFinish& message);

    // Copies a nick name: at most kNickNameCopied bytes, ending at the first NUL or at `capacity` (the size of the
    // source field), and always terminated. `name` need only be valid during the call; nothing happens for a seat
    // outside 0..3 or a null name.
    void SetNickName(int seat, const char* name, std::size_t capacity);
};

} // namespace Quillmar
