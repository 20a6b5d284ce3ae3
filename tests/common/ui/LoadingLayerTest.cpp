/*
 * Checks the loading overlay, which is created and removed through static calls that take the
 * parent node. The overlay is found again by its tag: a second create call reuses it with new
 * text, and a remove call takes it away or does nothing. The tests also cover the blocked touches,
 * the place and turning of the spinner, and the cases where the picture is absent or no overlay
 * can be made.
 */
#include "common/ui/LoadingLayer.h"

#include <gtest/gtest.h>

#include "tests/common/ui/UiTestSupport.h"
#include "engine/EventDispatcher.h"

namespace {

using QM::LoadingLayer;

class LoadingLayerTest : public velmora::test::ui::UiTest
{};

TEST_F(LoadingLayerTest, CreatingItTwiceKeepsOneOverlayAndChangesItsText)
{
    LoadingLayer* first = LoadingLayer::createLoading(scene.get(), "正在登陆...", 30, "platform/loading.png");
    ASSERT_NE(first, nullptr);
    LoadingLayer* second = LoadingLayer::createLoading(scene.get(), "游客登陆中......", 22, "platform/loading.png");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->getText(), "游客登陆中......");
    int overlays = 0;
    for (const auto& child : scene->getChildren()) {
        // Counting by tag shows that the second call did not add another overlay beside the first.
        overlays += child->getTag() == LoadingLayer::kTag ? 1 : 0;
    }
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(first->getLocalZOrder(), LoadingLayer::kZOrder);
    LoadingLayer::removeLoading(scene.get());
    EXPECT_EQ(scene->getChildByTag(LoadingLayer::kTag), nullptr);
    LoadingLayer::removeLoading(scene.get()); // nothing there: nothing happens
}

TEST_F(LoadingLayerTest, NothingBelowTheOverlayCanBePressed)
{
    bool pressed = false;
    auto below = engine::EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) { return pressed = true; };
    scene->addEventListener(below);
    LoadingLayer::createLoading(scene.get(), "", 22, "");
    app->tap({10, 10});
    // Opposite corners of the 1280 × 800 screen, to show that the overlay covers all of it.
    app->tap({1270, 790});
    EXPECT_FALSE(pressed);
    LoadingLayer::removeLoading(scene.get());
    // Once the overlay is gone the same tap gets through. Without this step a listener that never
    // worked would pass the check above.
    app->tap({10, 10});
    EXPECT_TRUE(pressed);
}

TEST_F(LoadingLayerTest, SpinnerShowsThePictureTurnsAndShadesTheScreen)
{
    LoadingLayer* overlay = LoadingLayer::createLoading(scene.get(), "请稍后", 22, "platform/loading.png");
    ASSERT_NE(overlay, nullptr);
    engine::Sprite* spinner = overlay->getSpinner();
    const float h = spinner->getContentSize().height;
    ASSERT_GT(h, 0) << "the generated spinner picture is found";
    // The centre is raised by half the picture's height, which puts the lower edge at 400, the
    // middle of the screen.
    EXPECT_EQ(spinner->getPosition(), engine::Vec2(640, 400 + h / 2));
    EXPECT_EQ(spinner->getLocalZOrder(), 2);
    ASSERT_NE(overlay->getShadeLayer(), nullptr);
    EXPECT_EQ(overlay->getShadeLayer()->getOpacity(), 200);
    app->runFor(0.8);
    // Half a turn after 0.8 seconds.
    EXPECT_NEAR(spinner->getRotation(), 180.0f, 0.01f);
    // The text: gold, centred, its top 30 points below the spinner's lower edge.
    engine::Label* label = overlay->getLabel();
    EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 215, 72, 255));
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 22.0f);
    // Works out the label's top edge for whatever anchor it has. With the spinner's lower edge at
    // 400 the result must be 370.
    const float labelTop = label->getPositionY() + (1 - label->getAnchorPoint().y) * label->getContentSize().height;
    EXPECT_FLOAT_EQ(labelTop, spinner->getPositionY() - h / 2 - 30);
    EXPECT_FLOAT_EQ(label->getPositionX(), 640.0f);
}

TEST_F(LoadingLayerTest, WithoutThePictureTheSpinnerIsEmptyAndThereIsNoShade)
{
    LoadingLayer* overlay = LoadingLayer::createLoading(scene.get(), "", 22, "platform/none.png");
    ASSERT_NE(overlay, nullptr);
    // An absent picture does not stop the overlay from being made; it has a spinner without a
    // texture and goes without the shade.
    EXPECT_EQ(overlay->getSpinner()->getTexture(), nullptr);
    EXPECT_EQ(overlay->getShadeLayer(), nullptr);
}

TEST_F(LoadingLayerTest, AForeignChildWithTheOverlaysTagIsNotTakenForOne)
{
    auto other = engine::Node::create();
    scene->addChild(other, 0, LoadingLayer::kTag);
    // The tag is taken by a plain node, so the call returns null instead of treating that node as
    // an overlay. A null parent gives null as well.
    EXPECT_EQ(LoadingLayer::createLoading(scene.get(), "x", 22, ""), nullptr);
    EXPECT_EQ(LoadingLayer::createLoading(nullptr, "x", 22, ""), nullptr);
}

} // namespace
