#pragma once
// Shapes drawn in code: filled polygons, rectangles and circles, each in its own colour. As the stencil of a clipping
// node, its shapes are the clip area.
//
// Thread safety: UI thread only.

#include <vector>

#include "engine/Node.h"

namespace engine {

class DrawNode : public Node
{
public:
    struct Polygon
    {
        std::vector<Vec2> points;
        Color4B fill;
    };

    static Ptr<DrawNode> create();

    void drawSolidPoly(const std::vector<Vec2>& points, const Color4B& fill);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4B& fill);
    // A circle as a polygon of `segments` vertices at equal angles from 0.
    void drawSolidCircle(const Vec2& centre, float radius, unsigned segments, const Color4B& fill);
    void clear();
    const std::vector<Polygon>& getPolygons() const { return polygons_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    std::vector<Polygon> polygons_;
};

} // namespace engine
