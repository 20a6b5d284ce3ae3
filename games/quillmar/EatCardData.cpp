#include "games/quillmar/EatCardData.h"

#include "games/quillmar/CardDefine.h"

namespace Quillmar {

int EatCardData::BuildCardList(std::uint8_t* out) const
{
    if (out == nullptr || !IsRealCard(bCenterCard)) {
        return 0;
    }
    const std::uint8_t f = FormOf(bCenterCard);
    if (bEQS != 0) {
        out[0] = static_cast<std::uint8_t>(f + 2);
        out[1] = static_cast<std::uint8_t>(f + 7);
        out[2] = static_cast<std::uint8_t>(f + 10);
    } else if (bYWS != 0) {
        out[0] = static_cast<std::uint8_t>(f + 1);
        out[1] = static_cast<std::uint8_t>(f + 5);
        out[2] = static_cast<std::uint8_t>(f + 10);
    } else if (bMixed != 0) {
        out[0] = bCenterCard;
        out[1] = OtherFormOf(bCenterCard);
        out[2] = bCenterCard;
    } else {
        // A run around the centre. The server names runs by their middle card, so a centre of value 1 or 10 is no
        // run; its neighbours are still written as they come out (0x00, 0x0B, 0x10, 0x1B), none of them a real card.
        out[0] = static_cast<std::uint8_t>(bCenterCard - 1);
        out[1] = bCenterCard;
        out[2] = static_cast<std::uint8_t>(bCenterCard + 1);
    }
    return 3;
}

} // namespace Quillmar
