/*
 * Drives the small UI widgets through a headless engine and checks the state they end up in. A
 * test builds a widget, then sends taps, typed text or frames through the fixture's app and reads
 * back positions, textures, strings or click records. Widgets that are tapped hang under the
 * fixture's scene, while the others are checked on their own. Actions such as the shake and the
 * pulse are followed by running frames, so the number of frames run before a check matters.
 */
#include "common/ui/CirCularNode.h"

#include <gtest/gtest.h>

#include "tests/common/ui/UiTestSupport.h"
#include "common/ui/QMEditBox.h"
#include "common/ui/Shake.h"
#include "common/ui/TextSprite.h"
#include "common/ui/UserHead.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/TextureCache.h"

namespace {

using namespace QM;

class UiBlocksTest : public velmora::test::ui::UiTest
{};

TEST_F(UiBlocksTest, CircleStencilIsA360PointPolygonOfTheRadius)
{
    auto content = engine::Node::create();
    auto clip = CirCularNode::create(45, content);
    auto* stencil = dynamic_cast<engine::DrawNode*>(clip->getStencil());
    ASSERT_NE(stencil, nullptr);
    ASSERT_EQ(stencil->getPolygons().size(), 1u);
    // The points are one degree apart, so an index is also an angle: point 0 lies at (45, 0) and
    // point 90 at (0, 45). The checks allow a small tolerance because the coordinates come from
    // float arithmetic.
    const auto& points = stencil->getPolygons()[0].points;
    ASSERT_EQ(points.size(), 360u);
    EXPECT_NEAR(points[0].x, 45.0f, 1e-4);
    EXPECT_NEAR(points[90].y, 45.0f, 1e-4);
    EXPECT_EQ(content->getParent(), clip.get());
    auto other = engine::Node::create();
    clip->setClipNode(other);
    // Setting new content must detach the old one. The local pointer keeps the old node alive, so
    // it can still be asked for its parent.
    EXPECT_EQ(content->getParent(), nullptr);
    EXPECT_EQ(clip->getClipNode(), other.get());
}

TEST_F(UiBlocksTest, HeadShowsAPictureUnderItsFrameAndClicksOnlyInsideWhileVisible)
{
    auto head = UserHead::create("platform/head/user_head_frame.png");
    ASSERT_TRUE(head);
    head->setPosition(300, 300);
    scene->addChild(head);
    std::vector<engine::Vec2> clicks;
    head->setClickCallback([&](engine::Node*, const engine::Vec2& at) { clicks.push_back(at); });

    head->setUserHead("platform/head/men_head.png");
    ASSERT_EQ(head->getChildrenCount(), 1u);
    auto* clip = dynamic_cast<CirCularNode*>(head->getChildren()[0].get());
    ASSERT_NE(clip, nullptr);
    // The negative order places the picture behind the frame, which would otherwise be covered by
    // it.
    EXPECT_EQ(clip->getLocalZOrder(), -1);
    EXPECT_FLOAT_EQ(clip->getRadius(), 46.5f);
    EXPECT_EQ(clip->getPosition(), engine::Vec2(head->getContentSize().width / 2, head->getContentSize().height / 2));

    head->setUserHead(engine::Ptr<engine::Texture>()); // nothing to show: nothing changes
    head->setUserHead("platform/head/none.png");
    ASSERT_EQ(head->getChildrenCount(), 1u);
    // Comparing the node's address, not just the child count, shows that the clip was kept and not
    // rebuilt.
    EXPECT_EQ(head->getChildren()[0].get(), clip);
    // The texture enters the cache under a key without a file on disk, as a picture fetched at run
    // time would.
    auto downloaded =
        app->director().getTextureCache()->addImage(engine::Image(132, 132, {9, 9, 9, 255}), "CustomHead/5.png");
    head->setUserHead(downloaded);
    ASSERT_EQ(head->getChildrenCount(), 1u);
    // The clip is looked up again because the earlier raw pointer does not keep its node alive
    // once the head has taken a new picture.
    auto* shown = dynamic_cast<CirCularNode*>(head->getChildren()[0].get());
    ASSERT_NE(shown, nullptr);
    auto* picture = dynamic_cast<engine::Sprite*>(shown->getClipNode());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTexture(), downloaded);
    // The circle's diameter is 2 * 46.5 = 93, so a picture 132 wide is shown at 93 / 132, about
    // 0.70.
    EXPECT_FLOAT_EQ(picture->getScale(), 93.0f / 132.0f) << "scaled to cover the circle";

    app->tap({300, 300});
    // This tap lands 80 to the right of the head, outside it. The last one hits the first spot
    // again, but with the head hidden.
    app->tap({300 + 80, 300});
    head->setVisible(false);
    app->tap({300, 300});
    // Comparing the whole list proves both that the first tap reported its own point and that the
    // other two reported nothing.
    EXPECT_EQ(clicks, std::vector<engine::Vec2>{engine::Vec2(300, 300)});
}

