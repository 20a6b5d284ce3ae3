#pragma once
// EatCardData: one chi (吃) combination, 4 bytes, the same on the wire and in memory.
//
// A combination is named by its centre card and at most one of three flags: 二七十 (bEQS), 一五十 (bYWS) or the mixed
// form (two of the centre card and one of the same value in the other form); with no flag it is the run around the
// centre card. A new EatCardData is all zero; bCenterCard 0 means no combination.
//
// Thread safety: a plain value.

#include "games/quillmar/WireRecord.h"

#include <cstddef>
#include <cstdint>

namespace Quillmar {

struct EatCardData
{
    std::uint8_t bEQS = 0;        // 1: the combination 二七十 (2, 7, 10) of the form of bCenterCard
    std::uint8_t bYWS = 0;        // 1: the combination 一五十 (1, 5, 10) of the form of bCenterCard
    std::uint8_t bMixed = 0;      // 1: two cards of bCenterCard plus one of the same value in the other form
    std::uint8_t bCenterCard = 0; // the card that identifies the combination; 0 = no combination

    // Writes the combination's three cards to out[0..2] and returns 3; returns 0 without writing when bCenterCard is
    // not a real card. The flags are tested in the order bEQS, bYWS, bMixed; with none set the result is the run
    // bCenterCard − 1, bCenterCard, bCenterCard + 1. `out` must hold 3 bytes.
    int BuildCardList(std::uint8_t* out) const;

    friend bool operator==(const EatCardData&, const EatCardData&) = default;
};

static_assert(sizeof(EatCardData) == 4);
static_assert(offsetof(EatCardData, bEQS) == 0);
static_assert(offsetof(EatCardData, bYWS) == 1);
static_assert(offsetof(EatCardData, bMixed) == 2);
static_assert(offsetof(EatCardData, bCenterCard) == 3);
static_assert(kIsWireRecord<EatCardData>);

} // namespace Quillmar
