/*
 * Keeps a list of filled polygons in node space and replays them, in the order they were added,
 * each time the node is drawn. Rectangles and circles become point lists that go through
 * drawSolidPoly, so its size check and change mark serve every shape.
 */
#include "engine/DrawNode.h"

#include <cmath>
#include <numbers>

#include "engine/DrawList.h"

namespace engine {

Ptr<DrawNode> DrawNode::create()
{
    return makeInit<DrawNode>();
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& points, const Color4B& fill)
{
    if (points.size() < 3) {
        return;
    }
    polygons_.push_back({points, fill});
    markSceneChanged();
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4B& fill)
{
    drawSolidPoly({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, fill);
}

void DrawNode::drawSolidCircle(const Vec2& centre, float radius, unsigned segments, const Color4B& fill)
{
    std::vector<Vec2> points;
    points.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
        // Four segments of radius 10 around the origin give (10, 0), (0, 10), (-10, 0) and (0,
        // -10). Fewer than three segments add no shape.
        const double angle = 2.0 * std::numbers::pi * i / segments;
        points.emplace_back(centre.x + radius * static_cast<float>(std::cos(angle)),
                            centre.y + radius * static_cast<float>(std::sin(angle)));
    }
    drawSolidPoly(points, fill);
}

void DrawNode::clear()
{
    // Clearing an empty node leaves the scene unmarked, which avoids a needless rebuild.
    if (!polygons_.empty()) {
        polygons_.clear();
        markSceneChanged();
    }
}

void DrawNode::draw(DrawListBuilder& builder, const VisitState& state)
{
    for (const auto& p : polygons_) {
        builder.addSolidPolygon(p.points, p.fill, state);
    }
}

Ptr<Node> DrawNode::createCloneInstance() const
{
    return DrawNode::create();
}

void DrawNode::copySpecialProperties(const Node& source)
{
    polygons_ = static_cast<const DrawNode&>(source).polygons_;
}

} // namespace engine
