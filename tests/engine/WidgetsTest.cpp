/*
 * Drives the widgets with touches and typed text in a headless app and checks their callbacks,
 * their layout and the draw list that comes out. The base fixture loads a small atlas and runs an
 * empty scene; its listeners record into members that the tests compare afterwards. Where one rule
 * has several cases, a derived fixture takes them as parameters. Positions count upwards from the
 * bottom, so the top row of a list or table has the largest y. Widgets that call back into a
 * test's local objects need those objects alive as long as they can still report.
 */
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include "tests/engine/SceneTestSupport.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/TableView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace engine;
using namespace engine::ui;
using Touch = Widget::TouchEventType;

class WidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files.picture("ui/btn.png", 120, 40, {255, 255, 255, 255});
        // The three frames cut the 120 wide picture at x = 0, 40 and 80, so the x of a drawn
        // source rectangle tells which state the button shows.
        files.write("ui/ui.plist", R"({"format":"velmora-atlas","version":1,"texture":"btn.png",
            "frames":{"normal":[0,0,40,40],"pressed":[40,0,40,40],"disabled":[80,0,40,40]}})");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its frames.
        ASSERT_TRUE(app.director().getSpriteFrameCache()->addSpriteFramesWithFile("ui/ui.plist"));
        scene = Scene::create();
        app.director().runWithScene(scene);
    }

    Ptr<Button> addButton(const Vec2& at)
    {
        auto button = Button::create("normal", "pressed", "disabled");
        button->setPosition(at);
        button->addTouchEventListener([this](Widget*, Touch type) { events.push_back(type); });
        button->addClickEventListener([this](Widget*) { ++clicks; });
        scene->addChild(button);
        return button;
    }

    // The picture the button draws now (its draw list entry).
    Rect drawnSource()
    {
        // The last command belongs to the button only while nothing is drawn after it. An empty
        // list gives a default Rect, since back() must not be called on an empty container.
        const auto& list = app.director().getDrawList();
        return list.commands.empty() ? Rect() : list.commands.back().source;
    }

    // Members are destroyed in reverse order, so `events` and `clicks` outlive the app and the
    // scene, and a listener that fires while those go still writes to live members.
    std::vector<Touch> events;
    int clicks = 0;
    HeadlessApp app;
    velmora::test::scene::TempResources files;
    Ptr<Scene> scene;
};

struct ReleaseCase
{
    const char* name;
    // Both the move and the release happen here; the press is at (200, 200) in each case.
    Vec2 release;
    std::vector<Touch> events;
    int clicks;
};

class ButtonRelease : public WidgetsTest, public ::testing::WithParamInterface<ReleaseCase>
{};

TEST_P(ButtonRelease, ActsOnlyWhenTheTouchEndsOnIt)
{
    addButton({200, 200});
    app.touchDown({200, 200});
    app.touchMove(GetParam().release);
    app.touchUp(GetParam().release);
    EXPECT_EQ(events, GetParam().events);
    EXPECT_EQ(clicks, GetParam().clicks);
}

