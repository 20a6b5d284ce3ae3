/*
 * Turns shapes into coverage masks, combines masks, and composites them with paints onto a canvas
 * of premultiplied floats. Mask functions leave their inputs alone and return new masks, while the
 * canvas's drawing methods change its pixels in place. Paints give straight colours, which are
 * multiplied by alpha as they are written; toImage divides it out again at the end. Grain,
 * modulation and added light therefore keep each colour channel no greater than alpha, or that
 * division would give values above 1.
 */
#include "tools/assetgen/Raster.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Multiplication carries a change only into higher bits, so the shifts between the products fold
// the high bits back down; neighbouring pixels then get unrelated values. Unsigned arithmetic
// wraps, so the result is the same on every platform.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// One box-blur pass of half width k along rows (step 1) or columns (step = width), outside pixels counting as 0.
void boxPass(std::vector<float>& a, int w, int h, int k, bool rows)
{
    const int n = rows ? w : h, lines = rows ? h : w;
    std::vector<float> line(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    // The divisor stays 2k + 1 at the borders too, so coverage fades there as if the picture were
    // surrounded by empty pixels.
    const float norm = 1.0f / static_cast<float>(2 * k + 1);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i) {
            line[i] = rows ? a[static_cast<std::size_t>(l) * w + i] : a[static_cast<std::size_t>(i) * w + l];
        }
        float sum = 0;
        for (int i = -k; i <= k; ++i) {
            sum += i >= 0 && i < n ? line[i] : 0.0f;
        }
        for (int i = 0; i < n; ++i) {
            out[i] = sum * norm;
            const int add = i + k + 1, drop = i - k;
            sum += (add < n ? line[add] : 0.0f) - (drop >= 0 ? line[drop] : 0.0f);
        }
        for (int i = 0; i < n; ++i) {
            (rows ? a[static_cast<std::size_t>(l) * w + i] : a[static_cast<std::size_t>(i) * w + l]) = out[i];
        }
    }
}

} // namespace

Rgba rgba(engine::Color4B c, float alpha)
{
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f * alpha};
}

Rgba rgbaHex(std::uint32_t rgb, float alpha)
{
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

// t is not clamped: values outside 0–1 extrapolate past a or b, so the gradients below clamp it
// first. The mix is done on straight colours.
Rgba mix(Rgba a, Rgba b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Paint solid(Rgba c)
{
    return [c](float, float) { return c; };
}

Paint linearY(float y0, Rgba c0, float y1, Rgba c1)
{
    // Captured by value, so the paint may outlive this call. Equal ends would divide by zero and
    // give c0 instead.
    return [=](float, float y) { return mix(c0, c1, y1 != y0 ? clamp01((y - y0) / (y1 - y0)) : 0.0f); };
}

Paint linear(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1)
{
    const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    return [=](float x, float y) {
        // Projects the point onto the line and divides by its squared length. From (0, 0) to (10,
        // 0), the point (5, 7) gives 50 / 100 = 0.5; the offset across the line does not count.
        return mix(c0, c1, len2 > 0 ? clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0.0f);
    };
}

Paint radial(float cx, float cy, float r, Rgba inner, Rgba outer, float power)
{
    return [=](float x, float y) {
        // A radius of zero or less paints the outer colour everywhere.
        const float t = r > 0 ? clamp01(std::hypot(x - cx, y - cy) / r) : 1.0f;
        return mix(inner, outer, power == 1.0f ? t : std::pow(t, power));
    };
}

Mask shapeMask(const Shape& shape, int w, int h, int supersample)
{
    Mask m(w, h);
    const int n = std::max(1, supersample);
    // Only the pixels of the shape's box (grown by the smoothed edge) can be covered.
    const Bounds b = shape.bounds();
    // Converting an infinite float to int is undefined, so unbounded shapes are mapped to the
    // canvas's edges here. The extra pixel on each side leaves room for the smoothed edge.
    auto lo = [](float v, int limit) {
        return std::isfinite(v) ? std::clamp(static_cast<int>(std::floor(v)) - 1, 0, limit) : (v < 0 ? 0 : limit);
    };
    auto hi = [](float v, int limit) {
        return std::isfinite(v) ? std::clamp(static_cast<int>(std::ceil(v)) + 1, 0, limit) : (v < 0 ? 0 : limit);
    };
    const int x0 = lo(b.x0, w), y0 = lo(b.y0, h), x1 = hi(b.x1, w), y1 = hi(b.y1, h);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float cover = 0;
            if (n == 1) {
                // The shape yields a signed distance in pixels, negative inside. A centre on the
                // outline (0) gets 0.5, one half a pixel inside (-0.5) gets 1, and one half a
                // pixel outside gets 0.
                cover = clamp01(0.5f - shape(x + 0.5f, y + 0.5f));
            } else {
                for (int sy = 0; sy < n; ++sy) {
                    for (int sx = 0; sx < n; ++sx) {
                        const float d = shape(x + (sx + 0.5f) / n, y + (sy + 0.5f) / n);
                        // Scaling the distance by n makes the smoothed edge one subpixel wide
                        // instead of one pixel. With n = 4, a sample 0.1 px outside gets 0.5 - 0.4
                        // = 0.1.
                        cover += clamp01(0.5f - d * n);
                    }
                }
                cover /= static_cast<float>(n * n);
            }
            m.a[static_cast<std::size_t>(y) * w + x] = cover;
        }
    }
    return m;
}

