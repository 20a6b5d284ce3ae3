#pragma once
// A small painter for the asset tool: shapes described by signed distance (negative inside), filled with a colour or
// a vertical gradient, edges smoothed over one pixel. Pixel (0, 0) is the top left.
//
// Thread safety: plain values.

#include <functional>

#include "engine/Color.h"
#include "engine/Image.h"

namespace assetgen {

// Signed distance in pixels from the shape's edge at (x, y); negative inside.
using Shape = std::function<float(float x, float y)>;

Shape roundedRect(float x, float y, float w, float h, float radius);
Shape circle(float cx, float cy, float r);
// A line from (ax, ay) to (bx, by) with round ends, `width` wide.
Shape capsule(float ax, float ay, float bx, float by, float width);
Shape ellipse(float cx, float cy, float rx, float ry);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
// The band within `width` of the shape's edge, inside it (a border).
Shape border(Shape s, float width);

class Painter
{
public:
    Painter(int width, int height) : image_(width, height) {}

    void fill(const Shape& shape, engine::Color4B colour);
    // From `top` at the shape's first row `y0` to `bottom` at row `y1`.
    void fillGradient(const Shape& shape, engine::Color4B top, engine::Color4B bottom, float y0, float y1);

    const engine::Image& image() const { return image_; }

private:
    void blend(int x, int y, engine::Color4B c, float coverage);
    engine::Image image_;
};

} // namespace assetgen
