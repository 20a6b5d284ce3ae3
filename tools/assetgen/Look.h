#pragma once
// The palette and type of the art direction (the team's LOOK page), as constants and ready styles, so that every
// generator draws in the same colours: felt, card face and back, vermilion and ink characters, gold, dark wood
// panels, text on dark.
//
// Thread safety: constants and pure functions.

#include <algorithm>
#include <cstdint>

#include "tools/assetgen/Raster.h"
#include "tools/assetgen/TextPainter.h"

namespace assetgen {

// A colour written as in the art direction, #RRGGBB: hex(0x2E6B4A).
constexpr Rgba hex(std::uint32_t rgb, float alpha = 1.0f)
{
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}
constexpr Rgba withAlpha(Rgba c, float alpha)
{
    return {c.r, c.g, c.b, alpha};
}
// Brighter (factor > 1) or darker (< 1), alpha kept.
constexpr Rgba shade(Rgba c, float factor)
{
    return {std::min(1.0f, c.r * factor), std::min(1.0f, c.g * factor), std::min(1.0f, c.b * factor), c.a};
}

namespace look {

// Felt (centre → edge, radial).
constexpr Rgba kFeltCentre = hex(0x2E6B4A);
constexpr Rgba kFeltEdge = hex(0x173B29);
// Card face (top → bottom) and its border; the back.
constexpr Rgba kIvoryTop = hex(0xF4ECD8);
constexpr Rgba kIvoryBottom = hex(0xE9DDC2);
constexpr Rgba kCardBorder = hex(0x8C7A5B);
constexpr Rgba kLacquer = hex(0x8E2A22);
constexpr Rgba kBackGold = hex(0xC9A04A);
// Characters.
constexpr Rgba kVermilion = hex(0xC0281E);
constexpr Rgba kInk = hex(0x1E1B18);
// Gold (titles, scores, frames): a gradient with a dark outline.
constexpr Rgba kGoldLight = hex(0xE8C15A);
constexpr Rgba kGoldDark = hex(0xB8862B);
constexpr Rgba kGoldOutline = hex(0x3A2408);
// Panels and dialogs: a dark wood frame round an inner field at 92 % opacity.
constexpr Rgba kWood = hex(0x3B2616);
constexpr Rgba kWoodInner = hex(0x241812, 0.92f);
// Gains and losses.
constexpr Rgba kGain = hex(0xFAAA5A);
constexpr Rgba kLoss = hex(0xFF5A5A);
// Text on dark, and secondary text.
constexpr Rgba kTextOnDark = hex(0xF3E6C8);
constexpr Rgba kTextSecondary = hex(0xBFAF8E);

// Gold brush lettering with a dark outline and a soft shadow (titles, scores, operation words).
inline TextStyle goldBrush(float size)
{
    TextStyle s;
    s.font = "brush";
    s.size = size;
    s.top = kGoldLight;
    s.bottom = kGoldDark;
    s.outline = kGoldOutline;
    s.outlineWidth = std::max(1.5f, size / 22.0f);
    s.shadow = hex(0x000000, 0.55f);
    s.shadowDy = std::max(1.0f, size / 24.0f);
    s.shadowBlur = std::max(1.0f, size / 20.0f);
    return s;
}

// Text on dark panels in the system font.
inline TextStyle onDark(float size)
{
    TextStyle s;
    s.size = size;
    s.top = kTextOnDark;
    s.bottom = kTextOnDark;
    return s;
}

} // namespace look

} // namespace assetgen
