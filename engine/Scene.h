#pragma once
// The root of what the director shows: a node the size of the visible area, placed at the origin.
//
// Thread safety: UI thread only.

#include "engine/Node.h"

namespace engine {

class Scene : public Node
{
public:
    static Ptr<Scene> create();
    bool init() override;
};

} // namespace engine
