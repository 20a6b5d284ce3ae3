#pragma once
// A review sheet of the card table's pictures laid out on the felt: every card in its three sizes, the backs and
// frames, the operation buttons in their states, badges, heads, coins, the expressions, stamps, seals, titles, a few
// animation frames and the score font. At scale 2 the cards are drawn at 2× and the other pictures enlarged, as a
// large window shows them.
//
// Thread safety: pure function.

#include "tools/assetgen/Raster.h"

namespace quillmar {

assetgen::Canvas contactSheet(float scale);

// A 1280 × 800 table in the middle of a round, composed from the same pictures at the places the table screen puts
// them (seats, discard rows, groups, the hand, the current card, the operation bar, a word bursting in): for judging
// the pictures together before the screen exists.
assetgen::Canvas tableMock();

} // namespace quillmar
