// Picture bytes from outside (downloaded head and prize pictures): the size probe and the core's PNG decoder (libpng)
// must survive any byte sequence, and a decoded picture must hold exactly width × height pixels, within the limit.

#include <cstddef>
#include <cstdint>

#include "engine/Image.h"
#include "engine/Media.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (auto dims = engine::Image::probeSize(data, size)) {
        if (dims->width <= 0 || dims->height <= 0) {
            __builtin_trap();
        }
    }
    if (auto image = engine::Media::builtinImageCodec()->decode(data, size)) {
        if (image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) {
            __builtin_trap();
        }
    }
    // The entry point screens use: the header's size is checked before any codec allocates by it.
    if (auto image = engine::Image::decode(data, size)) {
        const auto pixels = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
        if (pixels > engine::Image::kMaxDecodedPixels || image->rgba.size() != pixels * 4) {
            __builtin_trap();
        }
    }
    return 0;
}
