/*
 * Clips content to a disc: one create builds the polygon stencil, the other also hands its content
 * to setClipNode, where content is swapped.
 */
#include "common/ui/CirCularNode.h"

#include <cmath>
#include <numbers>

#include "engine/DrawNode.h"

namespace QM {

engine::Ptr<CirCularNode> CirCularNode::create(float radius)
{
    auto node = engine::makeInit<CirCularNode>();
    node->radius_ = radius;
    auto stencil = engine::DrawNode::create();
    std::vector<engine::Vec2> points;
    points.reserve(kVertices);
    for (unsigned i = 0; i < kVertices; ++i) {
        // The index is the angle in degrees: i = 90 gives pi/2, so the point is (0, radius) up to
        // rounding.
        const double a = i * std::numbers::pi / 180.0;
        points.emplace_back(radius * static_cast<float>(std::cos(a)), radius * static_cast<float>(std::sin(a)));
    }
    stencil->drawSolidPoly(points, {255, 255, 255, 255});
    node->setStencil(stencil);
    return node;
}

engine::Ptr<CirCularNode> CirCularNode::create(float radius, const engine::Ptr<engine::Node>& node)
{
    auto clip = create(radius);
    clip->setClipNode(node);
    return clip;
}

void CirCularNode::setClipNode(const engine::Ptr<engine::Node>& node)
{
    if (clipNode_ && clipNode_->getParent() == this) {
        removeChild(clipNode_.get());
    }
    clipNode_ = node;
    // Only a node without a parent is added; one that has a parent stays there and is merely
    // remembered, hence the parent test before the removal above.
    if (node && node->getParent() == nullptr) {
        addChild(node);
    }
}

} // namespace QM
