#include "engine/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/Texture.h"

namespace engine {

namespace {

// Index of this file
//   1. pixel arithmetic (8-bit products, the blend of one premultiplied source pixel over the target)
//   2. clips: bounds in pixels and, where not a plain rectangle, a coverage buffer over those bounds only
//   3. quads: the pixel span of each row, fixed-point texel stepping, bilinear and trilinear sampling, the
//      whole-texel fast path
//   4. polygons: scanline coverage over the polygon's bounds
//   5. the command loop
//
// Every loop runs over the pixels a command can touch (its bounds, cut to the open clip's bounds); nothing walks the
// whole canvas. The target keeps straight alpha: over an opaque pixel (every window frame and screenshot) a blend is
// the usual premultiplied source-over; over a see-through one (render to texture) the pixel is premultiplied, blended
// and divided back, only where something is drawn.

// 1. Pixel arithmetic ----------------------------------------------------------------------------------------------

// The per-pixel helpers are forced inline: called once per pixel from the span loops, a call costs more than they do.
#define VELMORA_PIXEL_INLINE inline __attribute__((always_inline))

// a·b/255, rounded, exact for 8-bit inputs.
VELMORA_PIXEL_INLINE unsigned mul255(unsigned a, unsigned b)
{
    const unsigned t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// One premultiplied source pixel (r, g, b ≤ a) onto a straight-alpha target pixel.
VELMORA_PIXEL_INLINE void blendPixel(std::uint8_t* d, unsigned r, unsigned g, unsigned b, unsigned a, BlendMode mode)
{
    const unsigned da = d[3];
    if (mode == BlendMode::Normal) {
        if (a == 0) {
            return;
        }
        const unsigned inv = 255 - a;
        if (da == 255) {
            d[0] = static_cast<std::uint8_t>(std::min(255u, r + mul255(d[0], inv)));
            d[1] = static_cast<std::uint8_t>(std::min(255u, g + mul255(d[1], inv)));
            d[2] = static_cast<std::uint8_t>(std::min(255u, b + mul255(d[2], inv)));
            return;
        }
        const unsigned oa = a + mul255(da, inv);
        const unsigned orr = r + mul255(mul255(d[0], da), inv);
        const unsigned og = g + mul255(mul255(d[1], da), inv);
        const unsigned ob = b + mul255(mul255(d[2], da), inv);
        d[0] = static_cast<std::uint8_t>(std::min(255u, (orr * 255 + oa / 2) / oa));
        d[1] = static_cast<std::uint8_t>(std::min(255u, (og * 255 + oa / 2) / oa));
        d[2] = static_cast<std::uint8_t>(std::min(255u, (ob * 255 + oa / 2) / oa));
        d[3] = static_cast<std::uint8_t>(std::min(255u, oa));
        return;
    }
    if ((r | g | b | a) == 0) {
        return;
    }
    if (da == 255) {
        d[0] = static_cast<std::uint8_t>(std::min(255u, d[0] + r));
        d[1] = static_cast<std::uint8_t>(std::min(255u, d[1] + g));
        d[2] = static_cast<std::uint8_t>(std::min(255u, d[2] + b));
        return;
    }
    const unsigned oa = std::min(255u, a + da);
    if (oa == 0) {
        return;
    }
    const unsigned orr = std::min(255u, r + mul255(d[0], da));
    const unsigned og = std::min(255u, g + mul255(d[1], da));
    const unsigned ob = std::min(255u, b + mul255(d[2], da));
    d[0] = static_cast<std::uint8_t>(std::min(255u, (orr * 255 + oa / 2) / oa));
    d[1] = static_cast<std::uint8_t>(std::min(255u, (og * 255 + oa / 2) / oa));
    d[2] = static_cast<std::uint8_t>(std::min(255u, (ob * 255 + oa / 2) / oa));
    d[3] = static_cast<std::uint8_t>(oa);
}

// Linear blend of two packed RGBA pixels, two channels per multiply; w in 0..256.
VELMORA_PIXEL_INLINE std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, unsigned w)
{
    const unsigned iw = 256 - w;
    const std::uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// A premultiplied packed source over an opaque target pixel, four channels in two multiplies, rounded exactly as
// mul255: d·(255 − a)/255 + s. False (nothing written) when the target pixel is not opaque.
VELMORA_PIXEL_INLINE bool overOpaque(std::uint8_t* d, std::uint32_t src)
{
    std::uint32_t dst;
    std::memcpy(&dst, d, 4);
    if ((dst >> 24) != 255) {
        return false;
    }
    const std::uint32_t inv = 255 - (src >> 24);
    std::uint32_t rb = (dst & 0x00FF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    const std::uint32_t out = (rb | ag) + src; // no channel overflows: s ≤ a and d·(255 − a)/255 ≤ 255 − a
    std::memcpy(d, &out, 4);
    return true;
}

inline std::uint32_t load(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct Target
{
    std::uint8_t* px = nullptr;
    int width = 0;
    int height = 0;
    std::uint8_t* at(int x, int y) const { return px + (static_cast<std::size_t>(y) * width + x) * 4; }
};

// 2. Clips -----------------------------------------------------------------------------------------------------------

struct IRect
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    IRect cut(const IRect& o) const
    {
        IRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        if (r.empty()) {
            r = {0, 0, 0, 0};
        }
        return r;
    }
};

struct Clip
{
    IRect bounds;
    std::vector<std::uint8_t> cover; // bounds-sized coverage; empty when every pixel of the bounds is kept

    // The coverage of row y, indexed by x - bounds.x0; none when the whole row inside the bounds is kept.
    const std::uint8_t* row(int y) const
    {
        return cover.empty() ? nullptr : &cover[static_cast<std::size_t>(y - bounds.y0) * (bounds.x1 - bounds.x0)];
    }
};

// 3. Quads -----------------------------------------------------------------------------------------------------------

Vec2 toPixels(const Vec2& p, float scale, int height)
{
    return {p.x * scale, static_cast<float>(height) - p.y * scale};
}

struct Quad
{
    Vec2 p[4];   // pixel corners: bottom left, bottom right, top right, top left (of the picture)
    Vec2 origin; // the picture's top-left corner
    float inv[4] = {0, 0, 0, 0};
    IRect bounds;
    bool valid = false;

    Quad(const DrawCommand& cmd, float scale, int height, const IRect& limit)
    {
        for (int i = 0; i < 4; ++i) {
            p[i] = toPixels(cmd.corners[i], scale, height);
        }
        origin = p[3];
        const Vec2 e1 = p[2] - p[3]; // along u
        const Vec2 e2 = p[0] - p[3]; // along v
        const float det = e1.x * e2.y - e2.x * e1.y;
        if (std::fabs(det) < 1e-6f) {
            return;
        }
        inv[0] = e2.y / det;
        inv[1] = -e2.x / det;
        inv[2] = -e1.y / det;
        inv[3] = e1.x / det;
        float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
        for (const Vec2& q : p) {
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y);
            maxY = std::max(maxY, q.y);
        }
        // Pixels whose centre lies inside: [ceil(min - 0.5), ceil(max - 0.5)).
        const IRect box{static_cast<int>(std::ceil(minX - 0.5f)), static_cast<int>(std::ceil(minY - 0.5f)),
                        static_cast<int>(std::ceil(maxX - 0.5f)), static_cast<int>(std::ceil(maxY - 0.5f))};
        bounds = box.cut(limit);
        valid = !bounds.empty();
    }

    // The pixels of row y whose centres lie inside the quad, cut to [lo, hi). False when none.
    bool span(int y, int lo, int hi, int& x0, int& x1) const
    {
        const float cy = static_cast<float>(y) + 0.5f;
        float left = 1e30f, right = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const Vec2& a = p[i];
            const Vec2& b = p[(i + 1) % 4];
            if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
                const float x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (left > right) {
            return false;
        }
        x0 = std::max(lo, static_cast<int>(std::ceil(left - 0.5f)));
        x1 = std::min(hi, static_cast<int>(std::ceil(right - 0.5f)));
        return x0 < x1;
    }

    // (u, v) on the picture at pixel centre (x, y).
    void uv(int x, int y, float& u, float& v) const
    {
        const float dx = static_cast<float>(x) + 0.5f - origin.x, dy = static_cast<float>(y) + 0.5f - origin.y;
        u = inv[0] * dx + inv[1] * dy;
        v = inv[2] * dx + inv[3] * dy;
    }

    bool axisAligned() const
    {
        return std::fabs(p[0].x - p[3].x) < 1e-3f && std::fabs(p[1].x - p[2].x) < 1e-3f &&
               std::fabs(p[0].y - p[1].y) < 1e-3f && std::fabs(p[2].y - p[3].y) < 1e-3f;
    }
};

constexpr int kFix = 16;
constexpr float kOne = 65536.0f;

// One level of a texture, sampled bilinearly in 16.16 fixed point, clamped to the frame's rectangle in the level (no
// bleeding across atlas frames).
struct LevelSampler
{
    const std::uint8_t* px = nullptr;
    int width = 0;
    float scale = 1.0f;   // level texels per level-0 texel
    std::int32_t lo[2]{}; // clamp, fixed point
    std::int32_t hi[2]{};
    int hiIndex[2]{};

    LevelSampler(const Image& level, const Rect& source, float levelScale) : px(level.rgba.data()), width(level.width)
    {
        scale = levelScale;
        const float sx0 = std::max(0.0f, source.minX() * scale), sy0 = std::max(0.0f, source.minY() * scale);
        const float sx1 = std::max(sx0, std::min(static_cast<float>(level.width), source.maxX() * scale) - 1.0f);
        const float sy1 = std::max(sy0, std::min(static_cast<float>(level.height), source.maxY() * scale) - 1.0f);
        lo[0] = static_cast<std::int32_t>(sx0 * kOne);
        lo[1] = static_cast<std::int32_t>(sy0 * kOne);
        hi[0] = static_cast<std::int32_t>(sx1 * kOne);
        hi[1] = static_cast<std::int32_t>(sy1 * kOne);
        hiIndex[0] = std::min(level.width - 1, static_cast<int>(sx1));
        hiIndex[1] = std::min(level.height - 1, static_cast<int>(sy1));
    }

    VELMORA_PIXEL_INLINE std::uint32_t sample(std::int32_t fx, std::int32_t fy) const
    {
        fx = std::clamp(fx, lo[0], hi[0]);
        fy = std::clamp(fy, lo[1], hi[1]);
        const int ix = fx >> kFix, iy = fy >> kFix;
        const int ix1 = std::min(ix + 1, hiIndex[0]), iy1 = std::min(iy + 1, hiIndex[1]);
        const unsigned wx = static_cast<unsigned>(fx >> 8) & 0xFFu, wy = static_cast<unsigned>(fy >> 8) & 0xFFu;
        const std::uint8_t* r0 = px + static_cast<std::size_t>(iy) * width * 4;
        const std::uint8_t* r1 = px + static_cast<std::size_t>(iy1) * width * 4;
        const std::uint32_t top = lerpPixel(load(r0 + ix * 4), load(r0 + ix1 * 4), wx);
        const std::uint32_t bottom = lerpPixel(load(r1 + ix * 4), load(r1 + ix1 * 4), wx);
        return lerpPixel(top, bottom, wy);
    }
};

// Where (u, v) lands in a level's texels for a pixel and how it moves per pixel step, in fixed point.
struct Stepper
{
    float tx0 = 0, ty0 = 0; // at the origin
    float dxx = 0, dxy = 0; // per pixel in x: texel x, texel y
    float dyx = 0, dyy = 0; // per pixel in y

    Stepper(const Quad& q, const Rect& source, float levelScale)
    {
        const float w = source.size.width * levelScale, h = source.size.height * levelScale;
        dxx = q.inv[0] * w;
        dxy = q.inv[2] * h;
        dyx = q.inv[1] * w;
        dyy = q.inv[3] * h;
        tx0 = source.minX() * levelScale - 0.5f;
        ty0 = source.minY() * levelScale - 0.5f;
    }
    void at(const Quad& q, int x, int y, std::int32_t& fx, std::int32_t& fy) const
    {
        const float dx = static_cast<float>(x) + 0.5f - q.origin.x, dy = static_cast<float>(y) + 0.5f - q.origin.y;
        fx = static_cast<std::int32_t>(std::lround((tx0 + dxx * dx + dyx * dy) * kOne));
        fy = static_cast<std::int32_t>(std::lround((ty0 + dxy * dx + dyy * dy) * kOne));
    }
};

// Separable sampling of an unrotated quad: per pixel column the two texel columns and their weight, per pixel row the
// two texel rows and theirs.
struct ColumnTap
{
    std::uint32_t a, b; // byte offsets in the row
    unsigned w;
};

struct RowTaps
{
    const std::uint8_t* r0 = nullptr;
    const std::uint8_t* r1 = nullptr;
    unsigned w = 0;

    VELMORA_PIXEL_INLINE std::uint32_t sample(const ColumnTap& c) const
    {
        const std::uint32_t top = lerpPixel(load(r0 + c.a), load(r0 + c.b), c.w);
        if (w == 0) {
            return top;
        }
        return lerpPixel(top, lerpPixel(load(r1 + c.a), load(r1 + c.b), c.w), w);
    }
};

void columnTaps(const LevelSampler& l, const Stepper& st, const Quad& q, std::vector<ColumnTap>& out)
{
    out.resize(static_cast<std::size_t>(q.bounds.x1 - q.bounds.x0));
    for (int x = q.bounds.x0; x < q.bounds.x1; ++x) {
        std::int32_t fx, fy;
        st.at(q, x, q.bounds.y0, fx, fy);
        fx = std::clamp(fx, l.lo[0], l.hi[0]);
        const int ix = fx >> kFix;
        const int ix1 = std::min(ix + 1, l.hiIndex[0]);
        out[static_cast<std::size_t>(x - q.bounds.x0)] = {static_cast<std::uint32_t>(ix * 4),
                                                          static_cast<std::uint32_t>(ix1 * 4),
                                                          static_cast<unsigned>(fx >> 8) & 0xFFu};
    }
}

RowTaps rowTaps(const LevelSampler& l, std::int32_t fy)
{
    fy = std::clamp(fy, l.lo[1], l.hi[1]);
    const int iy = fy >> kFix;
    const int iy1 = std::min(iy + 1, l.hiIndex[1]);
    return {l.px + static_cast<std::size_t>(iy) * l.width * 4, l.px + static_cast<std::size_t>(iy1) * l.width * 4,
            static_cast<unsigned>(fy >> 8) & 0xFFu};
}

// The texture's levels a quad samples: one (bilinear) or two (trilinear, when drawn smaller and mipmapped).
struct QuadSampler
{
    const Texture::Levels* levels = nullptr;
    int first = 0;
    unsigned blend = 0; // weight of the second level, 0..256
    bool twoLevels = false;
    bool whole = false; // unrotated, unscaled, on whole texels: no filtering at all

    QuadSampler(const Texture::Levels* lv, const Texture& texture, const Quad& q, const Rect& source) : levels(lv)
    {
        const float rx = std::hypot(q.inv[0] * source.size.width, q.inv[2] * source.size.height);
        const float ry = std::hypot(q.inv[1] * source.size.width, q.inv[3] * source.size.height);
        const float rho = std::max(rx, ry);
        const int last = static_cast<int>(levels->levels.size()) - 1;
        if (texture.isMipmapped() && last > 0 && rho > 1.0f) {
            const float lambda = std::log2(rho);
            first = std::min(last, static_cast<int>(lambda));
            const float frac = lambda - static_cast<float>(first);
            blend = static_cast<unsigned>(std::lround(frac * 256.0f));
            twoLevels = first < last && blend > 0;
            if (first == last) {
                blend = 0;
            }
        }
        if (first == 0 && !twoLevels) {
            const bool unit = std::fabs(q.inv[0] * source.size.width - 1.0f) < 1e-4f &&
                              std::fabs(q.inv[3] * source.size.height - 1.0f) < 1e-4f && std::fabs(q.inv[1]) < 1e-7f &&
                              std::fabs(q.inv[2]) < 1e-7f;
            whole = unit;
        }
    }
};

struct Factors
{
    unsigned r = 255, g = 255, b = 255, a = 255; // applied to premultiplied texels
    bool identity() const { return (r & g & b & a) == 255; }
};

Factors factorsOf(Color4B c)
{
    return {mul255(c.r, c.a), mul255(c.g, c.a), mul255(c.b, c.a), c.a};
}

VELMORA_PIXEL_INLINE void putTexel(std::uint8_t* d, std::uint32_t t, const Factors& f, unsigned m, BlendMode mode)
{
    if (mode == BlendMode::Normal && m == 255 && f.identity()) {
        // The common case: a picture as it is, no clip edge.
        const unsigned a = t >> 24;
        if (a == 255) {
            std::memcpy(d, &t, 4);
        } else if (a != 0 && !overOpaque(d, t)) {
            blendPixel(d, t & 0xFFu, (t >> 8) & 0xFFu, (t >> 16) & 0xFFu, a, mode);
        }
        return;
    }
    unsigned r = t & 0xFFu, g = (t >> 8) & 0xFFu, b = (t >> 16) & 0xFFu, a = t >> 24;
    if (a == 0 && mode == BlendMode::Normal) {
        return;
    }
    if (!f.identity() || m != 255) {
        const unsigned fr = m == 255 ? f.r : mul255(f.r, m), fg = m == 255 ? f.g : mul255(f.g, m);
        const unsigned fb = m == 255 ? f.b : mul255(f.b, m), fa = m == 255 ? f.a : mul255(f.a, m);
        r = mul255(r, fr);
        g = mul255(g, fg);
        b = mul255(b, fb);
        a = mul255(a, fa);
    }
    if (a == 255 && mode == BlendMode::Normal) {
        d[0] = static_cast<std::uint8_t>(r);
        d[1] = static_cast<std::uint8_t>(g);
        d[2] = static_cast<std::uint8_t>(b);
        d[3] = 255;
        return;
    }
    if (mode == BlendMode::Normal && overOpaque(d, r | (g << 8) | (b << 16) | (a << 24))) {
        return;
    }
    blendPixel(d, r, g, b, a, mode);
}

void drawTexturedQuad(const Target& t, const Clip* clip, const DrawCommand& cmd, float scale, const IRect& limit)
{
    const Quad q(cmd, scale, t.height, limit);
    if (!q.valid || !cmd.texture) {
        return;
    }
    const Texture::Levels* levels = cmd.texture->levels();
    if (levels == nullptr) {
        return; // a picture this build cannot decode: laid out, not drawn
    }
    const QuadSampler qs(levels, *cmd.texture, q, cmd.source);
    const float s0 = 1.0f / static_cast<float>(1 << qs.first);
    const LevelSampler l0(levels->levels[static_cast<std::size_t>(qs.first)], cmd.source, s0);
    const Stepper st0(q, cmd.source, s0);
    const int second = std::min(qs.first + 1, static_cast<int>(levels->levels.size()) - 1);
    const LevelSampler l1(levels->levels[static_cast<std::size_t>(second)], cmd.source,
                          1.0f / static_cast<float>(1 << second));
    const Stepper st1(q, cmd.source, 1.0f / static_cast<float>(1 << second));
    const Factors f = factorsOf(cmd.color);
    // An opaque picture as it is: its rows are the pixels.
    const bool plainCopy = levels->opaque && f.identity() && cmd.blend == BlendMode::Normal;
    const std::int32_t sx0 = static_cast<std::int32_t>(std::lround(st0.dxx * kOne));
    const std::int32_t sy0 = static_cast<std::int32_t>(std::lround(st0.dxy * kOne));
    const std::int32_t sx1 = static_cast<std::int32_t>(std::lround(st1.dxx * kOne));
    const std::int32_t sy1 = static_cast<std::int32_t>(std::lround(st1.dxy * kOne));
    const bool separable = std::fabs(st0.dxy) < 1e-7f && std::fabs(st0.dyx) < 1e-7f;
    thread_local std::vector<ColumnTap> cols0, cols1;
    if (separable) {
        columnTaps(l0, st0, q, cols0);
        if (qs.twoLevels) {
            columnTaps(l1, st1, q, cols1);
        }
    }
    for (int y = q.bounds.y0; y < q.bounds.y1; ++y) {
        int x0, x1;
        if (!q.span(y, q.bounds.x0, q.bounds.x1, x0, x1)) {
            continue;
        }
        const std::uint8_t* mask = clip != nullptr ? clip->row(y) : nullptr;
        const int maskX0 = clip != nullptr ? clip->bounds.x0 : 0;
        std::uint8_t* d = t.at(x0, y);
        std::int32_t fx, fy;
        st0.at(q, x0, y, fx, fy);
        if (qs.whole && (fx & 0xFFFF) == 0 && (fy & 0xFFFF) == 0) {
            // Whole texels, one per pixel: a row of the picture, modulated and blended, no filtering.
            const int ix = std::clamp(fx >> kFix, l0.lo[0] >> kFix, l0.hiIndex[0]);
            const int iy = std::clamp(fy >> kFix, l0.lo[1] >> kFix, l0.hiIndex[1]);
            const std::uint8_t* src = l0.px + (static_cast<std::size_t>(iy) * l0.width + ix) * 4;
            const int n = std::min(x1 - x0, l0.hiIndex[0] - ix + 1);
            if (plainCopy && mask == nullptr) {
                std::memcpy(d, src, static_cast<std::size_t>(std::max(0, n)) * 4);
                continue;
            }
            for (int i = 0; i < n; ++i, d += 4, src += 4) {
                const unsigned m = mask != nullptr ? mask[x0 + i - maskX0] : 255u;
                if (m != 0) {
                    putTexel(d, load(src), f, m, cmd.blend);
                }
            }
            continue;
        }
        if (separable) {
            // Unrotated: the texel row is the same along the pixel row, the texel columns were worked out once.
            const RowTaps r0 = rowTaps(l0, fy);
            RowTaps r1{};
            if (qs.twoLevels) {
                std::int32_t gx, gy;
                st1.at(q, x0, y, gx, gy);
                r1 = rowTaps(l1, gy);
            }
            const ColumnTap* c0 = cols0.data() - q.bounds.x0;
            const ColumnTap* c1 = qs.twoLevels ? cols1.data() - q.bounds.x0 : nullptr;
            for (int x = x0; x < x1; ++x, d += 4) {
                const unsigned m = mask != nullptr ? mask[x - maskX0] : 255u;
                if (m == 0) {
                    continue;
                }
                std::uint32_t texel = r0.sample(c0[x]);
                if (c1 != nullptr) {
                    texel = lerpPixel(texel, r1.sample(c1[x]), qs.blend);
                }
                putTexel(d, texel, f, m, cmd.blend);
            }
            continue;
        }
        std::int32_t gx = 0, gy = 0;
        if (qs.twoLevels) {
            st1.at(q, x0, y, gx, gy);
        }
        for (int x = x0; x < x1; ++x, d += 4, fx += sx0, fy += sy0, gx += sx1, gy += sy1) {
            const unsigned m = mask != nullptr ? mask[x - maskX0] : 255u;
            if (m == 0) {
                continue;
            }
            std::uint32_t texel = l0.sample(fx, fy);
            if (qs.twoLevels) {
                texel = lerpPixel(texel, l1.sample(gx, gy), qs.blend);
            }
            putTexel(d, texel, f, m, cmd.blend);
        }
    }
}

void drawSolidQuad(const Target& t, const Clip* clip, const DrawCommand& cmd, float scale, const IRect& limit)
{
    const Quad q(cmd, scale, t.height, limit);
    if (!q.valid) {
        return;
    }
    const unsigned a = cmd.color.a;
    const unsigned r = mul255(cmd.color.r, a), g = mul255(cmd.color.g, a), b = mul255(cmd.color.b, a);
    const std::uint32_t packed = r | (g << 8) | (b << 16) | (a << 24);
    for (int y = q.bounds.y0; y < q.bounds.y1; ++y) {
        int x0, x1;
        if (!q.span(y, q.bounds.x0, q.bounds.x1, x0, x1)) {
            continue;
        }
        const std::uint8_t* mask = clip != nullptr ? clip->row(y) : nullptr;
        const int maskX0 = clip != nullptr ? clip->bounds.x0 : 0;
        std::uint8_t* d = t.at(x0, y);
        for (int x = x0; x < x1; ++x, d += 4) {
            const unsigned m = mask != nullptr ? mask[x - maskX0] : 255u;
            if (m == 255) {
                if (cmd.blend != BlendMode::Normal || !overOpaque(d, packed)) {
                    blendPixel(d, r, g, b, a, cmd.blend);
                }
            } else if (m != 0) {
                blendPixel(d, mul255(r, m), mul255(g, m), mul255(b, m), mul255(a, m), cmd.blend);
            }
        }
    }
}

// 4. Polygons --------------------------------------------------------------------------------------------------------

// Coverage (0..255) of a polygon over `area` (4 sub-rows per pixel row, exact horizontal spans); false when the
// polygon misses the area. `area` is narrowed to the polygon's bounds.
bool polygonCoverage(const std::vector<Vec2>& pts, IRect& area, std::vector<std::uint8_t>& cover)
{
    if (pts.size() < 3) {
        return false;
    }
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const auto& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const IRect box{static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)),
                    static_cast<int>(std::ceil(maxX)), static_cast<int>(std::ceil(maxY))};
    area = area.cut(box);
    if (area.empty()) {
        return false;
    }
    const int w = area.x1 - area.x0;
    cover.assign(static_cast<std::size_t>(w) * (area.y1 - area.y0), 0);
    std::vector<float> row(static_cast<std::size_t>(w));
    std::vector<float> xs;
    constexpr int kSub = 4;
    for (int y = area.y0; y < area.y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < kSub; ++s) {
            const float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) / kSub;
            xs.clear();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Vec2& a = pts[i];
                const Vec2& b = pts[(i + 1) % pts.size()];
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                    xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                const float xa = std::clamp(xs[i], static_cast<float>(area.x0), static_cast<float>(area.x1));
                const float xb = std::clamp(xs[i + 1], static_cast<float>(area.x0), static_cast<float>(area.x1));
                for (int x = static_cast<int>(xa); x < static_cast<int>(std::ceil(xb)); ++x) {
                    const float overlap = std::min(xb, x + 1.0f) - std::max(xa, static_cast<float>(x));
                    if (overlap > 0.0f && x < area.x1) {
                        row[static_cast<std::size_t>(x - area.x0)] += overlap / kSub;
                    }
                }
            }
        }
        std::uint8_t* out = &cover[static_cast<std::size_t>(y - area.y0) * w];
        for (int x = 0; x < w; ++x) {
            out[x] =
                static_cast<std::uint8_t>(std::clamp(row[static_cast<std::size_t>(x)], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return true;
}

std::vector<Vec2> pixelPoints(const DrawList& list, const DrawCommand& cmd, float scale, int height)
{
    std::vector<Vec2> pts;
    const std::size_t end = std::min<std::size_t>(list.points.size(), std::size_t{cmd.firstPoint} + cmd.pointCount);
    for (std::size_t i = cmd.firstPoint; i < end; ++i) {
        pts.push_back(toPixels(list.points[i], scale, height));
    }
    return pts;
}

void drawPolygon(const Target& t, const Clip* clip, const DrawList& list, const DrawCommand& cmd, float scale,
                 const IRect& limit, std::vector<std::uint8_t>& scratch)
{
    IRect area = limit;
    if (!polygonCoverage(pixelPoints(list, cmd, scale, t.height), area, scratch)) {
        return;
    }
    const unsigned a = cmd.color.a;
    const unsigned r = mul255(cmd.color.r, a), g = mul255(cmd.color.g, a), b = mul255(cmd.color.b, a);
    const int w = area.x1 - area.x0;
    for (int y = area.y0; y < area.y1; ++y) {
        const std::uint8_t* cover = &scratch[static_cast<std::size_t>(y - area.y0) * w];
        const std::uint8_t* mask = clip != nullptr ? clip->row(y) : nullptr;
        const int maskX0 = clip != nullptr ? clip->bounds.x0 : 0;
        std::uint8_t* d = t.at(area.x0, y);
        for (int x = area.x0; x < area.x1; ++x, d += 4) {
            unsigned m = cover[x - area.x0];
            if (mask != nullptr) {
                m = mul255(m, mask[x - maskX0]);
            }
            if (m != 0) {
                blendPixel(d, mul255(r, m), mul255(g, m), mul255(b, m), mul255(a, m), cmd.blend);
            }
        }
    }
}

// Clip coverage of a quad (every pixel whose centre is inside) or of a picture (where its alpha is at least one
// half), over the parent's bounds.
Clip quadClip(const DrawCommand& cmd, float scale, const Target& t, const IRect& limit, bool textured)
{
    Clip clip;
    const Quad q(cmd, scale, t.height, limit);
    if (!q.valid) {
        return clip;
    }
    const Texture::Levels* levels = textured && cmd.texture ? cmd.texture->levels() : nullptr;
    clip.bounds = q.bounds;
    if (levels == nullptr && q.axisAligned()) {
        return clip; // a plain rectangle: no buffer
    }
    const int w = clip.bounds.x1 - clip.bounds.x0;
    clip.cover.assign(static_cast<std::size_t>(w) * (clip.bounds.y1 - clip.bounds.y0), 0);
    std::optional<QuadSampler> qs;
    std::optional<LevelSampler> l0, l1;
    std::optional<Stepper> st0, st1;
    if (levels != nullptr) {
        qs.emplace(levels, *cmd.texture, q, cmd.source);
        const int second = std::min(qs->first + 1, static_cast<int>(levels->levels.size()) - 1);
        const float s0 = 1.0f / static_cast<float>(1 << qs->first), s1 = 1.0f / static_cast<float>(1 << second);
        l0.emplace(levels->levels[static_cast<std::size_t>(qs->first)], cmd.source, s0);
        l1.emplace(levels->levels[static_cast<std::size_t>(second)], cmd.source, s1);
        st0.emplace(q, cmd.source, s0);
        st1.emplace(q, cmd.source, s1);
    }
    for (int y = clip.bounds.y0; y < clip.bounds.y1; ++y) {
        int x0, x1;
        if (!q.span(y, clip.bounds.x0, clip.bounds.x1, x0, x1)) {
            continue;
        }
        std::uint8_t* out = &clip.cover[static_cast<std::size_t>(y - clip.bounds.y0) * w];
        for (int x = x0; x < x1; ++x) {
            std::uint8_t value = 255;
            if (levels != nullptr) {
                std::int32_t fx, fy;
                st0->at(q, x, y, fx, fy);
                std::uint32_t texel = l0->sample(fx, fy);
                if (qs->twoLevels) {
                    std::int32_t gx, gy;
                    st1->at(q, x, y, gx, gy);
                    texel = lerpPixel(texel, l1->sample(gx, gy), qs->blend);
                }
                value = (texel >> 24) >= 128 ? 255 : 0;
            }
            out[x - clip.bounds.x0] = value;
        }
    }
    return clip;
}

// The clip pushed under `parent`: its bounds cut to the parent's, its coverage times the parent's.
Clip nested(Clip child, const Clip* parent)
{
    if (parent == nullptr) {
        return child;
    }
    const IRect bounds = child.bounds.cut(parent->bounds);
    if (bounds.empty()) {
        return Clip{};
    }
    if (child.cover.empty() && parent->cover.empty()) {
        child.bounds = bounds;
        return child;
    }
    Clip out;
    out.bounds = bounds;
    const int w = bounds.x1 - bounds.x0;
    out.cover.resize(static_cast<std::size_t>(w) * (bounds.y1 - bounds.y0));
    for (int y = bounds.y0; y < bounds.y1; ++y) {
        const std::uint8_t* c = child.row(y);
        const std::uint8_t* p = parent->row(y);
        std::uint8_t* o = &out.cover[static_cast<std::size_t>(y - bounds.y0) * w];
        for (int x = bounds.x0; x < bounds.x1; ++x) {
            const unsigned cv = c != nullptr ? c[x - child.bounds.x0] : 255u;
            const unsigned pv = p != nullptr ? p[x - parent->bounds.x0] : 255u;
            o[x - bounds.x0] = static_cast<std::uint8_t>(mul255(cv, pv));
        }
    }
    return out;
}

#undef VELMORA_PIXEL_INLINE

} // namespace

// 5. The command loop ----------------------------------------------------------------------------------------------

void SoftwareRenderer::render(const DrawList& list, Image& target, float scale)
{
    if (target.empty() || scale <= 0.0f ||
        target.rgba.size() != static_cast<std::size_t>(target.width) * target.height * 4) {
        return;
    }
    const Target t{target.rgba.data(), target.width, target.height};
    const IRect canvas{0, 0, target.width, target.height};
    std::vector<Clip> clips;
    std::vector<std::uint8_t> scratch;
    for (const DrawCommand& cmd : list.commands) {
        const Clip* clip = clips.empty() ? nullptr : &clips.back();
        const IRect limit = clip != nullptr ? clip->bounds : canvas;
        switch (cmd.kind) {
        case DrawCommand::Kind::TexturedQuad:
            if (!limit.empty()) {
                drawTexturedQuad(t, clip, cmd, scale, limit);
            }
            break;
        case DrawCommand::Kind::SolidQuad:
            if (!limit.empty()) {
                drawSolidQuad(t, clip, cmd, scale, limit);
            }
            break;
        case DrawCommand::Kind::SolidPolygon:
            if (!limit.empty()) {
                drawPolygon(t, clip, list, cmd, scale, limit, scratch);
            }
            break;
        case DrawCommand::Kind::ClipQuad:
        case DrawCommand::Kind::ClipTexturedQuad:
            clips.push_back(
                nested(quadClip(cmd, scale, t, limit, cmd.kind == DrawCommand::Kind::ClipTexturedQuad), clip));
            break;
        case DrawCommand::Kind::ClipPolygon: {
            Clip c;
            c.bounds = limit;
            if (!polygonCoverage(pixelPoints(list, cmd, scale, t.height), c.bounds, c.cover)) {
                c = Clip{};
            }
            clips.push_back(nested(std::move(c), clip));
            break;
        }
        case DrawCommand::Kind::ClipPop:
            if (!clips.empty()) {
                clips.pop_back();
            }
            break;
        }
    }
}

} // namespace engine
