/*
 * Fills the records from which the round result and the final room tally are shown. For a round,
 * the message fields, each seat's hand and each seat's groups are stored by separate calls that
 * write separate fields, so those calls may come in any order, but after Clear, which resets them
 * all.
 */
#include "games/quillmar/ResultRecords.h"

#include <algorithm>
#include <cstring>

namespace Quillmar {

void CRoundEndData::Clear()
{
    bBankerSeat = kNoSeat;
    bWinViewSeat = kNoSeat;
    bProvideViewSeat = kNoSeat;
    bZiMo = 0;
    bHuCard = 0;
    bWinSeat = kNoSeat;
    bProvideSeat = kNoSeat;
    iHuType = 0;
    std::fill(std::begin(iScore), std::end(iScore), 0);
    std::memset(bHandCard, 0, sizeof bHandCard);
    std::memset(bGroupCount, 0, sizeof bGroupCount);
    // Empty slots cannot be 0 here, because 0 is a face-down card in the display form.
    std::memset(bGroupCard, kEmptySlot, sizeof bGroupCard);
    std::memset(iGroupType, 0, sizeof iGroupType);
}

void CRoundEndData::SetFromMessage(const CMD_S_RoundEnd& message)
{
    bZiMo = message.bZiMo;
    bHuCard = message.bHuCard;
    bWinSeat = message.bWinSeat;
    bProvideSeat = message.bProvideSeat;
    iHuType = message.iHuType;
    for (int i = 0; i < kSeatCount; ++i) {
        iScore[i] = message.iScore[i];
    }
}

void CRoundEndData::SetSeatHand(int seat, const HandCardData& hand)
{
    if (!IsValidSeat(seat)) {
        return;
    }
    std::memcpy(bHandCard[seat], hand.bCardData, sizeof bHandCard[seat]);
}

void CRoundEndData::SetSeatGroups(int seat, const CArray<OperateCardData>& groups, bool isOwner)
{
    if (!IsValidSeat(seat)) {
        return;
    }
    const int count = std::min(groups.GetSize(), kRoundEndGroups);
    // Wiping the seat's slots first means that a second call with fewer groups leaves nothing of
    // the earlier ones.
    std::memset(bGroupCard[seat], kEmptySlot, sizeof bGroupCard[seat]);
    std::memset(iGroupType[seat], 0, sizeof iGroupType[seat]);
    for (int g = 0; g < count; ++g) {
        const OperateCardData& group = groups.ElementAt(g);
        // With the for-result flag true, GetCilentShowData returns before it looks at isOwner, so
        // the stored cards are the same for either value.
        group.GetCilentShowData(bGroupCard[seat][g], isOwner, true);
        iGroupType[seat][g] = group.iOperateType;
    }
    // This is the number stored, not the number held: a seat with 6 groups gets 5.
    bGroupCount[seat] = static_cast<std::uint8_t>(count);
}

void CFinishEndData::Clear()
{
    *this = CFinishEndData{};
}

void CFinishEndData::SetFromRoomFinish(const CMD_S_RoomFinish& message)
{
    for (int i = 0; i < kSeatCount; ++i) {
        bHuCount[i] = message.bHuCount[i];
        bBankerCount[i] = message.bBankerCount[i];
        bPaoCount[i] = message.bPaoCount[i];
        iTotalScore[i] = message.iTotalScore[i];
    }
}

void CFinishEndData::SetNickName(int seat, const char* name, std::size_t capacity)
{
    if (!IsValidSeat(seat) || name == nullptr) {
        return;
    }
    const std::size_t limit = std::min(capacity, kNickNameCopied);
    std::size_t length = 0;
    // The length is tested before the byte is read, so a name that fills its field without a NUL
    // is not read past capacity.
    while (length < limit && name[length] != '\0') {
        ++length;
    }
    // Zeroing all 128 bytes removes a longer earlier name and provides the terminator, as at most
    // 61 bytes are copied over it.
    std::memset(szNickName[seat], 0, kNickNameBytes);
    std::memcpy(szNickName[seat], name, length);
}

} // namespace Quillmar
