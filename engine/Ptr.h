#pragma once
// Ownership in the scene graph.
//
// Nodes, actions, textures and listeners are held by std::shared_ptr (engine::Ptr). The rules:
//   - a parent keeps its children alive; removing a child drops the parent's hold;
//   - the director keeps the running scene (and, during a transition, both scenes) alive;
//   - a running action keeps its target alive until the action ends or is stopped; a node's scheduled callback keeps
//     the node alive until the callback ends or is unscheduled;
//   - removing a node from its parent with cleanup (the default) stops the actions and callbacks of the node and of
//     everything under it, so a removed subtree is freed as soon as nothing else holds it. Without cleanup they go
//     on running and keep the node alive until they end (a removed card that still flies to its place);
//   - a node that removes itself (or an ancestor) from inside its own action or callback stays alive until that call
//     returns;
//   - everything else (the child cache of a screen, the event dispatcher's view of listeners, widget lookups) holds
//     raw pointers valid only while the tree holds the node, or weak pointers.
// Objects of these classes are made only through their create() functions (make_shared inside), so
// shared_from_this() always works.

#include <memory>
#include <utility>

namespace engine {

template <class T>
using Ptr = std::shared_ptr<T>;
template <class T>
using WeakPtr = std::weak_ptr<T>;

// Makes a T and runs its init(); none when init() fails. T's constructor must be reachable from here (public, or
// this function a friend).
template <class T, class... Args>
Ptr<T> makeInit(Args&&... args)
{
    auto object = std::make_shared<T>();
    if (!object->init(std::forward<Args>(args)...)) {
        return nullptr;
    }
    return object;
}

} // namespace engine
