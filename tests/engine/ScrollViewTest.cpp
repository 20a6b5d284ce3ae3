/*
 * Checks how lists, paged views and tables answer the wheel, a drag and a flick, played through a
 * headless app frame by frame. The fixture starts a scene and counts the wheel events that no view
 * took. The tests mostly read the container's position: y grows as a vertical list shows later
 * rows, and x falls as later pages come in. The speed of a flick comes from how its moves are
 * spread over frames, so whether a frame runs between a move and the release changes the result.
 */
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/TableView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace engine::ui;

// A list of 200 × 200 points at the origin holding ten rows of 100: its container is 1000 tall, so it rests
// between y = -800 (the first row at the top) and y = 0 (the last row at the bottom).
constexpr float kTop = -800;

class ScrollViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = Scene::create();
        app.director().runWithScene(scene);
        // Whatever no view takes falls through to this listener, the last one asked.
        fallthrough = EventListenerMouse::create();
        fallthrough->onMouseScroll = [this](const MouseScroll&, Event*) { ++passedOn; };
        app.director().getEventDispatcher()->addEventListenerWithFixedPriority(fallthrough, 1);
    }

    // Rows are 100 long in the direction of scrolling and 200 across it, so ten of them make the
    // same 1000 points of content either way. With no parent given, the list goes straight into
    // the scene.
    Ptr<ListView> addList(ScrollView::Direction direction = ScrollView::Direction::VERTICAL, Node* parent = nullptr)
    {
        auto list = ListView::create();
        list->setDirection(direction);
        list->setContentSize({200, 200});
        for (int i = 0; i < 10; ++i) {
            auto row = Layout::create();
            row->setContentSize({direction == ScrollView::Direction::HORIZONTAL ? 100.0f : 200.0f,
                                 direction == ScrollView::Direction::HORIZONTAL ? 200.0f : 100.0f});
            list->pushBackCustomItem(row);
        }
        (parent != nullptr ? parent : scene.get())->addChild(list);
        return list;
    }

    // A drag of `moves` moves of `step`, one per frame, let go on the frame of the last move (a flick).
    void flick(Vec2 from, Vec2 step, int moves)
    {
        app.touchDown(from);
        app.runFrame();
        Vec2 at = from;
        for (int i = 0; i < moves; ++i) {
            at = at + step;
            app.touchMove(at);
            // The last move gets no frame of its own. The finger is let go at the moment it moved,
            // with its speed still fresh; a frame in between would count as a short rest.
            if (i + 1 < moves) {
                app.runFrame();
            }
        }
        app.touchUp(at);
    }

    // The container's y on each of the next `frames` frames.
    std::vector<float> track(ScrollView& view, int frames)
    {
        // A frame is run before each reading, so the first entry is the position one frame after
        // the call and not the position at the call.
        std::vector<float> ys;
        for (int i = 0; i < frames; ++i) {
            app.runFrame();
            ys.push_back(view.getInnerContainerPosition().y);
        }
        return ys;
    }

    HeadlessApp app;
    Ptr<Scene> scene;
    Ptr<EventListenerMouse> fallthrough;
    int passedOn = 0;
};

// One wheel event and its result. The field moved is the change in the container's position, not
// in what the user sees: to show rows further down, the container goes up and y grows. When taken
// is false, the event must reach the fixture's listener.
struct WheelCase
{
    const char* name;
    ScrollView::Direction direction;
    Vec2 at;
    Vec2 notches;
    Vec2 moved;
    bool taken;
};

class Wheel : public ScrollViewTest, public ::testing::WithParamInterface<WheelCase>
{};

TEST_P(Wheel, TheWheelScrollsTheViewUnderThePointerByItsStep)
{
    const WheelCase& c = GetParam();
    auto list = addList(c.direction);
    const Vec2 start = list->getInnerContainerPosition();
    app.scrollWheel(c.at, c.notches.x, c.notches.y);
    // Read straight after the event with no frame in between, so a scroll that was animated would
    // fail here.
    EXPECT_EQ(list->getInnerContainerPosition() - start, c.moved);
    EXPECT_EQ(passedOn, c.taken ? 0 : 1);
    EXPECT_FALSE(list->isDecelerating()) << "the wheel moves at once";
}

const float kStep = ScrollView::kWheelStep;

