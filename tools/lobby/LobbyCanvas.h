#pragma once
// The lobby art's canvas: a float RGBA picture (premultiplied) that shapes of tools/Painter.h are filled into, with
// the fills the lobby's look needs: solid, vertical and radial gradients, a colour per pixel, wood grain, paper grain
// and a soft drop shadow. Fills take a bounding box so that small shapes on big pictures stay cheap. Pixel (0, 0) is
// the top left.
//
// Thread safety: plain values.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Color.h"
#include "engine/Image.h"
#include "tools/assetgen/Shape.h"

namespace lobbyart {

struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0; // straight (not premultiplied), 0..1

    static Rgba of(engine::Color4B c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
    static Rgba hex(std::uint32_t rgb, float alpha = 1.0f)
    {
        return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
    }
    Rgba withAlpha(float alpha) const { return {r, g, b, alpha}; }
};

inline Rgba mix(const Rgba& a, const Rgba& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Smooth value noise in [0, 1], repeatable for a seed.
float noise(float x, float y, std::uint32_t seed);
// Sum of `octaves` noises of doubling frequency, in [0, 1].
float fbm(float x, float y, std::uint32_t seed, int octaves);

struct Box
{
    int x0, y0, x1, y1; // x1, y1 exclusive
};

class Canvas
{
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(width) * height * 4, 0.0f) {}

    int width() const { return w_; }
    int height() const { return h_; }
    Box all() const { return {0, 0, w_, h_}; }

    // "Over" blending of a straight colour with coverage.
    void blend(int x, int y, const Rgba& c, float coverage);
    Rgba at(int x, int y) const;
    void set(int x, int y, const Rgba& c);

    using ColourAt = std::function<Rgba(float x, float y)>;
    void fill(const assetgen::Shape& shape, const ColourAt& colour, Box box);
    void fill(const assetgen::Shape& shape, const Rgba& colour, Box box);
    void fill(const assetgen::Shape& shape, const Rgba& colour) { fill(shape, colour, all()); }
    void vertical(const assetgen::Shape& shape, const Rgba& top, const Rgba& bottom, float y0, float y1, Box box);
    void radial(const assetgen::Shape& shape, const Rgba& centre, const Rgba& edge, float cx, float cy, float radius,
                Box box);
    // A soft shadow of the shape: its coverage blurred by `blur` pixels, moved by (dx, dy), in `colour`.
    void shadow(const assetgen::Shape& shape, float dx, float dy, float blur, const Rgba& colour, Box box);
    // Multiplies the colour of every covered pixel by 1 ± amount · noise (paper or felt grain).
    void grain(const assetgen::Shape& shape, float amount, float scale, std::uint32_t seed, Box box);

    engine::Image toImage() const;

private:
    int w_, h_;
    std::vector<float> px_; // premultiplied
};

// The box of a rounded rectangle (or any shape) at x, y of size w × h, grown by `margin` and kept inside the canvas.
Box boxOf(const Canvas& c, float x, float y, float w, float h, float margin = 2.0f);

} // namespace lobbyart
