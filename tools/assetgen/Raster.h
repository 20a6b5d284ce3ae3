#pragma once
// Float canvases for the asset tools: premultiplied RGBA pixels, coverage masks made from shapes
// (tools/assetgen/Shape.h) or glyphs (tools/assetgen/GlyphPainter.h), and the operations a finished look needs —
// paints (solid, linear and radial gradients), blurred soft shadows, outlines by dilation, value-noise grain,
// brightness modulation (wood, vignettes), compositing of canvases with a tint. Pixel (0, 0) is the top left; a
// pixel's centre is at (x + 0.5, y + 0.5).
//
// Everything is computed in floats in a fixed order with our own hash noise (no library random numbers), so the same
// calls give the same bytes on every machine.
//
// Thread safety: plain values.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Image.h"
#include "tools/assetgen/Shape.h"

namespace assetgen {

struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0; // straight (not premultiplied), 0–1
};

// 0–255 channels to a colour; `alpha` multiplies the colour's own alpha.
Rgba rgba(engine::Color4B c, float alpha = 1.0f);
Rgba rgbaHex(std::uint32_t rgb, float alpha = 1.0f); // 0xRRGGBB
Rgba mix(Rgba a, Rgba b, float t);
constexpr Rgba kOpaqueWhite{1, 1, 1, 1};

// The colour at a pixel centre.
using Paint = std::function<Rgba(float x, float y)>;
Paint solid(Rgba c);
// From `c0` at y0 to `c1` at y1 (clamped).
Paint linearY(float y0, Rgba c0, float y1, Rgba c1);
// From `c0` at (x0, y0) to `c1` at (x1, y1) along that line (clamped).
Paint linear(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1);
// From `inner` at the centre to `outer` at distance r (clamped); `power` shapes the fall-off (1: linear).
Paint radial(float cx, float cy, float r, Rgba inner, Rgba outer, float power = 1.0f);

// Coverage 0–1 per pixel, the canvas's size.
struct Mask
{
    int width = 0;
    int height = 0;
    std::vector<float> a;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), a(static_cast<std::size_t>(w) * h, 0.0f) {}
    float at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : a[static_cast<std::size_t>(y) * width + x];
    }
};

// The shape's coverage, edges smoothed over one pixel; `supersample` > 1 samples each pixel n × n times (for thin
// or sharp-cornered shapes).
Mask shapeMask(const Shape& shape, int w, int h, int supersample = 1);
Mask blurred(const Mask& m, float radius);       // approximately Gaussian (three box passes), radius ≈ 2σ
Mask dilated(const Mask& m, float radius);       // grown by `radius` pixels (a round outline's mask)
Mask shifted(const Mask& m, float dx, float dy); // moved (bilinear)
Mask united(const Mask& a, const Mask& b);       // max
Mask intersected(const Mask& a, const Mask& b);  // product
Mask inverted(const Mask& m);
Mask minus(const Mask& a, const Mask& b); // a × (1 − b)
Mask scaledMask(const Mask& m, float factor);

// Smooth value noise in [−1, 1]: `cell` pixels per lattice step, `seed` picks the pattern.
float valueNoise(float x, float y, float cell, std::uint32_t seed);
// Integer hash noise in [0, 1) for pixel (x, y).
float hashNoise(int x, int y, std::uint32_t seed);

class Canvas
{
public:
    Canvas() = default;
    Canvas(int w, int h);

    int width() const { return width_; }
    int height() const { return height_; }

    // Source over: the paint, its coverage times `opacity`.
    void fill(const Mask& mask, const Paint& paint, float opacity = 1.0f);
    void fill(const Shape& shape, const Paint& paint, float opacity = 1.0f)
    {
        fill(shapeMask(shape, width_, height_), paint, opacity);
    }
    // Adds light: colour × coverage added to the pixels (a glow); alpha grows as for source over.
    void add(const Mask& mask, const Paint& paint, float opacity = 1.0f);
    // Source over of another canvas with its top left at (x, y) (bilinear at fractional positions), scaled by `scale`,
    // its colour multiplied by `tint` (a tinted blit).
    void draw(const Canvas& src, float x, float y, float opacity = 1.0f, float scale = 1.0f, Rgba tint = kOpaqueWhite);
    // A soft shadow of a mask: blurred, shifted, in `colour`, drawn below what is there (destination over).
    void shadowUnder(const Mask& mask, float dx, float dy, float blur, Rgba colour);
    // Multiplies the colour channels by (1 + amount × noise) where the canvas has paint: grain of paper or felt.
    void grain(float amount, float cell, std::uint32_t seed);
    // Multiplies the colour channels by factor(x, y) at each pixel centre (alpha unchanged): wood fibres, vignettes.
    void modulate(const std::function<float(float x, float y)>& factor);
    // Keeps the pixels inside the mask only (alpha × coverage).
    void clip(const Mask& mask);
    // Coverage of the canvas's alpha.
    Mask alpha() const;
    // Every pixel's alpha multiplied by `factor`.
    void fade(float factor);

    // Half the size, each pixel the mean of four (drawing at 2× and halving smooths fine detail).
    Canvas halved() const;
    engine::Image toImage() const;
    static Canvas fromImage(const engine::Image& image);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<float> px_; // premultiplied r, g, b, a
};

} // namespace assetgen
