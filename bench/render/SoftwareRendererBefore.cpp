// The software renderer as it stood before the bounding-box and fixed-point rewrite, kept only as the baseline that
// render_bench measures the renderers against in the same run: a fresh premultiplied copy of the canvas, float
// bilinear sampling of every pixel in a quad's bounding box, and a full-canvas coverage buffer per polygon and clip.
#include "bench/render/SoftwareRendererBefore.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Texture.h"

namespace bench {
using namespace engine;

namespace {

// Index of this file
//   1. the canvas (premultiplied pixels, the clip-mask stack)
//   2. quads (textured and solid), as a mapping from pixel to (u, v) on the quad
//   3. polygons, by scanline coverage
//   4. the command loop

struct Canvas
{
    int width = 0;
    int height = 0;
    // Row-major, four bytes per pixel, row 0 at the top. Colour bytes hold colour times alpha from
    // the start of renderBefore until its last loop divides it out again.
    std::vector<std::uint8_t> px;                 // premultiplied RGBA
    // Each entry already includes the clips beneath it, so drawing reads just the top one and a
    // pop restores the outer clip without recomputing.
    std::vector<std::vector<std::uint8_t>> masks; // clip stack; coverage per pixel

    const std::uint8_t* mask() const { return masks.empty() ? nullptr : masks.back().data(); }

    // All four inputs are on the 0..255 scale with r, g and b already multiplied by a. There is no
    // bounds check, so callers must keep x and y inside the canvas. Example: r = 128, a = 128 over
    // an opaque 255 leaves 128 + 127 + 0.5, clamped to 255.
    void blend(int x, int y, float r, float g, float b, float a)
    {
        // Source over, premultiplied source and destination.
        std::uint8_t* d = &px[(static_cast<std::size_t>(y) * width + x) * 4];
        const float inv = 1.0f - a / 255.0f;
        d[0] = static_cast<std::uint8_t>(std::min(255.0f, r + d[0] * inv + 0.5f));
        d[1] = static_cast<std::uint8_t>(std::min(255.0f, g + d[1] * inv + 0.5f));
        d[2] = static_cast<std::uint8_t>(std::min(255.0f, b + d[2] * inv + 0.5f));
        d[3] = static_cast<std::uint8_t>(std::min(255.0f, a + d[3] * inv + 0.5f));
    }
};

// A parallelogram described by one corner and two edges, with the inverse of the edge matrix so
// that a pixel position can be turned back into edge fractions u and v.
struct Quad
{
    Vec2 origin; // the top-left corner in pixels
    Vec2 e1;     // top left → top right
    Vec2 e2;     // top left → bottom left
    float inv[4] = {0, 0, 0, 0};
    bool valid = false;
    // x1 and y1 are exclusive.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixel bounds, clipped to the canvas

