#pragma once
// CirCularNode: a clipping node whose stencil is a filled circle of the given radius, centred on the node's origin:
// its content shows only inside the circle (round head pictures). The circle is a polygon of 360 vertices at 0, 1,
// …, 359 degrees.
//
// Thread safety: UI thread only.

#include "engine/ClippingNode.h"

namespace QM {

class CirCularNode : public engine::ClippingNode
{
public:
    static constexpr unsigned kVertices = 360;

    static engine::Ptr<CirCularNode> create(float radius);
    static engine::Ptr<CirCularNode> create(float radius, const engine::Ptr<engine::Node>& node);

    // Keeps the node and adds it as the clipped content (the previous one is removed).
    void setClipNode(const engine::Ptr<engine::Node>& node);
    engine::Node* getClipNode() const { return clipNode_.get(); }
    float getRadius() const { return radius_; }

private:
    float radius_ = 0;
    engine::Ptr<engine::Node> clipNode_;
};

} // namespace QM