// Fifty notches down would go far past the end, so the move is cut to 800 points, the whole way
// from kTop to 0. At the top edge a notch up moves nothing and yet counts as taken, so it does not
// leak to whatever lies behind the list. On a horizontal list a notch down and a notch to the
// right both move the container to the left.
INSTANTIATE_TEST_SUITE_P(
    ScrollView, Wheel,
    ::testing::Values(
        WheelCase{"DownShowsTheRowsBelow", ScrollView::Direction::VERTICAL, {100, 100}, {0, -1}, {0, kStep}, true},
        WheelCase{"UpAtTheTopStaysAtTheEdge", ScrollView::Direction::VERTICAL, {100, 100}, {0, 1}, {0, 0}, true},
        WheelCase{
            "TouchpadFractions", ScrollView::Direction::VERTICAL, {100, 100}, {0, -2.5f}, {0, 2.5f * kStep}, true},
        WheelCase{"FarDownStopsAtTheBottom", ScrollView::Direction::VERTICAL, {100, 100}, {0, -50}, {0, -kTop}, true},
        WheelCase{"OutsideTheView", ScrollView::Direction::VERTICAL, {300, 100}, {0, -1}, {0, 0}, false},
        WheelCase{
            "SidewaysOverAVerticalListGoesOn", ScrollView::Direction::VERTICAL, {100, 100}, {1, 0}, {0, 0}, false},
        WheelCase{"DownTurnsAHorizontalListToTheRight",
                  ScrollView::Direction::HORIZONTAL,
                  {100, 100},
                  {0, -1},
                  {-kStep, 0},
                  true},
        WheelCase{"SidewaysScrollsAHorizontalList",
                  ScrollView::Direction::HORIZONTAL,
                  {100, 100},
                  {2, 0},
                  {-2 * kStep, 0},
                  true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScrollViewTest, TheTopmostViewThatCanScrollThatWayTakesTheWheel)
{
    auto pages = PageView::create();
    pages->setContentSize({200, 200});
    int turns = 0;
    pages->addEventListener([&](PageView*, PageView::EventType) { ++turns; });
    scene->addChild(pages);
    auto page = Layout::create();
    pages->addPage(page);
    pages->addPage(Layout::create());
    // The list lies inside the first page, so the pointer is over both views and the wheel event
    // could go to either.
    auto list = addList(ScrollView::Direction::VERTICAL, page.get());

    app.scrollWheel({100, 100}, 0, -1);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, kTop + kStep) << "the list on the page scrolls";
    // Waits as long as a page turn takes, so a turn started by mistake would show in the page
    // index.
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0) << "and the page stays";

    app.scrollWheel({100, 100}, 1, 0); // the list cannot go sideways: the page view below takes it
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(passedOn, 0);
}

TEST_F(ScrollViewTest, AWheelNotchTurnsOnePageAndTouchpadFractionsGatherToANotch)
{
    // Three pages leave room for two turns forward, after which the test can ask for one page too
    // many.
    auto pages = PageView::create();
    pages->setContentSize({200, 200});
    for (int i = 0; i < 3; ++i) {
        pages->addPage(Layout::create());
    }
    std::vector<long> turned;
    pages->addEventListener([&](PageView* p, PageView::EventType) { turned.push_back(p->getCurrentPageIndex()); });
    scene->addChild(pages);

    app.scrollWheel({100, 100}, 0, -1);
    app.scrollWheel({100, 100}, 0, -1); // while the turn runs: spent on it, not a second page
    app.runFor(PageView::kTurnSeconds);
    // One entry for two notches: the second came during the turn and was used up by it.
    EXPECT_EQ(turned, std::vector<long>{1});
    // Two fractions of 0.4 make 0.8, short of a notch. The third, further down, brings the sum to
    // 1.2 and turns the page, so the sum must outlast the wait in between.
    for (int i = 0; i < 2; ++i) {
        app.scrollWheel({100, 100}, 0, -0.4f);
    }
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1) << "0.8 of a notch turns nothing";
    app.scrollWheel({100, 100}, 0, -0.4f);
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
    EXPECT_EQ(passedOn, 0);
    app.scrollWheel({100, 100}, 0, -1); // no page after the last
    // On the last page the view has nothing to do with a notch down, so it lets the event go on to
    // the listener.
    EXPECT_EQ(passedOn, 1);
    app.scrollWheel({100, 100}, 0, 1);
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(turned, (std::vector<long>{1, 2, 1}));
    // Back on page 1, the container stands one page width of 200 to the left.
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -200.0f);
}