// "Inside" moves by 10 and 5, which stays on the 40 x 40 button, so the touch ends with ENDED and
// one click. "Outside" moves by 200 each way and ends with CANCELED and no click. MOVED comes in
// both cases: the button goes on following a touch that has left it.
INSTANTIATE_TEST_SUITE_P(
    Widgets, ButtonRelease,
    ::testing::Values(ReleaseCase{"Inside", {210, 205}, {Touch::BEGAN, Touch::MOVED, Touch::ENDED}, 1},
                      ReleaseCase{"Outside", {400, 400}, {Touch::BEGAN, Touch::MOVED, Touch::CANCELED}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WidgetsTest, ButtonShowsItsPressedAndDisabledPictures)
{
    auto button = addButton({200, 200});
    // The size is that of the "normal" frame, not of the 120 x 40 picture it is cut from.
    EXPECT_EQ(button->getContentSize(), Size(40, 40));
    EXPECT_EQ(drawnSource(), Rect(0, 0, 40, 40));
    app.touchDown({200, 200});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(drawnSource(), Rect(40, 0, 40, 40));
    app.touchUp({200, 200});
    // No frame is run between this change and the check, so the draw list has to follow the new
    // state at once.
    button->setEnabled(false);
    EXPECT_EQ(drawnSource(), Rect(80, 0, 40, 40));
}

struct IgnoredCase
{
    const char* name;
    // Gets both the button and its parent, because a touch can be ruled out by the state of either
    // one.
    std::function<void(Button&, Layout&)> change;
};

class IgnoredTouches : public WidgetsTest, public ::testing::WithParamInterface<IgnoredCase>
{};

TEST_P(IgnoredTouches, WidgetThatCannotBePressedLetsTheTouchThrough)
{
    auto panel = Layout::create();
    panel->setContentSize({300, 300});
    scene->addChild(panel);
    auto button = Button::create("normal");
    button->setPosition(100, 100);
    button->addClickEventListener([this](Widget*) { ++clicks; });
    panel->addChild(button);
    bool below = false;
    auto catcher = EventListenerTouchOneByOne::create();
    // Assigns and returns true, so the listener claims any touch that reaches it. The click count
    // alone would not do: a button that swallowed the touch without acting on it would also leave
    // `clicks` at 0.
    catcher->onTouchBegan = [&](engine::Touch*, Event*) { return below = true; };
    scene->addEventListener(catcher);

    GetParam().change(*button, *panel);
    app.tap({100, 100});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(below);
}

INSTANTIATE_TEST_SUITE_P(Widgets, IgnoredTouches,
                         ::testing::Values(IgnoredCase{"Disabled", [](Button& b, Layout&) { b.setEnabled(false); }},
                                           IgnoredCase{"NotTouchEnabled",
                                                       [](Button& b, Layout&) { b.setTouchEnabled(false); }},
                                           IgnoredCase{"ParentHidden", [](Button&, Layout& p) { p.setVisible(false); }},
                                           IgnoredCase{"OutsideAClippingParent",
                                                       [](Button&, Layout& p) {
                                                           // With the panel cut down to 50 x 50, the tap at
                                                           // (100, 100) lies outside the area it clips to,
                                                           // although the button itself is unchanged.
                                                           p.setClippingEnabled(true);
                                                           p.setContentSize({50, 50});
                                                       }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WidgetsTest, CheckBoxFlipsOnReleaseAndReportsTheNewState)
{
    auto box = CheckBox::create("normal", "pressed");
    box->setPosition(300, 300);
    std::vector<CheckBox::EventType> reports;
    box->addEventListener([&](CheckBox* sender, CheckBox::EventType type) {
        reports.push_back(type);
        // Checked inside the callback, so the box must have changed its state before it reports.
        EXPECT_EQ(sender->isSelected(), type == CheckBox::EventType::SELECTED);
    });
    scene->addChild(box);
    // Starting from selected, two taps give UNSELECTED and then SELECTED; a report from this call
    // would show up as an extra SELECTED at the front.
    box->setSelected(true); // no report
    app.tap({300, 300});
    app.tap({300, 300});
    EXPECT_EQ(reports,
              (std::vector<CheckBox::EventType>{CheckBox::EventType::UNSELECTED, CheckBox::EventType::SELECTED}));
    EXPECT_TRUE(box->isSelected());
}

TEST_F(WidgetsTest, TextFieldTakesTypedTextUpToItsLimitAndHidesAPassword)
{
    auto field = TextField::create("请输入", "", 24);
    field->setContentSize({300, 40});
    field->setPosition(400, 400);
    field->setMaxLength(6);
    std::vector<TextField::EventType> seen;
    field->addEventListener([&](TextField*, TextField::EventType type) { seen.push_back(type); });
    scene->addChild(field);
    app.typeText("ignored"); // nobody has the focus yet
    EXPECT_EQ(field->getString(), "");
    app.tap({400, 400});
    // The limit counts characters, not bytes. The line break is dropped, then 账, 号, a, b, c and d
    // make six, and "efg" is cut off.
    app.typeText("账号a\nbcdefg");
    EXPECT_EQ(field->getString(), "账号abcd");
    app.pressBackspace();
    EXPECT_EQ(field->getString(), "账号abc");
    field->setPasswordEnabled(true);
    EXPECT_EQ(field->getString(), "账号abc"); // the text is kept; only what is drawn changes
    // One star for each of the five characters, though the two Chinese ones take three bytes each
    // in UTF-8.
    EXPECT_EQ(field->getShownText(), "*****");
    field->setString("");
    // With no text the placeholder shows readably, even while the password mode is on.
    EXPECT_EQ(field->getShownText(), "请输入");
    // ATTACH_WITH_IME in front shows that the text typed before the focus was not reported;
    // DELETE_BACKWARD at the back shows that setPasswordEnabled and setString report nothing.
    EXPECT_EQ(seen.front(), TextField::EventType::ATTACH_WITH_IME);
    EXPECT_EQ(seen.back(), TextField::EventType::DELETE_BACKWARD);
    field->addEventListener(TextField::Callback()); // `seen` goes before the scene does
}

// Writes all four callbacks into one log, so a test can compare their order as well as their
// texts.
class RecordingDelegate : public EditBoxDelegate
{
public:
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("changed:" + text); }
    void editBoxReturn(EditBox* box) override { log.push_back("return:" + box->getText()); }
    std::vector<std::string> log;
};

TEST_F(WidgetsTest, EditBoxTellsItsDelegateAndKeepsTheTextAsTyped)
{
    RecordingDelegate delegate;
    auto box = EditBox::create({300, 40});
    box->setPosition(400, 300);
    box->setDelegate(&delegate);
    // A keyboard hint: an account name typed in small letters stays in small letters.
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS);
    box->setMaxLength(5);
    scene->addChild(box);
    app.tap({400, 300});
    app.typeText("ab");
    app.typeText("cDef");
    app.pressReturn();
    EXPECT_EQ(box->getText(), "abcDe");
    EXPECT_EQ(box->getShownText(), "abcDe");
    // One "changed" for each typed piece, with the whole text so far: "ab", then "abcDe", as
    // "cDef" loses its last letter to the limit of 5. The return is told before the end of the
    // editing.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"begin", "changed:ab", "changed:abcDe", "return:abcDe", "end"}));
    app.typeText("x"); // the return key ended the editing
    EXPECT_EQ(box->getText(), "abcDe");
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(box->isPasswordEnabled());
    EXPECT_EQ(box->getShownText(), "*****");
    EXPECT_EQ(box->getText(), "abcDe");
    // The flag replaces the one before it, so this also takes the box out of password mode and the
    // text shows again.
    box->setInputFlag(EditBox::InputFlag::SENSITIVE);
    EXPECT_FALSE(box->isPasswordEnabled());
    EXPECT_EQ(box->getShownText(), "abcDe");
    // The scene still holds the box when the local delegate goes out of scope, so the box must let
    // go of it first.
    box->setDelegate(nullptr);
}

TEST_F(WidgetsTest, ListViewStacksItemsFromTheTopWithItsMargin)
{
    auto list = ListView::create();
    list->setContentSize({200, 300});
    list->setItemsMargin(10);
    scene->addChild(list);
    for (int i = 0; i < 3; ++i) {
        auto row = Layout::create();
        row->setContentSize({200, 100});
        row->setName("row" + std::to_string(i));
        list->pushBackCustomItem(row);
    }
    // 3 × 100 + 2 × 10 = 320: taller than the view; the first row at the view's top.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 320));
    // Rows are placed down from the inner height: 320 - 100 = 220 for the first, 220 - 10 - 100 =
    // 110 for the second and 0 for the third.
    EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 220.0f);
    EXPECT_FLOAT_EQ(list->getItem(2)->getPositionY(), 0.0f);
    // The inner container is 20 taller than the view and hangs 20 below it, so the first row's top
    // edge is at 220 + 100 - 20 = 300, the top of the view.
    EXPECT_FLOAT_EQ(list->getItem(0)->convertToWorldSpace({0, 100}).y, 300.0f);
    EXPECT_EQ(list->findChildByName("row1"), list->getItem(1));
    list->removeItem(0);
    EXPECT_EQ(list->getItems().size(), 2u);
    // Two rows need only 2 x 100 + 10 = 210, but the inner container is never smaller than the
    // view. The rows still start at the top, at 300 - 100 = 200.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300));
    EXPECT_FLOAT_EQ(list->getItem(0)->getPositionY(), 200.0f);
}

TEST_F(WidgetsTest, DraggingFromAButtonInAListScrollsTheListAndCancelsTheButton)
{
    auto list = ListView::create();
    list->setContentSize({200, 200});
    scene->addChild(list);
    Button* first = nullptr;
    for (int i = 0; i < 5; ++i) {
        auto row = Button::create("normal");
        // Lets the row be 200 x 100 although its picture is 40 x 40, so five rows make an inner
        // height of 500 in a view of 200.
        row->ignoreContentAdaptWithSize(false);
        row->setContentSize({200, 100});
        row->addTouchEventListener([this](Widget*, Touch type) { events.push_back(type); });
        row->addClickEventListener([this](Widget*) { ++clicks; });
        list->pushBackCustomItem(row);
        if (i == 0) {
            first = row.get();
        }
    }
    app.drag({100, 150}, {100, 250}, 10);
    EXPECT_EQ(clicks, 0);
    // No MOVED between the two: the list takes the touch over and the button hears only that it
    // was cancelled.
    EXPECT_EQ(events, (std::vector<Touch>{Touch::BEGAN, Touch::CANCELED}));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -200.0f); // 100 up from the top position (-300)
    EXPECT_FALSE(first->isHighlighted());
    events.clear();
    // After the scroll the second row lies under this point. It has the same listeners, so the
    // click is counted all the same.
    app.tap({100, 150}); // a tap is still a tap
    EXPECT_EQ(clicks, 1);
}

