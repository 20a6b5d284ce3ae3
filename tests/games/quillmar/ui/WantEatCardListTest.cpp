/*
 * Drives the three-level card list in a headless scene, with the fixture itself acting as the
 * table that the list reports to. Rows of card bytes go in through one doAdd call for each level,
 * and the tests read sizes, positions, cards and visibility back from the node tree. Taps go
 * through the headless app to the list's buttons and return as pairs of level and index in the
 * fixture's event log. The card atlas has to be loaded and the scene running before a test adds
 * its first rows.
 */
#include "games/quillmar/ui/WantEatCardList.h"

#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "games/quillmar/ui/PokerCard.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::WantEatCardList;

// Wrapping the rows in a struct lets rowsOf return them by value even though the type underneath
// is an array.
struct Rows
{
    Quillmar::ChiListRows cells;
};
// n rows of three cards, row i starting at first + i % 8.
Rows rowsOf(int n, std::uint8_t first = 0x01)
{
    Rows rows;
    // Rows past n keep 0xFF in every cell, so they differ from the rows written below.
    std::memset(rows.cells, 0xFF, sizeof rows.cells);
    for (int i = 0; i < n; ++i) {
        // The start repeats after eight rows: with first at 0x01, row 7 holds 08 09 0A and row 8
        // is 01 02 03 again.
        rows.cells[i][0] = static_cast<std::uint8_t>(first + i % 8);
        rows.cells[i][1] = static_cast<std::uint8_t>(first + i % 8 + 1);
        rows.cells[i][2] = static_cast<std::uint8_t>(first + i % 8 + 2);
    }
    return rows;
}

class WantEatCardListTest : public ::testing::Test, public Quillmar::IWantEatTable
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadCardAtlas());
        scene = engine::Scene::create();
        list = WantEatCardList::create(this);
        ASSERT_NE(list, nullptr);
        scene->addChild(list);
        app().director().runWithScene(scene);
        app().runFrame();
    }
    void TearDown() override
    {
        // The director moves to an empty scene while the fixture still exists, because the list
        // was created with a pointer to it.
        app().director().runWithScene(engine::Scene::create());
        app().runFrame();
    }
    void doWantEatCardListEvent(int level, int index) override { events.emplace_back(level, index); }

    bool shown(int level) const { return list->getPanel(level)->isVisibleInTree(); }
    std::size_t items(int level) const { return list->getItems(level).size(); }

    engine::Ptr<engine::Scene> scene;
    engine::Ptr<WantEatCardList> list;
    std::vector<std::pair<int, int>> events;
};

TEST_F(WantEatCardListTest, ListsAreSizedAndPlacedByTheirRowCount)
{
    const float width = list->getLayerSize().width;
    // One list is refilled in each pass, so a fill has to replace the last one: after 1 and 3 rows
    // the third fill gives 6 items, not 10.
    for (int n : {1, 3, 6, 9}) {
        SCOPED_TRACE(std::to_string(n) + " rows");
        list->doAddWantEatCardList(n, rowsOf(n).cells);
        engine::ui::Layout* panel = list->getPanel(1);
        EXPECT_TRUE(shown(1));
        // Each row adds 90 to a fixed 50, so three rows make a panel 320 wide and nine rows one of
        // 860.
        EXPECT_FLOAT_EQ(panel->getContentSize().width, 90.0f * n + 50);
        EXPECT_FLOAT_EQ(panel->getContentSize().height, 280);
        EXPECT_FLOAT_EQ(panel->getPositionX(), width / 2);
        ASSERT_EQ(items(1), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            engine::ui::Button* item = list->getItems(1)[static_cast<std::size_t>(i)];
            EXPECT_EQ(item->getTag(), i);
            // With the anchor at x 0 this is the item's left edge: 30, 120, 210 and so on.
            EXPECT_FLOAT_EQ(item->getPositionX(), 90.0f * i + 30);
            EXPECT_FLOAT_EQ(item->getAnchorPoint().x, 0);
            EXPECT_FLOAT_EQ(item->getAnchorPoint().y, 0.5f);
            const auto cards = cardsOf(item);
            ASSERT_EQ(cards.size(), 3u);
            const float y[] = {165, 110, 55};
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(cards[static_cast<std::size_t>(k)]->getPositionY(), y[k]);
                EXPECT_FLOAT_EQ(cards[static_cast<std::size_t>(k)]->getPositionX(), item->getContentSize().width / 2);
                EXPECT_FLOAT_EQ(cards[static_cast<std::size_t>(k)]->getScale(), 0.75f);
                EXPECT_EQ(cards[static_cast<std::size_t>(k)]->getSize(), Quillmar::CARD_IMG_MEDIUM);
            }
            EXPECT_EQ(cards[0]->getValue(), static_cast<std::uint8_t>(0x01 + i % 8));
        }
        auto* close = list->getPanel(1)->getChildByName("btnClose");
        ASSERT_NE(close, nullptr);
        // The button follows the panel's right edge at 98 % of its width, which is 313.6 for three
        // rows.
        EXPECT_FLOAT_EQ(close->getPositionX(), 0.98f * (90.0f * n + 50));
    }
    // A list of no rows or of more than nine changes nothing.
    list->doAddWantEatCardList(0, rowsOf(0).cells);
    list->doAddWantEatCardList(10, rowsOf(10).cells);
    // Nine is left from the loop's last fill, so an unchanged count shows that both calls were
    // ignored.
    EXPECT_EQ(items(1), 9u);
}

