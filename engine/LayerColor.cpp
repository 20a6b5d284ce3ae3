/*
 * Fills a rectangle with one colour. The shorter init overloads lead to the three-argument one,
 * which stores the colour and opacity in the node rather than in fields here, so draw receives
 * them through the visit state.
 */
#include "engine/LayerColor.h"

#include "engine/Director.h"
#include "engine/DrawList.h"

namespace engine {

Ptr<LayerColor> LayerColor::create(const Color4B& color)
{
    return makeInit<LayerColor>(color);
}

Ptr<LayerColor> LayerColor::create(const Color4B& color, float width, float height)
{
    return makeInit<LayerColor>(color, width, height);
}

bool LayerColor::init()
{
    return init(Color4B(0, 0, 0, 0));
}

bool LayerColor::init(const Color4B& color)
{
    const Size visible = Director::getInstance()->getVisibleSize();
    return init(color, visible.width, visible.height);
}

bool LayerColor::init(const Color4B& color, float width, float height)
{
    if (!Layer::init()) {
        return false;
    }
    setColor(color.rgb());
    setOpacity(color.a);
    // Has to follow Layer::init, which sets the visible size and would overwrite this one.
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(DrawListBuilder& builder, const VisitState& state)
{
    // The node's own colour and opacity are already in `state`.
    const Size& size = getContentSize();
    // Full white keeps the quad neutral.
    builder.addSolidQuad(Rect(0, 0, size.width, size.height), Color4B(255, 255, 255, 255), state);
}

Ptr<Node> LayerColor::createCloneInstance() const
{
    return LayerColor::create();
}

} // namespace engine