struct TurnCase
{
    const char* name;
    float dragFraction; // of the view's width, to the left
    long page;
    int turns;
};

class PageTurns : public WidgetsTest, public ::testing::WithParamInterface<TurnCase>
{};

TEST_P(PageTurns, APageTurnsOnlyAfterADragPastTheThreshold)
{
    auto pages = PageView::create();
    pages->setContentSize({400, 300});
    pages->setCustomScrollThreshold(100); // a quarter of the width
    for (int i = 0; i < 3; ++i) {
        pages->addPage(Layout::create());
    }
    int turns = 0;
    pages->addEventListener([&](PageView*, PageView::EventType) { ++turns; });
    scene->addChild(pages);
    // The threshold is 100: 0.3 gives 120 and turns the page, 0.2 gives 80 and springs back. -0.5
    // drags 200 to the right, far enough to turn, but there is no page before the first.
    const float dx = 400 * GetParam().dragFraction;
    app.drag({300, 150}, {300 - dx, 150}, 10);
    // Lets the turn or the way back finish, since the container's position is compared with the
    // exact page offset below.
    app.runFor(PageView::kTurnSeconds);
    EXPECT_EQ(pages->getCurrentPageIndex(), GetParam().page);
    EXPECT_EQ(turns, GetParam().turns);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -400.0f * GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(Widgets, PageTurns,
                         ::testing::Values(TurnCase{"PastTheThreshold", 0.3f, 1, 1}, TurnCase{"Short", 0.2f, 0, 0},
                                           TurnCase{"BackwardsAtTheFirstPage", -0.5f, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Serves the table as both data source and delegate and records what it is asked, so a test can
// tell a cell that was made from one that was used again.
class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    Size cellSizeForTable(TableView*) override { return {300, 50}; }
    long numberOfCellsInTableView(TableView*) override { return count; }
    Ptr<TableViewCell> tableCellAtIndex(TableView* table, long idx) override
    {
        asked.push_back(idx);
        Ptr<TableViewCell> cell = table->dequeueCell();
        // Null means that no used cell is waiting. `made` counts only these new cells, while
        // `asked` grows with every request.
        if (!cell) {
            cell = TableViewCell::create();
            ++made;
        }
        cell->setContentSize({300, 50});
        return cell;
    }
    // Nothing here sets an index on a cell, so the number comes from the table and must be right
    // for reused cells too.
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    long count = 20;
    int made = 0;
    std::vector<long> asked;
    std::vector<long> touched;
};

TEST_F(WidgetsTest, TableViewMakesOnlyTheCellsInViewAndReusesThoseThatScrollOut)
{
    Rows rows;
    auto table = TableView::create(&rows, {300, 200});
    table->setDelegate(&rows);
    scene->addChild(table);
    table->reloadData();
    // A view 200 high holds 200 / 50 = 4 rows, so the other 16 are not asked for.
    EXPECT_EQ(rows.asked, (std::vector<long>{0, 1, 2, 3}));
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->convertToWorldSpace({0, 50}).y, 200.0f); // top down
    // The first row covers y from 150 to 200, so a tap at 175 lands on it.
    app.tap({150, 175});
    EXPECT_EQ(rows.touched, (std::vector<long>{0}));
    // The container is 20 x 50 = 1000 high and starts at 200 - 1000 = -800. At -700, rows 0 and 1
    // are out of view and rows 2 to 5 are in it.
    table->setInnerContainerPosition({0, table->getInnerContainerPosition().y + 100}); // two rows further
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    ASSERT_NE(table->cellAtIndex(5), nullptr);
    // Rows 4 and 5 took the cells of rows 0 and 1, so cells leaving the view must be given back
    // before new rows are asked for.
    EXPECT_EQ(rows.made, 4) << "cells that scrolled out were used again";
    // Fewer rows than fit in the view, and fewer than it had scrolled past: after the reload both
    // must be back in view and no old cell may answer for row 2.
    rows.count = 2;
    table->reloadData();
    EXPECT_EQ(table->numberOfCells(), 2);
    EXPECT_NE(table->cellAtIndex(1), nullptr);
    EXPECT_EQ(table->cellAtIndex(2), nullptr);
}

TEST_F(WidgetsTest, LoadingBarDrawsItsPercentOfThePicture)
{
    // A percent above 100 is cut to 100.
    auto bar = LoadingBar::create("ui/btn.png", 250);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    bar->setPercent(25);
    scene->addChild(bar);
    const auto& cmd = app.director().getDrawList().commands.back();
    // 25 percent of the 120 wide picture is 30. Source and drawn width are both 30, so the picture
    // is cropped and not squeezed.
    EXPECT_EQ(cmd.source, Rect(0, 0, 30, 40));
    EXPECT_FLOAT_EQ(cmd.corners[1].x - cmd.corners[0].x, 30.0f);
}

TEST_F(WidgetsTest, ClonedPanelCopiesItsWidgetsWithTheirStateButNotTheirCallbacks)
{
    auto cell = Layout::create();
    cell->setName("Panel_Cell");
    cell->setContentSize({100, 50});
    auto text = Text::create("3人在玩", "", 20);
    text->setName("Text_PeopleCount");
    cell->addChild(text);
    auto button = Button::create("normal", "pressed");
    button->setName("Button_Buy");
    button->setTitleText("购买");
    button->addClickEventListener([this](Widget*) { ++clicks; });
    cell->addChild(button);

    auto copy = cell->clone();
    auto* copiedText = copy->findChildByName<Text>("Text_PeopleCount");
    auto* copiedButton = copy->findChildByName<Button>("Button_Buy");
    ASSERT_NE(copiedText, nullptr);
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_EQ(copiedText->getString(), "3人在玩");
    EXPECT_EQ(copiedButton->getTitleText(), "购买");
    EXPECT_EQ(copiedButton->getContentSize(), Size(40, 40));
    // Changing the copy must leave the original's text alone, so the two cannot share a label.
    copiedText->setString("5人在玩");
    EXPECT_EQ(text->getString(), "3人在玩");
    // Only the copy goes into the scene, so the tap cannot reach the original button and its
    // listener.
    scene->addChild(copy);
    app.tap(copiedButton);
    EXPECT_EQ(clicks, 0);
    // Rules out the other reason for no click: the copied button still takes touches, it just has
    // no listener.
    EXPECT_TRUE(copiedButton->isTouchEnabled());
}

// ---- Texts drawn by a label of their own: the text atlas and the bitmap font text ---------------------------------

struct LabelTextCase
{
    const char* name;
    std::function<Ptr<Widget>()> make; // without a picture or font
    // Gives the widget its picture or font; `exists` false names a file that is not there.
    std::function<bool(Widget&, bool exists)> load;
    std::function<void(Widget&, const std::string&)> setText;
    std::function<std::string(const Widget&)> text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const LabelTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelText : public WidgetsTest, public ::testing::WithParamInterface<LabelTextCase>
{
protected:
    void SetUp() override
    {
        // This override hides the base version, which has to be called for the scene that the test
        // adds its widget to.
        WidgetsTest::SetUp();
        // Both draw every character of the test texts in a cell of 20 x 30.
        files.picture("ui/digits.png", 200, 30, {255, 255, 255, 255});
        // This picture holds just the two glyphs "1" and "2", so the test texts must keep to these
        // characters.
        files.picture("fnt/digits.png", 40, 30, {255, 255, 255, 255});
        files.write("fnt/digits.fnt", R"({"format":"velmora-bmfont","version":1,"texture":"digits.png",
            "lineHeight":30,"glyphs":{"1":{"rect":[0,0,20,30],"advance":20},"2":{"rect":[20,0,20,30],"advance":20}}})");
    }
};

TEST_P(LabelText, KeepsItsTextSizesToItOnceItsLabelIsMadeAndClonesIt)
{
    const LabelTextCase& c = GetParam();
    const Ptr<Widget> widget = c.make();
    // The text is set before there is anything to draw it with; the widget has to keep it and use
    // it once the load below succeeds.
    c.setText(*widget, "12");
    EXPECT_EQ(c.text(*widget), "12");
    EXPECT_EQ(widget->getContentSize(), Size(0, 0)) << "no label yet";

    ASSERT_TRUE(c.load(*widget, true));
    EXPECT_EQ(c.text(*widget), "12");
    // Two characters of 20 make 40; the single "2" set next brings the width down to 20.
    EXPECT_EQ(widget->getContentSize(), Size(40, 30));
    c.setText(*widget, "2");
    EXPECT_EQ(widget->getContentSize(), Size(20, 30));
    scene->addChild(widget);
    EXPECT_EQ(app.director().getDrawList().commands.size(), 1u) << "one character drawn";

    const auto copy = std::static_pointer_cast<Widget>(widget->clone());
    EXPECT_EQ(c.text(*copy), "2");
    // The size shows that the copy got the picture or font as well, since a widget without one
    // stays at 0 x 0.
    EXPECT_EQ(copy->getContentSize(), Size(20, 30));

    EXPECT_FALSE(c.load(*widget, false));
    EXPECT_EQ(c.text(*widget), "2");
    EXPECT_EQ(widget->getContentSize(), Size(20, 30)) << "a missing file leaves the label as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, LabelText,
    ::testing::Values(
        LabelTextCase{"TextAtlas", [] { return std::static_pointer_cast<Widget>(TextAtlas::create()); },
                      [](Widget& w, bool exists) {
                          auto& atlas = static_cast<TextAtlas&>(w);
                          // setProperty takes the text along with the picture, so the current one
                          // is handed back in; another value here would replace the text that the
                          // test expects to be kept.
                          return atlas.setProperty(atlas.getString(), exists ? "ui/digits.png" : "ui/none.png", 20, 30,
                                                   "0");
                      },
                      [](Widget& w, const std::string& value) { static_cast<TextAtlas&>(w).setString(value); },
                      [](const Widget& w) { return static_cast<const TextAtlas&>(w).getString(); }},
        LabelTextCase{"TextBMFont", [] { return std::static_pointer_cast<Widget>(TextBMFont::create()); },
                      [](Widget& w, bool exists) {
                          return static_cast<TextBMFont&>(w).setFntFile(exists ? "fnt/digits.fnt" : "fnt/none.fnt");
                      },
                      [](Widget& w, const std::string& value) { static_cast<TextBMFont&>(w).setString(value); },
                      [](const Widget& w) { return static_cast<const TextBMFont&>(w).getString(); }}),
    [](const ::testing::TestParamInfo<LabelTextCase>& i) { return std::string(i.param.name); });

} // namespace
