#pragma once
// The busiest table the card game shows, built from engine parts with pictures made in code: the felt over the whole
// screen, four seat panels with round heads, names and scores, 4 × 38 discards and 4 × 7 groups of three small cards
// (atlas frames drawn at 0.4 scale), a hand of 15 cards, coins flying across the table, two frame animations, a
// glowing (additive) highlight and a turn timer that counts down.
//
// Thread safety: UI thread only.

#include "engine/Ptr.h"
#include "engine/Scene.h"

namespace bench {

// A new scene (the director's texture cache gets the pictures). Every moving part runs forever.
engine::Ptr<engine::Scene> makeTableLikeScene();

} // namespace bench
