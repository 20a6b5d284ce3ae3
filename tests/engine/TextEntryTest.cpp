/*
 * Drives edit boxes and a text field through a headless app and checks how they edit, select,
 * compose, scroll and blink. A test puts a box on the scene and focuses it with attachWithIME or a
 * tap, because typed text and edit keys go to the focused box. The app then plays the player's
 * part, and results are read from the box's getters, the delegate's log and the quads in the
 * director's draw list. Indexes count characters, while positions are world points compared with
 * widths the font measures.
 */
#include "engine/ui/TextEntry.h"

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Media.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"

#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace engine::ui;

constexpr float kFontSize = 20;

// Records what the box tells its delegate.
class Recorder : public EditBoxDelegate
{
public:
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("changed:" + text); }
    void editBoxReturn(EditBox*) override { log.push_back("return"); }
    std::vector<std::string> log;
};

class TextEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = Scene::create();
        app.director().runWithScene(scene);
    }
    void TearDown() override
    {
        // The scene still holds the boxes when the fixture's members go, and recorder is destroyed
        // before scene and app. Clearing the delegates first keeps a box that loses its focus
        // during teardown from calling a dead recorder.
        for (auto* box : boxes) {
            box->setDelegate(nullptr);
        }
    }

    // A box of `width` × 40 points with its bottom-left corner at (100, 300), on the scene.
    Ptr<EditBox> addBox(float width = 300, const std::string& text = "")
    {
        auto box = EditBox::create({width, 40});
        // With the anchor in the bottom-left corner the box's left edge lies at x = 100 whatever
        // its width; the tests add that 100 to measured widths.
        box->setAnchorPoint({0, 0});
        box->setPosition(100, 300);
        box->setFontSize(kFontSize);
        box->setText(text);
        box->setDelegate(&recorder);
        scene->addChild(box);
        // A plain pointer is enough because the scene keeps the box alive; a test must leave it
        // there until TearDown has run.
        boxes.push_back(box.get());
        return box;
    }

    // Width of a text in the box's font, as the font measures it.
    static float widthOf(const std::string& text)
    {
        return Media::shared().fontRasterizer().lineWidth(text, Media::resolveFont(""), kFontSize, false);
    }

    HeadlessBackend& backend() { return app.backend(); }

    // Solid quads of a colour in the current picture.
    std::vector<Rect> quadsOf(const Color4B& color)
    {
        // Corners 0 and 2 are taken as bottom-left and top-right, so the size is right for upright
        // quads. Draw order is kept, which lets a test tell quads of one colour apart by index.
        std::vector<Rect> out;
        for (const auto& c : app.director().getDrawList().commands) {
            if (c.kind == DrawCommand::Kind::SolidQuad && c.color == color) {
                out.emplace_back(c.corners[0], Size(c.corners[2].x - c.corners[0].x, c.corners[2].y - c.corners[0].y));
            }
        }
        return out;
    }

    HeadlessApp app;
    Ptr<Scene> scene;
    Recorder recorder;
    std::vector<EditBox*> boxes;
};

// One step a player takes: typing a text, or an editing key (with Shift or not).
struct Step
{
    // An empty text marks a key step. A typing step therefore needs at least one byte: type("")
    // would press the default key, End, instead.
    std::string typed;
    EditKey key = EditKey::End;
    bool shift = false;
};

Step type(std::string text)
{
    return Step{std::move(text)};
}

Step key(EditKey k, bool shift = false)
{
    return Step{"", k, shift};
}

// Caret and selection count characters, not bytes. Without a selection both of its ends equal the
// caret, so the last three numbers of a case are then the same.
struct EditCase
{
    const char* name;
    std::string text;
    std::size_t caret;
    std::vector<Step> steps;
    std::string expected;
    std::size_t caretAfter;
    std::size_t selectionFirst;
    std::size_t selectionLast;
};

class Editing : public TextEntryTest, public ::testing::WithParamInterface<EditCase>
{};

