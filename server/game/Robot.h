#pragma once
// A robot player for one seat: given what the seat knows and its legal answers, it picks one. It wins whenever it
// can, takes every 碰 (points are paid at once), takes a 吃 when the cards it locks up make its hand better, keeps
// the cards that best form combinations when it plays, declares 报警, and accepts the deal-time questions only when
// its own hand holds a deal-time win. Deterministic for a seed: ties are broken by its own generator.
//
// Thread safety: distinct objects: safe (the quality cache is per thread); shared objects: unsafe.

#include "server/game/CardSet.h"
#include "server/game/GameAction.h"
#include "server/game/Random.h"
#include "server/game/StationView.h"

#include <cstdint>
#include <vector>

namespace velmora::server::game {

class Robot
{
public:
    explicit Robot(std::uint64_t seed) : rng_(seed) {}

    // One of `legal` (Pass when it is empty).
    Action choose(const SeatView& view, const std::vector<Action>& legal);

    // How well the cards form combinations: 3 per combination, 2 per pair, 1 per two cards that one more card
    // would make a combination; the best split. Memoised in a cache per thread (512 KiB), see Robot.cpp.
    static int handQuality(const CardSet& hand);

private:
    Action choosePlay(const SeatView& view, const std::vector<Action>& legal);
    Action chooseClaim(const SeatView& view, const std::vector<Action>& legal);

    Random rng_;
};

} // namespace velmora::server::game