TEST_F(ScrollViewTest, AReleasedDragKeepsItsSpeedAndSlowsDownToAStop)
{
    auto list = addList();
    flick({100, 50}, {0, 20}, 6); // 20 points a frame: 1200 points a second, upwards
    const float released = list->getInnerContainerPosition().y;
    // Six moves of 20 make 120, and the list follows the finger for the whole way, with nothing
    // lost to the drag threshold.
    EXPECT_FLOAT_EQ(released, kTop + 120);
    EXPECT_TRUE(list->isDecelerating());
    const std::vector<float> ys = track(*list, 240);
    std::vector<float> steps;
    float last = released;
    for (float y : ys) {
        // Differences between frames stand for the speed, which is what the checks below compare.
        steps.push_back(y - last);
        last = y;
    }
    EXPECT_NEAR(steps.front(), 20.0f, 1.5f) << "the first frame moves as fast as the finger did";
    for (std::size_t i = 1; i < steps.size(); ++i) {
        ASSERT_LE(steps[i], steps[i - 1]) << "frame " << i << ": it only slows down";
        ASSERT_GE(steps[i], 0.0f) << "frame " << i << ": it never turns back inside the edges";
    }
    // Exponential slowing: after one second the speed is e^-kDeceleration of what it was.
    EXPECT_NEAR(steps[60] / steps[0], std::exp(-ScrollView::kDeceleration), 0.02f);
    EXPECT_FALSE(list->isDecelerating());
    EXPECT_EQ(steps.back(), 0.0f);
    const float coast = ys.back() - released;
    // A speed v that fades as v · e^(-k·t) covers v / k in total. The range below is loose because
    // the list moves in whole frames and comes to a full stop, which a pure exponential does not.
    const float expected = 1200.0f / ScrollView::kDeceleration;
    EXPECT_GT(coast, 0.8f * expected);
    EXPECT_LT(coast, 1.05f * expected);
}

TEST_F(ScrollViewTest, AFingerThatRestsBeforeLettingGoLeavesTheListWhereItIs)
{
    auto list = addList();
    app.touchDown({100, 50});
    for (int i = 1; i <= 6; ++i) {
        app.touchMove({100, 50 + 20.0f * i});
        app.runFrame();
    }
    // The finger stays down and still for 0.2 s, long enough for the earlier speed of 20 points a
    // frame to be forgotten.
    app.runFor(0.2);
    // The same point as the last move, 50 + 120, so the release itself moves nothing.
    app.touchUp({100, 170});
    EXPECT_FALSE(list->isDecelerating());
    app.runFor(1);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, kTop + 120);
}

TEST_F(ScrollViewTest, AFlickIntoAnEdgeBouncesBackToIt)
{
    auto list = addList();
    // Six moves of 30 take the list from -300 to -120, still inside the edges, so the crossing
    // happens after the release.
    list->setInnerContainerPosition({0, -300});
    flick({100, 20}, {0, 30}, 6); // 1800 points a second towards the bottom edge, 120 points away at the release
    const std::vector<float> ys = track(*list, 180);
    const auto peak = std::max_element(ys.begin(), ys.end());
    EXPECT_GT(*peak, 0.0f) << "it runs past the edge";
    EXPECT_LT(*peak, 100.0f) << "but not by more than half the view";
    // Before the peak the list is still running outwards, so only the frames after it are held to
    // the way back.
    for (auto it = peak + 1; it != ys.end(); ++it) {
        ASSERT_LE(*it, *(it - 1)) << "on the way back it never swings out again";
        ASSERT_GE(*it, 0.0f) << "and never past the edge inwards";
    }
    // An exact comparison: the bounce has to end on the edge itself, not merely close to it.
    EXPECT_EQ(ys.back(), 0.0f);
    EXPECT_FALSE(list->isDecelerating());
    app.runFor(1);
    EXPECT_EQ(list->getInnerContainerPosition().y, 0.0f);
}