TEST_F(UiBlocksTest, ShakeStaysWithinItsStrengthAndPutsTheTargetBack)
{
    auto node = engine::Node::create();
    node->setPosition(100, 100);
    node->runAction(Shake::create(0.5f, 6, 3));
    float maxDx = 0, maxDy = 0;
    bool moved = false;
    // These 29 frames fall inside the half second of shaking. The single frame run after the loop
    // ends the action, and by then the node must be back exactly at its start.
    for (int i = 0; i < 29; ++i) {
        app->runFrame();
        const engine::Vec2 d = node->getPosition() - engine::Vec2(100, 100);
        maxDx = std::max(maxDx, std::fabs(d.x));
        maxDy = std::max(maxDy, std::fabs(d.y));
        moved = moved || d.x != 0 || d.y != 0;
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(maxDx, 6.0f);
    EXPECT_LE(maxDy, 3.0f);
    app->runFrame();
    EXPECT_EQ(node->getPosition(), engine::Vec2(100, 100));
    // reverse() hands back a base action pointer, hence the cast. Both strengths change sign: (4,
    // -2) becomes (-4, 2).
    auto reversed = std::static_pointer_cast<Shake>(Shake::create(1, 4, -2)->reverse());
    EXPECT_FLOAT_EQ(reversed->getStrengthX(), -4.0f);
    EXPECT_FLOAT_EQ(reversed->getStrengthY(), 2.0f);
}

// Counts the return events of an edit box. The box is given a plain pointer to it, so it has to be
// detached before the delegate goes out of scope.
class Delegate : public engine::ui::EditBoxDelegate
{
public:
    void editBoxReturn(engine::ui::EditBox*) override { ++returns; }
    int returns = 0;
};

TEST_F(UiBlocksTest, EditBoxTakesTheFieldsPlaceLookAndLimit)
{
    auto panel = engine::Node::create();
    scene->addChild(panel);
    auto field = engine::ui::TextField::create("请输入账号", "", 26);
    field->setContentSize({300, 50});
    field->setAnchorPoint({0, 0.5f});
    field->setPosition(100, 200);
    field->setTextColor({10, 20, 30, 255});
    field->setPlaceHolderColor({90, 90, 90, 255});
    field->setMaxLength(12);
    panel->addChild(field, 3);
    Delegate delegate;
    auto box = QMEditBox::createEditBox(field.get(), &delegate);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getParent(), panel.get());
    EXPECT_EQ(box->getLocalZOrder(), 3);
    EXPECT_EQ(box->getContentSize(), engine::Size(300, 50));
    EXPECT_EQ(box->getAnchorPoint(), engine::Vec2(0, 0.5f));
    EXPECT_EQ(box->getPosition(), engine::Vec2(100, 200));
    EXPECT_FLOAT_EQ(box->getFontSize(), 26.0f);
    EXPECT_EQ(box->getTextColor(), engine::Color4B(10, 20, 30, 255));
    EXPECT_EQ(box->getPlaceHolder(), "请输入账号");
    EXPECT_EQ(box->getMaxLength(), 12);
    EXPECT_EQ(box->getReturnType(), engine::ui::EditBox::KeyboardReturnType::DONE);
    // The box now covers the same rectangle as the field, so the field is hidden before the tap.
    field->setVisible(false);

    EXPECT_FALSE(box->isPasswordEnabled());
    EXPECT_EQ(box->getInputFlag(), engine::ui::EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS);

    app->tap(box.get());
    app->typeText("abc账号");
    EXPECT_EQ(box->getString(), "abc账号") << "the capitals flag is a keyboard hint: the text stays as typed";
    // Three ASCII letters take 3 bytes and the two Chinese characters 3 bytes each: 3 + 6 = 9.
    EXPECT_EQ(box->getStringLength(), 9u) << "bytes";
    app->typeText("0123456789");
    // The limit counts characters, not bytes: 5 are present, so 7 of the 10 typed digits fit.
    EXPECT_EQ(box->getString(), "abc账号0123456") << "the field's limit of 12 characters holds";
    box->setPasswordEnabled(true);
    EXPECT_TRUE(box->isPasswordEnabled());
    // One star stands for each of the 12 characters, although the text is 16 bytes long.
    EXPECT_EQ(box->getShownText(), "************");
    app->pressReturn();
    EXPECT_EQ(delegate.returns, 1);
    // The panel also holds the box and is destroyed after the delegate, so the link is cut here.
    box->setDelegate(nullptr);
    EXPECT_FALSE(QMEditBox::createEditBox(nullptr, &delegate));

    // A field in password mode gives a password box; one without a limit gives a box without one.
    auto secret = engine::ui::TextField::create("请输入密码", "", 24);
    secret->setPasswordEnabled(true);
    panel->addChild(secret);
    auto secretBox = QMEditBox::createEditBox(secret.get(), &delegate);
    EXPECT_TRUE(secretBox->isPasswordEnabled());
    EXPECT_EQ(secretBox->getMaxLength(), 0);
    // Masking affects only the shown text; the stored string stays readable through getString().
    secretBox->setString("pw12");
    EXPECT_EQ(secretBox->getShownText(), "****");
    EXPECT_EQ(secretBox->getString(), "pw12");
    secretBox->setDelegate(nullptr);
}

TEST_F(UiBlocksTest, TextSpriteLaysItsLabelOutAndPulses)
{
    auto sprite = TextSprite::create("platform/res/btn_yellow.png", "领取", 24, TextSprite::TextLayout::LeftCenter);
    ASSERT_TRUE(sprite);
    sprite->setIndent(10);
    // Changing the indent moves the label at once. It counts from the edge the layout names: 10
    // from the left here, with 36 as the middle height, then 10 from the bottom with 100 as the
    // middle width.
    EXPECT_EQ(sprite->getLabel()->getPosition(), engine::Vec2(10, 36));
    sprite->setTextLayout(TextSprite::TextLayout::CenterBottom);
    EXPECT_EQ(sprite->getLabel()->getPosition(), engine::Vec2(100, 10));
    sprite->setText("已领取");
    EXPECT_EQ(sprite->getText(), "已领取");
    sprite->pulse();
    // A pulse has two halves of equal length: growth to 1.2, then the return to 1.0.
    app->runFor(TextSprite::kPulseSeconds);
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.2f);
    app->runFor(TextSprite::kPulseSeconds);
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.0f);
    EXPECT_FALSE(TextSprite::create("platform/none.png", "x", 20));
}

} // namespace
