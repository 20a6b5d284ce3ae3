#pragma once
// A deal: the fourteen cards of each seat and the wall in turning order (wall[0] is the card the banker shows).
// Made from a seed (a shuffled deck) or stacked for tests and replays.
//
// Thread safety: a plain value.

#include "server/game/GameConstants.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::server::game {

struct DealSpec
{
    std::array<std::vector<Card>, kSeatCount> hands{};
    std::vector<Card> wall;

    // Fourteen cards per seat, 24 in the wall, and each of the 20 faces exactly four times.
    bool valid() const;

    // The 80 cards shuffled with the seed (Fisher-Yates on our own generator) and dealt in seat order.
    static DealSpec shuffled(std::uint64_t seed);

    // A stacked deal: the given cards of each hand (at most fourteen) and the first cards of the wall; the cards
    // left over fill the hands and then the rest of the wall in an order shuffled with fillSeed. Nothing when the
    // given cards hold a face more than four times or a hand more than fourteen cards.
    static std::optional<DealSpec> stacked(const std::array<std::vector<Card>, kSeatCount>& hands,
                                           const std::vector<Card>& wallTop, std::uint64_t fillSeed = 1);
};

} // namespace velmora::server::game
