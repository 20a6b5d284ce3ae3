/*
 * Runs the card images and the hand panel against a headless engine: a test hands cards to the
 * panel, drags them by simulated touches, runs frames and compares the result. The fixture is also
 * the panel's table, so a card dragged out to be played comes back through doMoveOutCard and is
 * recorded in played and playedAt. The arrangement is read back by layout(), which rebuilds a
 * string from the cards' own columns and rows and checks their positions on the way. A hand has to
 * be pushed before a drag can work, because cards that were merely dealt are not touchable.
 */
#include "games/quillmar/ui/HandCardPanel.h"

#include "engine/Touch.h"
#include "games/quillmar/ui/PokerCard.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::HandCardPanel;
using Quillmar::PokerCard;

// ---- Cards --------------------------------------------------------------------------------------------------------

TEST(PokerCard, FrameNamesByValueAndSize)
{
    // The low digit of a drawable value runs from 1 to 10, so 0x0A and 0x1A have pictures of their
    // own while 0x0B, 0x00 and 0xFF fall back to the 0x00 picture of the requested size. The size
    // picks the prefix min, mid or max. Sizes 0 and 4 lie just outside the range and give an empty
    // name, which the loop below takes as the sign that no card may be created.
    struct Case
    {
        std::uint8_t value;
        int size;
        const char* frame;
    } cases[] = {
        {0x01, Quillmar::CARD_IMG_MEDIUM, "mid0x01.png"},
        {0x1A, Quillmar::CARD_IMG_LARGE, "max0x1A.png"},
        {0x00, Quillmar::CARD_IMG_SMALL, "min0x00.png"},
        {0xFF, Quillmar::CARD_IMG_SMALL, "min0x00.png"},
        {0x0B, Quillmar::CARD_IMG_MEDIUM, "mid0x00.png"},
        {0x11, Quillmar::CARD_IMG_SMALL, "min0x11.png"},
        {0x0A, Quillmar::CARD_IMG_LARGE, "max0x0A.png"},
        {0x05, 0, ""},
        {0x05, 4, ""},
    };
    ASSERT_TRUE(loadCardAtlas());
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.value) + " size " + std::to_string(c.size));
        EXPECT_EQ(PokerCard::getTextureFileName(c.value, c.size), c.frame);
        auto card = PokerCard::create(c.value, c.size);
        EXPECT_EQ(card != nullptr, *c.frame != '\0') << "a card of a size other than 1-3 is not made";
        if (card) {
            // The card keeps the byte it was given even when it shows the fallback picture: 0xFF
            // is drawn as 0x00 but still reads back as 0xFF.
            EXPECT_EQ(card->getValue(), c.value);
            EXPECT_EQ(card->getSize(), c.size);
            EXPECT_FALSE(card->isTouchable());
            EXPECT_FALSE(card->isMoved());
            EXPECT_EQ(card->getRow(), 0);
            EXPECT_EQ(card->getColumn(), 0);
        }
    }
}

// ---- The hand panel -----------------------------------------------------------------------------------------------

using Hand = std::vector<std::vector<std::uint8_t>>;

// The columns as the logic hands them over (15 × 4, empty cells 0).
struct Columns
{
    // The braces zero the cells, so whatever columnsOf does not fill counts as empty.
    Quillmar::HandColumns cells{};
};
// Indexes are not checked here: a hand may have at most 15 columns of at most 4 cards, or the
// write goes past the array. The first byte of an inner list becomes row 0, the bottom card.
Columns columnsOf(const Hand& hand)
{
    Columns columns;
    for (std::size_t c = 0; c < hand.size(); ++c) {
        for (std::size_t r = 0; r < hand[c].size(); ++r) {
            columns.cells[c][r] = hand[c][r];
        }
    }
    return columns;
}

class HandCardPanelTest : public ::testing::Test, public Quillmar::IHandCardTable
{
protected:
    // A height on the screen, not in the panel; a release must be strictly higher than this to
    // play a card.
    static constexpr float kPlayLine = 340.0f;
    // Shifts the panel sideways so that panel x and screen x differ. Touches are in screen space,
    // so a target given in panel space has to go through world() first.
    static constexpr float kHolderX = 265.0f;

    void SetUp() override
    {
        ASSERT_TRUE(loadCardAtlas());
        scene = engine::Scene::create();
        holder = engine::Node::create();
        holder->setPosition(kHolderX, 0);
        scene->addChild(holder);
        panel = HandCardPanel::create(this, kPlayLine);
        ASSERT_NE(panel, nullptr);
        holder->addChild(panel);
        app().director().runWithScene(scene);
        app().runFrame();
    }
    // Replaces the scene with an empty one and runs a frame, so the director stops running the
    // panel before the fixture, which serves as its table, is destroyed.
    void TearDown() override
    {
        app().director().runWithScene(engine::Scene::create());
        app().runFrame();
    }

