/*
 * Checks the reading of a JSON scene description into a tree of engine nodes. Text goes in through
 * loadFromString, or through load for a file on the search paths, and a root node or null comes
 * out. The tests look nodes up by name and compare their properties, their positions after layout
 * and, for one stretched button, the pieces drawn. The fixture supplies a headless app and the
 * pictures whose sizes some expected numbers rest on. A table of bad inputs must give null.
 */
#include "engine/SceneReader.h"

#include <gtest/gtest.h>

#include "tests/engine/SceneTestSupport.h"
#include "engine/AnimatedSprite.h"
#include "engine/DrawList.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextField.h"

namespace {

using namespace engine;

class SceneReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Button_sure has no size in the scene text and takes 100 × 40 from this picture. The
        // layout test counts on that too, through half the width (50) and half the height (20).
        files.picture("res/btn.png", 100, 40, {255, 255, 255, 255});
        files.picture("res/digits.png", 200, 30, {255, 255, 255, 255});
        files.picture("res/bg.png", 20, 20, {0, 0, 80, 255});
    }

    // The app is declared ahead of the files, so it is built first and destroyed last; the folder
    // and its search path are gone before the app goes.
    HeadlessApp app;
    velmora::test::scene::TempResources files;
};

// One dialog shared by the property, layout and file-loading tests. Its nodes are placed either by
// a fixed "position" or by "layout" distances from the parent's edges or centre. A change to a
// size, anchor or distance here changes the worked positions in the layout test.
constexpr const char* kDialog = R"({
  "format": "velmora-scene", "version": 1,
  "root": {"type": "Node", "name": "root", "children": [
    {"type": "Panel", "name": "Panel_Parent", "size": [1280, 800], "background": {"color": [0, 0, 0], "opacity": 150},
     "children": [
      {"type": "Panel", "name": "Panel_1", "size": [600, 360], "anchor": [0.5, 0.5], "layout": {"centerX": 0, "centerY": 0},
       "children": [
        {"type": "Text", "name": "Text_prompt", "size": [520, 200], "text": "", "fontSize": 28, "hAlign": "center",
         "textColor": [255, 240, 200], "anchor": [0.5, 1], "layout": {"centerX": 0, "top": 40}},
        {"type": "Button", "name": "Button_sure", "tag": 3, "normal": "res/btn.png", "title": "确定",
         "layout": {"centerX": 0, "bottom": 30}},
        {"type": "Button", "name": "Button_cancel", "normal": "res/btn.png", "visible": false,
         "layout": {"right": 20, "bottom": 30}},
        {"type": "CheckBox", "name": "CheckBox_cun", "background": "res/btn.png", "cross": "res/bg.png", "selected": true,
         "position": [50, 50]},
        {"type": "TextField", "name": "TextField_password", "size": [200, 40], "placeholder": "密码", "maxLength": 8,
         "password": true, "position": [300, 100]},
        {"type": "TextAtlas", "name": "AtlasLabel_1", "charMap": "res/digits.png", "itemWidth": 20, "itemHeight": 30,
         "startChar": "0", "text": "-1", "tag": -1, "visible": false},
        {"type": "LoadingBar", "name": "LoadingBar_count", "image": "res/btn.png", "percent": 50, "size": [200, 20]}
       ]},
      {"type": "Panel", "name": "Panel_Right", "size": [100, 800], "layout": {"right": 0, "bottom": 0}}
    ]},
    {"type": "Image", "name": "Image_Bg", "image": "res/bg.png", "size": [1280, 800], "anchor": [0, 0], "zOrder": -1},
    {"type": "ListView", "name": "ListView_Reward", "size": [300, 200], "itemMargin": 10, "children": [
      {"type": "Panel", "name": "Panel_Cell", "size": [300, 60], "children": [{"type": "Text", "name": "Text_Say"}]},
      {"type": "Panel", "name": "Panel_Cell2", "size": [300, 60]}
    ]},
    {"type": "PageView", "name": "PageView_Room", "size": [800, 400], "scrollThreshold": 200, "children": [
      {"type": "Panel", "name": "Panel_Page"}, {"type": "Panel", "name": "Panel_Page2"}
    ]}
  ]}})";

