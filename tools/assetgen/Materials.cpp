/*
 * Paints the shared surfaces of the interface: wooden panels, buttons and felt. Each picture is
 * built on a Canvas from shapes turned into masks and filled layer by layer, later fills lying
 * over earlier ones, so the order of the calls is part of the look. Grain and vignette scale what
 * is already painted and must follow the fill they act on. Panels and buttons keep a margin inside
 * the requested size for their shadow.
 */
#include "tools/assetgen/Materials.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {

// One colour of a gradient, at a position from 0 to 1. stopsY() needs at least one stop, in
// ascending order, with the first at 0.
struct Stop
{
    float at;
    Rgba colour;
};

// A vertical paint through several stops.
Paint stopsY(float y0, float y1, std::vector<Stop> stops)
{
    // The stops are moved into the closure because the paint outlives this call.
    return [=, stops = std::move(stops)](float, float y) {
        // Clamping holds the end colours beyond y0 and y1; an empty range gives t = 0 instead of a
        // division by zero.
        const float t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].at) {
                const float span = stops[i].at - stops[i - 1].at;
                // t is rescaled to the stretch between two stops: with stops at 0 and 0.46, t =
                // 0.23 mixes them half and half.
                return mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1.0f);
            }
        }
        return stops.back().colour;
    };
}

struct ButtonColours
{
    std::vector<Stop> body;
    Rgba edge;
    Rgba rim; // the thin light line inside the edge
};

// Every body changes quickly between 0.46 and 0.54, which reads as a crease across the middle: 4
// pixels on a body 50 high.
ButtonColours coloursOf(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Gold:
        return {{{0, hex(0xFBE9A8)}, {0.46f, look::kGoldLight}, {0.54f, hex(0xD6A43C)}, {1, look::kGoldDark}},
                look::kGoldOutline,
                hex(0xFFF4C8, 0.65f)};
    case ButtonKind::Dark:
        return {{{0, hex(0x6E4630)}, {0.46f, hex(0x4C2E1C)}, {0.54f, look::kWood}, {1, hex(0x22140B)}},
                hex(0x120905),
                withAlpha(look::kBackGold, 0.75f)};
    case ButtonKind::Grey:
        return {{{0, hex(0xA8A092)}, {0.46f, hex(0x8C8478)}, {0.54f, hex(0x7A7368)}, {1, hex(0x5A544C)}},
                hex(0x2C2824),
                hex(0xE6E0D4, 0.4f)};
    case ButtonKind::Lacquer:
        return {{{0, hex(0xC85040)}, {0.46f, hex(0xA63428)}, {0.54f, look::kLacquer}, {1, hex(0x5A1812)}},
                hex(0x280A06),
                withAlpha(look::kBackGold, 0.8f)};
    }
    return {};
}

} // namespace

void woodGrain(Canvas& c, const Mask& area, float amount, std::uint32_t seed, bool horizontal)
{
    c.modulate([&](float x, float y) {
        // The mask is read at the whole pixel, and its coverage scales the effect, so the grain
        // fades out along soft edges.
        const float k = area.at(static_cast<int>(x), static_cast<int>(y));
        if (k <= 0) {
            return 1.0f;
        }
        // u runs along the fibres and v across them; swapping the two turns the grain.
        const float u = horizontal ? x : y, v = horizontal ? y : x;
        // Long thin fibres, bent a little by a slow field, over a faint mottling.
        const float bend = valueNoise(u, v, 60.0f, seed + 7) * 5.0f;
        // Scaling u by 0.05 stretches the noise twenty times along the grain, which makes fibres
        // of it. The seed offsets keep the three noise fields from repeating each other.
        const float fibres = valueNoise(u * 0.05f, (v + bend) * 1.0f, 1.6f, seed);
        const float mottle = valueNoise(u, v, 24.0f, seed + 3);
        return 1.0f + amount * k * (0.75f * fibres + 0.25f * mottle);
    });
}

