/*
 * Converts between PNG bytes and 8-bit RGBA images through libpng's simplified API. Both
 * directions fill a zeroed png_image, set its version and make two calls: decoding reads the
 * header and then the pixels, encoding asks for the size and then writes.
 */
#include "engine/PngCodec.h"

#include <png.h>

#include <cstring>

namespace engine {

std::optional<Image> PngCodec::decode(const std::uint8_t* data, std::size_t size)
{
    // The length test comes first because the signature check reads eight bytes.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return std::nullopt;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data, size) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    // The header has been read, no pixel memory yet: a picture larger than we hold is refused here.
    if (png.width == 0 || png.height == 0 ||
        static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height) > kMaxPixels) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // A row stride of 0 means tightly packed rows, which is how Image holds them. libpng releases
    // its own state when this call ends, so the success path needs no free.
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

bool PngCodec::encodePng(const Image& image, std::vector<std::uint8_t>& out)
{
    out.clear();
    // libpng gets no buffer length and trusts width and height, so the pixel buffer must match
    // them: 256 x 256 needs 262144 bytes.
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // First call: the size of the file; second call: the file.
    if (png_image_write_to_memory(&png, nullptr, &bytes, 0, image.rgba.data(), 0, nullptr) == 0 || bytes == 0) {
        png_image_free(&png);
        return false;
    }
    out.resize(bytes);
    // bytes goes in as the room available and comes back as the length written, hence the second
    // resize.
    if (png_image_write_to_memory(&png, out.data(), &bytes, 0, image.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        out.clear();
        return false;
    }
    out.resize(bytes);
    return true;
}

} // namespace engine