TEST_F(SceneReaderTest, BuildsEachTypeWithItsNamesTagsAndProperties)
{
    auto root = SceneReader::loadFromString(kDialog, "dialog");
    ASSERT_TRUE(root);
    // The search starts at the root but must go down three levels: Panel_Parent, Panel_1, then the
    // button.
    auto* sure = root->findChildByName<ui::Button>("Button_sure");
    // ASSERT ends the test here; an EXPECT would carry on and dereference the null pointer in the
    // next lines.
    ASSERT_NE(sure, nullptr);
    EXPECT_EQ(sure->getTag(), 3);
    EXPECT_EQ(sure->getTitleText(), "确定");
    EXPECT_EQ(sure->getContentSize(), Size(100, 40));
    EXPECT_FALSE(root->findChildByName("Button_cancel")->isVisible());
    auto* text = root->findChildByName<ui::Text>("Text_prompt");
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->getFontSize(), 28.0f);
    // The scene gives three numbers for this colour, so the fourth, alpha, must come out as 255.
    EXPECT_EQ(text->getTextColor(), Color4B(255, 240, 200, 255));
    EXPECT_EQ(text->getContentSize(), Size(520, 200)) << "an area text keeps its size";
    EXPECT_TRUE(root->findChildByName<ui::CheckBox>("CheckBox_cun")->isSelected());
    auto* field = root->findChildByName<ui::TextField>("TextField_password");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getMaxLength(), 8);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_EQ(field->getPlaceHolder(), "密码");
    auto* atlas = root->findChildByName<ui::TextAtlas>("AtlasLabel_1");
    ASSERT_NE(atlas, nullptr);
    // The tag is written as -1 in the scene, so a negative number has to survive the reading.
    EXPECT_EQ(atlas->getTag(), -1);
    EXPECT_EQ(atlas->getString(), "-1");
    EXPECT_FLOAT_EQ(root->findChildByName<ui::LoadingBar>("LoadingBar_count")->getPercent(), 50.0f);
    EXPECT_EQ(root->findChildByName("Image_Bg")->getLocalZOrder(), -1);

    auto* list = root->findChildByName<ui::ListView>("ListView_Reward");
    ASSERT_NE(list, nullptr);
    // Counts only the two panels; Text_Say sits inside the first of them and is no item of its
    // own.
    EXPECT_EQ(list->getItems().size(), 2u);
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 10.0f);
    EXPECT_NE(root->findChildByName("Text_Say"), nullptr) << "found through the list's items";
    auto* pages = root->findChildByName<ui::PageView>("PageView_Room");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPages().size(), 2u);
    EXPECT_FLOAT_EQ(pages->getCustomScrollThreshold(), 200.0f);
}

