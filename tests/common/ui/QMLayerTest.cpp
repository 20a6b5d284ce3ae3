/*
 * Tests QMLayer, the base for screens: it loads a screen file, fits its panels to the window, and
 * offers lookups and effects to the layers built on it. The fixture writes a picture and a screen
 * file first; the adaptation tests then set a window size, load the file and compare scales, sizes
 * and positions. The other tests take one service each: finding children by name, touch records,
 * the back key, shades, the background picture, dropping unused textures, and animations. Several
 * effects show up on a later frame, so those tests step the app by hand.
 */
#include "common/ui/QMLayer.h"

#include <gtest/gtest.h>

#include "tests/common/ui/UiTestSupport.h"
#include "engine/AnimatedSprite.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/ui/ImageView.h"

namespace {

using engine::Node;
using engine::Size;
using QM::QMLayer;

// A screen file holding every adapted name; the panels have design size 1280 × 800.
constexpr const char* kAdaptedScreen = R"({"format":"velmora-scene","version":1,"root":{"type":"Node","name":"root",
  "children":[{"type":"Panel","name":"Panel_Parent","size":[1280,800],"children":[
    {"type":"Image","name":"Image_Bg","image":"bg.png","size":[1280,800],"anchor":[0,0]},
    {"type":"Panel","name":"Panel_Scale","size":[100,100]},
    {"type":"Panel","name":"Panel_Center","size":[600,400],"anchor":[0.5,0.5],"layout":{"centerX":0,"centerY":0}},
    {"type":"Panel","name":"Panel_Right_Up","size":[200,100],"layout":{"right":0,"top":0}},
    {"type":"Panel","name":"Panel_Up","size":[1280,100],"layout":{"left":0,"top":0}},
    {"type":"Panel","name":"Panel_Down","size":[1280,100],"layout":{"left":0,"bottom":0}},
    {"type":"Panel","name":"Panel_Left","size":[100,600],"layout":{"left":0,"centerY":0}},
    {"type":"Panel","name":"Panel_Right","size":[100,600],"layout":{"right":0,"centerY":0}}]}]}})";

class QMLayerTest : public velmora::test::ui::UiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then come the files that the tests load. The 64 × 40
        // size of bg.png matters to the background test, which works out its scales from it.
        UiTest::SetUp();
        picture("bg.png", 64, 40);
        write("screen/adapted.csb", kAdaptedScreen);
    }
};

// A window size and the scales it must lead to. Side panels are widened by visible height / 800:
// 1600 gives 2, 720 gives 0.9. The centre scale is 1 / max(1280 / visible width, 800 / visible
// height), so 720 gives 1 / 1.111 = 0.9, while 1600 gives 1 / max(1, 0.5) = 1. The bars at top and
// bottom stay at 1 because the visible width is 1280 in each row.
struct WindowCase
{
    float frameW, frameH;
    float centre, upDown, leftRight; // expected scales
    // The size in design points, not window pixels: a 1920 × 1080 window is fitted to a width of
    // 1280 and so shows 1280 × 720.
    Size visible;
};

class ScreenAdaptation : public QMLayerTest, public ::testing::WithParamInterface<WindowCase>
{};

