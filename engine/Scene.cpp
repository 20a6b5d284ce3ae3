/*
 * Makes a node sized to the director's visible area, read once each time init() runs.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

Ptr<Scene> Scene::create()
{
    return makeInit<Scene>();
}

bool Scene::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance()->getVisibleSize());
    return Node::init();
}

} // namespace engine