TEST_P(Editing, EditsAtTheCaretInWholeCharacters)
{
    const EditCase& c = GetParam();
    auto box = addBox(300, c.text);
    box->attachWithIME();
    // Placed after attaching, so the case's start index holds even if gaining the focus moves the
    // caret.
    box->setCaretIndex(c.caret);
    for (const Step& step : c.steps) {
        if (!step.typed.empty()) {
            app.typeText(step.typed);
        } else {
            app.pressEditKey(step.key, step.shift);
        }
    }
    EXPECT_EQ(box->getText(), c.expected);
    EXPECT_EQ(box->getCaretIndex(), c.caretAfter);
    EXPECT_EQ(box->getSelection(), std::make_pair(c.selectionFirst, c.selectionLast));
}

// Shift-arrows from caret 1 in "abc中文" select 1 to 4, "bc中", and the typed X takes its place:
// "aX文" with the caret at 2. ShiftHome leaves the caret at 0 with the selection 0 to 5, so the
// caret can sit at either end of the ordered pair. Left after selecting 1 to 4 goes to 1, not to
// 3. The bytes E4 B8 are the first two of the three that encode 中 and are dropped; in "中\xFF" the
// whole character stays and the stray byte goes.
INSTANTIATE_TEST_SUITE_P(
    TextEntry, Editing,
    ::testing::Values(
        EditCase{"TypingInTheMiddle", "你好", 1, {type("们")}, "你们好", 2, 2, 2},
        EditCase{"BackspaceTakesTheChineseCharacterBeforeTheCaret",
                 "中文输入",
                 2,
                 {key(EditKey::Backspace)},
                 "中输入",
                 1,
                 1,
                 1},
        EditCase{"DeleteTakesTheCharacterAfterTheCaret", "中文输入", 1, {key(EditKey::Delete)}, "中输入", 1, 1, 1},
        EditCase{"BackspaceAtTheStartDoesNothing", "中文", 0, {key(EditKey::Backspace)}, "中文", 0, 0, 0},
        EditCase{"DeleteAtTheEndDoesNothing", "中文", 2, {key(EditKey::Delete)}, "中文", 2, 2, 2},
        EditCase{"ArrowsStepOverMultiByteCharacters",
                 "a中b",
                 3,
                 {key(EditKey::Left), key(EditKey::Left), type("x")},
                 "ax中b",
                 2,
                 2,
                 2},
        EditCase{"ShiftArrowsSelectAndTypingReplacesTheSelection",
                 "abc中文",
                 1,
                 {key(EditKey::Right, true), key(EditKey::Right, true), key(EditKey::Right, true), type("X")},
                 "aX文",
                 2,
                 2,
                 2},
        EditCase{"ShiftHomeSelectsToTheStart", "hello", 5, {key(EditKey::Home, true)}, "hello", 0, 0, 5},
        EditCase{"BackspaceTakesTheSelection",
                 "你好世界",
                 4,
                 {key(EditKey::Left, true), key(EditKey::Left, true), key(EditKey::Backspace)},
                 "你好",
                 2,
                 2,
                 2},
        EditCase{"LeftCollapsesASelectionToItsStart",
                 "abcd",
                 1,
                 {key(EditKey::End, true), key(EditKey::Left)},
                 "abcd",
                 1,
                 1,
                 1},
        EditCase{"SelectAllThenTypingReplacesEverything",
                 "旧的文字",
                 2,
                 {key(EditKey::SelectAll), type("新")},
                 "新",
                 1,
                 1,
                 1},
        EditCase{
            "HomeAndEnd", "abc", 1, {key(EditKey::Home), type("<"), key(EditKey::End), type(">")}, "<abc>", 5, 5, 5},
        EditCase{"LineBreaksAndControlCharactersAreNotTyped", "", 0, {type("a\nb\tc\x7f")}, "abc", 3, 3, 3},
        EditCase{"BrokenUtf8IsNotTyped", "", 0, {type("\xE4\xB8"), type("中\xFF")}, "中", 1, 1, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextEntryTest, CopyCutAndPasteGoThroughTheClipboard)
{
    auto box = addBox(300, "复制粘贴");
    box->attachWithIME();
    box->setSelection(0, 2);
    EXPECT_TRUE(app.pressEditKey(EditKey::Copy));
    EXPECT_EQ(app.clipboard().text(), "复制");
    EXPECT_EQ(box->getText(), "复制粘贴");
    // End drops the selection 0 to 2 and puts the caret at 4. The paste then inserts there instead
    // of replacing the copied characters, and brings the caret to 6.
    app.pressEditKey(EditKey::End);
    EXPECT_TRUE(app.pressEditKey(EditKey::Paste));
    EXPECT_EQ(box->getText(), "复制粘贴复制");
    EXPECT_EQ(box->getCaretIndex(), 6u);
    box->setSelection(2, 4);
    EXPECT_TRUE(app.pressEditKey(EditKey::Cut));
    EXPECT_EQ(app.clipboard().text(), "粘贴");
    EXPECT_EQ(box->getText(), "复制复制");
    EXPECT_FALSE(app.pressEditKey(EditKey::Copy)) << "nothing is selected after the cut";
    EXPECT_EQ(app.clipboard().text(), "粘贴");
    // The CR LF pair vanishes without leaving a space: 3 + 3 characters arrive in front of the 4
    // already there.
    app.clipboard().setText("第一行\r\n第二行");
    app.pressEditKey(EditKey::Home);
    app.pressEditKey(EditKey::Paste);
    EXPECT_EQ(box->getText(), "第一行第二行复制复制") << "one line: the breaks are dropped";
    EXPECT_EQ(recorder.log.back(), "changed:第一行第二行复制复制");
}

struct PasteCase
{
    const char* name;
    std::string text;
    std::size_t selectFirst, selectLast;
    std::string clipboard;
    std::string expected;
    bool changed;
};

class PasteLimit : public TextEntryTest, public ::testing::WithParamInterface<PasteCase>
{};

// The limit applies to the characters that stay plus the pasted ones. A paste that would insert
// nothing is refused as a whole, so selected text stays and no change is reported.
TEST_P(PasteLimit, APasteKeepsThePartThatFitsTheMaximumLength)
{
    const PasteCase& c = GetParam();
    auto box = addBox(300, c.text);
    box->setMaxLength(5);
    box->attachWithIME();
    box->setSelection(c.selectFirst, c.selectLast);
    app.clipboard().setText(c.clipboard);
    recorder.log.clear();
    EXPECT_EQ(app.pressEditKey(EditKey::Paste), c.changed);
    EXPECT_EQ(box->getText(), c.expected);
    EXPECT_EQ(recorder.log.size(), c.changed ? 1u : 0u);
}

// The room is 5 minus the characters that stay. In OverPartOfTheText two of "abcde" are selected
// and three stay, so "12" fits and gives "a12de". In the middle of "ab" there is room for 3, so
// three Chinese characters go in although they take 9 bytes.
INSTANTIATE_TEST_SUITE_P(
    TextEntry, PasteLimit,
    ::testing::Values(PasteCase{"PartFits", "abc", 3, 3, "12345", "abc12", true},
                      PasteCase{"NothingFits", "abcde", 2, 2, "12", "abcde", false},
                      PasteCase{"OverASelection", "abcde", 0, 5, "中文字符串超长", "中文字符串", true},
                      PasteCase{"InTheMiddleCountsCharactersNotBytes", "ab", 1, 1, "一二三四", "a一二三b", true},
                      PasteCase{"EmptyClipboard", "ab", 2, 2, "", "ab", false},
                      PasteCase{"EmptyClipboardKeepsTheSelection", "abcde", 1, 4, "", "abcde", false},
                      PasteCase{"OnlyLineBreaksKeepTheSelection", "abcde", 1, 4, "\r\n", "abcde", false},
                      PasteCase{"OverPartOfTheText", "abcde", 1, 3, "12345", "a12de", true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextEntryTest, APasswordBoxTakesAPasteButNeverGivesItsTextAway)
{
    auto box = addBox();
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    app.tap(box.get());
    app.clipboard().setText("密码pw");
    EXPECT_TRUE(app.pressEditKey(EditKey::Paste));
    EXPECT_EQ(box->getText(), "密码pw");
    // Two Chinese characters of 3 bytes and two letters make 8 bytes but 4 characters, hence 4
    // marks.
    EXPECT_EQ(box->getShownText(), "****") << "one mark per character, not per byte";
    app.pressEditKey(EditKey::SelectAll);
    app.clipboard().setText("untouched");
    EXPECT_FALSE(app.pressEditKey(EditKey::Copy));
    EXPECT_FALSE(app.pressEditKey(EditKey::Cut));
    EXPECT_EQ(app.clipboard().text(), "untouched");
    EXPECT_EQ(box->getText(), "密码pw");
}

// Follows one composition from its first letters through a cursor move and a candidate to the
// commit. Until typeText arrives, the letters stay out of getText and the delegate hears nothing;
// getShownText joins both at the caret.
TEST_F(TextEntryTest, TheInputMethodsCompositionIsShownAtTheCaretUntilItIsCommitted)
{
    auto box = addBox(300, "ab");
    app.tap(box.get());
    EXPECT_TRUE(backend().isTextInputActive()) << "the focus opens the input method";
    box->setCaretIndex(1);
    recorder.log.clear();

    app.compose("zhong", 5);
    EXPECT_EQ(box->getText(), "ab") << "a composition is not text yet";
    EXPECT_EQ(box->getComposition(), "zhong");
    EXPECT_EQ(box->getShownText(), "azhongb");
    // Underlined in the text colour from the caret over the composition's width; the caret at its end.
    const float left = 100 + widthOf("a");
    // The underline and the caret share the text colour. The underline is drawn first, so index 0
    // below is the underline.
    const auto underline = quadsOf(box->getTextColor());
    ASSERT_EQ(underline.size(), 2u) << "the underline and the caret";
    EXPECT_NEAR(underline[0].origin.x, left, 0.01f);
    EXPECT_NEAR(underline[0].size.width, widthOf("azhong") - widthOf("a"), 0.01f);
    EXPECT_LT(underline[0].size.height, 3.0f);
    EXPECT_NEAR(box->caretRect().origin.x, 100 + widthOf("azhong"), 0.01f);
    EXPECT_EQ(backend().textInputRect(), box->caretRect()) << "the candidate window follows the caret";

    // The input method moves its cursor, then the candidate replaces the pinyin; the keys are its own meanwhile.
    app.compose("zhong", 2);
    // Cursor 2 stands after "zh", so the caret follows "azh".
    EXPECT_NEAR(box->caretRect().origin.x, 100 + widthOf("azh"), 0.01f);
    // While a composition is open, these three keys change neither the text nor the focus: the
    // commit below still finds "a" and "b" around it and logs a single change.
    EXPECT_FALSE(app.pressEditKey(EditKey::Left));
    app.pressBackspace();
    app.pressReturn();
    EXPECT_TRUE(box->isAttached()) << "the return key commits the composition, it does not end editing";
    app.compose("中", 1);
    EXPECT_EQ(box->getShownText(), "a中b");
    app.typeText("中");
    EXPECT_EQ(box->getText(), "a中b");
    EXPECT_EQ(box->getComposition(), "");
    EXPECT_EQ(box->getCaretIndex(), 2u);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"changed:a中b"});
    EXPECT_EQ(quadsOf(box->getTextColor()).size(), 1u) << "only the caret: no underline without a composition";

    app.pressReturn();
    EXPECT_FALSE(backend().isTextInputActive()) << "the end of editing closes the input method";
}

TEST_F(TextEntryTest, ACompositionOverASelectionReplacesItAndOneThatLosesTheFocusIsDropped)
{
    auto first = addBox(300, "选中的字");
    auto second = addBox(300);
    // Both boxes start at the same place. Moving this one from 300 down to 200 clears the 40-point
    // height, so the tap hits it alone.
    second->setPositionY(200);
    first->attachWithIME();
    first->setSelection(0, 3);
    // Starting to compose removes the 3 selected characters from the text at once. They do not
    // come back when the composition is dropped: the text stays "字".
    app.compose("zi", 2);
    EXPECT_EQ(first->getText(), "字");
    EXPECT_EQ(first->getShownText(), "zi字");
    app.tap(second.get());
    EXPECT_EQ(first->getComposition(), "");
    EXPECT_EQ(first->getText(), "字");
    EXPECT_TRUE(backend().isTextInputActive());
    app.typeText("到");
    EXPECT_EQ(second->getText(), "到");
}

// The shown text has one mark per character of text and composition together: 4 + 4 for "mima"
// gives 8, the candidate of 2 characters gives 6, and the commit keeps 6.
TEST_F(TextEntryTest, APasswordNeverShowsItsTextNotEvenWhileComposing)
{
    auto box = addBox();
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    app.tap(box.get());
    app.typeText("密码ab");
    EXPECT_EQ(box->getShownText(), "****");
    app.compose("mima", 4);
    EXPECT_EQ(box->getShownText(), "********");
    app.compose("密码", 2);
    EXPECT_EQ(box->getShownText(), "******");
    app.typeText("密码");
    EXPECT_EQ(box->getText(), "密码ab密码");
    EXPECT_EQ(box->getShownText(), "******");
    EXPECT_EQ(box->getShownText().find("密"), std::string::npos);
}

TEST_F(TextEntryTest, ALongLineScrollsToKeepTheCaretInsideTheBox)
{
    auto box = addBox(120);
    app.tap(box.get());
    const std::string line = "0123456789abcdefghij中文也一样";
    app.typeText(line);
    const Rect inside(100, 300, 120, 40);
    auto caretInside = [&] {
        const Rect caret = box->caretRect();
        return caret.minX() >= inside.minX() - 0.01f && caret.maxX() <= inside.maxX() + 0.01f;
    };
    EXPECT_TRUE(caretInside());
    EXPECT_GT(box->getScrollOffset(), 0.0f);
    EXPECT_NEAR(box->caretRect().maxX(), inside.maxX(), 0.01f) << "at the end the caret rests on the right edge";
    EXPECT_NE(box->getShownText(), line) << "only what fits is drawn";
    EXPECT_NE(line.find(box->getShownText()), std::string::npos);
    // 样 takes 3 bytes in UTF-8, so the last 3 bytes are the last character.
    EXPECT_EQ(box->getShownText().substr(box->getShownText().size() - 3), "样");
    // Walking back to the start, the caret never leaves the box and the text follows it.
    for (std::size_t i = 0; i < 30; ++i) {
        // The line has 25 characters and the loop makes 30 presses, so the last 5 also check that
        // Left at index 0 does nothing.
        app.pressEditKey(EditKey::Left);
        EXPECT_TRUE(caretInside()) << "at character " << box->getCaretIndex();
    }
    EXPECT_EQ(box->getCaretIndex(), 0u);
    EXPECT_FLOAT_EQ(box->getScrollOffset(), 0.0f);
    EXPECT_NEAR(box->caretRect().minX(), inside.minX(), 0.01f);
    EXPECT_EQ(box->getShownText().substr(0, 3), "012");
    // The text is drawn inside a clip of the box's rectangle.
    bool clipped = false;
    // The clip is recognised by two opposite corners: (100, 300) and (100 + 120, 300 + 40).
    for (const auto& c : app.director().getDrawList().commands) {
        clipped = clipped || (c.kind == DrawCommand::Kind::ClipQuad && c.corners[0] == Vec2(100, 300) &&
                              c.corners[2] == Vec2(220, 340));
    }
    EXPECT_TRUE(clipped);
    // Deleting from the end lets the text slide back: no empty space stays at the right while text is hidden.
    app.pressEditKey(EditKey::End);
    // Five backspaces remove the five Chinese characters. The 20 letters and digits left are still
    // wider than the box, so the caret has to rest on the right edge again.
    for (int i = 0; i < 5; ++i) {
        app.pressBackspace();
    }
    EXPECT_NEAR(box->caretRect().maxX(), inside.maxX(), 0.01f);
}

struct AlignCase
{
    const char* name;
    TextHAlignment align;
};

class ShortTextAlignment : public TextEntryTest, public ::testing::WithParamInterface<AlignCase>
{};

TEST_P(ShortTextAlignment, AShortTextStaysWhereItsAlignmentPutsIt)
{
    auto box = addBox(200);
    box->setTextHorizontalAlignment(GetParam().align);
    app.tap(box.get());
    app.typeText("abc");
    const float w = widthOf("abc");
    // The caret stands after the text, measured from the box's left edge. If "abc" were 30 wide,
    // that would be 30 for Left and (200 - 30) / 2 + 30 = 115 for Center. For Right it would be
    // 200, outside the box, so the caret is held back by its own width.
    const float expected = GetParam().align == TextHAlignment::Left     ? w
                           : GetParam().align == TextHAlignment::Center ? (200 - w) / 2 + w
                                                                        : 200 - TextEntry::kCaretWidth;
    EXPECT_NEAR(box->caretRect().origin.x - 100, expected, 0.01f);
    EXPECT_FLOAT_EQ(box->getScrollOffset(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(TextEntry, ShortTextAlignment,
                         ::testing::Values(AlignCase{"Left", TextHAlignment::Left},
                                           AlignCase{"Center", TextHAlignment::Center},
                                           AlignCase{"Right", TextHAlignment::Right}),
                         [](const auto& p) { return std::string(p.param.name); });

// Steps through the blink in units of kBlinkSeconds: shown on focus, hidden after one, shown after
// two, hidden after three. The typing comes in a hidden phase, so the caret seen right after it is
// the typing's doing and not the timer's.
TEST_F(TextEntryTest, TheCaretBlinksOnTheSchedulerAndShowsAtOnceAfterTyping)
{
    auto box = addBox();
    EXPECT_FALSE(box->isCaretShown());
    app.tap(box.get());
    app.runFrame();
    const Color4B caretColor = box->getTextColor();
    EXPECT_TRUE(box->isCaretShown());
    EXPECT_EQ(quadsOf(caretColor).size(), 1u);
    app.runFor(TextEntry::kBlinkSeconds);
    EXPECT_FALSE(box->isCaretShown());
    EXPECT_TRUE(quadsOf(caretColor).empty()) << "the hidden half draws no caret";
    app.runFor(TextEntry::kBlinkSeconds);
    EXPECT_TRUE(box->isCaretShown());
    app.runFor(TextEntry::kBlinkSeconds);
    ASSERT_FALSE(box->isCaretShown());
    app.typeText("a");
    EXPECT_TRUE(box->isCaretShown()) << "typing shows the caret at once";
    app.runFor(TextEntry::kBlinkSeconds / 2);
    EXPECT_TRUE(box->isCaretShown()) << "and the blink starts over from there";
    app.pressReturn();
    EXPECT_FALSE(box->isCaretShown());
    // Three more phases would include a shown one if the blinking went on after editing ended.
    app.runFor(TextEntry::kBlinkSeconds * 3);
    EXPECT_FALSE(box->isCaretShown());
    EXPECT_TRUE(quadsOf(caretColor).empty());
}

TEST_F(TextEntryTest, APressPutsTheCaretUnderTheFingerAndADragSelects)
{
    auto box = addBox(300, "abcdef");
    const float y = 320;
    // The first tap gives the focus and puts the caret where it ended.
    app.tap({100 + widthOf("ab") + 1, y});
    ASSERT_TRUE(box->isAttached());
    EXPECT_EQ(box->getCaretIndex(), 2u);
    EXPECT_EQ(recorder.log.front(), "begin");
    // Pressing near a boundary takes the nearest one; dragging from there selects.
    app.drag({100 + widthOf("a") - 2, y}, {100 + widthOf("abcd") + 2, y}, 4);
    // The press 2 points left of the boundary after "a" still snaps to 1, and the release just
    // past "abcd" snaps to 4. That selects "bcd", which the typed dash then replaces: "a-ef".
    EXPECT_EQ(box->getSelection(), std::make_pair(std::size_t{1}, std::size_t{4}));
    EXPECT_EQ(box->getSelectedText(), "bcd");
    EXPECT_EQ(quadsOf({70, 130, 220, 150}).size(), 1u) << "the selection is drawn";
    app.typeText("-");
    EXPECT_EQ(box->getText(), "a-ef");
}

TEST_F(TextEntryTest, ADragThatScrollsTheListAroundABoxSelectsNothing)
{
    auto list = ListView::create();
    list->setContentSize({300, 100});
    scene->addChild(list);
    auto box = EditBox::create({300, 40});
    box->setFontSize(kFontSize);
    box->setText("abcdefgh");
    list->pushBackCustomItem(box);
    // The box and three rows are 40 + 300 = 340 points high against a list of 100, so there is
    // something to scroll.
    for (int i = 0; i < 3; ++i) {
        auto row = Layout::create();
        row->setContentSize({300, 100});
        list->pushBackCustomItem(row);
    }
    const Vec2 press = box->convertToWorldSpace({widthOf("a"), 20});
    app.tap(press);
    ASSERT_TRUE(box->isAttached());
    ASSERT_EQ(box->getCaretIndex(), 1u);
    const float scrolled = list->getInnerContainerPosition().y;
    // The sideways part passes several character boundaries, so it would leave a selection if the
    // box followed the drag.
    app.drag(press, press + Vec2(widthOf("abcd"), 40), 8); // mostly up: a scroll, a little sideways
    EXPECT_GT(list->getInnerContainerPosition().y, scrolled);
    EXPECT_FALSE(box->hasSelection());
    EXPECT_EQ(box->getCaretIndex(), 1u);
    box->setDelegate(nullptr);
}

// Disabling ends the editing at once. "李" then has no box to go to, and the tap cannot give the
// focus back, so "四" is lost as well and the log still ends with "end".
TEST_F(TextEntryTest, ABoxMadeReadOnlyWhileFocusedTakesNoMoreTyping)
{
    auto box = addBox(300, "张三");
    app.tap(box.get());
    ASSERT_TRUE(box->isAttached());
    box->setEnabled(false);
    EXPECT_FALSE(box->isAttached());
    EXPECT_FALSE(backend().isTextInputActive());
    app.typeText("李");
    app.tap(box.get());
    app.typeText("四");
    EXPECT_EQ(box->getText(), "张三");
    EXPECT_EQ(recorder.log.back(), "end");
}

// From caret 1 in "一二三" Delete takes "二", and "四" goes into the same place. The delete is reported
// as DELETE_BACKWARD although the character stood after the caret.
TEST_F(TextEntryTest, TextFieldReportsInsertsAndDeletesAtTheCaret)
{
    auto field = TextField::create("", "", kFontSize);
    field->setContentSize({300, 40});
    field->setAnchorPoint({0, 0});
    field->setPosition(100, 300);
    field->setString("一二三");
    std::vector<TextField::EventType> seen;
    field->addEventListener([&](TextField*, TextField::EventType type) { seen.push_back(type); });
    scene->addChild(field);
    field->attachWithIME();
    field->setCaretIndex(1);
    app.pressEditKey(EditKey::Delete);
    app.typeText("四");
    EXPECT_EQ(field->getString(), "一四三");
    EXPECT_EQ(seen, (std::vector<TextField::EventType>{TextField::EventType::ATTACH_WITH_IME,
                                                       TextField::EventType::DELETE_BACKWARD,
                                                       TextField::EventType::INSERT_TEXT}));
    // The listener holds a reference to seen, which goes out of scope while the field is still on
    // the scene. An empty callback keeps later events away from it.
    field->addEventListener(TextField::Callback());
}

} // namespace
