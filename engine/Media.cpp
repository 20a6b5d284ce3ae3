#include "engine/Media.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "base/QMLog.h"
#include "engine/FileUtils.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// PNG pieces ---------------------------------------------------------------------------------------------------------

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Largest picture either codec accepts, per side, in pixels: a bigger header is refused before any allocation.
constexpr std::uint32_t kMaxSide = 16384;

std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const auto table = makeCrcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t getBe32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, crc32(out.data() + start, out.size() - start));
}

std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The built-in codec: writes RGBA PNGs with stored (uncompressed) deflate blocks, and reads PNGs whose deflate stream
// holds only stored blocks (the ones it and our asset tool write). Anything else is left to an installed codec.
class BuiltinCodec final : public ImageCodec
{
public:
    bool encodePng(const Image& image, std::vector<std::uint8_t>& out) override
    {
        if (image.empty() || static_cast<std::uint32_t>(image.width) > kMaxSide ||
            static_cast<std::uint32_t>(image.height) > kMaxSide) {
            return false;
        }
        const std::size_t row = static_cast<std::size_t>(image.width) * 4;
        std::vector<std::uint8_t> raw;
        raw.reserve((row + 1) * image.height);
        for (int y = 0; y < image.height; ++y) {
            raw.push_back(0); // filter: none
            const auto* p = image.rgba.data() + row * y;
            raw.insert(raw.end(), p, p + row);
        }
        std::vector<std::uint8_t> z = {0x78, 0x01};
        std::size_t pos = 0;
        do {
            const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
            const bool last = pos + n == raw.size();
            z.push_back(last ? 1 : 0);
            z.push_back(static_cast<std::uint8_t>(n & 0xFF));
            z.push_back(static_cast<std::uint8_t>(n >> 8));
            z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
            z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
            z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                     raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
            pos += n;
        } while (pos < raw.size());
        putBe32(z, adler32(raw.data(), raw.size()));

        out.assign(kSignature, kSignature + 8);
        std::vector<std::uint8_t> ihdr;
        putBe32(ihdr, static_cast<std::uint32_t>(image.width));
        putBe32(ihdr, static_cast<std::uint32_t>(image.height));
        ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filtering, no interlace
        putChunk(out, "IHDR", ihdr);
        putChunk(out, "IDAT", z);
        putChunk(out, "IEND", {});
        return true;
    }

    std::optional<Image> decode(const std::uint8_t* data, std::size_t size) override
    {
        if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
            return std::nullopt;
        }
        std::uint32_t width = 0, height = 0;
        int channels = 0;
        std::vector<std::uint8_t> z;
        std::size_t pos = 8;
        while (pos + 12 <= size) {
            const std::uint32_t length = getBe32(data + pos);
            if (length > size - pos - 12) {
                return std::nullopt;
            }
            const std::uint8_t* type = data + pos + 4;
            const std::uint8_t* body = data + pos + 8;
            if (std::memcmp(type, "IHDR", 4) == 0) {
                if (length != 13) {
                    return std::nullopt;
                }
                width = getBe32(body);
                height = getBe32(body + 4);
                const std::uint8_t depth = body[8], colour = body[9], interlace = body[12];
                if (depth != 8 || interlace != 0 || (colour != 6 && colour != 2) || width == 0 || height == 0 ||
                    width > kMaxSide || height > kMaxSide) {
                    return std::nullopt;
                }
                channels = colour == 6 ? 4 : 3;
            } else if (std::memcmp(type, "IDAT", 4) == 0) {
                z.insert(z.end(), body, body + length);
            } else if (std::memcmp(type, "IEND", 4) == 0) {
                break;
            }
            pos += 12 + length;
        }
        if (channels == 0 || z.size() < 2) {
            return std::nullopt;
        }
        // zlib header, then stored blocks only.
        std::vector<std::uint8_t> raw;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
        const std::size_t expected = (rowBytes + 1) * height;
        raw.reserve(expected);
        std::size_t i = 2;
        bool last = false;
        while (!last) {
            if (i + 5 > z.size()) {
                return std::nullopt;
            }
            const std::uint8_t header = z[i];
            last = (header & 1u) != 0;
            if (((header >> 1) & 3u) != 0) {
                return std::nullopt; // a compressed block: not ours
            }
            const std::size_t n = z[i + 1] | (std::size_t{z[i + 2]} << 8);
            const std::size_t nn = z[i + 3] | (std::size_t{z[i + 4]} << 8);
            if ((n ^ 0xFFFFu) != nn || i + 5 + n > z.size() || raw.size() + n > expected) {
                return std::nullopt;
            }
            raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(i + 5),
                       z.begin() + static_cast<std::ptrdiff_t>(i + 5 + n));
            i += 5 + n;
        }
        if (raw.size() != expected) {
            return std::nullopt;
        }
        Image image(static_cast<int>(width), static_cast<int>(height));
        std::vector<std::uint8_t> prev(rowBytes, 0), cur(rowBytes);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* line = raw.data() + y * (rowBytes + 1);
            const std::uint8_t filter = line[0];
            for (std::size_t x = 0; x < rowBytes; ++x) {
                const int a = x >= static_cast<std::size_t>(channels) ? cur[x - channels] : 0;
                const int b = prev[x];
                const int c = x >= static_cast<std::size_t>(channels) ? prev[x - channels] : 0;
                int v = line[1 + x];
                switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += paeth(a, b, c);
                    break;
                default:
                    return std::nullopt;
                }
                cur[x] = static_cast<std::uint8_t>(v & 0xFF);
            }
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* p = cur.data() + x * channels;
                image.setPixel(static_cast<int>(x), static_cast<int>(y),
                               {p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}});
            }
            prev.swap(cur);
        }
        return image;
    }
};

