#include "games/quillmar/OperateCardData.h"

#include <algorithm>

namespace Quillmar {

void OperateCardData::GetCilentShowData(std::uint8_t* out, bool isOwner, bool forResult) const
{
    if (out == nullptr) {
        return;
    }
    std::fill(out, out + kMaxGroupCards, kEmptySlot);
    // The count comes from the server in the station record; never copy more than the list holds.
    const int count = std::min<int>(bCardCount, kMaxGroupCards);
    std::copy(bCardList, bCardList + count, out);

    const std::int32_t type = iOperateType;
    if (forResult) {
        if (type == OPERATE_PENG) {
            out[2] = bOperateCard;
        }
        return;
    }
    switch (type) {
    case OPERATE_CHI: {
        // The taken card is shown last: the other cards keep their order in front of it.
        std::uint8_t others[kMaxGroupCards];
        int otherCount = 0;
        bool skipped = false;
        for (int i = 0; i < std::min(count, 3); ++i) {
            if (!skipped && bCardList[i] == bOperateCard) {
                skipped = true;
                continue;
            }
            others[otherCount++] = bCardList[i];
        }
        otherCount = std::min(otherCount, 2);
        std::fill(out, out + kMaxGroupCards, kEmptySlot);
        std::copy(others, others + otherCount, out);
        out[otherCount] = bOperateCard;
        break;
    }
    case OPERATE_PENG:
        std::fill(out, out + kMaxGroupCards, kEmptySlot);
        std::fill(out, out + count, bOperateCard);
        break;
    case OPERATE_TI:
    case OPERATE_TI_LONG:
        out[0] = kFaceDownCard;
        out[1] = kFaceDownCard;
        out[2] = kFaceDownCard;
        out[3] = bCardList[0];
        break;
    case OPERATE_KAN:
    case OPERATE_SAO:
    case OPERATE_SAO_2:
        out[0] = kFaceDownCard;
        out[1] = kFaceDownCard;
        out[2] = isOwner ? bCardList[0] : kFaceDownCard;
        break;
    default:
        break;
    }
}

} // namespace Quillmar