    // Copies the value and the touch point at once, because the tests look at them after the drag
    // is over and the touch has ended.
    void doMoveOutCard(PokerCard* card, engine::Touch* touch) override
    {
        played.push_back(card->getValue());
        playedAt = touch->getLocation();
    }

    // "[01 02][03]": the hand by the cards' own columns and rows; a failure when a card is not where its column and
    // row put it, or has the wrong z-order.
    std::string layout() const
    {
        // Walks the columns the panel says it has, so an emptied column that is not yet closed
        // would print as "[]", and a card whose column lies outside that range would be missing
        // from the string. The checks are EXPECT and not ASSERT because a fatal assertion needs a
        // function that returns void.
        const int n = panel->getColumnCount();
        const int x0 = HandCardPanel::columnX0(n);
        std::string out;
        for (int c = 0; c < n; ++c) {
            std::vector<PokerCard*> column;
            for (PokerCard* card : panel->getCards()) {
                if (card->getColumn() == c) {
                    column.push_back(card);
                }
            }
            // The panel's list is not assumed to be in row order. Once sorted, the rows must equal
            // 0, 1, 2 and so on: cards in rows 0 and 2 would compare row 2 with index 1 and be
            // reported as a gap.
            std::sort(column.begin(), column.end(), [](auto* a, auto* b) { return a->getRow() < b->getRow(); });
            out += "[";
            for (std::size_t i = 0; i < column.size(); ++i) {
                PokerCard* card = column[i];
                out += (i == 0 ? "" : " ") + hex(card->getValue());
                EXPECT_EQ(card->getRow(), static_cast<int>(i)) << "a gap in column " << c;
                EXPECT_FLOAT_EQ(card->getPositionX(), static_cast<float>(x0 + 75 * c));
                EXPECT_FLOAT_EQ(card->getPositionY(), 53.0f + 75.0f * card->getRow());
                // Lower cards lie in front: row 0 has z-order 2 and row 3 has -1, so a card
                // overlaps the one above it.
                EXPECT_EQ(card->getLocalZOrder(), 2 - card->getRow());
            }
            out += "]";
        }
        return out;
    }

    // Returns null when the cell holds no card; dragTo turns that into a test failure.
    PokerCard* cardAt(int column, int row) const
    {
        for (PokerCard* card : panel->getCards()) {
            if (card->getColumn() == column && card->getRow() == row) {
                return card;
            }
        }
        return nullptr;
    }

    // Panel space to the screen.
    engine::Vec2 world(const engine::Vec2& p) const { return panel->convertToWorldSpace(p); }
    engine::Vec2 centreOf(const PokerCard* card) const { return engine::HeadlessApp::centreOf(card); }

    // The target is in screen space. A failed ASSERT_NE leaves only this helper, so the calling
    // test carries on with its own checks after the failure is recorded.
    void dragTo(PokerCard* card, const engine::Vec2& target)
    {
        ASSERT_NE(card, nullptr);
        app().drag(centreOf(card), target);
        app().runFrame();
    }

    engine::Ptr<engine::Scene> scene;
    engine::Ptr<engine::Node> holder;
    engine::Ptr<HandCardPanel> panel;
    std::vector<std::uint8_t> played;
    engine::Vec2 playedAt;
};

TEST_F(HandCardPanelTest, DealPositionsTenToARow)
{
    // The index splits into column index % 10 and row index / 10, giving x = 37 + 75 * column and
    // y = 53 + 75 * row. Index 13 is column 3 of row 1, so (262, 128).
    struct Case
    {
        int index;
        float x, y;
    } cases[] = {{0, 37, 53}, {9, 712, 53}, {10, 37, 128}, {13, 262, 128}};
    for (const Case& c : cases) {
        const engine::Vec2 p = HandCardPanel::getNextSendPos(c.index);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.index;
    }
    // A deal of fourteen: ten on the bottom row, four above; none can be dragged; a byte that is no card is skipped.
    for (std::uint8_t card :
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x00, 0x11, 0x12, 0x13, 0x14}) {
        panel->sendHandCard(card);
    }
    ASSERT_EQ(panel->getCards().size(), 14u);
    EXPECT_EQ(panel->getSendCount(), 14);
    const PokerCard* tenth = panel->getCards()[9];
    EXPECT_FLOAT_EQ(tenth->getPositionX(), 712);
    EXPECT_EQ(tenth->getLocalZOrder(), 2);
    // The skipped 0x00 takes no place in the deal: 0x11 is the twelfth byte sent but the eleventh
    // card, so it starts the second row at x 37.
    const PokerCard* eleventh = panel->getCards()[10];
    EXPECT_EQ(eleventh->getValue(), 0x11);
    EXPECT_FLOAT_EQ(eleventh->getPositionX(), 37);
    EXPECT_FLOAT_EQ(eleventh->getPositionY(), 128);
    EXPECT_EQ(eleventh->getLocalZOrder(), 1);
    for (const PokerCard* card : panel->getCards()) {
        EXPECT_FALSE(card->isTouchable());
    }
    // A dealt card ignores a drag.
    dragTo(panel->getCards()[0], world({37, 400}));
    EXPECT_EQ(panel->getMovingCard(), nullptr);
    EXPECT_FLOAT_EQ(panel->getCards()[0]->getPositionY(), 53);
}