// The built-in metrics: no glyphs, sizes estimated so that layout is the same on every machine.
class EstimatedFonts final : public FontRasterizer
{
public:
    float lineWidth(const std::string& utf8, const std::string& /*fontPath*/, float size) override
    {
        float w = 0.0f;
        for (auto ch : utf8::split(utf8)) {
            w += utf8::decode(ch) < 0x80 ? size * 0.5f : size;
        }
        return w;
    }
    float lineHeight(const std::string& /*fontPath*/, float size) override { return size * 1.25f; }
    std::optional<Image> renderLine(const std::string&, const std::string&, float) override { return std::nullopt; }
    bool drawsGlyphs() const override { return false; }
};

bool isFile(const std::string& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Media& Media::shared()
{
    static Media instance;
    return instance;
}

Media::Media() : codec_(builtinImageCodec()), fonts_(builtinFontRasterizer()) {}

std::shared_ptr<ImageCodec> Media::builtinImageCodec()
{
    static auto codec = std::make_shared<BuiltinCodec>();
    return codec;
}

std::shared_ptr<FontRasterizer> Media::builtinFontRasterizer()
{
    static auto fonts = std::make_shared<EstimatedFonts>();
    return fonts;
}

void Media::installImageCodec(std::shared_ptr<ImageCodec> codec)
{
    codec_ = codec ? std::move(codec) : builtinImageCodec();
}

void Media::installFontRasterizer(std::shared_ptr<FontRasterizer> rasterizer)
{
    fonts_ = rasterizer ? std::move(rasterizer) : builtinFontRasterizer();
}

ImageCodec& Media::imageCodec()
{
    return *codec_;
}

FontRasterizer& Media::fontRasterizer()
{
    return *fonts_;
}

std::string Media::systemFontPath()
{
    static const std::string path = [] {
        if (const char* env = std::getenv("VELMORA_FONT"); env != nullptr && isFile(env)) {
            return std::string(env);
        }
        for (const char* candidate :
             {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            if (isFile(candidate)) {
                return std::string(candidate);
            }
        }
        QM::QMLog::logWarning("engine: no system font found; text is measured but not drawn");
        return std::string();
    }();
    return path;
}

std::string Media::resolveFont(const std::string& fontName)
{
    if (endsWith(fontName, ".ttf") || endsWith(fontName, ".ttc") || endsWith(fontName, ".otf")) {
        std::string full = FileUtils::shared().fullPathForFilename(fontName);
        if (!full.empty()) {
            return full;
        }
    }
    return systemFontPath();
}

} // namespace engine
