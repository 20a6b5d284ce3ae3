/*
 * Builds a tree of scene nodes and turns it into text. A node keeps its keys and its children
 * apart until toJson joins them depth first, so keys and children can be added in either order.
 */
#include "tools/assetgen/SceneWriter.h"

namespace assetgen {

SceneNode::SceneNode(const std::string& type, const std::string& name) : name_(name), node_(Json::object())
{
    node_.set("type", type).set("name", name);
}

SceneNode& SceneNode::set(const std::string& key, Json value)
{
    node_.set(key, std::move(value));
    return *this;
}

// The node is taken by value: finish a child before adding it, as later changes to the caller's
// copy do not reach the tree.
SceneNode& SceneNode::add(SceneNode child)
{
    children_.push_back(std::move(child));
    return *this;
}

Json SceneNode::toJson() const
{
    // Works on a copy, so repeated calls do not pile up children.
    Json out = node_;
    if (!children_.empty()) {
        Json list = Json::array();
        for (const auto& c : children_) {
            list.push(c.toJson());
        }
        out.set("children", std::move(list));
    }
    return out;
}

std::string sceneFile(const SceneNode& root, const std::vector<std::string>& atlases)
{
    Json file = Json::object();
    file.set("format", "velmora-scene").set("version", 1);
    if (!atlases.empty()) {
        Json list = Json::array();
        for (const auto& a : atlases) {
            list.push(a);
        }
        file.set("atlases", std::move(list));
    }
    file.set("root", root.toJson());
    // One member per line for the header and the first levels of nodes; deeper values stay on one line.
    return file.dump(2, 6);
}

} // namespace assetgen
