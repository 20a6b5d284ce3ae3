/*
 * Decodes pictures into straight RGBA and puts that decoder into the shared Media. Data that
 * begins with the PNG signature goes to the libpng codec without the lock; other data goes through
 * SDL2_image under the mutex, and the surface is then converted and copied. installMedia() starts
 * SDL2_image before it hands the codec over, so decoding through the codec cannot run ahead of
 * that start.
 */
#include "engine/backend/sdl/SdlMedia.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <mutex>
#include <vector>

#include "base/QMLog.h"
#include "engine/Media.h"
#include "engine/PngCodec.h"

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
        // SDL may pad its rows, so pitch can be larger than w * 4; Image is packed, hence one copy
        // per row.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + static_cast<std::ptrdiff_t>(rgba->w) * 4,
                  image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

// JPEG through SDL2_image; PNG (reading and writing) through the core's codec.
class SdlImageCodec final : public ImageCodec
{
public:
    std::optional<Image> decode(const std::uint8_t* data, std::size_t size) override
    {
        // The signature test reads eight bytes, so shorter data must not reach it.
        if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
            return png_.decode(data, size);
        }
        std::lock_guard lock(mutex_);
        SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
        if (rw == nullptr) {
            return std::nullopt;
        }
        // The 1 has SDL2_image close rw, on failure too; a null surface then becomes nullopt.
        SDL_Surface* surface = IMG_Load_RW(rw, 1);
        auto image = imageFromSurface(surface);
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        return image;
    }

    bool encodePng(const Image& image, std::vector<std::uint8_t>& out) override { return png_.encodePng(image, out); }

private:
    PngCodec png_;
    std::mutex mutex_;
};

} // namespace

bool installMedia()
{
    static bool installed = false;
    if (installed) {
        return true;
    }
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    // IMG_Init returns the formats it has ready, and both are required. On failure `installed`
    // stays false, so a later call tries again.
    if ((IMG_Init(wanted) & wanted) != wanted) {
        QM::QMLog::logWarning("engine: SDL2_image cannot start: %s", IMG_GetError());
        return false;
    }
    Media::shared().installImageCodec(std::make_shared<SdlImageCodec>()); // process-wide, never uninstalled
    installed = true;
    return true;
}

} // namespace engine::sdl
