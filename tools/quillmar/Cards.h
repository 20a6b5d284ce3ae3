#pragma once
// The cards of the table: one design in three sizes (LOOK.md "Cards"). A frame holds the card with a transparent
// margin for its baked shadow; the card's centre is the frame's centre, so the screen places frames by their centre.
//
// Thread safety: pure functions (the glyph painters are per thread).

#include <cstdint>
#include <string>

#include "tools/assetgen/Raster.h"

namespace quillmar {

enum class CardSize
{
    Small = 1,  // "min": discard rows, group rows, results
    Medium = 2, // "mid": the hand, the deal, flying groups, the chi lists
    Large = 3,  // "max": the current card
};

struct CardGeometry
{
    const char* prefix; // frame name prefix
    int width, height;  // the frame at 1×
    float margin;       // transparent margin on every side (the shadow falls into it)
    float visible;      // the card's upper part that stays visible when the next card overlaps it (frame y)
};

const CardGeometry& geometry(CardSize size);

// The frame name of a card byte at a size: "mid0x01.png"; a byte that is not a real card is the back, "…0x00.png".
std::string frameName(std::uint8_t card, CardSize size);

// The card (or the back, for 0x00) at `scale` × its 1× size.
assetgen::Canvas drawCard(std::uint8_t card, CardSize size, float scale = 1.0f);

// The 105 × 269 glow frames behind a large card: turned up or shown (gold), played (ivory).
assetgen::Canvas drawCardFrame(bool played, float scale = 1.0f);

// The wall: a short stack of card backs, 92 × 118.
assetgen::Canvas drawCardBox(float scale = 1.0f);

} // namespace quillmar