TEST_P(ScreenAdaptation, ScalesThePanelsByTheWindowShapeAndResizesTheParent)
{
    const WindowCase& c = GetParam();
    // Comes before the layer is created, so that the layer is built for this window.
    useFrameSize(c.frameW, c.frameH);
    auto layer = QMLayer::create();
    ASSERT_NE(layer->CsbNode("screen/adapted.csb"), nullptr);
    scene->addChild(layer);
    EXPECT_EQ(layer->getLayerSize(), c.visible);
    EXPECT_NEAR(layer->getChild("Panel_Center")->getScale(), c.centre, 1e-5);
    EXPECT_NEAR(layer->getChild("Panel_Scale")->getScale(), c.centre, 1e-5);
    EXPECT_NEAR(layer->getChild("Panel_Right_Up")->getScale(), c.centre, 1e-5);
    EXPECT_NEAR(layer->getChild("Panel_Up")->getScaleY(), c.upDown, 1e-5);
    EXPECT_NEAR(layer->getChild("Panel_Down")->getScaleY(), c.upDown, 1e-5);
    EXPECT_NEAR(layer->getChild("Panel_Left")->getScaleX(), c.leftRight, 1e-5);
    EXPECT_NEAR(layer->getChild("Panel_Right")->getScaleX(), c.leftRight, 1e-5);
    Node* parent = layer->getChild("Panel_Parent");
    EXPECT_EQ(parent->getContentSize(), c.visible);
    EXPECT_EQ(parent->getPosition(), engine::Vec2(0, 0));
    // The background gets a new content size, where the panels above are scaled.
    EXPECT_EQ(layer->getChild("Image_Bg")->getContentSize(), c.visible);
    // The relative layout was redone for the new size: the centre panel at the centre, the top bar at the top.
    EXPECT_NEAR(layer->getChild("Panel_Center")->getPositionY(), c.visible.height / 2, 1e-3);
    Node* up = layer->getChild("Panel_Up");
    // The bar's position is its lower edge, so its scaled design height of 100 is added to reach
    // the top of the screen.
    EXPECT_NEAR(up->getPositionY() + 100 * up->getScaleY(), c.visible.height, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    QMLayer, ScreenAdaptation,
    ::testing::Values(WindowCase{1280, 800, 1.0f, 1.0f, 1.0f, {1280, 800}},
                      // Twice as tall as the design: sy = 0.5, the side panels double, the centre keeps 1 / max.
                      WindowCase{1280, 1600, 1.0f, 1.0f, 2.0f, {1280, 1600}},
                      // Wider than the design: the visible height is 720, sy = 800 / 720.
                      WindowCase{1920, 1080, 0.9f, 1.0f, 0.9f, {1280, 720}}));

TEST_F(QMLayerTest, FileWithoutParentPanelIsAddedUnchanged)
{
    write("screen/plain.csb", R"({"format":"velmora-scene","root":{"type":"Node","name":"root","children":[
        {"type":"Panel","name":"Panel_Center","size":[600,400],"position":[10,20]}]}})");
    useFrameSize(1280, 1600);
    auto layer = QMLayer::create();
    // "Panel_Center" is one of the adapted names, but without "Panel_Parent" around it the file is
    // left alone and the panel keeps its own position.
    Node* root = layer->CsbNode("screen/plain.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), layer.get());
    EXPECT_EQ(layer->getChild("Panel_Center")->getScale(), 1.0f);
    EXPECT_EQ(layer->getChild("Panel_Center")->getPosition(), engine::Vec2(10, 20));
    EXPECT_EQ(layer->CsbNode("screen/none.csb"), nullptr);
}

TEST_F(QMLayerTest, ChildLookupCachesFoundNodesOnlyAndForgetsRemovedOnes)
{
    auto layer = QMLayer::create();
    auto holder = Node::create();
    auto first = Node::create();
    first->setName("Button_Login");
    // The button is a grandchild of the layer, so the lookup has to search below the direct
    // children.
    holder->addChild(first);
    layer->addChild(holder);

    EXPECT_EQ(layer->getChild("Text_missing"), nullptr);
    auto late = Node::create();
    late->setName("Text_missing");
    holder->addChild(late);
    EXPECT_EQ(layer->getChild("Text_missing"), late.get()) << "a miss was not cached";

    EXPECT_EQ(layer->getChild("Button_Login"), first.get());
    // The local pointer still holds the node, so it exists but is out of the tree. The lookup must
    // therefore notice the removal itself and not rely on the node being destroyed.
    first->removeFromParent();
    auto second = Node::create();
    second->setName("Button_Login");
    holder->addChild(second);
    EXPECT_EQ(layer->getChild("Button_Login"), second.get()) << "a removed node is not handed out";
    // The name is found but the node is not a Sprite, so the typed lookup gives null.
    EXPECT_EQ(layer->getChild<engine::Sprite>("Button_Login"), nullptr);
}

TEST_F(QMLayerTest, TouchRecordsKeepTheirValuesForTheLayersLifetime)
{
    auto layer = QMLayer::create();
    int payload = 7;
    // Each call hands out a record of its own. Callers keep the pointer, so later calls must
    // neither move nor reuse an earlier record: b is changed, a third record is made, and b still
    // holds its value.
    QM::QMTouchInfo* a = layer->getTouchInfo(2, 1, &payload);
    QM::QMTouchInfo* b = layer->getTouchInfo(0, 2, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->tag, 2);
    EXPECT_EQ(a->state, 1);
    EXPECT_EQ(a->data, &payload);
    b->state = 1;
    EXPECT_EQ(layer->getTouchInfo(3, 0, nullptr)->tag, 3);
    EXPECT_EQ(b->state, 1);
}

// Stores the keys it receives, so that a test can count how often one press arrives.
class KeyLayer : public QMLayer
{
public:
    void onKeyReleased(engine::KeyCode key, engine::Event*) override { keys.push_back(key); }
    std::vector<engine::KeyCode> keys;
};

TEST_F(QMLayerTest, BackKeyReachesTheLayerOnceTheKeyboardIsEnabled)
{
    auto layer = engine::makeInit<KeyLayer>();
    scene->addChild(layer);
    app->pressKey(engine::KeyCode::Back);
    EXPECT_TRUE(layer->keys.empty());
    layer->enableKeyboard();
    // Enabling twice must not register the layer twice, or the single press below would be stored
    // two times.
    layer->enableKeyboard();
    app->pressKey(engine::KeyCode::Back);
    EXPECT_EQ(layer->keys, std::vector<engine::KeyCode>{engine::KeyCode::Back});
}