// Pictures that stretch by cap insets and texts with effects, as dialogs use them.
TEST_F(SceneReaderTest, ReadsCapInsetsAndLabelEffects)
{
    auto root = SceneReader::loadFromString(R"({"format": "velmora-scene", "version": 1,
      "root": {"type": "Panel", "name": "Panel_Dialog", "size": [600, 300],
               "background": {"image": "res/bg.png", "capInsets": [6, 5, 4, 3]}, "children": [
        {"type": "Image", "name": "Image_Frame", "image": "res/bg.png", "size": [300, 80], "capInsets": [8, 8, 8, 8]},
        {"type": "Sprite", "name": "Sprite_Strip", "image": "res/bg.png", "capInsets": [2, 0, 2, -5]},
        {"type": "Button", "name": "Button_Wide", "normal": "res/btn.png", "size": [260, 40], "title": "确定",
         "capInsets": [20, 10, 20, 10], "titleOutline": {"color": [58, 36, 8], "width": 2}, "titleBold": true},
        {"type": "Text", "name": "Text_Title", "text": "本局结算", "font": "brush",
         "outline": {"color": [58, 36, 8], "width": 3}, "shadow": {"color": [0, 0, 0, 140], "offset": [1, -3], "blur": 2},
         "bold": true},
        {"type": "Image", "name": "Image_Bad", "image": "res/bg.png", "capInsets": [1, 2, 3]}
      ]}})",
                                            "dialog9");
    ASSERT_TRUE(root);
    // The panel is itself the root of this scene, so the test casts the root where the other nodes
    // are looked up by name.
    EXPECT_EQ(static_cast<ui::Layout*>(root.get())->getBackGroundImageCapInsets(), (CapInsets{6, 5, 4, 3}));
    EXPECT_EQ(root->findChildByName<ui::ImageView>("Image_Frame")->getCapInsets(), (CapInsets{8, 8, 8, 8}));
    // The scene gives -5 as the last inset. It is raised to 0 while the other three numbers stay
    // as they are.
    EXPECT_EQ(root->findChildByName<Sprite>("Sprite_Strip")->getCapInsets(), (CapInsets{2, 0, 2, 0}));
    // A list of three numbers is dropped whole, not filled up with a zero, and it does not stop
    // the rest of the scene from loading.
    EXPECT_TRUE(root->findChildByName<ui::ImageView>("Image_Bad")->getCapInsets().empty()) << "not four numbers";
    auto* button = root->findChildByName<ui::Button>("Button_Wide");
    EXPECT_EQ(button->getCapInsets(), (CapInsets{20, 10, 20, 10}));
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getOutlineWidth(), 2.0f);
    EXPECT_EQ(button->getTitleRenderer()->getOutlineColor(), Color4B(58, 36, 8, 255));
    EXPECT_TRUE(button->getTitleRenderer()->isBold());
    auto* title = root->findChildByName<ui::Text>("Text_Title")->getVirtualRenderer();
    EXPECT_FLOAT_EQ(title->getOutlineWidth(), 3.0f);
    EXPECT_TRUE(title->isShadowEnabled());
    // Here the colour has four numbers, so its alpha of 140 is kept; the outline colours with
    // three numbers are opaque.
    EXPECT_EQ(title->getShadowColor(), Color4B(0, 0, 0, 140));
    EXPECT_EQ(title->getShadowOffset(), Size(1, -3));
    EXPECT_TRUE(title->isBold());
    EXPECT_EQ(title->getSystemFontName(), "brush");

    // The 260-wide button draws its 100-wide picture in nine pieces, its corners at their own size.
    auto scene = Scene::create();
    app.director().runWithScene(scene);
    // Removing the button from its parent may release the last reference to it, so this one is
    // taken first and keeps the raw pointer valid until the scene holds the node.
    Ptr<Node> kept = button->shared_from_this();
    button->removeFromParent();
    // The title would add draw commands of its own; without it the list holds just the pieces of
    // the picture.
    button->setTitleText("");
    scene->addChild(kept);
    const DrawList& list = app.director().getDrawList();
    // Two cuts across and two down give 3 × 3 pieces.
    ASSERT_EQ(list.commands.size(), 9u);
    // The first piece is a corner, taken from the picture as 20 × 10, the size its insets give it.
    EXPECT_EQ(list.commands[0].source, Rect(0, 0, 20, 10));
    // The second piece is the stretched middle of its row: 260 wide less a corner of 20 on both
    // sides leaves 220.
    EXPECT_FLOAT_EQ(list.commands[1].corners[1].x - list.commands[1].corners[0].x, 220.0f);
}

TEST_F(SceneReaderTest, RelativeLayoutPlacesNodesAndIsRedoneForANewSize)
{
    auto root = SceneReader::loadFromString(kDialog, "dialog");
    ASSERT_TRUE(root);
    auto* panel = root->findChildByName<ui::Layout>("Panel_1");
    // Half of the parent's 1280 × 800. The panel's anchor is its middle, so the position is the
    // middle as well.
    EXPECT_EQ(panel->getPosition(), Vec2(640, 400));
    auto* sure = root->findChildByName("Button_sure");
    // Half of the panel's width of 600 gives 300. The button is 40 tall and placed by its middle,
    // so a gap of 30 below it puts y at 30 + 20 = 50.
    EXPECT_EQ(sure->getPosition(), Vec2(300, 50)); // centred, its bottom edge 30 above the panel's
    auto* cancel = root->findChildByName("Button_cancel");
    // From the right edge at 600, take the gap of 20 and half the button's width of 50, which
    // gives 530. The button is hidden in the scene and is laid out all the same.
    EXPECT_EQ(cancel->getPosition(), Vec2(600 - 20 - 50, 50));
    auto* text = root->findChildByName("Text_prompt");
    // The text's anchor is at its top edge, so y is the panel's 360 less the gap of 40, with no
    // half height to take off.
    EXPECT_EQ(text->getPosition(), Vec2(300, 320)); // its top 40 below the panel's top

    // The screen's shape changes: the parent panel gets the new size and lays out again.
    auto* parent = root->findChildByName<ui::Layout>("Panel_Parent");
    parent->setContentSize({1280, 1600});
    // The positions below are read without running a frame, so the layout is asked for here.
    parent->doLayout();
    // Half of the new height of 1600; x stays at 640 because the width did not change.
    EXPECT_EQ(panel->getPosition(), Vec2(640, 800));
    // This panel is placed by its lower left corner: 1280 less its width of 100 gives 1180. With
    // no gap to the bottom edge, y stays 0 at the new height.
    EXPECT_EQ(root->findChildByName("Panel_Right")->getPosition(), Vec2(1180, 0));
}

