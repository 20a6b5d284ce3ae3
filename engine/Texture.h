#pragma once
// A picture that sprites draw: its size and, where this build has them, its pixels.
//
// A texture may know its size without its pixels (a picture whose format this build cannot decode: it lays out but
// draws nothing), or make its pixels only when first drawn (text labels: no glyph is drawn until a frame or a
// screenshot needs it). setImage() replaces the pixels in place, so every sprite showing the texture shows the new
// picture (the head picture that a download replaces).
//
// Renderers draw from premultiplied levels (levels()): level 0 is the picture with its colours multiplied by their
// alpha; a texture marked mipmapped (setMipmapped: card faces drawn at 0.3–0.5 scale) has its level 0 padded to
// power-of-two sides by repeating its last column and row (OpenGL ES 2 mipmaps only such textures) and halved levels
// below it down to 1 × 1, each texel the average of four. Both renderers sample the same levels, so a small card
// looks the same in the window and in a screenshot. The levels are made on first use and again after setImage().
//
// Thread safety: UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Ptr.h"

namespace engine {

class Texture
{
public:
    using Producer = std::function<std::optional<Image>()>;

    static Ptr<Texture> create(Image image);
    static Ptr<Texture> createSized(int width, int height);
    static Ptr<Texture> createLazy(int width, int height, Producer producer);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

    // The pixels, made now for a lazy texture; none when unknown.
    const Image* image() const;
    bool hasKnownPixels() const { return image_.has_value(); }

    void setImage(Image image);

    // Sampled through mipmaps when drawn smaller than its size. Set before the texture is first drawn, or the levels
    // are made again.
    void setMipmapped(bool mipmapped);
    bool isMipmapped() const { return mipmapped_; }

    // Changes whenever the pixels or the mipmap setting change (renderers that keep a copy compare it).
    std::uint64_t revision() const { return revision_; }

    struct Levels
    {
        // Premultiplied RGBA; levels[0] is width × height (padded to powers of two when mipmapped).
        std::vector<Image> levels;
        // Every pixel has alpha 255: drawn unblended, as a plain copy, where nothing else makes it see-through.
        bool opaque = false;
    };
    // The premultiplied levels of the pixels; none when the pixels are unknown.
    const Levels* levels() const;
    // Frees the levels (a renderer that copied them to the GPU needs them no more); they are made again when asked.
    void releaseLevels() const { levels_.reset(); }

    Texture(int width, int height);

private:
    int width_;
    int height_;
    bool mipmapped_ = false;
    std::uint64_t revision_;
    mutable std::optional<Image> image_;
    mutable Producer producer_;
    mutable std::optional<Levels> levels_;
};

} // namespace engine