void vignette(Canvas& c, float strength, float inner)
{
    const float cx = static_cast<float>(c.width()) / 2, cy = static_cast<float>(c.height()) / 2;
    // Half the diagonal, so r is 1 at the corners whatever the picture's proportions.
    const float half = std::hypot(cx, cy);
    c.modulate([=](float x, float y) {
        const float r = std::hypot(x - cx, y - cy) / half;
        // Nothing darkens within `inner`, which must stay below 1. With strength 0.35 and inner
        // 0.55, r = 0.775 gives t = 0.5 and a factor of 0.9125; a corner gets 0.65.
        const float t = std::clamp((r - inner) / (1.0f - inner), 0.0f, 1.0f);
        return 1.0f - strength * t * t;
    });
}

engine::Image woodPanel(int width, int height, const PanelStyle& style)
{
    const float m = style.shadow;
    // The shadow's margin comes off both sides: a width of 200 with a shadow of 10 leaves a panel
    // 180 wide.
    const float w = static_cast<float>(width) - 2 * m, h = static_cast<float>(height) - 2 * m;
    const float f = style.frame;
    const Shape outer = roundedRect(m, m, w, h, style.radius);
    // The inner corners are tighter than the outer ones but never below 3: radius 14 with a frame
    // of 10 gives 8.
    const Shape inner = roundedRect(m + f, m + f, w - 2 * f, h - 2 * f, std::max(3.0f, style.radius - f * 0.6f));
    // The frame is a ring with the inner field cut out; wood painted across the whole panel would
    // show through the translucent field.
    const Mask frameMask = shapeMask(subtract(outer, inner), width, height);
    const Mask innerMask = shapeMask(inner, width, height);

    Canvas c(width, height);
    // The frame: dark wood, warmer at the top, with fibres, a bevel of light above and shade below.
    c.fill(frameMask, stopsY(m, m + h, {{0, hex(0x62402A)}, {0.5f, hex(0x4A2F1C)}, {1, hex(0x2C1A0E)}}));
    woodGrain(c, frameMask, 0.22f, style.seed);
    c.fill(shapeMask(border(grow(outer, -1.5f), 1.5f), width, height),
           linearY(m, hex(0xD0A878, 0.55f), m + h * 0.5f, hex(0xD0A878, 0.0f)));
    c.fill(shapeMask(border(grow(inner, f * 0.2f), f * 0.2f), width, height), solid(hex(0x000000, 0.35f)));
    c.fill(shapeMask(border(outer, 1.5f), width, height), solid(hex(0x140A04)));
    if (style.goldLine) {
        c.fill(shapeMask(border(grow(inner, f * 0.5f), 1.3f), width, height),
               linearY(m, withAlpha(look::kGoldLight, 0.85f), m + h, withAlpha(look::kGoldDark, 0.85f)));
    }
    // The inner field: translucent, shaded under the frame's top edge.
    c.fill(innerMask, solid(style.inner));
    c.fill(innerMask, linearY(m + f, hex(0x000000, 0.35f), m + f + 22, hex(0x000000, 0.0f)));
    // Drawn after the inner field, so that this dark line covers the seam between field and frame.
    c.fill(shapeMask(border(grow(inner, 1.0f), 1.5f), width, height), solid(hex(0x120904, 0.9f)));
    // The shadow is cast by the whole outer shape, not the ring, and its drop and blur grow with
    // the margin: 7 and 16 for a margin of 20.
    c.shadowUnder(shapeMask(outer, width, height), 0, m * 0.35f, m * 0.8f, hex(0x000000, 0.6f));
    return c.toImage();
}

