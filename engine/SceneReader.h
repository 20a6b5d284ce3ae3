#pragma once
// Loads our JSON scene files (docs/scene-format.md) into node trees: the screens' layouts, under the resource names
// the screens use ("platform/prompt/prompt.csb").
//
// A file names its atlases (loaded first, so pictures may be atlas frames) and one root node; each node has a type
// (Node, Panel, Image, Sprite, Button, Text, TextBMFont, TextAtlas, CheckBox, TextField, ListView, PageView,
// ScrollView, LoadingBar, AnimatedSprite), its common properties (name, tag, position, anchor, size, scale,
// rotation, opacity, colour, visibility, z-order, touch, relative layout) and its type's own. After building, the
// relative layout is applied once, so a node with a layout needs no position of its own.
//
// Errors: a missing file, malformed JSON, an unknown node type, a node nested deeper than kMaxDepth or a file of
// more than kMaxNodes nodes fail the whole load (none is returned, the reason is logged): scene files ship with the
// program, and a broken one is a defect to see at once, not to half-show.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Node.h"

namespace engine {

class SceneReader
{
public:
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxNodes = 20000;

    static Ptr<Node> load(const std::string& fileName);
    // The same from text (`source` names it in log lines).
    static Ptr<Node> loadFromString(const std::string& json, const std::string& source);
};

} // namespace engine