TEST_F(HandCardPanelTest, ColumnsAreCentredOnThePanel)
{
    // Each column is 75 wide on a panel of 750, and the first card centre sits 37 inside the left
    // edge of the block, with the fraction cut off. Three columns give 262.5 + 37 = 299.5, hence
    // 299. Fifteen are wider than the panel and start outside it: -187.5 + 37 = -150.5, hence
    // -150.
    struct Case
    {
        int columns;
        int x0;
    } cases[] = {{3, 299}, {10, 37}, {1, 374}, {2, 337}, {15, -150}};
    for (const Case& c : cases) {
        EXPECT_EQ(HandCardPanel::columnX0(c.columns), c.x0) << c.columns << " columns";
    }
    panel->pushHandCard(columnsOf({{0x01, 0x11}, {0x02}, {0x0A, 0x1A, 0x0A, 0x1A}}).cells);
    EXPECT_EQ(layout(), "[01 11][02][0a 1a 0a 1a]");
    // Three columns start at 299, so column 2 is at 299 + 2 * 75 = 449; row 3 is at 53 + 3 * 75 =
    // 278.
    EXPECT_FLOAT_EQ(cardAt(2, 0)->getPositionX(), 449);
    EXPECT_FLOAT_EQ(cardAt(2, 3)->getPositionY(), 278);
    for (const PokerCard* card : panel->getCards()) {
        EXPECT_TRUE(card->isTouchable());
    }
    // An empty hand lays out nothing; a column stops at its first cell that is no card.
    panel->pushHandCard(columnsOf({{0x01, 0x00, 0x03}}).cells);
    EXPECT_EQ(layout(), "[01]");
    panel->pushHandCard(columnsOf({}).cells);
    EXPECT_TRUE(panel->getCards().empty());
    EXPECT_EQ(panel->getColumnCount(), 0);
}

// One drag and the hand it should leave. Column numbers in where refer to the hand before the
// drag, even when the dragged card's own column then disappears.
struct DropCase
{
    const char* name;
    Hand hand;
    int column, row;   // the card dragged
    const char* where; // "on N" (a column), "left", "right", "above N" (above the play line over column N)
    bool mayPlay;
    const char* expected;
};

class HandCardDrops : public HandCardPanelTest, public ::testing::WithParamInterface<DropCase>
{};

// Covers releases that rearrange the hand or leave it alone. Every case has mayPlay false, so
// nothing may reach the table; playing a card is tested separately below.
TEST_P(HandCardDrops, FollowTheDropRules)
{
    const DropCase& c = GetParam();
    panel->pushHandCard(columnsOf(c.hand).cells);
    panel->setCanOutCard(c.mayPlay);
    const int n = panel->getColumnCount();
    const float x0 = static_cast<float>(HandCardPanel::columnX0(n));
    // The outer edges of the block of columns. Nine columns span 37.5 to 712.5, so the side drops,
    // 20 further out, land at 17.5 and 732.5.
    const float left = (750.0f - 75.0f * n) / 2;
    const float right = (750.0f + 75.0f * n) / 2;
    std::istringstream where(c.where);
    std::string kind;
    // "left" and "right" carry no number, so the second extraction fails and target stays 0; those
    // branches do not use it.
    int target = 0;
    where >> kind >> target;
    engine::Vec2 p;
    if (kind == "on") {
        p = world({x0 + 75.0f * target, 80});
    } else if (kind == "left") {
        p = world({left - 20, 80});
    } else if (kind == "right") {
        p = world({right + 20, 80});
    } else {
        // Only x is converted from panel space, since the play line is already a screen height.
        p = {panel->convertToWorldSpace({x0 + 75.0f * target, 0}).x, kPlayLine + 60};
    }
    dragTo(cardAt(c.column, c.row), p);
    EXPECT_EQ(layout(), c.expected);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(panel->getMovingCard(), nullptr) << "the moving copy goes with the release";
    for (const PokerCard* card : panel->getCards()) {
        EXPECT_EQ(card->getOpacity(), 255);
        EXPECT_FALSE(card->isMoved());
    }
}

