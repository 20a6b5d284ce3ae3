// The gallery's backdrop: an ink-wash landscape at dusk (layered hills fading into mist under a pale moon), the
// lobby's palette behind translucent panels.

#include <cmath>

#include "tools/assetgen/Generators.h"
#include "tools/assetgen/Look.h"
#include "tools/assetgen/Materials.h"

namespace assetgen {

namespace {

engine::Image landscape(int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Canvas c(width, height);
    c.fill(everywhere(), [h](float, float y) {
        const float t = y / h;
        return t < 0.55f ? mix(hex(0x1B2A2E), hex(0x2E3F3C), t / 0.55f)
                         : mix(hex(0x2E3F3C), hex(0x151C1A), (t - 0.55f) / 0.45f);
    });
    // A pale moon with a halo.
    const Mask moon = shapeMask(circle(w * 0.78f, h * 0.2f, h * 0.065f), width, height, 2);
    c.fill(blurred(moon, h * 0.1f), solid(hex(0xF3E6C8, 0.35f)));
    c.fill(moon, radial(w * 0.77f, h * 0.19f, h * 0.07f, hex(0xF8F0DC, 0.92f), hex(0xD9CBA8, 0.8f)));
    // Ranges of hills, far to near: each a ridge line of value noise, darker as it comes closer, with mist rising
    // from its foot.
    struct Range
    {
        float base, height, cell;
        Rgba ink;
        std::uint32_t seed;
    };
    const Range ranges[] = {
        {0.52f, 0.26f, 260, hex(0x3E524C, 0.6f), 21},
        {0.64f, 0.24f, 200, hex(0x2C3D38, 0.75f), 22},
        {0.76f, 0.22f, 150, hex(0x1C2926, 0.88f), 23},
        {0.90f, 0.18f, 110, hex(0x111917, 0.98f), 24},
    };
    for (const Range& r : ranges) {
        const float base = h * r.base, amp = h * r.height, cell = r.cell;
        const std::uint32_t seed = r.seed;
        const Shape hills(
            [=](float x, float y) {
                // Three octaves of the ridge, in [0, 1].
                const float n =
                    0.5f + 0.5f * (0.6f * valueNoise(x, 0, cell, seed) + 0.3f * valueNoise(x, 0, cell / 2, seed + 1) +
                                   0.1f * valueNoise(x, 0, cell / 4, seed + 2));
                return (base - amp * n) - y;
            },
            {0, base - amp, w, h});
        c.fill(hills, linearY(base - amp, r.ink, base + amp * 0.6f, shade(r.ink, 0.6f)));
        const float mistTop = base - amp * 0.3f, mistBottom = base + amp * 0.5f;
        c.fill(rect(0, mistTop, w, mistBottom - mistTop), [=](float, float y) {
            const float t = (y - mistTop) / (mistBottom - mistTop);
            return hex(0xC9C4B0, 0.12f * (t < 0.65f ? t / 0.65f : (1 - t) / 0.35f));
        });
    }
    // A slow mottling of the paper, no per-pixel grain: the backdrop is a screen's size and should stay small.
    c.modulate(
        [](float x, float y) { return 1.0f + 0.035f * valueNoise(x, y, 90, 31) + 0.015f * valueNoise(x, y, 23, 32); });
    vignette(c, 0.45f, 0.4f);
    return c.toImage();
}

} // namespace

void addGalleryAssets(Catalogue& c)
{
    c.picture("gallery/res/bg.png", [] { return landscape(1280, 800); });
}

} // namespace assetgen
