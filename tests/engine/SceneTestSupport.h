#pragma once
// Small helpers shared by the engine's scene tests.

#include <string>
#include <vector>

#include "engine/Node.h"

namespace scenetest {

// A node that records its destruction and its lifecycle notifications.
class ProbeNode : public engine::Node
{
public:
    static engine::Ptr<ProbeNode> create(bool* destroyed = nullptr, std::vector<std::string>* log = nullptr,
                                         std::string name = {})
    {
        auto node = std::make_shared<ProbeNode>();
        node->destroyed_ = destroyed;
        node->log_ = log;
        node->setName(std::move(name));
        node->init();
        return node;
    }
    ~ProbeNode() override
    {
        if (destroyed_ != nullptr) {
            *destroyed_ = true;
        }
    }
    void onEnter() override
    {
        Node::onEnter();
        note("enter");
    }
    void onEnterTransitionDidFinish() override
    {
        Node::onEnterTransitionDidFinish();
        note("enterFinished");
    }
    void onExitTransitionDidStart() override
    {
        Node::onExitTransitionDidStart();
        note("exitStarted");
    }
    void onExit() override
    {
        Node::onExit();
        note("exit");
    }

private:
    void note(const char* what)
    {
        if (log_ != nullptr) {
            log_->push_back(getName() + ":" + what);
        }
    }
    bool* destroyed_ = nullptr;
    std::vector<std::string>* log_ = nullptr;
};

} // namespace scenetest
