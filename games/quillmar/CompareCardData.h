#pragma once
// CompareCardData: one chi option offered to the local player, with the bi (比) combinations the rules demand when
// the hand still holds the taken card after the chi. The card rules fill it (GameLogic::TrackOutEatCardList) and the
// chi lists of the table screen show it; it is not on the wire.
//
// Thread safety: a plain value.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/EatCardData.h"

#include <cstdint>

namespace Quillmar {

struct CompareCardData
{
    EatCardData EatCard{};                                 // the combination that takes the current card
    EatCardData BiCard1[kMaxEatOptions]{};                 // first-level bi combinations, the first bBiCount1 used
    EatCardData BiCard2[kMaxEatOptions][kMaxEatOptions]{}; // row k: second-level bi of BiCard1[k]; counts are kept
                                                           // by the card rules (GameLogic::iBiCount2)
    std::uint8_t bBiCount1 = 0;                            // entries in BiCard1; 0 = this chi needs no bi
};

} // namespace Quillmar