TEST_F(QMLayerTest, StartShadeRisesByThreeEachFrameUntilItsTargetAndQuickShadeIsAtOnce)
{
    auto layer = QMLayer::create();
    scene->addChild(layer);
    layer->startShade(10);
    ASSERT_NE(layer->getShadeLayer(), nullptr);
    EXPECT_EQ(layer->getShadeLayer()->getOpacity(), 0);
    EXPECT_EQ(layer->getShadeLayer()->getLocalZOrder(), 1);
    app->runFrame();
    EXPECT_EQ(layer->getShadeLayer()->getOpacity(), 3);
    // With the first frame that makes four steps: 3, 6, 9, then 10 instead of 12, because the last
    // step stops at the target.
    app->runFrames(3);
    EXPECT_EQ(layer->getShadeLayer()->getOpacity(), 10);
    app->runFrames(3);
    EXPECT_EQ(layer->getShadeLayer()->getOpacity(), 10);
    layer->startShade(200); // a shade exists: nothing happens
    app->runFrames(3);
    EXPECT_EQ(layer->getShadeLayer()->getOpacity(), 10);
    // Unlike startShade, this changes a shade that already exists, and does so without waiting for
    // a frame.
    layer->quicklyShade(150);
    EXPECT_EQ(layer->getShadeLayer()->getOpacity(), 150);
}

TEST_F(QMLayerTest, BackgroundPictureFillsTheVisibleSizeBelowEverything)
{
    useFrameSize(1280, 1600);
    auto layer = QMLayer::create();
    layer->setBackGroundImage("bg.png");
    Node* bg = layer->getChildByName("BackGround");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getLocalZOrder(), -1);
    // Width and height are stretched separately, here by 20 and by 40, so the picture's
    // proportions are not kept.
    EXPECT_FLOAT_EQ(bg->getScaleX(), 1280.0f / 64);
    EXPECT_FLOAT_EQ(bg->getScaleY(), 1600.0f / 40);
    EXPECT_EQ(bg->getPosition(), engine::Vec2(640, 800));
    // The visible size divided by the given length: 1280 / 640 and 1600 / 800.
    EXPECT_FLOAT_EQ(layer->getRealScaleX(640), 2.0f);
    EXPECT_FLOAT_EQ(layer->getRealScaleY(800), 2.0f);
}

TEST_F(QMLayerTest, UnusedPicturesAreDroppedOnTheNextFrame)
{
    auto* cache = app->director().getTextureCache();
    // Not read again, but it has to stay in scope: this sprite's use of bg.png is what keeps that
    // picture in the cache, while other.png is held by the cache alone.
    auto kept = engine::Sprite::create("bg.png");
    picture("other.png", 4, 4);
    cache->addImage("other.png");
    auto layer = QMLayer::create();
    scene->addChild(layer);
    layer->releaseUnusedRes();
    // Still there right after the call, because the clearing waits for the next frame.
    EXPECT_NE(cache->getTextureForKey("other.png"), nullptr);
    app->runFrame();
    EXPECT_EQ(cache->getTextureForKey("other.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("bg.png"), nullptr) << "still shown by a sprite";
}

TEST_F(QMLayerTest, ArmaturesComeFromTheBasePathAndAnimationsStopAtTheEndMarker)
{
    picture("reward/res/1.png", 10, 10);
    picture("reward/res/2.png", 20, 20);
    write("reward/res/coin.ExportJson",
          R"({"format":"velmora-animations","animations":{"spin":{"frames":["1.png","2.png"],"delay":0.1}}})");
    auto layer = QMLayer::create();
    // Given without a closing slash; the name "coin" is then looked up as
    // "reward/res/coin.ExportJson".
    layer->setBasePath("reward/res");
    auto coin = layer->getOneArmatureByName("coin");
    ASSERT_TRUE(coin);
    EXPECT_TRUE(coin->hasAnimation("spin"));
    EXPECT_TRUE(engine::AnimatedSprite::isFileLoaded("reward/res/coin.ExportJson"));
    // Unloads the animation file as well, although the test still holds the sprite made from it.
    layer->deleteArmature();
    EXPECT_FALSE(engine::AnimatedSprite::isFileLoaded("reward/res/coin.ExportJson"));

    // The names after "end" are ignored, so the second "1.png" is no frame: two frames of 0.1
    // seconds give 0.2.
    auto animate = layer->getAnimation(0.1f, 1, true, {"1.png", "2.png", "end", "1.png"});
    EXPECT_EQ(animate->getAnimation()->getFrames().size(), 2u);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.2f);
}

} // namespace
