/*
 * Rasterises shapes into a float picture, pixel by pixel, and turns the result into an 8-bit
 * image. A shape is a function that gives the signed distance from a point to its edge, negative
 * inside. The solid and gradient fills all go through the one fill() that asks for a colour per
 * pixel, and that fill passes each covered pixel to blend(). Pixels stay premultiplied in the
 * buffer; at() divides the alpha out again, and toImage() reads through it.
 */
#include "tools/lobby/LobbyCanvas.h"

namespace lobbyart {

namespace {

// Unsigned arithmetic wraps, so negative coordinates work too. Only the low 24 bits are kept
// because a float holds them exactly; both 0 and 1 can come out.
float hash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// The slope is zero at t = 0 and t = 1, so neighbouring noise cells join without a visible crease.
float smooth(float t)
{
    return t * t * (3 - 2 * t);
}

} // namespace

float noise(float x, float y, std::uint32_t seed)
{
    // floor, not a plain cast, keeps the fraction in 0..1 left of zero: x = -0.25 gives cell -1
    // and fraction 0.75.
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const float tx = smooth(x - static_cast<float>(xi));
    const float ty = smooth(y - static_cast<float>(yi));
    const float a = hash(xi, yi, seed), b = hash(xi + 1, yi, seed);
    const float c = hash(xi, yi + 1, seed), d = hash(xi + 1, yi + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, std::uint32_t seed, int octaves)
{
    float sum = 0, weight = 0.5f, total = 0, f = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave shifts the seed so that the layers don't repeat one pattern. Dividing by the
        // summed weights (0.875 for three octaves) restores the 0..1 range; octaves must be at
        // least 1.
        sum += noise(x * f, y * f, seed + static_cast<std::uint32_t>(i) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        f *= 2;
    }
    return sum / total;
}

Box boxOf(const Canvas& c, float x, float y, float w, float h, float margin)
{
    return {std::max(0, static_cast<int>(std::floor(x - margin))),
            std::max(0, static_cast<int>(std::floor(y - margin))),
            std::min(c.width(), static_cast<int>(std::ceil(x + w + margin))),
            std::min(c.height(), static_cast<int>(std::ceil(y + h + margin)))};
}

void Canvas::blend(int x, int y, const Rgba& c, float coverage)
{
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
        return;
    }
    // The colour's own alpha and the edge coverage multiply: alpha 0.8 at coverage 0.5 blends as
    // 0.4.
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) {
        return;
    }
    float* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

// Unlike blend(), at() and set() don't check bounds, so the caller must stay inside the canvas.
Rgba Canvas::at(int x, int y) const
{
    const float* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    if (p[3] <= 0) {
        return {};
    }
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void Canvas::set(int x, int y, const Rgba& c)
{
    float* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
}

void Canvas::fill(const assetgen::Shape& shape, const ColourAt& colour, Box box)
{
    for (int y = std::max(0, box.y0); y < std::min(h_, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(w_, box.x1); ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // Edges are smoothed over one pixel: distance -0.5 gives full coverage, 0 gives half,
            // 0.5 gives none.
            const float coverage = std::clamp(0.5f - shape(fx, fy), 0.0f, 1.0f);
            if (coverage > 0) {
                blend(x, y, colour(fx, fy), coverage);
            }
        }
    }
}

void Canvas::fill(const assetgen::Shape& shape, const Rgba& colour, Box box)
{
    fill(
        shape, [&colour](float, float) { return colour; }, box);
}

void Canvas::vertical(const assetgen::Shape& shape, const Rgba& top, const Rgba& bottom, float y0, float y1, Box box)
{
    fill(
        shape, [&](float, float y) { return mix(top, bottom, y1 > y0 ? (y - y0) / (y1 - y0) : 0.0f); }, box);
}

void Canvas::radial(const assetgen::Shape& shape, const Rgba& centre, const Rgba& edge, float cx, float cy,
                    float radius, Box box)
{
    fill(
        shape, [&](float x, float y) { return mix(centre, edge, std::hypot(x - cx, y - cy) / radius); }, box);
}

void Canvas::shadow(const assetgen::Shape& shape, float dx, float dy, float blur, const Rgba& colour, Box box)
{
    // The distance field gives a blur for free: coverage falls off over `blur` pixels outside the edge.
    for (int y = std::max(0, box.y0); y < std::min(h_, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(w_, box.x1); ++x) {
            const float d = shape(x + 0.5f - dx, y + 0.5f - dy);
            // The ramp is centred on the edge: with blur 8 it is full 4 pixels inside and gone 4
            // pixels outside. Squaring it softens the tail.
            const float t = std::clamp(0.5f - d / std::max(blur, 1.0f), 0.0f, 1.0f);
            if (t > 0) {
                blend(x, y, colour, t * t);
            }
        }
    }
}

void Canvas::grain(const assetgen::Shape& shape, float amount, float scale, std::uint32_t seed, Box box)
{
    for (int y = std::max(0, box.y0); y < std::min(h_, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(w_, box.x1); ++x) {
            if (shape(x + 0.5f, y + 0.5f) > 0) {
                continue;
            }
            // Coarse noise gives up to ±amount and per-pixel noise up to half of that, so n stays
            // within ±1.5 · amount.
            const float n =
                (noise(x / scale, y / scale, seed) - 0.5f) * 2 * amount + (hash(x, y, seed + 7) - 0.5f) * amount;
            float* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
            for (int k = 0; k < 3; ++k) {
                // The upper limit is the pixel's alpha, since a premultiplied channel may not
                // exceed it.
                p[k] = std::clamp(p[k] * (1 + n), 0.0f, p[3]);
            }
        }
    }
}

engine::Image Canvas::toImage() const
{
    engine::Image out(w_, h_);
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            const Rgba c = at(x, y);
            auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            out.setPixel(x, y, {q(c.r), q(c.g), q(c.b), q(c.a)});
        }
    }
    return out;
}

} // namespace lobbyart
