#pragma once
// Shapes for the asset tools' canvases (tools/assetgen/Raster.h), described by signed distance in pixels from their
// edge (negative inside), so that every edge is smoothed over one pixel and shapes combine exactly: union, difference,
// intersection, a border band, a grown or shrunk copy. Each shape knows a box that holds it, which limits the pixels a
// fill visits. Pixel (0, 0) is the top left; y grows downwards.
//
// Thread safety: plain values; a shape may be used from several threads at once.

#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

namespace assetgen {

struct Bounds
{
    float x0 = -std::numeric_limits<float>::infinity();
    float y0 = -std::numeric_limits<float>::infinity();
    float x1 = std::numeric_limits<float>::infinity();
    float y1 = std::numeric_limits<float>::infinity();

    Bounds grown(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    Bounds united(const Bounds& o) const;
    Bounds intersected(const Bounds& o) const;
};

struct Point
{
    float x = 0;
    float y = 0;
};

class Shape
{
public:
    using Distance = std::function<float(float x, float y)>;

    Shape() = default;
    Shape(Distance distance, Bounds bounds) : distance_(std::move(distance)), bounds_(bounds) {}
    // Any distance function, with no box (a fill visits every pixel): lets generators write a shape as a lambda.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Shape> &&
                                                      std::is_invocable_r_v<float, F&, float, float>>>
    Shape(F distance) : distance_(std::move(distance)), bounds_()
    {}

    float operator()(float x, float y) const { return distance_ ? distance_(x, y) : 1.0f; }
    const Bounds& bounds() const { return bounds_; }
    // Coverage of the pixel whose centre is (x, y): 1 inside, 0 outside, smoothed over one pixel at the edge.
    float coverage(float x, float y) const;

private:
    Distance distance_;
    Bounds bounds_{0, 0, 0, 0};
};

Shape rect(float x, float y, float w, float h);
Shape roundedRect(float x, float y, float w, float h, float radius);
Shape circle(float cx, float cy, float r);
Shape ellipse(float cx, float cy, float rx, float ry);
// A line from (ax, ay) to (bx, by) with round ends, `width` wide.
Shape capsule(float ax, float ay, float bx, float by, float width);
// A closed polygon (any winding, not self-crossing).
Shape polygon(std::vector<Point> points);
// A ring between radii `inner` and `outer`.
Shape ring(float cx, float cy, float inner, float outer);
// A regular star of `points` points.
Shape star(float cx, float cy, float outer, float inner, int points, float rotationDegrees = -90);
// The whole plane (a background).
Shape everywhere();

Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
// The band within `width` of the shape's edge, inside it (a border).
Shape border(Shape s, float width);
// The shape grown by `d` pixels (shrunk when negative).
Shape grow(Shape s, float d);
Shape translate(Shape s, float dx, float dy);

} // namespace assetgen
