/*
 * Gives each test its own app, scene and resource folder, and puts shared process state back
 * afterwards. SetUp hooks the sound output and prepends the folder to the shared search paths
 * before the scene starts; TearDown destroys the app first, then removes the hook, the paths and
 * the folder. Tests fill the folder through write and picture.
 */
#pragma once
// Helpers of the UI building-block tests: a headless engine with a running scene, sounds recorded instead of played,
// and a folder of test resources searched before the real ones.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/ui/QMUiSound.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace velmora::test::ui {

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QM::QMUiSound::setHook([this](const std::string& name) { sounds.push_back(name); });
        static std::atomic<int> counter{0};
        // The process id separates test programs running side by side, and the counter separates
        // tests within one process.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("velmora_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        // The paths must be saved before the test folder is added, or TearDown would restore a
        // list that still contains it.
        savedPaths = engine::FileUtils::shared().searchPaths();
        engine::FileUtils::shared().addSearchPath(dir.string(), true);
        scene = engine::Scene::create();
        app->director().runWithScene(scene);
    }
    void TearDown() override
    {
        app.reset();
        // The hook captures this fixture, so it must not outlive it.
        QM::QMUiSound::setHook(nullptr);
        engine::FileUtils::shared().setSearchPaths(savedPaths);
        std::error_code ec;
        // The error code overload reports a failed removal without throwing.
        std::filesystem::remove_all(dir, ec);
    }

    void write(const std::string& name, const std::string& content)
    {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    void picture(const std::string& name, int w, int h)
    {
        std::filesystem::create_directories((dir / name).parent_path());
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(engine::Image(w, h, {255, 255, 255, 255}).savePng((dir / name).string()));
    }
    // Starts over on another window size (the scene is made again).
    void useFrameSize(float w, float h)
    {
        // The old app is destroyed first, so two apps never exist at once.
        app.reset();
        app = std::make_unique<engine::HeadlessApp>(engine::Size(w, h));
        scene = engine::Scene::create();
        app->director().runWithScene(scene);
    }

    std::vector<std::string> sounds;
    std::unique_ptr<engine::HeadlessApp> app = std::make_unique<engine::HeadlessApp>();
    engine::Ptr<engine::Scene> scene;
    std::filesystem::path dir;
    std::vector<std::string> savedPaths;
};

} // namespace velmora::test::ui
