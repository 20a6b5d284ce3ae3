/*
 * Draws a subtree between one clip push and its matching pop, with the clip shape chosen by the
 * stencil's runtime type. Without a stencil, or with a DrawNode that has no polygon, the whole
 * subtree is skipped rather than drawn unclipped. Children are drawn with the node's own state;
 * only the clip shape also gets the stencil's transform.
 */
#include "engine/ClippingNode.h"

#include "engine/DrawList.h"
#include "engine/DrawNode.h"
#include "engine/Sprite.h"

namespace engine {

Ptr<ClippingNode> ClippingNode::create()
{
    return makeInit<ClippingNode>();
}

Ptr<ClippingNode> ClippingNode::create(const Ptr<Node>& stencil)
{
    auto node = create();
    node->setStencil(stencil);
    return node;
}

void ClippingNode::setStencil(const Ptr<Node>& stencil)
{
    stencil_ = stencil;
    // The director rebuilds its draw list only when the scene revision moves, so without this mark
    // the old clip would stay on screen.
    markSceneChanged();
}

void ClippingNode::visit(DrawListBuilder& builder, const VisitState& parent)
{
    if (!isVisible()) {
        return;
    }
    const VisitState state = makeState(parent);
    if (!stencil_) {
        return; // nothing is inside an empty stencil
    }
    VisitState stencilState = state;
    stencilState.world = state.world * stencil_->getNodeToParentTransform();
    int pushed = 0;
    if (auto* shapes = dynamic_cast<DrawNode*>(stencil_.get())) {
        // The union of several shapes is approximated by the first one; every stencil in use is one shape.
        if (!shapes->getPolygons().empty()) {
            builder.pushClipPolygon(shapes->getPolygons().front().points, stencilState);
            ++pushed;
        }
    } else if (auto* sprite = dynamic_cast<Sprite*>(stencil_.get())) {
        const Size& size = sprite->getContentSize();
        builder.pushClipTexturedQuad(sprite->getTexture(), sprite->getTextureRect(),
                                     Rect(0, 0, size.width, size.height), stencilState);
        ++pushed;
    } else {
        const Size& size = stencil_->getContentSize();
        builder.pushClipQuad(Rect(0, 0, size.width, size.height), stencilState);
        ++pushed;
    }
    // No clip was pushed, so leaving here also keeps the pop below from removing an outer node's
    // clip.
    if (pushed == 0) {
        return;
    }
    visitChildrenAndSelf(builder, state);
    builder.popClip();
}

Ptr<Node> ClippingNode::createCloneInstance() const
{
    return ClippingNode::create();
}

void ClippingNode::copySpecialProperties(const Node& source)
{
    const auto& s = static_cast<const ClippingNode&>(source);
    // The copy gets a clone of the stencil instead of sharing it, so that each node can place its
    // own.
    stencil_ = s.stencil_ ? s.stencil_->clone() : nullptr;
}

} // namespace engine
