/*
 * Drives the director through a headless app and checks scene changes, transitions, the design
 * size, pausing, redrawing and captured pictures. Probe nodes append their enter and exit
 * notifications to the fixture's log, which is compared as a whole ordered list. Replacing a scene
 * and capturing the screen are only requests until a frame runs, so those tests ask, step and then
 * look. The last test does without the fixture, as it needs apps to come and go around a callback
 * of its own.
 */
#include "engine/Director.h"

#include <gtest/gtest.h>

#include "tests/engine/SceneTestSupport.h"
#include "engine/Actions.h"
#include "engine/FileUtils.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/headless/HeadlessBackend.h"

namespace {

using namespace engine;
using velmora::test::scene::ProbeNode;

class DirectorTest : public ::testing::Test
{
protected:
    Ptr<Scene> sceneWithProbe(const std::string& name)
    {
        auto scene = Scene::create();
        // The probe keeps writing through this pointer for as long as its scene lives, so the log
        // has to outlive the scene.
        scene->addChild(ProbeNode::create(nullptr, &log, name));
        return scene;
    }

    std::vector<std::string> log; // before the app: the app's teardown still notifies the probes
    HeadlessApp app;
};

TEST_F(DirectorTest, ReplacedSceneChangesBetweenFramesNotInsideTheCall)
{
    auto first = sceneWithProbe("first");
    app.director().runWithScene(first);
    // With no scene running yet, runWithScene takes effect at once, unlike replaceScene below.
    EXPECT_EQ(app.director().getRunningScene(), first.get());
    auto second = sceneWithProbe("second");
    app.director().replaceScene(second);
    EXPECT_EQ(app.director().getRunningScene(), first.get());
    app.runFrame();
    EXPECT_EQ(app.director().getRunningScene(), second.get());
    // Without a transition the scenes do not overlap: the old one is through both exit steps
    // before the new one enters.
    EXPECT_EQ(log, (std::vector<std::string>{"first:enter", "first:enterFinished", "first:exitStarted", "first:exit",
                                             "second:enter", "second:enterFinished"}));
}

// Holds a factory because a transition wraps the scene it brings in, and that scene exists only
// inside the test.
struct TransitionCase
{
    const char* name;
    std::function<Ptr<Scene>(float, const Ptr<Scene>&)> make;
};

class Transitions : public DirectorTest, public ::testing::WithParamInterface<TransitionCase>
{};

TEST_P(Transitions, EndWithTheEnteringFinishedNotificationAfterTheirDuration)
{
    app.director().runWithScene(sceneWithProbe("old"));
    // Drops the enter lines of the old scene, so the lists below hold only what the transition
    // causes.
    log.clear();
    auto next = sceneWithProbe("new");
    app.director().replaceScene(GetParam().make(0.3f, next));
    app.runFrame(); // the transition starts
    EXPECT_TRUE(app.director().isInTransition());
    // Both scenes are live during the transition: the old one has only started to leave and the
    // new one has entered, each with its second notification still to come.
    EXPECT_EQ(log, (std::vector<std::string>{"old:exitStarted", "new:enter"}));
    // Looks shortly before and shortly after the end: 0.28 s is less than the 0.3 s asked for, and
    // 0.28 + 0.03 = 0.31 s is more.
    app.runFor(0.28);
    EXPECT_TRUE(app.director().isInTransition());
    app.runFor(0.03);
    EXPECT_FALSE(app.director().isInTransition());
    EXPECT_EQ(app.director().getRunningScene(), next.get());
    EXPECT_EQ(log, (std::vector<std::string>{"old:exitStarted", "new:enter", "old:exit", "new:enterFinished"}));
}

INSTANTIATE_TEST_SUITE_P(Director, Transitions,
                         ::testing::Values(TransitionCase{"CrossFade",
                                                          [](float d, const Ptr<Scene>& s) -> Ptr<Scene> {
                                                              return TransitionCrossFade::create(d, s);
                                                          }},
                                           TransitionCase{"SlideInR",
                                                          [](float d, const Ptr<Scene>& s) -> Ptr<Scene> {
                                                              return TransitionSlideInR::create(d, s);
                                                          }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DirectorTest, SlideInStartsTheNewSceneOneScreenToTheRight)
{
    app.director().runWithScene(Scene::create());
    auto next = Scene::create();
    next->addChild(LayerColor::create({255, 0, 0, 255}, 10, 10));
    app.director().replaceScene(TransitionSlideInR::create(0.3f, next));
    app.runFrame();
    const DrawList& list = app.director().getDrawList();
    // The old scene is empty and the new one holds a single layer, so the one command has to be
    // that layer's.
    ASSERT_EQ(list.commands.size(), 1u);
    // The layer sits at the origin of its scene, so its corner shows how far the scene is shifted:
    // from one design width, 1280, down to 0.
    EXPECT_GT(list.commands[0].corners[0].x, 1100.0f); // a few frames in, still far right
    app.runFor(0.3);
    EXPECT_FLOAT_EQ(app.director().getDrawList().commands[0].corners[0].x, 0.0f);
}

// A window size and the visible height that has to follow from it.
struct SizeCase
{
    float frameW, frameH;
    float visibleH;
};

class DesignPolicy : public DirectorTest, public ::testing::WithParamInterface<SizeCase>
{};

TEST_P(DesignPolicy, KeepsTheDesignWidthAndFollowsTheWindowShape)
{
    app.director().setFrameSize(GetParam().frameW, GetParam().frameH);
    EXPECT_FLOAT_EQ(app.director().getVisibleSize().width, 1280.0f);
    EXPECT_FLOAT_EQ(app.director().getVisibleSize().height, GetParam().visibleH);
    EXPECT_FLOAT_EQ(app.director().getContentScale(), GetParam().frameW / 1280.0f);
}

// The scale is the window width / 1280, and the visible height is the window height / scale. 1920
// x 1080 gives 1.5 and 720; 640 x 400 gives 0.5 and 800.
INSTANTIATE_TEST_SUITE_P(Director, DesignPolicy,
                         ::testing::Values(SizeCase{1280, 800, 800}, SizeCase{1280, 1600, 1600},
                                           SizeCase{1920, 1080, 720}, SizeCase{640, 400, 800}));

TEST_F(DirectorTest, PauseStopsTimeForActionsAndResumeGoesOnFromThere)
{
    auto scene = Scene::create();
    auto node = Node::create();
    scene->addChild(node);
    app.director().runWithScene(scene);
    node->runAction(MoveBy::create(1.0f, {100, 0}));
    app.runFor(0.5);
    app.director().pause();
    // Much longer than the whole move, so any time let through during the pause would show in the
    // position.
    app.runFor(5.0);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 0.01f);
    app.director().resume();
    // The half second still missing finishes the move; the paused time is not made up for.
    app.runFor(0.5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
}

TEST_F(DirectorTest, IdleFramesDoNotBuildTheDrawListAgain)
{
    auto scene = Scene::create();
    auto layer = LayerColor::create({0, 0, 0, 150});
    scene->addChild(layer);
    app.director().runWithScene(scene);
    app.runFrame();
    // Read after the first frame, which has already built the list, so only further builds count.
    const auto builds = app.director().drawListBuilds();
    app.runFrames(30);
    EXPECT_EQ(app.director().drawListBuilds(), builds);
    EXPECT_EQ(app.backend().changedFrames(), 1u);
    // A change to something visible has to lead to exactly one new build on the next frame.
    layer->setOpacity(100);
    app.runFrame();
    EXPECT_EQ(app.director().drawListBuilds(), builds + 1);
}

TEST_F(DirectorTest, ScreenshotShowsTheColourLayersOverEachOther)
{
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({0, 0, 255, 255}));
    // Covers only the left half of the 1280 pixels, so one picture shows the blend at x = 100 and
    // plain blue at x = 1000.
    auto half = LayerColor::create({255, 0, 0, 255}, 640, 800);
    half->setOpacity(128);
    scene->addChild(half);
    app.director().runWithScene(scene);
    Image frame = app.director().renderFrame();
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 800);
    const Color4B left = frame.pixel(100, 400);
    const Color4B right = frame.pixel(1000, 400);
    // 128 / 255 is about 0.502: red contributes 255 * 0.502 = 128, and blue keeps the rest, 127.
    // The tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(left.r, 128, 2);
    EXPECT_NEAR(left.b, 127, 2);
    EXPECT_EQ(right, Color4B(0, 0, 255, 255));
}

TEST_F(DirectorTest, CaptureRunsAfterTheNextFrameAndWritesADecodablePicture)
{
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({10, 200, 30, 255}));
    app.director().runWithScene(scene);
    const std::string path = ::testing::TempDir() + "/velmora_capture.png";
    bool called = false, ok = false;
    // The callback writes to locals by reference; it runs during the runFrame below, while they
    // are still alive.
    app.director().captureScreen(
        [&](bool success, const std::string& full) {
            called = true;
            ok = success && full == path;
        },
        path);
    EXPECT_FALSE(called);
    app.runFrame();
    ASSERT_TRUE(called);
    EXPECT_TRUE(ok);
    auto data = FileUtils::shared().getDataFromFile(path);
    ASSERT_TRUE(data);
    auto image = Image::decode(data->data(), data->size());
    ASSERT_TRUE(image);
    // An exact comparison works because the layer is opaque and PNG keeps colours without loss.
    EXPECT_EQ(image->pixel(640, 400), Color4B(10, 200, 30, 255));
    std::remove(path.c_str());
}

} // namespace

namespace {

// Process-wide sessions register their per-frame socket dispatch once, when they are made; a test harness that
// brings up or tears down the headless director must leave such callbacks of others in place.
TEST(HeadlessAppLifetime, LeavesCallbacksItDidNotScheduleInPlace)
{
    int ticks = 0;
    auto& scheduler = engine::FrameLoop::shared().scheduler();
    // The callback refers to the local counter, so it is unscheduled at the end, before the
    // counter goes.
    const auto id = scheduler.scheduleEveryFrame([&](float) { ++ticks; });
    {
        engine::HeadlessApp app;
        app.runFor(0.05);
    }
    // The first app is gone by now, and its teardown must not have removed the callback.
    EXPECT_TRUE(scheduler.isScheduled(id));
    engine::HeadlessApp again;
    again.runFor(0.05);
    // 0.05 s is 3 frames at 60 per second. Each of the two apps runs that long, so fewer than 3 +
    // 3 = 6 calls would mean that the callback was lost along the way.
    EXPECT_GE(ticks, 6);
    scheduler.unschedule(id);
}

} // namespace