TEST_F(ScrollViewTest, ADragPastAnEdgeMeetsResistanceAndSpringsBackWhenLetGo)
{
    auto list = addList();
    app.touchDown({100, 150});
    std::vector<float> shown;
    for (int i = 1; i <= 8; ++i) {
        app.touchMove({100, 150 - 40.0f * i}); // the finger pulls the first row down, away from the top edge
        app.runFrame();
        // At rest on the top edge y is kTop; pulling the list down makes y smaller, so this is how
        // far it has gone past the edge.
        shown.push_back(kTop - list->getInnerContainerPosition().y);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float travel = 40.0f * static_cast<float>(i + 1);
        ASSERT_GT(shown[i], 0.0f);
        ASSERT_LT(shown[i], travel) << "less than the finger's travel";
        ASSERT_LT(shown[i], 200.0f) << "never as far as the view's height";
        if (i > 0) {
            ASSERT_GT(shown[i], shown[i - 1]) << "but further for a further pull";
            // A further 40 points of the finger may show as at most 22 points of the list; the
            // 0.01 only allows for rounding.
            ASSERT_LT(shown[i] - shown[i - 1], 40.0f * 0.55f + 0.01f) << "and harder the further it goes";
        }
    }
    app.runFor(0.2); // resting, so no speed is carried
    // Eight moves of 40 took the finger to 150 - 320 = -170, below the list, and the drag still
    // belongs to it.
    app.touchUp({100, 150 - 320});
    // The spring back counts as decelerating as well, even though the finger rested and left no
    // speed.
    EXPECT_TRUE(list->isDecelerating());
    app.runFor(1.5);
    EXPECT_EQ(list->getInnerContainerPosition().y, kTop);
    EXPECT_FALSE(list->isDecelerating());
}

TEST_F(ScrollViewTest, AFingerCatchesAMovingListAndHoldsItPastTheEdgeWithoutAJump)
{
    auto list = addList();
    // Five moves of 30 use up the 150 points to the bottom edge, so the sixth already pulls the
    // list past it.
    list->setInnerContainerPosition({0, -150});
    flick({100, 20}, {0, 30}, 6);
    app.runFor(0.1); // now past the bottom edge, bouncing
    const float caught = list->getInnerContainerPosition().y;
    ASSERT_GT(caught, 0.0f);
    app.touchDown({100, 100});
    EXPECT_FALSE(list->isDecelerating());
    app.touchMove({100, 90}); // pass the drag threshold, then stand
    // The finger ends where it went down, so the list must be where it was caught. Treating the
    // caught overshoot as fresh finger travel would shift it here.
    app.touchMove({100, 100});
    EXPECT_NEAR(list->getInnerContainerPosition().y, caught, 0.01f);
    // Half a second would be time for the spring back to show, so an unchanged position means that
    // the finger holds it off.
    app.runFor(0.5);
    EXPECT_NEAR(list->getInnerContainerPosition().y, caught, 0.01f) << "held while the finger is down";
    app.touchUp({100, 100});
    app.runFor(1.5);
    EXPECT_EQ(list->getInnerContainerPosition().y, 0.0f);
}

// Serves as both data source and delegate of the table: 40 cells of 50 points, 2000 in all, and a
// list of the indexes of touched cells.
class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    Size cellSizeForTable(TableView*) override { return {200, 50}; }
    long numberOfCellsInTableView(TableView*) override { return 40; }
    Ptr<TableViewCell> tableCellAtIndex(TableView* table, long) override
    {
        // A cell that has left the view is used again where there is one. The result may be null,
        // as on the first load, and a new cell is made then.
        Ptr<TableViewCell> cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
        }
        cell->setContentSize({200, 50});
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    std::vector<long> touched;
};