    // (u, v) in [0, 1) for a point inside.
    bool map(float x, float y, float& u, float& v) const
    {
        const float dx = x - origin.x, dy = y - origin.y;
        u = inv[0] * dx + inv[1] * dy;
        v = inv[2] * dx + inv[3] * dy;
        // The upper bound is open so that a pixel centre on the edge shared by two abutting quads
        // is at u = 1 in one and u = 0 in the other, and is painted once, float rounding aside.
        return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
    }
};

// Flips the y axis: commands count y upwards from the bottom, the canvas counts rows downwards.
// With scale 2 and height 600, (10, 20) becomes (20, 560).
Vec2 toPixels(const Vec2& p, float scale, int height)
{
    return {p.x * scale, static_cast<float>(height) - p.y * scale};
}

Quad makeQuad(const DrawCommand& cmd, float scale, const Canvas& canvas)
{
    Quad q;
    // Corners run bottom left, bottom right, top right, top left. The bottom right one only widens
    // the bounds; the mapping derives from the other three and so assumes a parallelogram.
    const Vec2 bl = toPixels(cmd.corners[0], scale, canvas.height);
    const Vec2 tr = toPixels(cmd.corners[2], scale, canvas.height);
    const Vec2 tl = toPixels(cmd.corners[3], scale, canvas.height);
    const Vec2 br = toPixels(cmd.corners[1], scale, canvas.height);
    q.origin = tl;
    q.e1 = tr - tl;
    q.e2 = bl - tl;
    // The signed area in pixels. A collapsed quad would divide by zero below, so it returns with
    // valid still false; a mirrored quad has a negative area and still maps correctly.
    const float det = q.e1.x * q.e2.y - q.e2.x * q.e1.y;
    if (std::fabs(det) < 1e-6f) {
        return q;
    }
    // Inverse of the 2x2 matrix whose columns are e1 and e2. For e1 = (100, 0) and e2 = (0, 50)
    // the area is 5000, and a point 25 right of and 10 below the origin gets u = 25 * 0.01 = 0.25
    // and v = 10 * 0.02 = 0.2.
    q.inv[0] = q.e2.y / det;
    q.inv[1] = -q.e2.x / det;
    q.inv[2] = -q.e1.y / det;
    q.inv[3] = q.e1.x / det;
    const float minX = std::min({bl.x, br.x, tr.x, tl.x}), maxX = std::max({bl.x, br.x, tr.x, tl.x});
    const float minY = std::min({bl.y, br.y, tr.y, tl.y}), maxY = std::max({bl.y, br.y, tr.y, tl.y});
    // Rounded outwards, then cut to the canvas. A quad wholly outside ends with an empty range and
    // is marked invalid below.
    q.x0 = std::max(0, static_cast<int>(std::floor(minX)));
    q.y0 = std::max(0, static_cast<int>(std::floor(minY)));
    q.x1 = std::min(canvas.width, static_cast<int>(std::ceil(maxX)));
    q.y1 = std::min(canvas.height, static_cast<int>(std::ceil(maxY)));
    q.valid = q.x0 < q.x1 && q.y0 < q.y1;
    return q;
}

// Bilinear sample of the source rectangle, premultiplied, clamped to the rectangle (no bleeding across atlas frames).
void sample(const Image& img, const Rect& src, float u, float v, float out[4])
{
    const float sx0 = std::max(0.0f, src.minX()), sy0 = std::max(0.0f, src.minY());
    // The last usable texel index, inclusive: a source 16 wide starting at 32 gives 32..47.
    const float sx1 = std::min(static_cast<float>(img.width), src.maxX()) - 1.0f;
    const float sy1 = std::min(static_cast<float>(img.height), src.maxY()) - 1.0f;
    // An empty range, as when the source lies outside the picture, samples as transparent. The
    // clamps below also need their lower bound not to exceed the upper.
    if (sx1 < sx0 || sy1 < sy0) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    // Texel centres sit at half positions, hence the 0.5. With that same source, u = 0.5 gives
    // 39.5, an even mix of texels 39 and 40, while u = 0 gives 31.5 and is clamped to 32.
    const float fx = std::clamp(src.minX() + u * src.size.width - 0.5f, sx0, sx1);
    const float fy = std::clamp(src.minY() + v * src.size.height - 0.5f, sy0, sy1);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const int ix1 = std::min(ix + 1, static_cast<int>(sx1)), iy1 = std::min(iy + 1, static_cast<int>(sy1));
    const float ax = fx - ix, ay = fy - iy;
    const float w[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
    const int xs[4] = {ix, ix1, ix, ix1};
    const int ys[4] = {iy, iy, iy1, iy1};
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(ys[k]) * img.width + xs[k]) * 4];
        // Colour is weighted by its own alpha before summing, so the hidden colour of a
        // transparent texel does not tint its neighbours. Opaque red and transparent green mixed
        // evenly give red 127.5, green 0, alpha 127.5.
        const float a = p[3] * w[k];
        out[0] += p[0] * a / 255.0f;
        out[1] += p[1] * a / 255.0f;
        out[2] += p[2] * a / 255.0f;
        out[3] += a;
    }
}

void drawQuad(Canvas& canvas, const DrawCommand& cmd, float scale)
{
    const Quad q = makeQuad(cmd, scale, canvas);
    if (!q.valid) {
        return;
    }
    const Image* img = cmd.kind == DrawCommand::Kind::TexturedQuad && cmd.texture ? cmd.texture->image() : nullptr;
    if (cmd.kind == DrawCommand::Kind::TexturedQuad && img == nullptr) {
        return; // a picture this build cannot decode: laid out, not drawn
    }
    const float cr = cmd.color.r / 255.0f, cg = cmd.color.g / 255.0f, cb = cmd.color.b / 255.0f;
    const float ca = cmd.color.a / 255.0f;
    const std::uint8_t* mask = canvas.mask();
    for (int y = q.y0; y < q.y1; ++y) {
        for (int x = q.x0; x < q.x1; ++x) {
            float u, v;
            // Tested at the pixel centre, so a quad's edge pixels are either fully in or fully
            // out, unlike the partial coverage polygons get.
            if (!q.map(x + 0.5f, y + 0.5f, u, v)) {
                continue;
            }
            float m = ca;
            if (mask != nullptr) {
                m *= mask[static_cast<std::size_t>(y) * canvas.width + x] / 255.0f;
                if (m <= 0.0f) {
                    continue;
                }
            }
            if (img != nullptr) {
                float s[4];
                sample(*img, cmd.source, u, v, s);
                if (s[3] <= 0.0f) {
                    continue;
                }
                // The sample is already premultiplied, so the tint scales the colours alone, while
                // m (tint alpha times clip) must scale all four channels to keep them
                // premultiplied.
                canvas.blend(x, y, s[0] * cr * m, s[1] * cg * m, s[2] * cb * m, s[3] * m);
            } else {
                const float a = 255.0f * m;
                canvas.blend(x, y, cmd.color.r * m, cmd.color.g * m, cmd.color.b * m, a);
            }
        }
    }
}

