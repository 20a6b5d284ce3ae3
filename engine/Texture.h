#pragma once
// A picture that sprites draw: its size and, where this build has them, its pixels.
//
// A texture may know its size without its pixels (a picture whose format this build cannot decode: it lays out but
// draws nothing), or make its pixels only when first drawn (text labels: no glyph is drawn until a frame or a
// screenshot needs it). setImage() replaces the pixels in place, so every sprite showing the texture shows the new
// picture (the head picture that a download replaces).
//
// Thread safety: UI thread only.

#include <functional>
#include <optional>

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

    Texture(int width, int height) : width_(width), height_(height) {}

private:
    int width_;
    int height_;
    mutable std::optional<Image> image_;
    mutable Producer producer_;
};

} // namespace engine
