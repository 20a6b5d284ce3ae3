#pragma once
// What the lobby's screen tests share: the headless engine on the manual clock, the player's stores in a private
// folder (the user-default store and protected storage), the deployment settings cleared (SettingsEnvironment),
// sounds recorded instead of played, and the UI driver.
//
//   class MyTest : public velmora::test::LobbyScreenTest {};
//   TEST_F(MyTest, ...) {
//       show(QM::GameSetLayer::create(false));                          // in a running scene
//       EXPECT_PASSES(drive({engine::UiStep::click("Button_Music")}));
//   }

#include "common/audio/QMAudioEngine.h"
#include "common/bridge/Market.h"
#include "common/http/QMHttpRequest.h"
#include "common/ui/GamePromptLayer.h"
#include "common/ui/QMUiSound.h"
#include "engine/FileSecretStore.h"
#include "engine/ProtectedStorage.h"
#include "engine/Scene.h"
#include "engine/UiScript.h"
#include "engine/UserDefaults.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "tests/support/SettingsEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

// The outcome of a driven run: passed, or the driver's report of the failed step.
struct DriveResult
{
    bool passed = false;
    std::string failure;
};

inline ::testing::AssertionResult drivePassed(const DriveResult& r)
{
    if (r.passed) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << r.failure;
}
#define EXPECT_PASSES(run) EXPECT_TRUE(::velmora::test::drivePassed(run))
#define ASSERT_PASSES(run) ASSERT_TRUE(::velmora::test::drivePassed(run))

class LobbyScreenTest : public velmora::test::SettingsEnvironment
{
protected:
    void SetUp() override
    {
        SettingsEnvironment::SetUp();
        app_ = std::make_unique<engine::HeadlessApp>();
        engine::UserDefaults::shared().open((folder_ / "UserDefault.json").string());
        engine::ProtectedStorage::install(
            std::make_unique<engine::FileSecretStore>((folder_ / "secrets.json").string()));
        QM::QMUiSound::setHook([this](const std::string& name) { sounds_.push_back(name); });
        QM::Market::sharedMarket()->clearPending();
        scene_ = engine::Scene::create();
        app_->director().runWithScene(scene_);
        app_->runFrame();
    }

    void TearDown() override
    {
        scene_.reset();
        app_.reset();
        QM::QMUiSound::setHook(nullptr);
        QM::Market::sharedMarket()->clearPending();
        engine::ProtectedStorage::install(nullptr);
        QM::QMAudioEngine::destroyInstance();
        SettingsEnvironment::TearDown();
    }

    // Adds a layer to the running scene and lets a frame pass.
    template <class Layer>
    Layer* show(const engine::Ptr<Layer>& layer, int z = 0)
    {
        EXPECT_NE(layer, nullptr) << "the screen cannot be built";
        if (!layer) {
            return nullptr;
        }
        engine::Director::getInstance()->getRunningScene()->addChild(layer, z);
        app_->runFrame();
        return layer.get();
    }

    DriveResult drive(std::vector<engine::UiStep> steps)
    {
        engine::UiScriptRunner runner(std::move(steps));
        const bool passed = runner.runToEnd(app_->loop()) == engine::UiScriptRunner::Status::Passed;
        return {passed, runner.failure()};
    }

    // Runs frames until `done` holds or `wallSeconds` of real time have passed (what the other threads do, the
    // servers and the downloads, takes real time; a short sleep per frame keeps the manual clock from racing ahead).
    // True when `done` held.
    bool runUntil(const std::function<bool()>& done, double wallSeconds = 30.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            app_->runFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // The running scene's name ("" when none runs).
    static std::string runningScene()
    {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        return s != nullptr ? s->getName() : std::string();
    }

    // The prompt on top of the running scene (null when none is open or it is closing).
    static QM::GamePromptLayer* prompt()
    {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        auto* layer = scene != nullptr
                          ? dynamic_cast<QM::GamePromptLayer*>(scene->getChildByTag(QM::GamePromptLayer::kTag))
                          : nullptr;
        return layer != nullptr && !layer->isClosing() ? layer : nullptr;
    }
    static std::string promptText()
    {
        QM::GamePromptLayer* p = prompt();
        return p != nullptr ? p->getPromptText()->getString() : std::string();
    }

    std::unique_ptr<engine::HeadlessApp> app_;
    engine::Ptr<engine::Scene> scene_;
    std::vector<std::string> sounds_;
};

} // namespace velmora::test