// Hands on either side of the limit of ten columns: nine leave space for a new column, ten do not.
const Hand kNine = {{0x01}, {0x02}, {0x03}, {0x04}, {0x05}, {0x06}, {0x07}, {0x08}, {0x09}};
const Hand kTen = {{0x01}, {0x02}, {0x03}, {0x04}, {0x05}, {0x06}, {0x07}, {0x08}, {0x09}, {0x0A}};

// A column accepts a card while it holds fewer than three. A new column is refused at ten even if
// the dragged card is alone in its own, which would be freed. An emptied column vanishes: in
// OneCardColumnDisappears 01 leaves column 0 for column 2, and the hand closes up to [02][03 01].
// Cards above the one taken drop a row, as 02 does in CardAboveDropsDown. Without the turn, a
// release above the line counts as a drop on the column below it, so "above 1" puts 01 on top of
// 02 and 03.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandCardDrops,
    ::testing::Values(
        DropCase{
            "ColumnOfThreeIsFull", {{0x01, 0x02, 0x03}, {0x04}, {0x05}}, 1, 0, "on 0", false, "[01 02 03][04][05]"},
        DropCase{"OwnColumnStays", {{0x01, 0x02}, {0x04}, {0x05}}, 0, 1, "on 0", false, "[01 02][04][05]"},
        DropCase{"TenColumnsNoNewLastColumn", kTen, 0, 0, "right", false, "[01][02][03][04][05][06][07][08][09][0a]"},
        DropCase{"TenColumnsNoNewFirstColumn", kTen, 9, 0, "left", false, "[01][02][03][04][05][06][07][08][09][0a]"},
        DropCase{"NewLastColumn", kNine, 0, 0, "right", false, "[02][03][04][05][06][07][08][09][01]"},
        DropCase{"NewFirstColumn", kNine, 8, 0, "left", false, "[09][01][02][03][04][05][06][07][08]"},
        DropCase{"OntoOneCardColumn", {{0x01, 0x02}, {0x03}, {0x04}}, 2, 0, "on 1", false, "[01 02][03 04]"},
        DropCase{"OntoTwoCardColumn", {{0x01, 0x02}, {0x03}, {0x04}}, 1, 0, "on 0", false, "[01 02 03][04]"},
        DropCase{"OneCardColumnDisappears", {{0x01}, {0x02}, {0x03}}, 0, 0, "on 2", false, "[02][03 01]"},
        DropCase{"CardAboveDropsDown", {{0x01, 0x02}, {0x03}}, 0, 0, "on 1", false, "[02][03 01]"},
        DropCase{"ColumnOfFourKeepsItsRows",
                 {{0x01, 0x02, 0x03, 0x04}, {0x05}, {0x06, 0x07}},
                 1,
                 0,
                 "on 2",
                 false,
                 "[01 02 03 04][06 07 05]"},
        DropCase{
            "ColumnOfFourTakesNoCard", {{0x01, 0x02, 0x03, 0x04}, {0x05}}, 1, 0, "on 0", false, "[01 02 03 04][05]"},
        DropCase{"AboveTheLineWithoutTurnRearranges", {{0x01}, {0x02, 0x03}}, 0, 0, "above 1", false, "[02 03 01]"}),
    [](const ::testing::TestParamInfo<DropCase>& p) { return std::string(p.param.name); });

TEST_F(HandCardPanelTest, AboveTheLineOnTurnPlaysTheCard)
{
    panel->pushHandCard(columnsOf({{0x01, 0x02}, {0x03}}).cells);
    panel->setCanOutCard(true);
    PokerCard* card = cardAt(0, 1);
    // One unit above the line is enough; together with the release exactly on the line further
    // down, this pins the comparison as strictly greater.
    dragTo(card, {500, kPlayLine + 1});
    ASSERT_EQ(played, std::vector<std::uint8_t>{0x02});
    EXPECT_FLOAT_EQ(playedAt.y, kPlayLine + 1);
    // The card waits, invisible and marked, for the server's confirmation; the rest of the hand is unchanged.
    EXPECT_EQ(card->getOpacity(), 0);
    EXPECT_TRUE(card->isMoved());
    EXPECT_EQ(panel->getMovingCard(), nullptr);
    EXPECT_EQ(panel->getCards().size(), 3u);
    // Exactly on the line is not above it.
    panel->pushHandCard(columnsOf({{0x01, 0x02}, {0x03}}).cells);
    panel->setCanOutCard(true);
    played.clear();
    dragTo(cardAt(1, 0), {500, kPlayLine});
    EXPECT_TRUE(played.empty());
}

