#pragma once
// Runs the actions of every node, once per frame, from the frame loop's scheduler.
//
// Order: targets in the order they first got an action, each target's actions in the order they were run. An action
// started during an update is first stepped on the next update. An action stopped during an update (by itself, by
// a callback, by the removal of its node) is not stepped again.
//
// Ownership: the manager holds every running action and, for as long as it has one, its target node. A node that
// removes itself from inside its own action stays alive until that step returns.
//
// Thread safety: UI thread only.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Action.h"
#include "engine/Ptr.h"

namespace engine {

class Node;

class ActionManager
{
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    void addAction(const Ptr<Action>& action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // Number of nodes that have at least one running action.
    std::size_t targetCount() const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void update(float dt);

private:
    struct Element
    {
        Ptr<Node> target;
        std::vector<Ptr<Action>> actions; // null slots are stopped actions, swept after the update
        bool paused = false;
        bool dead = false;
    };

    Element* find(const Node* target) const;
    // Stops the first action of `target` for which `matches(action)` holds and leaves its slot to the sweep (at once
    // unless an update is under way).
    template <class Match>
    void removeFirstOf(const Node* target, Match matches);
    void sweep();

    std::unordered_map<const Node*, Element*> byTarget_;
    std::vector<std::unique_ptr<Element>> order_;
    int updating_ = 0;
    bool needsSweep_ = false;
};

} // namespace engine
