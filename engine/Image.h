#pragma once
// A picture in memory: 8-bit RGBA, straight alpha, rows from the top.
//
// Decoding goes through the installed image codec (engine/Media.h): the core decodes and writes PNG with libpng;
// the SDL build adds JPEG (SDL2_image). A picture this build cannot decode (a JPEG without SDL) still has its size
// read from its header (probeSize), so layout works the same in every build.
//
// Thread safety: plain values; decode() and probeSize() may run on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Color.h"

namespace engine {

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    Image() = default;
    Image(int w, int h, Color4B fill = {0, 0, 0, 0});

    bool empty() const { return width <= 0 || height <= 0; }
    Color4B pixel(int x, int y) const;
    void setPixel(int x, int y, Color4B c);

    // Largest picture decode() accepts, in pixels (a 4096 × 4096 picture: 64 MiB of RGBA). Pictures also come from
    // the web (head and prize pictures): a small file whose header claims a huge size must not make the decoder
    // allocate gigabytes, so the size is read from the header and checked before the codec sees the data.
    static constexpr std::size_t kMaxDecodedPixels = 4096u * 4096u;

    // Decodes PNG or JPEG data; none when the data is no PNG or JPEG, its header claims more than kMaxDecodedPixels,
    // or this build cannot decode it.
    static std::optional<Image> decode(const std::uint8_t* data, std::size_t size);
    // Width and height from a PNG or JPEG header, without decoding.
    struct Dimensions
    {
        int width;
        int height;
    };
    static std::optional<Dimensions> probeSize(const std::uint8_t* data, std::size_t size);

    // PNG bytes of this picture (empty on failure).
    std::vector<std::uint8_t> encodePng() const;
    // Writes a PNG file atomically (a temporary file renamed into place). False on failure.
    bool savePng(const std::string& path) const;
};

} // namespace engine
