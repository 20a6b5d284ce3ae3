#pragma once
// Shows its children only inside its stencil: the polygons of a DrawNode stencil (a circle for a round head), the
// opaque pixels of a Sprite stencil (the background picture of a marquee), or the content rectangle of any other
// node. The stencil itself is not drawn; it is placed in the clipping node's space by its own transform.
//
// Ownership: the clipping node holds its stencil.
// Thread safety: UI thread only.

#include "engine/Node.h"

namespace engine {

class ClippingNode : public Node
{
public:
    static Ptr<ClippingNode> create();
    static Ptr<ClippingNode> create(const Ptr<Node>& stencil);

    void setStencil(const Ptr<Node>& stencil);
    Node* getStencil() const { return stencil_.get(); }

    void visit(DrawListBuilder& builder, const VisitState& parent) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    Ptr<Node> stencil_;
};

} // namespace engine
