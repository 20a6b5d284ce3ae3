/*
 * Builds shapes as closures that compute a distance for a point, and paints them into an image.
 * The combining functions take ownership of their operands and call them for each point, so shapes
 * nest freely. Painter samples a shape at every pixel centre, turns the distance into coverage and
 * blends the colour over what is already there, so later fills lie on top of earlier ones.
 */
#include "tools/Painter.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

Shape roundedRect(float x, float y, float w, float h, float radius)
{
    // hx and hy are half the size of the rectangle left after taking the radius off each side: 100
    // by 40 with radius 10 gives 40 and 10.
    const float cx = x + w / 2, cy = y + h / 2, hx = w / 2 - radius, hy = h / 2 - radius;
    return [=](float px, float py) {
        const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        // The root measures points beyond that inner rectangle and the min term those within it;
        // subtracting the radius rounds the corners.
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape circle(float cx, float cy, float r)
{
    return [=](float px, float py) { return std::hypot(px - cx, py - cy) - r; };
}

Shape capsule(float ax, float ay, float bx, float by, float width)
{
    return [=](float px, float py) {
        const float dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        // When both ends coincide, t stays 0 and the capsule becomes a circle, without a division
        // by zero.
        float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) - width / 2;
    };
}

Shape ellipse(float cx, float cy, float rx, float ry)
{
    // Approximate distance: good enough for one-pixel smoothing.
    return [=](float px, float py) {
        const float nx = (px - cx) / rx, ny = (py - cy) / ry;
        const float k = std::sqrt(nx * nx + ny * ny);
        return (k - 1.0f) * std::min(rx, ry);
    };
}

Shape unite(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape border(Shape s, float width)
{
    return [s = std::move(s), width](float x, float y) {
        const float d = s(x, y);
        // With width 3, a point at d = -1 gives max(-1, -2) = -1 and is in the band, while d = -5
        // gives max(-5, 2) = 2 and is outside it.
        return std::max(d, -(d + width));
    };
}

void Painter::blend(int x, int y, engine::Color4B c, float coverage)
{
    const float a = c.a / 255.0f * coverage;
    // Returning here also keeps oa above zero for the division in mix.
    if (a <= 0.0f) {
        return;
    }
    const engine::Color4B d = image_.pixel(x, y);
    const float da = d.a / 255.0f;
    const float oa = a + da * (1.0f - a);
    auto mix = [&](std::uint8_t s, std::uint8_t t) {
        // Colours are stored unmultiplied, so the weighted sum is divided by the resulting alpha.
        // At a = 0.5 over an opaque pixel, 200 over 100 gives 150.
        return static_cast<std::uint8_t>(std::lround((s * a + t * da * (1.0f - a)) / oa));
    };
    image_.setPixel(x, y,
                    {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<std::uint8_t>(std::lround(oa * 255))});
}

void Painter::fill(const Shape& shape, engine::Color4B colour)
{
    fillGradient(shape, colour, colour, 0, 1);
}

void Painter::fillGradient(const Shape& shape, engine::Color4B top, engine::Color4B bottom, float y0, float y1)
{
    for (int y = 0; y < image_.height; ++y) {
        const float t = y1 > y0 ? std::clamp((y + 0.5f - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
        auto lerp = [t](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
        };
        const engine::Color4B c(lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b),
                                lerp(top.a, bottom.a));
        for (int x = 0; x < image_.width; ++x) {
            // A centre exactly on the edge gets 0.5; half a pixel inside gives 1 and half a pixel
            // outside gives 0.
            const float coverage = std::clamp(0.5f - shape(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            blend(x, y, c, coverage);
        }
    }
}

} // namespace assetgen