TEST_F(WantEatCardListTest, LevelsOpenInOrderAndALowerChoiceClearsTheLevelsAbove)
{
    const float width = list->getLayerSize().width;
    list->doAddWantEatCardList(2, rowsOf(2).cells);
    list->doAddCompareCardList1(3, rowsOf(3, 0x11).cells);
    EXPECT_FLOAT_EQ(list->getPanel(2)->getPositionX(), (width - (90.0f * 3 + 50)) / 2);
    list->doAddCompareCardList2(2, rowsOf(2, 0x04).cells);
    // The offset comes from the three rows of level 2, not from this level's own two: the width is
    // 320, so the two panels' positions lie 320 apart.
    EXPECT_FLOAT_EQ(list->getPanel(3)->getPositionX(), (width + static_cast<float>(90 * 3 + 50)) / 2)
        << "the second bi level sits just right of the first";
    EXPECT_TRUE(shown(1) && shown(2) && shown(3));

    // Clicking an item marks it and reports its level and tag.
    ASSERT_TRUE(app().tap(list->getItems(2)[1]));
    app().runFrame();
    ASSERT_EQ(events, (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_NE(list->getItems(2)[1]->getChildByName("imgShade"), nullptr);
    ASSERT_TRUE(app().tap(list->getItems(2)[2]));
    app().runFrame();
    EXPECT_EQ(list->getItems(2)[1]->getChildByName("imgShade"), nullptr) << "one mark per panel";
    EXPECT_NE(list->getItems(2)[2]->getChildByName("imgShade"), nullptr);

    // The first bi level again: the second is cleared first.
    list->doAddCompareCardList1(2, rowsOf(2, 0x12).cells);
    EXPECT_FALSE(shown(3));
    EXPECT_EQ(items(3), 0u);
    EXPECT_EQ(items(2), 2u);
    EXPECT_EQ(items(1), 2u);
    // Options again: everything above them goes.
    list->doAddWantEatCardList(1, rowsOf(1).cells);
    EXPECT_FALSE(shown(2));
    EXPECT_EQ(items(2), 0u);

    // The argument counts the levels to close from the top and is not the level to keep: 1 hides
    // panel 3, 2 hides panels 3 and 2, 3 hides all of them and 0 leaves them open.
    struct Case
    {
        int level;
        bool eat, bi1, bi2;
    } cases[] = {{0, true, true, true}, {1, true, true, false}, {2, true, false, false}, {3, false, false, false}};
    for (const Case& c : cases) {
        // All three levels are filled again for each case, since the clear before may have emptied
        // them.
        list->doAddWantEatCardList(1, rowsOf(1).cells);
        list->doAddCompareCardList1(1, rowsOf(1).cells);
        list->doAddCompareCardList2(1, rowsOf(1).cells);
        list->doClearAllList(c.level);
        EXPECT_EQ(shown(1), c.eat) << c.level;
        EXPECT_EQ(shown(2), c.bi1) << c.level;
        EXPECT_EQ(shown(3), c.bi2) << c.level;
        EXPECT_EQ(items(1) != 0, c.eat) << c.level;
    }
}

TEST_F(WantEatCardListTest, CloseAndItemsReportToTheTable)
{
    list->doAddWantEatCardList(3, rowsOf(3).cells);
    ASSERT_TRUE(app().tap(list->getItems(1)[2]));
    app().runFrame();
    ASSERT_TRUE(app().tap(list->getPanel(1)->getChildByName("btnClose")));
    app().runFrame();
    list->doAddCompareCardList1(1, rowsOf(1).cells);
    list->doAddCompareCardList2(2, rowsOf(2).cells);
    ASSERT_TRUE(app().tap(list->getItems(3)[1]));
    app().runFrame();
    // The close button reports level 0 and index 0, which cannot be mistaken for an item because
    // item levels start at 1.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 2}, {0, 0}, {3, 1}}));
}

} // namespace