Mask blurred(const Mask& m, float radius)
{
    Mask out = m;
    const float sigma = radius / 2.0f;
    // A box of width 2k + 1 has variance ((2k + 1)² - 1) / 12, and the variances of three passes
    // add up. Setting the total to sigma² and solving for k gives this formula. Radius 8 means
    // sigma 4, (√65 - 1) / 2 ≈ 3.53, so k = 4. Radii below about 1.73 round to 0 and return the
    // mask unchanged.
    const int k = static_cast<int>(std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f));
    if (k < 1) {
        return out;
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(out.a, out.width, out.height, k, true);
        boxPass(out.a, out.width, out.height, k, false);
    }
    return out;
}

Mask dilated(const Mask& m, float radius)
{
    Mask out(m.width, m.height);
    const int r = static_cast<int>(std::ceil(radius + 0.5f));
    std::vector<std::pair<int, int>> offsets;
    std::vector<float> weights;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            // A disc whose weight falls from 1 to 0 over the pixel around the radius, which keeps
            // the grown edge smooth. With radius 2, offsets at distance 1 weigh 1, at distance 2
            // weigh 0.5 and at distance 3 weigh 0.
            const float w = clamp01(radius + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
            if (w > 0) {
                offsets.emplace_back(dx, dy);
                weights.push_back(w);
            }
        }
    }
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            float best = 0;
            // Full coverage cannot be exceeded, so the search stops there. Elsewhere the whole
            // disc is scanned, and the cost grows with the square of the radius.
            for (std::size_t i = 0; i < offsets.size() && best < 1.0f; ++i) {
                best = std::max(best, m.at(x + offsets[i].first, y + offsets[i].second) * weights[i]);
            }
            out.a[static_cast<std::size_t>(y) * m.width + x] = best;
        }
    }
    return out;
}

Mask shifted(const Mask& m, float dx, float dy)
{
    Mask out(m.width, m.height);
    // floor, not truncation, keeps the fractions in 0–1 for negative moves. dx = -0.25 gives ix =
    // -1 and fx = 0.75, so a pixel takes a quarter of its right neighbour and three quarters of
    // itself.
    const int ix = static_cast<int>(std::floor(dx)), iy = static_cast<int>(std::floor(dy));
    const float fx = dx - ix, fy = dy - iy;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const int sx = x - ix, sy = y - iy;
            const float v = m.at(sx, sy) * (1 - fx) * (1 - fy) + m.at(sx - 1, sy) * fx * (1 - fy) +
                            m.at(sx, sy - 1) * (1 - fx) * fy + m.at(sx - 1, sy - 1) * fx * fy;
            out.a[static_cast<std::size_t>(y) * m.width + x] = v;
        }
    }
    return out;
}

// Pairs values by index, as intersected and minus do, so both masks need the same width for their
// rows to line up. Values past the end of b leave a unchanged here and in minus, but become 0 in
// intersected.
Mask united(const Mask& a, const Mask& b)
{
    Mask out = a;
    for (std::size_t i = 0; i < out.a.size() && i < b.a.size(); ++i) {
        out.a[i] = std::max(a.a[i], b.a[i]);
    }
    return out;
}

Mask intersected(const Mask& a, const Mask& b)
{
    Mask out = a;
    for (std::size_t i = 0; i < out.a.size(); ++i) {
        out.a[i] = i < b.a.size() ? a.a[i] * b.a[i] : 0.0f;
    }
    return out;
}

Mask inverted(const Mask& m)
{
    Mask out = m;
    for (float& v : out.a) {
        v = 1.0f - v;
    }
    return out;
}

Mask minus(const Mask& a, const Mask& b)
{
    Mask out = a;
    for (std::size_t i = 0; i < out.a.size() && i < b.a.size(); ++i) {
        out.a[i] = a.a[i] * (1.0f - b.a[i]);
    }
    return out;
}

Mask scaledMask(const Mask& m, float factor)
{
    Mask out = m;
    for (float& v : out.a) {
        v = clamp01(v * factor);
    }
    return out;
}

