#pragma once
// Surfaces and pieces every screen's pictures are made of, in the art direction's palette (tools/assetgen/Look.h):
// wood grain, felt, a vignette, the wooden 9-slice panel, bevelled buttons (gold, dark lacquer, grey, red) and round
// lacquer buttons. Generators of single screens build on these so the client looks like one product.
//
// Thread safety: pure functions on the caller's canvas.

#include <cstdint>

#include "engine/Image.h"
#include "tools/assetgen/Look.h"
#include "tools/assetgen/Raster.h"

namespace assetgen {

// Streaks along x (or y) that read as wood fibres: brightness varies by up to ±amount inside the mask.
void woodGrain(Canvas& c, const Mask& area, float amount, std::uint32_t seed, bool horizontal = true);
// Darkens towards the corners: nothing inside `inner` (a fraction of the half-diagonal), `strength` (0–1) at them.
void vignette(Canvas& c, float strength, float inner = 0.5f);

struct PanelStyle
{
    float radius = 22;             // outer corner radius
    float frame = 14;              // width of the wooden frame
    float shadow = 8;              // margin of the soft shadow round the panel (part of the picture)
    Rgba inner = look::kWoodInner; // the inner field: the dark translucent wood of dialogs
    bool goldLine = true;          // a thin gold line inside the frame
    std::uint32_t seed = 1;        // grain
};
// A dialog or panel: a dark wood frame, a translucent inner field, a gold line, a soft shadow; drawn for 9-slice.
engine::Image woodPanel(int width, int height, const PanelStyle& style = {});
// The cap inset (each side) that keeps a woodPanel's corners and frame unstretched.
inline float panelInset(const PanelStyle& style)
{
    return std::max(style.radius, style.frame + 4) + style.shadow + 2;
}

enum class ButtonKind
{
    Gold,    // confirm
    Dark,    // cancel, secondary
    Grey,    // disabled
    Lacquer, // red
};
// A bevelled rounded button; `pressed` is darker and sits 2 px lower, without its shadow. Its cap inset for
// 9-slice is buttonInset(height).
engine::Image button(int width, int height, ButtonKind kind, bool pressed);
inline float buttonInset(int height)
{
    return std::min(static_cast<float>(height) * 0.32f, 22.0f) + 6;
}

// A round lacquer button of the given colours with a gold rim (close buttons, round operation buttons).
engine::Image roundButton(int size, Rgba light, Rgba dark, bool pressed);

// Felt: a radial gradient from the centre colour to the edge colour, fine grain (±3 %) and a vignette.
engine::Image felt(int width, int height, Rgba centre, Rgba edge, std::uint32_t seed);

} // namespace assetgen
