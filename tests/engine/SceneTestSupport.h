/*
 * Gives scene tests two tools: a node that reports its lifecycle, and a temporary resource folder
 * put at the front of the engine's file search. The node writes to a flag and a log that belong to
 * the test. The folder changes the shared FileUtils search paths when it is built and puts the
 * earlier list back when it is destroyed.
 */
#pragma once
// Small helpers shared by the engine's scene tests.

#include <string>
#include <vector>

#include "engine/Node.h"

namespace velmora::test::scene {

// A node that records its destruction and its lifecycle notifications.
class ProbeNode : public engine::Node
{
public:
    // The node only borrows the flag and the log, and either may be null. Both must outlive it,
    // because its destructor writes to the flag.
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
        // The base class goes first in these overrides, so whatever it sets off is logged ahead of
        // this node's own entry.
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
            // A node named "a" logs "a:enter". The name is read at this moment, so a later rename
            // shows in later entries.
            log_->push_back(getName() + ":" + what);
        }
    }
    bool* destroyed_ = nullptr;
    std::vector<std::string>* log_ = nullptr;
};

} // namespace velmora::test::scene

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/FileUtils.h"
#include "engine/Image.h"

namespace velmora::test::scene {

// A folder of resources made by a test, searched first while it lives.
class TempResources
{
public:
    TempResources()
    {
        // The process id keeps test programs running side by side apart, and the counter does so
        // for several folders within one program.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("velmora_scene_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        // The list is copied before the folder is added. As each object restores the list it
        // found, objects that overlap must be destroyed in the reverse order of their creation.
        saved_ = engine::FileUtils::shared().searchPaths();
        engine::FileUtils::shared().addSearchPath(dir_.string(), true);
    }
    ~TempResources()
    {
        engine::FileUtils::shared().setSearchPaths(saved_);
        std::error_code ec;
        // With an error code, remove_all reports a failed removal there and does not throw it out
        // of the destructor.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& content) const
    {
        // Opening a file for writing does not create folders, so a name like
        // "platform/prompt/prompt.csb" needs them made first.
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A picture of one colour (with an optional second colour in its right half).
    void picture(const std::string& name, int w, int h, engine::Color4B colour) const
    {
        std::filesystem::create_directories((dir_ / name).parent_path());
        // ASSERT_TRUE returns from the function it stands in, so this one must stay void. A
        // failure marks the test as failed but does not stop the caller.
        ASSERT_TRUE(engine::Image(w, h, colour).savePng(path(name)));
    }

private:
    std::filesystem::path dir_;
    std::vector<std::string> saved_;
};

} // namespace velmora::test::scene
