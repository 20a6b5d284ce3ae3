#pragma once
// Scene files written by code, for layouts that are regular (four seat panels turned to their seats, a grid of
// buttons): nodes built in C++ and written in the scene format engine::SceneReader reads (docs/scene-format.md), so
// the numbers of a repeated layout live in one loop instead of being copied by hand.
//
//   SceneNode seat("Panel", "Panel_Seat0");
//   seat.size(170, 58).position(40, 120).set("background", Json::object().set("image", "imgUserBase.png")
//                                                                          .set("capInsets", Json{20, 20, 20, 20}));
//   seat.add(SceneNode("Text", "Text_Name").set("fontSize", 22).position(85, 40));
//   out.writeText("Quillmar/seats.csb", sceneFile(root, {"Quillmar/PinCard.plist"}));
//
// Thread safety: plain values.

#include <string>
#include <vector>

#include "tools/assetgen/Json.h"

namespace assetgen {

class SceneNode
{
public:
    SceneNode(const std::string& type, const std::string& name);

    SceneNode& position(float x, float y) { return set("position", Json{x, y}); }
    SceneNode& size(float w, float h) { return set("size", Json{w, h}); }
    SceneNode& anchor(float x, float y) { return set("anchor", Json{x, y}); }
    SceneNode& tag(int t) { return set("tag", t); }
    SceneNode& visible(bool v) { return set("visible", v); }
    // Any other key of the node's type (a picture, a text, a layout object, …).
    SceneNode& set(const std::string& key, Json value);
    SceneNode& add(SceneNode child);

    const std::string& name() const { return name_; }
    Json toJson() const;

private:
    std::string name_;
    Json node_;
    std::vector<SceneNode> children_;
};

// A whole scene file: the format header, the atlases to load first, the root node; pretty enough to read in a diff.
std::string sceneFile(const SceneNode& root, const std::vector<std::string>& atlases = {});

} // namespace assetgen