// The name is used twice, as the source name given to the reader and as the last part of the
// test's name. GoogleTest therefore needs it to be unique and made of letters, digits or
// underscores. The text is a std::string because one case builds it at run time.
struct BadFile
{
    const char* name;
    std::string json;
};

// Deriving from the fixture gives the refused scenes the same app and pictures as the accepted
// ones, so a refusal does not come from a missing setup.
class SceneReaderRefuses : public SceneReaderTest, public ::testing::WithParamInterface<BadFile>
{};

// One bad node anywhere must make the whole result null; a tree without the bad part would not do.
TEST_P(SceneReaderRefuses, AFileItCannotShowWhole)
{
    EXPECT_FALSE(SceneReader::loadFromString(GetParam().json, GetParam().name));
}

// Builds a chain of single children: depth nodes that have a child, then a last one without, so
// depth + 1 nodes in all. nested(0) is a lone root and nested(2) is a root, its child and its
// grandchild. The second loop closes one list and one object for each one opened.
std::string nested(int depth)
{
    std::string s = R"({"format":"velmora-scene","root":)";
    for (int i = 0; i < depth; ++i) {
        s += R"({"type":"Node","children":[)";
    }
    s += R"({"type":"Node"})";
    for (int i = 0; i < depth; ++i) {
        s += "]}";
    }
    return s + "}";
}

// The cases go from broken JSON, through a missing format entry and bad nodes, to a file that does
// not exist and a tree that is too deep. The unknown type sits in a child, under a root that is
// fine by itself. TooDeep is a chain of kMaxDepth + 2 nodes.
INSTANTIATE_TEST_SUITE_P(
    SceneReader, SceneReaderRefuses,
    ::testing::Values(
        BadFile{"NotJson", "{\"format\":"}, BadFile{"NotAScene", R"({"root":{"type":"Node"}})"},
        BadFile{"UnknownType", R"({"format":"velmora-scene","root":{"type":"Node","children":[{"type":"Armature"}]}})"},
        BadFile{"ChildrenNotAList", R"({"format":"velmora-scene","root":{"type":"Node","children":{"type":"Node"}}})"},
        BadFile{"MissingAnimationFile",
                R"({"format":"velmora-scene","root":{"type":"AnimatedSprite","file":"none.ExportJson"}})"},
        BadFile{"TooDeep", nested(SceneReader::kMaxDepth + 1)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SceneReaderTest, LoadsAFileByItsResourceNameAndReportsAMissingOne)
{
    // The content is the JSON text in spite of the .csb ending, so the reader must accept it under
    // that name. The file lands in the temporary folder, which is on the search paths, and load
    // finds it by its relative name.
    files.write("platform/prompt/prompt.csb", kDialog);
    EXPECT_TRUE(SceneReader::load("platform/prompt/prompt.csb"));
    EXPECT_FALSE(SceneReader::load("platform/none.csb"));
    // This chain has kMaxDepth nodes. It shows that the limit does not refuse deep scenes too
    // early.
    EXPECT_TRUE(SceneReader::loadFromString(nested(SceneReader::kMaxDepth - 1), "deep but allowed"));
}

} // namespace