TEST_F(ScrollViewTest, ATableLoadsCellsAsItCoastsAndATapThatStopsItIsNoCellTouch)
{
    Rows rows;
    auto table = TableView::create(&rows, {200, 200});
    table->setDelegate(&rows);
    scene->addChild(table);
    table->reloadData();
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    app.scrollWheel({100, 100}, 0, -2);
    EXPECT_EQ(table->cellAtIndex(0), nullptr) << "two notches: 120 points, past the first two cells";
    EXPECT_NE(table->cellAtIndex(2), nullptr);
    // The view now covers 120 to 320 points from the top. Cell 2 spans 100 to 150 and cell 6 spans
    // 300 to 350, so both are partly in sight.
    EXPECT_NE(table->cellAtIndex(6), nullptr);

    flick({100, 20}, {0, 25}, 6);
    app.runFor(0.25);
    ASSERT_TRUE(table->isDecelerating());
    // At the release the view starts 120 + 150 = 270 points from the top. Cell 14 spans 700 to
    // 750, so it comes into sight once the view starts beyond 500, after 230 points of coasting.
    // At 1500 points a second, 0.25 s adds at most 375, which is too little to carry the cell out
    // again.
    const long shownAfterCoast = table->cellAtIndex(14) != nullptr ? 14 : -1;
    EXPECT_EQ(shownAfterCoast, 14) << "cells further down exist as the table coasts";
    app.tap({100, 100});
    EXPECT_FALSE(table->isDecelerating()) << "the tap stopped it";
    EXPECT_TRUE(rows.touched.empty()) << "and touched no cell";
    app.tap({100, 100});
    EXPECT_EQ(rows.touched.size(), 1u) << "a tap on a resting table is a tap";
}

// One flick and the page it must end on. Moves times step is the whole travel: 3 moves of -20 make
// 60 points to the left.
struct FlickCase
{
    const char* name;
    int moves;        // one a frame
    float step;       // points per move (to the left when negative)
    double restFirst; // seconds the finger rests before letting go
    long page;
};

class PageFlick : public ScrollViewTest, public ::testing::WithParamInterface<FlickCase>
{};

TEST_P(PageFlick, AQuickShortFlickTurnsThePageASlowOneSpringsBack)
{
    auto pages = PageView::create();
    pages->setContentSize({400, 300});
    // The 60 points of the longest flick in the table stay below this threshold, so distance alone
    // turns no page and the speed has to decide.
    pages->setCustomScrollThreshold(100);
    for (int i = 0; i < 3; ++i) {
        pages->addPage(Layout::create());
    }
    scene->addChild(pages);
    app.touchDown({300, 150});
    app.runFrame();
    for (int i = 1; i <= GetParam().moves; ++i) {
        app.touchMove({300 + GetParam().step * static_cast<float>(i), 150});
        // No frame follows the last move, which leaves the time before the release to restFirst
        // alone.
        if (i < GetParam().moves) {
            app.runFrame();
        }
    }
    app.runFor(GetParam().restFirst);
    app.touchUp({300 + GetParam().step * static_cast<float>(GetParam().moves), 150});
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(pages->getCurrentPageIndex(), GetParam().page);
    // Pages are 400 wide, so page 1 means x = -400. The check also shows that a flick that turned
    // nothing has fully sprung back to 0.
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -400.0f * GetParam().page);
}

// The first two cases make the same moves and differ only in the rest of 0.2 s, which takes the
// speed away. The third is as quick, but there is no page before the first. The last moves just 6
// points, too few to count as a drag.
INSTANTIATE_TEST_SUITE_P(ScrollView, PageFlick,
                         ::testing::Values(FlickCase{"QuickAndShort", 3, -20, 0, 1},
                                           FlickCase{"SlowAndShort", 3, -20, 0.2, 0},
                                           FlickCase{"QuickButBackwardsAtTheFirstPage", 3, 20, 0, 0},
                                           FlickCase{"QuickButShorterThanADrag", 1, -6, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScrollViewTest, ATouchThatStopsAPageTurnHalfWayLetsItSettleOnAPage)
{
    auto pages = PageView::create();
    pages->setContentSize({400, 300});
    for (int i = 0; i < 3; ++i) {
        pages->addPage(Layout::create());
    }
    scene->addChild(pages);
    pages->scrollToPage(1);
    // Stops the clock in the middle of the turn; the two checks below make sure that the view
    // really is between the pages when it is touched.
    app.runFor(PageView::kTurnSeconds / 2);
    const float halfWay = pages->getInnerContainerPosition().x;
    ASSERT_LT(halfWay, 0.0f);
    ASSERT_GT(halfWay, -400.0f);
    app.tap({300, 150});
    app.runFor(PageView::kTurnSeconds);
    const float x = pages->getInnerContainerPosition().x;
    // Either page will do, since the test leaves open which way the view settles. Standing still
    // in between is what must not happen.
    EXPECT_TRUE(x == 0.0f || x == -400.0f) << "between pages at " << x;
}

} // namespace
