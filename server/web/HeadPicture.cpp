/*
 * Draws a round portrait pixel by pixel and packs it into a PNG file. png() picks colours from a
 * hash of the user id, then lays shapes back to front over a shaded backdrop, turning each shape's
 * signed distance into a blend with cover() and mix(). The finished RGBA buffer goes to
 * encodePng(), which compresses the rows with zlib and wraps them in chunks. Nothing changes
 * between calls, so equal arguments give the same picture.
 */
#include "server/web/HeadPicture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmora::server {

namespace {

struct Colour
{
    float r, g, b;
};

// Takes 0xRRGGBB and scales each part to 0..1; bits above the lowest 24 are ignored.
Colour hex(std::uint32_t v)
{
    return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f};
}

// t = 0 gives a and t = 1 gives b. The clamp keeps the result between the two, which the
// conversion to bytes in png() needs.
Colour mix(Colour a, Colour b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Highest byte first, as PNG wants its numbers: 96 becomes 00 00 00 60.
void appendU32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

// The length counts the data alone, but the checksum covers type and data, so those two are joined
// first.
void chunk(std::string& out, const char* type, const std::string& data)
{
    appendU32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    appendU32(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Coverage of a pixel by a shape given as a signed distance (negative inside), smoothed over one pixel.
float cover(float distance)
{
    // On the edge (0) the pixel is half covered; from -0.5 inwards it is full, from 0.5 outwards
    // untouched.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

} // namespace

// Expects width * height * 4 bytes with no padding between rows. The result is empty when zlib
// fails.
std::string HeadPicture::encodePng(const std::uint8_t* rgba, int width, int height)
{
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        raw.append(reinterpret_cast<const char*>(rgba + static_cast<std::size_t>(y) * width * 4),
                   static_cast<std::size_t>(width) * 4);
    }
    // packedSize goes in as the room available and comes back as the bytes used, hence the resize
    // afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendU32(header, static_cast<std::uint32_t>(width));
    appendU32(header, static_cast<std::uint32_t>(height));
    // The length is spelled out because a C string would end at the first zero byte, after two of
    // the five.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

std::string HeadPicture::png(std::int32_t userId, bool male)
{
    // Colours chosen by the id: the same player always gets the same head.
    static const std::array<std::uint32_t, 6> kBackdrops = {0x9FC3C9, 0xE9C3B8, 0xB9C99F, 0xC9B59F, 0xA9B3D9, 0xD9C9A0};
    static const std::array<std::uint32_t, 6> kClothes = {0x2F5D8A, 0x8E2A22, 0x2F6F4A, 0x6A4A8A, 0x8A5A2E, 0x3A3F8F};
    static const std::array<std::uint32_t, 4> kHair = {0x2B1D16, 0x3A2418, 0x4A3020, 0x1E1B18};
    // The unsigned product wraps, which is well defined, and scatters neighbouring ids. The shifts
    // let the three choices vary separately. Id 1 gives 2654435761, and % 6 = 1 picks the second
    // backdrop.
    const auto h = static_cast<std::uint32_t>(userId) * 2654435761u;
    const Colour backdrop = hex(kBackdrops[h % kBackdrops.size()]);
    const Colour cloth = hex(kClothes[(h >> 8) % kClothes.size()]);
    const Colour hair = hex(kHair[(h >> 16) % kHair.size()]);
    const Colour skin = hex(male ? 0xF1C9A5 : 0xF6D2B4);
    const float s = static_cast<float>(kSize);
    const float c = s / 2;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            Colour px = mix(backdrop, hex(0x000000), 0.25f * (fy / s));
            // Each call covers what is there already, so the order of the calls is the layering.
            auto paint = [&px](Colour colour, float coverage) { px = mix(px, colour, coverage); };
            // Long hair behind the head for the women's heads.
            if (!male) {
                // The scaled hypot is 1 on the ellipse's rim; times 27 minus 27 it is 0 there and
                // negative inside, roughly in pixels.
                paint(hair, cover(std::hypot((fx - c) / 27.0f, (fy - 50) / 34.0f) * 27.0f - 27.0f));
            }
            // Shoulders, the neck, the face, the hair on top.
            paint(cloth, cover(std::hypot((fx - c) / 38.0f, (fy - 102) / 32.0f) * 32.0f - 32.0f));
            paint(mix(skin, hex(0x000000), 0.12f),
                  cover(std::max(std::fabs(fx - c) - 7.0f, std::fabs(fy - 62) - 9.0f)));
            paint(skin, cover(std::hypot((fx - c) / 18.0f, (fy - 43) / 21.0f) * 18.0f - 18.0f));
            const float cap = std::hypot((fx - c) / 21.0f, (fy - 31) / 14.0f) * 14.0f - 14.0f;
            // max() intersects two shapes: the cap's ellipse is kept only above y = 33, which
            // leaves the face free.
            paint(hair, cover(std::max(cap, fy - 33.0f)));
            // Eyes and a smile.
            for (const float side : {-1.0f, 1.0f}) {
                paint(hex(0x2A1D16), cover(std::hypot(fx - (c + side * 6.5f), fy - 44) - 2.0f));
            }
            // A ring of radius 5, 1.8 thick; the max() below keeps only its part under y = 49.5,
            // the curve of the mouth.
            const float smile = std::fabs(std::hypot(fx - c, fy - 47) - 5.0f) - 0.9f;
            paint(hex(0xA85A4A), cover(std::max(smile, 49.5f - fy)));
            // Round: transparent outside the circle.
            const float alpha = cover(std::hypot(fx - c, fy - c) - (c - 1));
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(px.r * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(px.g * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(px.b * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return encodePng(rgba.data(), kSize, kSize);
}

} // namespace velmora::server
