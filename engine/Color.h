/*
 * Plain colour values with and without alpha, and a rounded product that multiplies two colours
 * channel by channel.
 */
#pragma once
// Colours of the scene graph: 8-bit channels, straight (not premultiplied) alpha.
//
// Thread safety: plain values.

#include <cstdint>

namespace engine {

struct Color3B
{
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(std::uint8_t ar, std::uint8_t ag, std::uint8_t ab) : r(ar), g(ag), b(ab) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B
{
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(std::uint8_t ar, std::uint8_t ag, std::uint8_t ab, std::uint8_t aa) : r(ar), g(ag), b(ab), a(aa)
    {}
    constexpr Color4B(Color3B c, std::uint8_t aa) : r(c.r), g(c.g), b(c.b), a(aa) {}
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr Color3B rgb() const { return {r, g, b}; }
};

// Channel product of two 8-bit values, rounded (255 * 255 = 255).
constexpr std::uint8_t mul8(std::uint8_t x, std::uint8_t y)
{
    // Adding 127 before the division rounds to the nearest value: 200 * 201 is 40200, which plain
    // division would cut to 157, while 40327 / 255 gives 158. The largest sum, 65152, still gives
    // 255, so the cast loses nothing.
    return static_cast<std::uint8_t>((static_cast<unsigned>(x) * y + 127) / 255);
}

// White leaves the other colour exactly as it is and black turns it black, since mul8(x, 255) is x
// and mul8(x, 0) is 0.
constexpr Color3B operator*(Color3B x, Color3B y)
{
    return {mul8(x.r, y.r), mul8(x.g, y.g), mul8(x.b, y.b)};
}

} // namespace engine