float hashNoise(int x, int y, std::uint32_t seed)
{
    // Dropping 8 bits leaves 24, which a float holds exactly. The largest value, 16777215 /
    // 16777216, therefore stays below 1 instead of rounding up to it.
    return static_cast<float>(hash3(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) /
           16777216.0f;
}

float valueNoise(float x, float y, float cell, std::uint32_t seed)
{
    const float gx = x / cell, gy = y / cell;
    const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
    const float fx = gx - ix, fy = gy - iy;
    // Smoothstep weights have zero slope at the lattice points, so no creases show where cells
    // meet. cell must not be zero.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float v00 = hashNoise(ix, iy, seed), v10 = hashNoise(ix + 1, iy, seed);
    const float v01 = hashNoise(ix, iy + 1, seed), v11 = hashNoise(ix + 1, iy + 1, seed);
    const float v = (v00 + (v10 - v00) * sx) * (1 - sy) + (v01 + (v11 - v01) * sx) * sy;
    return v * 2.0f - 1.0f;
}

Canvas::Canvas(int w, int h) : width_(w), height_(h), px_(static_cast<std::size_t>(w) * h * 4, 0.0f) {}

void Canvas::fill(const Mask& mask, const Paint& paint, float opacity)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float cover = mask.at(x, y) * opacity;
            if (cover <= 0.0f) {
                continue;
            }
            const Rgba c = paint(x + 0.5f, y + 0.5f);
            // This alpha also premultiplies the straight paint colour. White at 0.5 on an empty
            // pixel stores 0.5 in all four channels.
            const float a = clamp01(c.a * cover);
            float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            p[0] = c.r * a + p[0] * (1 - a);
            p[1] = c.g * a + p[1] * (1 - a);
            p[2] = c.b * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
    }
}

void Canvas::add(const Mask& mask, const Paint& paint, float opacity)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float cover = mask.at(x, y) * opacity;
            if (cover <= 0.0f) {
                continue;
            }
            const Rgba c = paint(x + 0.5f, y + 0.5f);
            const float a = clamp01(c.a * cover);
            float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            p[0] = std::min(1.0f, p[0] + c.r * a);
            p[1] = std::min(1.0f, p[1] + c.g * a);
            p[2] = std::min(1.0f, p[2] + c.b * a);
            p[3] = std::max(p[3], std::min(1.0f, a + p[3] * (1 - a)));
            // Added light can lift a channel above alpha, so alpha is raised to the brightest one.
            // Adding white at 0.5 to a pixel with colour and alpha 0.5 gives colour 1 but alpha
            // 0.75, which becomes 1.
            p[3] = std::max(p[3], std::max(p[0], std::max(p[1], p[2])));
        }
    }
}

// Walks the destination pixels and looks up the source for each, so enlarging leaves no gaps. src
// must be a different canvas, since pixels are read while others are being written.
void Canvas::draw(const Canvas& src, float x, float y, float opacity, float scale, Rgba tint)
{
    if (src.width_ == 0 || scale <= 0) {
        return;
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(x))), y0 = std::max(0, static_cast<int>(std::floor(y)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(x + src.width_ * scale)) + 1);
    const int y1 = std::min(height_, static_cast<int>(std::ceil(y + src.height_ * scale)) + 1);
    const auto sample = [&src](int sx, int sy, int ch) {
        if (sx < 0 || sy < 0 || sx >= src.width_ || sy >= src.height_) {
            return 0.0f;
        }
        return src.px_[(static_cast<std::size_t>(sy) * src.width_ + sx) * 4 + ch];
    };
    for (int dy = y0; dy < y1; ++dy) {
        for (int dx = x0; dx < x1; ++dx) {
            // Maps the destination centre back to the source, less 0.5 because samples sit at
            // pixel centres. At scale 1 and whole positions the fractions are 0 and pixels copy
            // exactly. At scale 2 the first column lands on -0.25, a quarter of it empty, which
            // softens the border.
            const float sx = (dx + 0.5f - x) / scale - 0.5f, sy = (dy + 0.5f - y) / scale - 0.5f;
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            const float fx = sx - ix, fy = sy - iy;
            float s[4];
            for (int ch = 0; ch < 4; ++ch) {
                s[ch] = (sample(ix, iy, ch) * (1 - fx) + sample(ix + 1, iy, ch) * fx) * (1 - fy) +
                        (sample(ix, iy + 1, ch) * (1 - fx) + sample(ix + 1, iy + 1, ch) * fx) * fy;
                s[ch] *= opacity;
            }
            // Premultiplied: the colour channels take the tint's colour and alpha, the alpha its alpha.
            s[0] *= tint.r * tint.a;
            s[1] *= tint.g * tint.a;
            s[2] *= tint.b * tint.a;
            s[3] *= tint.a;
            if (s[3] <= 0.0f) {
                continue;
            }
            float* p = &px_[(static_cast<std::size_t>(dy) * width_ + dx) * 4];
            for (int ch = 0; ch < 4; ++ch) {
                p[ch] = s[ch] + p[ch] * (1 - s[3]);
            }
        }
    }
}

