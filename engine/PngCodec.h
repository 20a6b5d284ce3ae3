#pragma once
// The core's picture codec, on libpng: decodes any PNG (palette, grey, 16-bit and interlaced pictures are turned
// into 8-bit RGBA) and writes compressed RGBA PNGs. It needs no SDL, so the headless backend, the bots and the asset
// tool read and write the same files as the window. JPEG is not decoded here (the SDL build adds SDL2_image for it);
// Image::probeSize still reads a JPEG's size from its header.
//
// Output is deterministic: the same picture gives the same bytes (no time chunk, fixed compression settings), so
// generated resources do not change from build to build.
//
// Thread safety: stateless; decode() and encodePng() may run on any thread at once (libpng's simplified API keeps
// all state in the call).

#include "engine/Media.h"

namespace engine {

class PngCodec final : public ImageCodec
{
public:
    // Largest picture decode() makes, in pixels, whatever the header claims (the header is read before any pixel
    // memory is allocated). Callers that take pictures from outside check Image::kMaxDecodedPixels before as well.
    static constexpr std::size_t kMaxPixels = Image::kMaxDecodedPixels;

    std::optional<Image> decode(const std::uint8_t* data, std::size_t size) override;
    bool encodePng(const Image& image, std::vector<std::uint8_t>& out) override;
};

} // namespace engine
