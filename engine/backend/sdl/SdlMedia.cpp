#include "engine/backend/sdl/SdlMedia.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "base/QMLog.h"
#include "engine/Media.h"

namespace engine::sdl {

namespace {

// Converts any surface to straight RGBA bytes.
std::optional<Image> imageFromSurface(SDL_Surface* surface)
{
    if (surface == nullptr) {
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr) {
        return std::nullopt;
    }
    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + static_cast<std::ptrdiff_t>(rgba->w) * 4,
                  image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

// An SDL_RWops that appends what is written to a vector.
Sint64 vectorSize(SDL_RWops* rw)
{
    return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1)->size());
}
Sint64 vectorSeek(SDL_RWops* rw, Sint64 offset, int whence)
{
    auto* pos = static_cast<Sint64*>(rw->hidden.unknown.data2);
    const Sint64 size = vectorSize(rw);
    Sint64 target = whence == RW_SEEK_SET ? offset : whence == RW_SEEK_CUR ? *pos + offset : size + offset;
    if (target < 0) {
        return -1;
    }
    *pos = target;
    return target;
}
size_t vectorRead(SDL_RWops*, void*, size_t, size_t)
{
    return 0;
}
size_t vectorWrite(SDL_RWops* rw, const void* data, size_t size, size_t count)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
    auto* pos = static_cast<Sint64*>(rw->hidden.unknown.data2);
    const size_t n = size * count;
    const auto at = static_cast<size_t>(*pos);
    if (out->size() < at + n) {
        out->resize(at + n);
    }
    std::memcpy(out->data() + at, data, n);
    *pos += static_cast<Sint64>(n);
    return count;
}
int vectorClose(SDL_RWops* rw)
{
    SDL_FreeRW(rw);
    return 0;
}

class SdlImageCodec final : public ImageCodec
{
public:
    std::optional<Image> decode(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard lock(mutex_);
        SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
        if (rw == nullptr) {
            return std::nullopt;
        }
        SDL_Surface* surface = IMG_Load_RW(rw, 1);
        auto image = imageFromSurface(surface);
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        return image;
    }

    bool encodePng(const Image& image, std::vector<std::uint8_t>& out) override
    {
        std::lock_guard lock(mutex_);
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height,
                                               32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) {
            return false;
        }
        out.clear();
        Sint64 pos = 0;
        SDL_RWops* rw = SDL_AllocRW();
        rw->size = vectorSize;
        rw->seek = vectorSeek;
        rw->read = vectorRead;
        rw->write = vectorWrite;
        rw->close = vectorClose;
        rw->hidden.unknown.data1 = &out;
        rw->hidden.unknown.data2 = &pos;
        const int rc = IMG_SavePNG_RW(surface, rw, 1);
        SDL_FreeSurface(surface);
        return rc == 0 && !out.empty();
    }

private:
    std::mutex mutex_;
};

class SdlFonts final : public FontRasterizer
{
public:
    ~SdlFonts() override
    {
        for (auto& [key, font] : fonts_) {
            TTF_CloseFont(font);
        }
    }

    float lineWidth(const std::string& utf8, const std::string& fontPath, float size) override
    {
        std::lock_guard lock(mutex_);
        TTF_Font* font = open(fontPath, size);
        if (font == nullptr) {
            return Media::builtinFontRasterizer()->lineWidth(utf8, fontPath, size);
        }
        int w = 0, h = 0;
        if (utf8.empty() || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) {
            return 0;
        }
        return static_cast<float>(w) * size / static_cast<float>(pointSize(size));
    }

    float lineHeight(const std::string& fontPath, float size) override
    {
        std::lock_guard lock(mutex_);
        TTF_Font* font = open(fontPath, size);
        if (font == nullptr) {
            return Media::builtinFontRasterizer()->lineHeight(fontPath, size);
        }
        return static_cast<float>(TTF_FontLineSkip(font)) * size / static_cast<float>(pointSize(size));
    }

    std::optional<Image> renderLine(const std::string& utf8, const std::string& fontPath, float size) override
    {
        if (utf8.empty()) {
            return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        TTF_Font* font = open(fontPath, size);
        if (font == nullptr) {
            return std::nullopt;
        }
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        auto image = imageFromSurface(surface);
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        return image;
    }

    bool drawsGlyphs() const override { return true; }

private:
    static int pointSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

    TTF_Font* open(const std::string& path, float size)
    {
        if (path.empty()) {
            return nullptr;
        }
        const auto key = std::make_pair(path, pointSize(size));
        auto it = fonts_.find(key);
        if (it != fonts_.end()) {
            return it->second;
        }
        TTF_Font* font = TTF_OpenFontIndex(path.c_str(), key.second, 0);
        if (font == nullptr) {
            QM::QMLog::logWarning("engine: font \"%s\" cannot be opened: %s", path.c_str(), TTF_GetError());
        }
        fonts_[key] = font; // a failure is remembered too, so it is reported once
        return font;
    }

    std::mutex mutex_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

} // namespace

bool installMedia()
{
    static bool installed = false;
    if (installed) {
        return true;
    }
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(wanted) & wanted) != wanted) {
        QM::QMLog::logWarning("engine: SDL2_image cannot start: %s", IMG_GetError());
        return false;
    }
    if (TTF_Init() != 0) {
        QM::QMLog::logWarning("engine: SDL2_ttf cannot start: %s", TTF_GetError());
        return false;
    }
    // Process-wide, never uninstalled: fonts stay open for the process.
    Media::shared().installImageCodec(std::make_shared<SdlImageCodec>());
    Media::shared().installFontRasterizer(std::make_shared<SdlFonts>());
    installed = true;
    return true;
}

} // namespace engine::sdl
