/*
 * Holds a picture's pixels and derives from them, on demand, the premultiplied levels that
 * renderers draw. Pixels come from an image, from a producer run on first need, or not at all.
 * Pixels, mipmap setting, levels and revision are tied together: a change to either of the first
 * two drops the levels, takes a new revision and marks the scene.
 */
#include "engine/Texture.h"

#include <algorithm>
#include <atomic>

#include "engine/Node.h"

namespace engine {

namespace {

// Revisions are unique across textures, so a renderer that keys its copies by address never mistakes a new texture
// at a reused address for the old one.
std::uint64_t nextRevision()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Coordinates past the picture are clamped to its last column and row: 5 × 3 padded to 8 × 4
// repeats column 4 in columns 5 to 7 and row 2 in row 3. The image must not be empty.
Image premultiplied(const Image& image, int width, int height)
{
    Image out(width, height);
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(y, image.height - 1);
        const std::uint8_t* src = &image.rgba[static_cast<std::size_t>(sy) * image.width * 4];
        std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = src + static_cast<std::size_t>(std::min(x, image.width - 1)) * 4;
            const std::uint8_t a = p[3];
            dst[x * 4 + 0] = mul8(p[0], a);
            dst[x * 4 + 1] = mul8(p[1], a);
            dst[x * 4 + 2] = mul8(p[2], a);
            dst[x * 4 + 3] = a;
        }
    }
    return out;
}

Image halved(const Image& level)
{
    const int w = std::max(1, level.width / 2), h = std::max(1, level.height / 2);
    Image out(w, h);
    // A side of 1 cannot be halved, so its step is 1 and the same texel is read twice: 8 × 1
    // becomes 4 × 1.
    const int sx = level.width > 1 ? 2 : 1, sy = level.height > 1 ? 2 : 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* r0 = &level.rgba[static_cast<std::size_t>(y * sy) * level.width * 4];
        const std::uint8_t* r1 = &level.rgba[static_cast<std::size_t>(y * sy + sy - 1) * level.width * 4];
        std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            const int x0 = x * sx * 4, x1 = (x * sx + sx - 1) * 4;
            for (int c = 0; c < 4; ++c) {
                // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42 and give 11. Four times
                // 255 still gives 255.
                dst[x * 4 + c] = static_cast<std::uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
            }
        }
    }
    return out;
}

int powerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n) {
        p *= 2;
    }
    return p;
}

} // namespace

Texture::Texture(int width, int height) : width_(width), height_(height), revision_(nextRevision()) {}

Ptr<Texture> Texture::create(Image image)
{
    auto texture = std::make_shared<Texture>(image.width, image.height);
    texture->image_ = std::move(image);
    return texture;
}

Ptr<Texture> Texture::createSized(int width, int height)
{
    return std::make_shared<Texture>(width, height);
}

Ptr<Texture> Texture::createLazy(int width, int height, Producer producer)
{
    auto texture = std::make_shared<Texture>(width, height);
    texture->producer_ = std::move(producer);
    return texture;
}

const Image* Texture::image() const
{
    if (!image_ && producer_) {
        // Moved out and cleared before the call, so the producer runs at most once, even if it
        // returns nothing or asks for image() again.
        Producer producer = std::move(producer_);
        producer_ = nullptr;
        image_ = producer();
    }
    return image_ ? &*image_ : nullptr;
}

// The pointer holds until setImage(), releaseLevels() or a changed mipmap setting drops the
// levels.
const Texture::Levels* Texture::levels() const
{
    if (levels_) {
        return &*levels_;
    }
    const Image* img = image();
    if (img == nullptr || img->empty()) {
        return nullptr;
    }
    Levels made;
    if (!mipmapped_) {
        made.levels.push_back(premultiplied(*img, img->width, img->height));
    } else {
        made.levels.push_back(premultiplied(*img, powerOfTwoAtLeast(img->width), powerOfTwoAtLeast(img->height)));
        // A 300 × 200 picture starts at 512 × 256 and ends after ten levels at 1 × 1.
        while (made.levels.back().width > 1 || made.levels.back().height > 1) {
            made.levels.push_back(halved(made.levels.back()));
        }
    }
    made.opaque = true;
    // Checking the source's alpha bytes is enough, since padding only repeats its pixels.
    for (std::size_t i = 3; i < img->rgba.size(); i += 4) {
        if (img->rgba[i] != 255) {
            made.opaque = false;
            break;
        }
    }
    levels_ = std::move(made);
    return &*levels_;
}

void Texture::setImage(Image image)
{
    width_ = image.width;
    height_ = image.height;
    image_ = std::move(image);
    producer_ = nullptr;
    levels_.reset();
    revision_ = nextRevision();
    Node::markSceneChanged();
}

void Texture::setMipmapped(bool mipmapped)
{
    if (mipmapped == mipmapped_) {
        return;
    }
    mipmapped_ = mipmapped;
    levels_.reset();
    revision_ = nextRevision();
    Node::markSceneChanged();
}

} // namespace engine