// Coverage (0..255) of a polygon for every pixel, 4 sub-rows per pixel row, exact horizontal spans.
std::vector<std::uint8_t> polygonCoverage(const std::vector<Vec2>& pts, const Canvas& canvas)
{
    std::vector<std::uint8_t> cover(static_cast<std::size_t>(canvas.width) * canvas.height, 0);
    if (pts.size() < 3) {
        return cover;
    }
    float minY = pts[0].y, maxY = pts[0].y;
    for (const auto& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(canvas.height, static_cast<int>(std::ceil(maxY)));
    std::vector<float> row(static_cast<std::size_t>(canvas.width));
    std::vector<float> xs;
    constexpr int kSub = 4;
    for (int y = y0; y < y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < kSub; ++s) {
            // Sub-rows are sampled at their middles: 0.125, 0.375, 0.625 and 0.875 into the pixel
            // row.
            const float sy = y + (s + 0.5f) / kSub;
            xs.clear();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Vec2& a = pts[i];
                const Vec2& b = pts[(i + 1) % pts.size()];
                // Half-open in y: a vertex lying exactly on the sample line counts once where the
                // outline passes through it, which keeps the crossings paired. Horizontal edges
                // fail both tests, so the division below cannot be by zero.
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                    xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings are taken in pairs, the even-odd rule: an area the outline covers
            // twice becomes a hole.
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Clamping to the canvas keeps the index into row in range.
                const float xa = std::clamp(xs[i], 0.0f, static_cast<float>(canvas.width));
                const float xb = std::clamp(xs[i + 1], 0.0f, static_cast<float>(canvas.width));
                for (int x = static_cast<int>(xa); x < static_cast<int>(std::ceil(xb)); ++x) {
                    // A span from 2.25 to 4.5 overlaps pixel 2 by 0.75, pixel 3 by 1 and pixel 4
                    // by 0.5; each sub-row contributes a quarter of that.
                    const float overlap = std::min(xb, x + 1.0f) - std::max(xa, static_cast<float>(x));
                    if (overlap > 0.0f) {
                        row[static_cast<std::size_t>(x)] += overlap / kSub;
                    }
                }
            }
        }
        for (int x = 0; x < canvas.width; ++x) {
            cover[static_cast<std::size_t>(y) * canvas.width + x] =
                static_cast<std::uint8_t>(std::clamp(row[static_cast<std::size_t>(x)], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return cover;
}

std::vector<Vec2> pixelPoints(const DrawList& list, const DrawCommand& cmd, float scale, int height)
{
    std::vector<Vec2> pts;
    // A range running past the shared point array is cut short. Fewer than three points left then
    // yield zero coverage.
    const std::size_t end = std::min<std::size_t>(list.points.size(), std::size_t{cmd.firstPoint} + cmd.pointCount);
    for (std::size_t i = cmd.firstPoint; i < end; ++i) {
        pts.push_back(toPixels(list.points[i], scale, height));
    }
    return pts;
}

void drawPolygon(Canvas& canvas, const DrawList& list, const DrawCommand& cmd, float scale)
{
    const auto cover = polygonCoverage(pixelPoints(list, cmd, scale, canvas.height), canvas);
    const std::uint8_t* mask = canvas.mask();
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * canvas.width + x;
            float m = cover[i] / 255.0f * cmd.color.a / 255.0f;
            if (mask != nullptr) {
                m *= mask[i] / 255.0f;
            }
            if (m > 0.0f) {
                canvas.blend(x, y, cmd.color.r * m, cmd.color.g * m, cmd.color.b * m, 255.0f * m);
            }
        }
    }
}

// Builds a clip mask rather than painting; the command's colour and alpha play no part. A
// degenerate or off-canvas quad returns all zeros, which hides everything drawn under that clip.
std::vector<std::uint8_t> quadCoverage(const DrawCommand& cmd, float scale, const Canvas& canvas, bool textured)
{
    std::vector<std::uint8_t> cover(static_cast<std::size_t>(canvas.width) * canvas.height, 0);
    const Quad q = makeQuad(cmd, scale, canvas);
    const Image* img = textured && cmd.texture ? cmd.texture->image() : nullptr;
    if (!q.valid) {
        return cover;
    }
    for (int y = q.y0; y < q.y1; ++y) {
        for (int x = q.x0; x < q.x1; ++x) {
            float u, v;
            if (!q.map(x + 0.5f, y + 0.5f, u, v)) {
                continue;
            }
            std::uint8_t value = 255;
            if (textured) {
                // A picture whose pixels are unknown clips to its rectangle.
                if (img != nullptr) {
                    float s[4];
                    sample(*img, cmd.source, u, v, s);
                    value = static_cast<std::uint8_t>(std::clamp(s[3], 0.0f, 255.0f));
                }
            }
            cover[static_cast<std::size_t>(y) * canvas.width + x] = value;
        }
    }
    return cover;
}

void pushMask(Canvas& canvas, std::vector<std::uint8_t> cover)
{
    // Multiplying by the enclosing mask makes nested clips intersect. Both buffers hold one byte
    // per canvas pixel, so one index serves both.
    if (const std::uint8_t* parent = canvas.mask()) {
        for (std::size_t i = 0; i < cover.size(); ++i) {
            cover[i] = mul8(cover[i], parent[i]);
        }
    }
    canvas.masks.push_back(std::move(cover));
}

} // namespace