TEST_F(HandCardPanelTest, ATouchOnAnotherCardDuringADragIsIgnored)
{
    panel->pushHandCard(columnsOf({{0x01}, {0x02}, {0x03}}).cells);
    PokerCard* first = cardAt(0, 0);
    PokerCard* second = cardAt(1, 0);
    app().touchDown(centreOf(first), 0);
    // The panel drags a separate moving copy, so these checks compare its value and not its
    // pointer with the card touched.
    app().touchMove(centreOf(first) + engine::Vec2(10, 40), 0);
    ASSERT_NE(panel->getMovingCard(), nullptr);
    EXPECT_EQ(panel->getMovingCard()->getValue(), 0x01);
    // A second finger on another card: claimed by that card, ignored by the panel.
    app().touchDown(centreOf(second), 1);
    app().touchMove(centreOf(second) + engine::Vec2(0, 50), 1);
    app().touchUp(centreOf(second) + engine::Vec2(0, 50), 1);
    EXPECT_EQ(second->getOpacity(), 255);
    EXPECT_EQ(panel->getMovingCard()->getValue(), 0x01);
    // A lost touch puts the dragged card back.
    app().touchCancel(0);
    EXPECT_EQ(panel->getMovingCard(), nullptr);
    EXPECT_EQ(first->getOpacity(), 255);
    EXPECT_FALSE(first->isMoved());
    EXPECT_EQ(layout(), "[01][02][03]");
}

TEST_F(HandCardPanelTest, TheDraggedCardIsRemovedFirstAndGapsCloseLater)
{
    // Two equal cards in different columns show which one is removed: a plain search by value
    // would take the 0x05 in column 0 and leave the one that was played.
    panel->pushHandCard(columnsOf({{0x05, 0x07}, {0x05}, {0x08}}).cells);
    panel->setCanOutCard(true);
    // The second 五 (column 1) is played, though the first lies earlier in the list.
    PokerCard* dragged = cardAt(1, 0);
    dragTo(dragged, {600, kPlayLine + 100});
    ASSERT_EQ(played.size(), 1u);
    const std::uint8_t five = 0x05;
    panel->doDeleteHandCard(&five, 1);
    ASSERT_EQ(panel->getCards().size(), 3u);
    for (const PokerCard* card : panel->getCards()) {
        // Only the address is compared. The removed card may already be gone, so dragged must not
        // be dereferenced here.
        EXPECT_NE(card, dragged);
    }
    // The empty column stays until the gaps close, 0.1 s later.
    EXPECT_EQ(panel->getColumnCount(), 3);
    // The total is 0.05 s here, before the 0.1 s delay ends, and 0.15 s after the next run, when
    // the gaps must be closed. Calling layout() earlier could report positions that are not
    // settled yet.
    app().runFor(0.05);
    EXPECT_EQ(panel->getColumnCount(), 3);
    app().runFor(0.1);
    EXPECT_EQ(layout(), "[05 07][08]");

    // Without a dragged card the first of the value goes; a list removes one card per byte, twice for two equal ones.
    panel->pushHandCard(columnsOf({{0x05, 0x07}, {0x05}, {0x08, 0x05}}).cells);
    // This removes 0x05 from row 0 of column 0, so 0x07 drops down to row 0 while the other two
    // 0x05 cards stay.
    panel->doDeleteHandCard(&five, 1);
    app().runFor(0.15);
    EXPECT_EQ(layout(), "[07][05][08 05]");
    // The two 0x05 bytes take the cards in column 1 and on top of column 2, 0x00 matches nothing,
    // and 0x08 empties column 2. Only 0x07 is left.
    const std::uint8_t two[] = {0x05, 0x05, 0x00, 0x08};
    panel->doDeleteHandCard(two, 4);
    app().runFor(0.15);
    EXPECT_EQ(layout(), "[07]");
    // Nothing to do for no list, no count or an empty hand.
    panel->doDeleteHandCard(nullptr, 1);
    panel->doDeleteHandCard(two, 0);
    EXPECT_EQ(layout(), "[07]");
}

} // namespace