void Canvas::shadowUnder(const Mask& mask, float dx, float dy, float blur, Rgba colour)
{
    const Mask shadow = blurred(shifted(mask, dx, dy), blur);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float a = clamp01(shadow.at(x, y) * colour.a);
            if (a <= 0.0f) {
                continue;
            }
            float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            // Taken before alpha changes, because all four channels need the old value. Opaque
            // pixels keep nothing of the shadow, so it can be added after the object is drawn.
            const float keep = 1 - p[3];
            p[0] += colour.r * a * keep;
            p[1] += colour.g * a * keep;
            p[2] += colour.b * a * keep;
            p[3] += a * keep;
        }
    }
}

void Canvas::grain(float amount, float cell, std::uint32_t seed)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            if (p[3] <= 0.0f) {
                continue;
            }
            // Fine per-pixel grain over a softer mottling.
            const float n =
                0.6f * (hashNoise(x, y, seed) * 2 - 1) + 0.4f * valueNoise(x + 0.5f, y + 0.5f, cell, seed + 1);
            const float k = 1 + amount * n;
            for (int ch = 0; ch < 3; ++ch) {
                // The upper limit is alpha, so a white area can only get darker: with amount 0.03
                // it ranges from 0.97 to 1, while mid tones move both ways.
                p[ch] = std::clamp(p[ch] * k, 0.0f, p[3]);
            }
        }
    }
}

void Canvas::modulate(const std::function<float(float x, float y)>& factor)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            if (p[3] <= 0.0f) {
                continue;
            }
            const float k = std::max(0.0f, factor(x + 0.5f, y + 0.5f));
            for (int ch = 0; ch < 3; ++ch) {
                p[ch] = std::clamp(p[ch] * k, 0.0f, p[3]);
            }
        }
    }
}

// Scales colour and alpha together, as fade does; scaling alpha alone would break the
// premultiplied form.
void Canvas::clip(const Mask& mask)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float k = mask.at(x, y);
            float* p = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
            for (int ch = 0; ch < 4; ++ch) {
                p[ch] *= k;
            }
        }
    }
}

Mask Canvas::alpha() const
{
    Mask m(width_, height_);
    for (std::size_t i = 0; i < m.a.size(); ++i) {
        m.a[i] = px_[i * 4 + 3];
    }
    return m;
}

void Canvas::fade(float factor)
{
    for (float& v : px_) {
        v *= factor;
    }
}

// An odd last row or column is dropped: width 5 becomes 2 and reads columns 0 to 3. Averaging
// premultiplied values keeps empty pixels from tinting the edges.
Canvas Canvas::halved() const
{
    Canvas out(width_ / 2, height_ / 2);
    for (int y = 0; y < out.height_; ++y) {
        for (int x = 0; x < out.width_; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                const auto at = [&](int sx, int sy) {
                    return px_[(static_cast<std::size_t>(sy) * width_ + sx) * 4 + ch];
                };
                out.px_[(static_cast<std::size_t>(y) * out.width_ + x) * 4 + ch] =
                    (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
            }
        }
    }
    return out;
}

engine::Image Canvas::toImage() const
{
    engine::Image image(width_, height_);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * height_; ++i) {
        const float a = clamp01(px_[i * 4 + 3]);
        const auto channel = [&](int ch) {
            // Colour 0.25 at alpha 0.5 is a straight 0.5, stored as 128. Pixels without alpha
            // become 0 in every channel, which avoids dividing by zero.
            const float v = a > 0 ? clamp01(px_[i * 4 + ch] / a) : 0.0f;
            return static_cast<std::uint8_t>(std::lround(v * 255.0f));
        };
        image.rgba[i * 4 + 0] = a > 0 ? channel(0) : 0;
        image.rgba[i * 4 + 1] = a > 0 ? channel(1) : 0;
        image.rgba[i * 4 + 2] = a > 0 ? channel(2) : 0;
        image.rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
    }
    return image;
}

// Premultiplies again, so colours stored under zero alpha are lost.
Canvas Canvas::fromImage(const engine::Image& image)
{
    Canvas c(image.width, image.height);
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
        const float a = image.rgba[i * 4 + 3] / 255.0f;
        for (int ch = 0; ch < 3; ++ch) {
            c.px_[i * 4 + ch] = image.rgba[i * 4 + ch] / 255.0f * a;
        }
        c.px_[i * 4 + 3] = a;
    }
    return c;
}

} // namespace assetgen
