#pragma once
// A full-screen node: its content size is the visible size, its position is its bottom-left corner (it ignores the
// anchor for its position) and it scales and rotates around its centre. Screens and dialogs derive from it.
//
// Thread safety: UI thread only.

#include "engine/Node.h"

namespace engine {

class Layer : public Node
{
public:
    static Ptr<Layer> create();
    bool init() override;

protected:
    Ptr<Node> createCloneInstance() const override;
};

} // namespace engine
