/*
 * Gives an in-memory RGBA picture its pixel access, header probing, decoding and PNG saving,
 * leaving the compression work to the codec installed in Media. Encoded bytes pass through
 * probeSize() first, and decode() calls the codec only once that has yielded an acceptable size.
 * In the other direction savePng() writes what encodePng() returns, with an empty vector as the
 * sign of failure between them. Pixel access relies on rgba holding width * height * 4 bytes, so
 * code that changes one of the three fields must keep the others in step.
 */
#include "engine/Image.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "engine/Media.h"

namespace engine {

Image::Image(int w, int h, Color4B fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Color4B Image::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {0, 0, 0, 0};
    }
    // Rows are stored without padding: in a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 +
    // 1) * 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Image::setPixel(int x, int y, Color4B c)
{
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
}

std::optional<Image> Image::decode(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size == 0) {
        return std::nullopt;
    }
    // Only PNG and JPEG, and only of a size we are willing to hold, reach the codec (which allocates by the header).
    const std::optional<Dimensions> dims = probeSize(data, size);
    // A JPEG header can claim up to 65535 x 65535, whose product overflows int, hence the casts.
    // Exactly 4096 x 4096 still passes.
    if (!dims || static_cast<std::size_t>(dims->width) * static_cast<std::size_t>(dims->height) > kMaxDecodedPixels) {
        return std::nullopt;
    }
    return Media::shared().imageCodec().decode(data, size);
}

namespace {

std::uint32_t be32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, since a top byte of 0x80 or more would otherwise
    // reach the sign bit of int. Bytes 00 00 01 2C give 300.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

std::optional<Image::Dimensions> Image::probeSize(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    // PNG: the signature, then the IHDR chunk with width and height (big-endian) at offsets 16 and 20.
    if (size >= 24 && std::memcmp(data, kPngSignature, 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        const std::uint32_t w = be32(data + 16);
        const std::uint32_t h = be32(data + 20);
        // The upper bound also keeps the casts to int below from going negative.
        if (w == 0 || h == 0 || w > 16384 || h > 16384) {
            return std::nullopt;
        }
        return Dimensions{static_cast<int>(w), static_cast<int>(h)};
    }
    // JPEG: walk the segments to the first start-of-frame marker (C0..CF except C4, C8, CC).
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
        std::size_t i = 2;
        while (i + 4 <= size) {
            if (data[i] != 0xFF) {
                return std::nullopt;
            }
            const std::uint8_t marker = data[i + 1];
            if (marker == 0xFF) {
                ++i; // fill byte
                continue;
            }
            // The length counts its own two bytes but not the marker, so a value below 2 is
            // malformed. With 00 10 at i = 2, the next marker is at 2 + 2 + 16 = 20.
            const std::size_t length = (std::size_t{data[i + 2]} << 8) | data[i + 3];
            if (length < 2) {
                return std::nullopt;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                // Marker, length and sample precision take five bytes, then height and width two
                // each, height first.
                if (i + 9 > size) {
                    return std::nullopt;
                }
                const int h = (data[i + 5] << 8) | data[i + 6];
                const int w = (data[i + 7] << 8) | data[i + 8];
                if (w <= 0 || h <= 0) {
                    return std::nullopt;
                }
                return Dimensions{w, h};
            }
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> Image::encodePng() const
{
    std::vector<std::uint8_t> out;
    // A codec that fails midway may leave partial bytes in out; clearing them keeps empty as the
    // failure sign.
    if (empty() || !Media::shared().imageCodec().encodePng(*this, out)) {
        out.clear();
    }
    return out;
}

bool Image::savePng(const std::string& path) const
{
    const std::vector<std::uint8_t> bytes = encodePng();
    if (bytes.empty() || path.empty()) {
        return false;
    }
    // The temporary file sits in the target's directory because rename() cannot cross file
    // systems; the process id keeps two processes from sharing one name.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        // The stream lives in its own block so that it is closed before the rename.
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        if (!file) {
            return false;
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace engine