void renderBefore(const DrawList& list, Image& target, float scale)
{
    // An empty target or non-positive scale leaves the target untouched.
    if (target.empty() || scale <= 0.0f) {
        return;
    }
    Canvas canvas;
    canvas.width = target.width;
    canvas.height = target.height;
    canvas.px = target.rgba;
    for (std::size_t i = 0; i < canvas.px.size(); i += 4) {
        const unsigned a = canvas.px[i + 3];
        for (int k = 0; k < 3; ++k) {
            // Adding 127 rounds to nearest: 200 at alpha 128 becomes 100. Opaque pixels keep their
            // exact colour.
            canvas.px[i + k] = static_cast<std::uint8_t>((canvas.px[i + k] * a + 127) / 255);
        }
    }
    // Order matters: later commands paint over earlier ones, and a clip applies to what follows
    // until its pop.
    for (const DrawCommand& cmd : list.commands) {
        switch (cmd.kind) {
        case DrawCommand::Kind::TexturedQuad:
        case DrawCommand::Kind::SolidQuad:
            drawQuad(canvas, cmd, scale);
            break;
        case DrawCommand::Kind::SolidPolygon:
            drawPolygon(canvas, list, cmd, scale);
            break;
        case DrawCommand::Kind::ClipQuad:
            // A mask is pushed even when it covers nothing, so that the matching pop removes this
            // clip and not an outer one.
            pushMask(canvas, quadCoverage(cmd, scale, canvas, false));
            break;
        case DrawCommand::Kind::ClipTexturedQuad:
            pushMask(canvas, quadCoverage(cmd, scale, canvas, true));
            break;
        case DrawCommand::Kind::ClipPolygon:
            pushMask(canvas, polygonCoverage(pixelPoints(list, cmd, scale, canvas.height), canvas));
            break;
        case DrawCommand::Kind::ClipPop:
            // A pop without a matching push is ignored.
            if (!canvas.masks.empty()) {
                canvas.masks.pop_back();
            }
            break;
        }
    }
    // Back to straight alpha.
    for (std::size_t i = 0; i < canvas.px.size(); i += 4) {
        const unsigned a = canvas.px[i + 3];
        for (int k = 0; k < 3; ++k) {
            // Alpha 0 has no colour to recover and would divide by zero. The limit of 255 catches
            // colour bytes that rounding left above their alpha. The trip through bytes loses
            // precision: the 100 at alpha 128 from above returns as 199, not 200.
            canvas.px[i + k] =
                a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (canvas.px[i + k] * 255u + a / 2) / a));
        }
    }
    target.rgba = std::move(canvas.px);
}

} // namespace bench
