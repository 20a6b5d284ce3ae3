/*
 * Builds shapes as closures that return a signed distance, each paired with a box worked out
 * beside it. Primitives capture their numbers by value; the combining functions move their
 * operands into a new closure, so a composed shape owns its parts and evaluating it calls down to
 * the primitives. coverage() turns the resulting distance into an alpha. The distance code never
 * reads the box, so a change to one must be matched in the other.
 */
#include "tools/assetgen/Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

Bounds Bounds::united(const Bounds& o) const
{
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Bounds Bounds::intersected(const Bounds& o) const
{
    // Boxes that don't overlap come out inverted, not as zeros: x from 0 to 10 against 20 to 30
    // gives x0 = 20, x1 = 10.
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

float Shape::coverage(float x, float y) const
{
    // The edge itself (distance 0) gives 0.5; half a pixel inside or deeper gives 1, half a pixel
    // outside or further gives 0.
    return std::clamp(0.5f - (*this)(x, y), 0.0f, 1.0f);
}

Shape rect(float x, float y, float w, float h)
{
    return roundedRect(x, y, w, h, 0);
}

Shape roundedRect(float x, float y, float w, float h, float radius)
{
    // Keeps hx and hy from going negative: 100 × 20 with radius 30 gets radius 10, a pill. w and h
    // must not be negative, as clamp needs its upper limit at or above 0.
    radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
    const float cx = x + w / 2, cy = y + h / 2, hx = w / 2 - radius, hy = h / 2 - radius;
    return Shape(
        [=](float px, float py) {
            // fabs folds the four quadrants into one; qx and qy are measured from an inner box
            // that is smaller by the radius on each side.
            const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            // The root counts outside the inner box, the min term inside it, and taking off the
            // radius pushes the edge out round the corners. For a 20 × 20 box with radius 5, the
            // centre has qx = qy = -5 and gives 0 - 5 - 5 = -10.
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
        },
        {x, y, x + w, y + h});
}

Shape circle(float cx, float cy, float r)
{
    return Shape([=](float px, float py) { return std::hypot(px - cx, py - cy) - r; },
                 {cx - r, cy - r, cx + r, cy + r});
}

Shape ellipse(float cx, float cy, float rx, float ry)
{
    // Approximate distance (exact on the axes): good enough for one-pixel smoothing.
    return Shape(
        [=](float px, float py) {
            const float nx = (px - cx) / rx, ny = (py - cy) / ry;
            // k is 1 on the edge. Dividing by k1 scales back to pixels: with rx = 20, a point 30
            // along the x axis has k = 1.5 and k1 = 0.075, so the distance is 10.
            const float k = std::sqrt(nx * nx + ny * ny);
            const float k1 = std::sqrt(nx * nx / rx / rx + ny * ny / ry / ry);
            // k1 is 0 at the centre, where the division would be 0 / 0. Both radii must be
            // non-zero.
            return k1 > 0 ? k * (k - 1.0f) / k1 : -std::min(rx, ry);
        },
        {cx - rx, cy - ry, cx + rx, cy + ry});
}

Shape capsule(float ax, float ay, float bx, float by, float width)
{
    const float r = width / 2;
    return Shape(
        [=](float px, float py) {
            const float dx = bx - ax, dy = by - ay;
            const float len2 = dx * dx + dy * dy;
            // t is the nearest place along the line, 0 at a and 1 at b. Equal ends have no
            // direction, so t stays 0 and the shape is a circle.
            float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) - r;
        },
        {std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r});
}

Shape polygon(std::vector<Point> points)
{
    Bounds b{0, 0, 0, 0};
    if (!points.empty()) {
        // Starts from the first point, since uniting with the zero box would stretch the result to
        // the origin.
        b = {points[0].x, points[0].y, points[0].x, points[0].y};
        for (const Point& p : points) {
            b = b.united({p.x, p.y, p.x, p.y});
        }
    }
    // Exact signed distance: the nearest edge, the sign from the crossing count.
    return Shape(
        [pts = std::move(points)](float px, float py) {
            const std::size_t n = pts.size();
            // Fewer than three points enclose nothing, and a constant 1 means no coverage.
            // Returning here also keeps n - 1 from wrapping when the list is empty.
            if (n < 3) {
                return 1.0f;
            }
            float d2 = std::numeric_limits<float>::max();
            bool inside = false;
            // j trails i and starts at the last point, so the closing edge is included.
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                const float ex = pts[j].x - pts[i].x, ey = pts[j].y - pts[i].y;
                const float wx = px - pts[i].x, wy = py - pts[i].y;
                const float len2 = ex * ex + ey * ey;
                const float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0f, 1.0f) : 0.0f;
                const float bx = wx - ex * t, by = wy - ey * t;
                d2 = std::min(d2, bx * bx + by * by);
                // Counts edges crossed by a ray to the right; an odd count is inside. Using > on
                // both ends counts a shared corner consistently and rejects horizontal edges, so
                // the division below never has a zero divisor.
                if ((pts[i].y > py) != (pts[j].y > py) &&
                    px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x) {
                    inside = !inside;
                }
            }
            const float d = std::sqrt(d2);
            return inside ? -d : d;
        },
        b);
}

Shape ring(float cx, float cy, float inner, float outer)
{
    return subtract(circle(cx, cy, outer), circle(cx, cy, inner));
}

Shape star(float cx, float cy, float outer, float inner, int points, float rotationDegrees)
{
    std::vector<Point> pts;
    // Tips and notches alternate, so there are two vertices per point. Four points give n = 8 and
    // 45° steps; at -90° the first tip is straight up, as y grows downwards.
    const int n = std::max(2, points) * 2;
    for (int i = 0; i < n; ++i) {
        const double a = (rotationDegrees + 180.0 * i / (n / 2)) * std::numbers::pi / 180.0;
        const float r = i % 2 == 0 ? outer : inner;
        pts.push_back({cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a))});
    }
    return polygon(std::move(pts));
}

Shape everywhere()
{
    // Bounds{} is infinite, unlike the zero box of a default Shape.
    return Shape([](float, float) { return -1e9f; }, Bounds{});
}

Shape unite(Shape a, Shape b)
{
    const Bounds bounds = a.bounds().united(b.bounds());
    return Shape([a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); }, bounds);
}

Shape subtract(Shape a, Shape b)
{
    // Cutting can only remove area, so a's box still holds the result.
    const Bounds bounds = a.bounds();
    return Shape([a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); },
                 bounds);
}

Shape intersect(Shape a, Shape b)
{
    const Bounds bounds = a.bounds().intersected(b.bounds());
    return Shape([a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), b(x, y)); }, bounds);
}

Shape border(Shape s, float width)
{
    const Bounds bounds = s.bounds();
    return Shape(
        [s = std::move(s), width](float x, float y) {
            const float d = s(x, y);
            // Inside means d between -width and 0. With width 3, d = -1 gives -1 (in the band) and
            // d = -5 gives 2 (past it).
            return std::max(d, -(d + width));
        },
        bounds);
}

Shape grow(Shape s, float d)
{
    // Shrinking keeps the old box, which is loose but still holds the shape.
    const Bounds bounds = s.bounds().grown(std::max(0.0f, d));
    return Shape([s = std::move(s), d](float x, float y) { return s(x, y) - d; }, bounds);
}

Shape translate(Shape s, float dx, float dy)
{
    const Bounds b = s.bounds();
    // The sample point moves back by the offset while the box moves forward.
    return Shape([s = std::move(s), dx, dy](float x, float y) { return s(x - dx, y - dy); },
                 {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy});
}

} // namespace assetgen
