#pragma once
// A layer filled with one colour: the node's colour, at the node's opacity (a shade is LayerColor with black and an
// opacity such as 150). It draws nothing for touches; add a swallowing listener to make it block them.
//
// Thread safety: UI thread only.

#include "engine/Color.h"
#include "engine/Layer.h"

namespace engine {

class LayerColor : public Layer
{
public:
    // The visible size, filled with `color` (its alpha becomes the opacity).
    static Ptr<LayerColor> create(const Color4B& color = {0, 0, 0, 0});
    static Ptr<LayerColor> create(const Color4B& color, float width, float height);

    bool init() override;
    bool init(const Color4B& color);
    bool init(const Color4B& color, float width, float height);

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
};

} // namespace engine
