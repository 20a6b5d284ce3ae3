/*
 * Builds a node that takes its size from the Director's visible size when init runs, before
 * handing over to Node::init.
 */
#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Ptr<Layer> Layer::create()
{
    return makeInit<Layer>();
}

bool Layer::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getVisibleSize());
    return Node::init();
}

Ptr<Node> Layer::createCloneInstance() const
{
    return Layer::create();
}

} // namespace engine