engine::Image button(int width, int height, ButtonKind kind, bool pressed)
{
    const ButtonColours colours = coloursOf(kind);
    const float m = 4; // room for the shadow
    const float dy = pressed ? 2.0f : 0.0f;
    // The extra 2 pixels of height are the room for the pressed shift: at height 60 the body spans
    // 4 to 54, or 6 to 56 when pressed, and the lower margin stays at least 4.
    const float w = static_cast<float>(width) - 2 * m, h = static_cast<float>(height) - 2 * m - 2;
    // The corners follow the height up to a limit: a body 50 high gets a radius of 16, and from
    // about 69 it stays at 22.
    const float r = std::min(h * 0.32f, 22.0f);
    const float top = m + dy;
    const Shape body = roundedRect(m, top, w, h, r);
    const Mask bodyMask = shapeMask(body, width, height);
    std::vector<Stop> stops = colours.body;
    if (pressed) {
        for (auto& s : stops) {
            s.colour = shade(s.colour, 0.84f);
        }
    }
    Canvas c(width, height);
    c.fill(bodyMask, stopsY(top, top + h, stops));
    // The gloss on the upper half, the rim light inside the edge, a darker lip at the bottom.
    c.fill(shapeMask(roundedRect(m + 5, top + 3, w - 10, h * 0.42f, r * 0.8f), width, height),
           linearY(top, hex(0xFFFFFF, pressed ? 0.15f : 0.3f), top + h * 0.45f, hex(0xFFFFFF, 0)));
    c.fill(shapeMask(border(grow(body, -2.0f), 1.3f), width, height),
           linearY(top, colours.rim, top + h, withAlpha(colours.rim, 0.1f)));
    // The intersection keeps only the part of the band below 60 % of the height, so the lip does
    // not run round the top.
    c.fill(shapeMask(intersect(border(grow(body, -1.0f), 3.0f), rect(0, top + h * 0.6f, static_cast<float>(width), h)),
                     width, height),
           solid(hex(0x000000, 0.18f)));
    c.fill(shapeMask(border(body, 2.0f), width, height), solid(colours.edge));
    // A pressed button casts no shadow; with the shift and the darker colours it looks pushed in.
    if (!pressed) {
        c.shadowUnder(bodyMask, 0, 2.5f, 3.5f, hex(0x000000, 0.55f));
    }
    return c.toImage();
}

engine::Image roundButton(int size, Rgba light, Rgba dark, bool pressed)
{
    const float s = static_cast<float>(size);
    // At size 64 the radius is 28; pressed, the centre moves to 33.5 and the disc ends at 61.5,
    // still inside the picture.
    const float cx = s / 2, r = s / 2 - 4, cy = s / 2 + (pressed ? 1.5f : 0.0f);
    const float k = pressed ? 0.85f : 1.0f;
    const Shape disc = circle(cx, cy, r);
    const Mask discMask = shapeMask(disc, size, size, 2);
    Canvas c(size, size);
    // The gradient's centre sits up and to the left of the disc's, as if lit from there, and its
    // longer reach of 1.6 radii carries the shading across the far side.
    c.fill(discMask, radial(cx - r * 0.3f, cy - r * 0.35f, r * 1.6f, shade(light, k), shade(dark, 0.8f * k)));
    // The gold ring is 2.5 wide up to size 50 and grows from there, reaching 5 at size 100.
    c.fill(shapeMask(ring(cx, cy, r - std::max(2.5f, s / 20), r), size, size, 2),
           linearY(cy - r, look::kGoldLight, cy + r, look::kGoldDark));
    c.fill(shapeMask(border(disc, 1.2f), size, size, 2), solid(look::kGoldOutline));
    c.fill(shapeMask(ellipse(cx, cy - r * 0.45f, r * 0.62f, r * 0.36f), size, size),
           linearY(cy - r * 0.8f, hex(0xFFFFFF, pressed ? 0.18f : 0.32f), cy - r * 0.1f, hex(0xFFFFFF, 0)));
    if (!pressed) {
        c.shadowUnder(discMask, 0, 2, 3, hex(0x000000, 0.55f));
    }
    return c.toImage();
}

engine::Image felt(int width, int height, Rgba centre, Rgba edge, std::uint32_t seed)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    Mask all(width, height);
    // Full coverage everywhere, so the fill reaches every pixel and the felt has no margin.
    std::fill(all.a.begin(), all.a.end(), 1.0f);
    // The light centre lies a little above the middle: for 800 × 600 it is at (400, 270) with a
    // radius of 500. The vignette below is centred on the picture itself.
    c.fill(all, radial(w / 2, h * 0.45f, std::hypot(w, h) * 0.5f, centre, edge, 1.3f));
    c.grain(0.03f, 48.0f, seed);
    vignette(c, 0.35f, 0.55f);
    return c.toImage();
}

} // namespace assetgen
