/*
 * Writes scene trees as text and, in the first test, loads them with the engine's own reader,
 * which holds writer and reader to one format. seats() builds the tree, sceneFile() turns it into
 * text, and the tests look at the loaded nodes or at the text itself.
 */
#include "tools/assetgen/SceneWriter.h"

#include <gtest/gtest.h>

#include "engine/SceneReader.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace {

using namespace assetgen;

// Four seat panels placed by one loop, as a table's scene file is written.
SceneNode seats()
{
    SceneNode root("Node", "Node_Seats");
    // Indexed by seat; the load test expects the last pair again as the position of Panel_Seat3.
    const float positions[4][2] = {{560, 40}, {40, 360}, {560, 680}, {1070, 360}};
    for (int seat = 0; seat < 4; ++seat) {
        const std::string n = std::to_string(seat);
        SceneNode panel("Panel", "Panel_Seat" + n);
        panel.size(170, 58).position(positions[seat][0], positions[seat][1]).tag(seat);
        panel.set("background", Json::object().set("image", "").set("capInsets", Json{20, 20, 20, 20}));
        panel.add(SceneNode("Text", "Text_Name" + n)
                      .set("text", "座位" + n)
                      .set("fontSize", 22)
                      .set("outline", Json::object().set("color", engine::Color4B(58, 36, 8, 255)).set("width", 2))
                      .position(85, 40));
        // 85 is half the panel's width of 170. Only seat 0 shows its button, so the load test
        // meets both values of visible.
        panel.add(SceneNode("Button", "Button_Ready" + n).set("title", "准备").visible(seat == 0).position(85, -30));
        // The panel is moved into the root and must not be used afterwards; the next round builds
        // a new one.
        root.add(std::move(panel));
    }
    return root;
}

TEST(SceneWriterTest, AWrittenSceneLoadsWithEveryNodeWhereTheLoopPutIt)
{
    // Declared before root, so that the loaded tree is released first: locals are destroyed in
    // reverse order.
    engine::HeadlessApp app;
    const std::string text = sceneFile(seats(), {});
    EXPECT_EQ(sceneFile(seats(), {}), text); // the same layout, the same bytes
    auto root = engine::SceneReader::loadFromString(text, "seats");
    ASSERT_TRUE(root);
    for (int seat = 0; seat < 4; ++seat) {
        const std::string n = std::to_string(seat);
        auto* panel = root->findChildByName<engine::ui::Layout>("Panel_Seat" + n);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(panel, nullptr) << seat;
        EXPECT_EQ(panel->getTag(), seat);
        EXPECT_EQ(panel->getContentSize(), engine::Size(170, 58));
        EXPECT_EQ(panel->getBackGroundImageCapInsets(), (engine::CapInsets{20, 20, 20, 20}));
        auto* name = panel->findChildByName<engine::ui::Text>("Text_Name" + n);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getString(), "座位" + n);
        EXPECT_FLOAT_EQ(name->getVirtualRenderer()->getOutlineWidth(), 2.0f);
        // The buttons of seats 1 to 3 must be found as well: an invisible node is hidden, not left
        // out of the file.
        auto* ready = panel->findChildByName<engine::ui::Button>("Button_Ready" + n);
        ASSERT_NE(ready, nullptr);
        EXPECT_EQ(ready->isVisible(), seat == 0);
    }
    // Needs no null check of its own, as the loop has already found this panel.
    EXPECT_EQ(root->findChildByName("Panel_Seat3")->getPosition(), engine::Vec2(1070, 360));
}

TEST(SceneWriterTest, TheFileNamesItsAtlasesBeforeItsNodes)
{
    const std::string text = sceneFile(SceneNode("Node", "root"), {"Quillmar/PinCard.plist"});
    const auto atlases = text.find("\"atlases\""), rootKey = text.find("\"root\"");
    ASSERT_NE(atlases, std::string::npos);
    EXPECT_LT(atlases, rootKey);
    EXPECT_EQ(text.find("\"format\": \"velmora-scene\""), text.find("\"format\""));
}

} // namespace
