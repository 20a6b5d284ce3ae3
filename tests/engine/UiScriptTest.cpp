/*
 * Checks the parser that turns a JSON script into UI steps and the runner that plays such steps
 * against a live scene. The fixture builds a screen with awkward cases: two buttons of one name, a
 * covered button, and a hidden field with an edit box in its place. A test hands a list of steps
 * to run, which drives the app's loop until the runner passes or fails. Effects are then read from
 * click counters, widget texts and the runner's failure message.
 */
#include "engine/UiScript.h"

#include "engine/EventDispatcher.h"
#include "engine/FrameLoop.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace velmora::test {
namespace {

using engine::UiScriptRunner;
using engine::UiStep;

// A screen with a button under a panel that covers its right half, a second button of the same name further down
// (hidden), a text field replaced by an edit box the way the login screen does it, and a caption.
class UiScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene_ = engine::Scene::create();
        scene_->setName("TestScene");

        auto hidden = engine::ui::Button::create();
        hidden->setName("Button_ok");
        hidden->setContentSize({100, 40});
        hidden->setPosition({600, 100});
        hidden->setVisible(false);
        hidden->addClickEventListener([this](engine::ui::Widget*) { ++hiddenClicks_; });
        scene_->addChild(hidden);

        // The extra node puts the visible button one level deeper than the hidden one of the same
        // name, so a breadth-first search meets the hidden one first.
        auto holder = engine::Node::create();
        scene_->addChild(holder);
        auto button = engine::ui::Button::create();
        button->setName("Button_ok");
        button->setTitleText("好");
        button->setContentSize({200, 60});
        button->setPosition({300, 500});
        button->addClickEventListener([this](engine::ui::Widget*) { ++clicks_; });
        button->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType t) {
            if (t == engine::ui::Widget::TouchEventType::MOVED) {
                ++moves_;
            }
        });
        holder->addChild(button);

        auto covered = engine::ui::Button::create();
        covered->setName("Button_covered");
        covered->setContentSize({200, 60});
        covered->setPosition({900, 500});
        covered->addClickEventListener([this](engine::ui::Widget*) { ++coveredClicks_; });
        scene_->addChild(covered);
        auto cover = engine::ui::Layout::create();
        cover->setName("Panel_cover");
        cover->setContentSize({400, 300});
        cover->setPosition({700, 350});
        // The panel needs both settings to take a touch meant for Button_covered: touch enabled
        // here, and z-order 10 to lie above it.
        cover->setTouchEnabled(true);
        scene_->addChild(cover, 10);

        auto field = engine::ui::TextField::create("账号", "", 24);
        field->setName("TextField_Account");
        field->setContentSize({300, 50});
        field->setPosition({300, 300});
        scene_->addChild(field);
        field->setVisible(false);
        // The box gets no name, so a script has to address it through the hidden field's name. It
        // shares the field's position and size. The limit of 12 characters is what the
        // 13-character text runs into.
        box_ = engine::ui::EditBox::create({300, 50});
        box_->setPosition(field->getPosition());
        box_->setMaxLength(12);
        box_->setText("old");
        scene_->addChild(box_);

        caption_ = engine::ui::Text::create("金币 1200", "", 24);
        caption_->setName("Text_money");
        caption_->setPosition({640, 700});
        scene_->addChild(caption_);

        app_.director().runWithScene(scene_);
        app_.runFrame();
    }

    UiScriptRunner::Status run(std::vector<UiStep> steps, UiScriptRunner::Options options = {})
    {
        // Kept in a member so that failure() can be read after the run. A second call replaces the
        // runner, so the message belongs to the latest run.
        runner_ = std::make_unique<UiScriptRunner>(std::move(steps), std::move(options));
        return runner_->runToEnd(app_.loop());
    }

    engine::HeadlessApp app_;
    engine::Ptr<engine::Scene> scene_;
    engine::Ptr<engine::ui::EditBox> box_;
    engine::Ptr<engine::ui::Text> caption_;
    std::unique_ptr<UiScriptRunner> runner_;
    int clicks_ = 0;
    int hiddenClicks_ = 0;
    int coveredClicks_ = 0;
    int moves_ = 0;
};

TEST(UiScriptParse, ReadsEveryStepAndRefusesMalformedScripts)
{
    const std::string good = R"([
        {"wait": "GameMenu", "timeout": 3}, {"click": "Button_Login"}, {"type": ["TextField_Account", "abc"]},
        {"key": "back"}, {"drag": ["Card", 10, -20.5]}, {"sleep": 0.5}, {"shot": "login.png"},
        {"text": ["Text_id", "ID:7"]}, {"contains": ["Text_prompt", "*"]}, {"lacks": ["Text_prompt", "secret"]}])";
    std::string error;
    const auto steps = engine::parseUiScript(good, &error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 10u);
    EXPECT_EQ((*steps)[0].kind, UiStep::Kind::Wait);
    // The seconds field has two uses: the time-out of a waiting step, as here, and the length of a
    // sleep, as in step 5.
    EXPECT_DOUBLE_EQ((*steps)[0].seconds, 3.0);
    EXPECT_EQ((*steps)[2].text, "abc");
    EXPECT_FLOAT_EQ((*steps)[4].offset.y, -20.5f);
    EXPECT_DOUBLE_EQ((*steps)[5].seconds, 0.5);
    EXPECT_EQ((*steps)[9].kind, UiStep::Kind::Lacks);
    EXPECT_EQ((*steps)[2].describe(), R"({"type": ["TextField_Account", "abc"]})");

    // Each script breaks one rule, and the reason is a fragment that must appear in the message,
    // so the wording around it may change. A known action with wrong arguments, such as "type"
    // with a name and no text, gets the same "is not a step" reason as the unknown "fly".
    const struct
    {
        const char* script;
        const char* reason;
    } bad[] = {
        {"{", "not valid JSON"},
        {R"({"wait": "x"})", "JSON array"},
        {R"([3])", "a step is an object"},
        {R"([{}])", "no action"},
        {R"([{"wait": "a", "click": "b"}])", "one action per step"},
        {R"([{"key": "home"}])", "the only key"},
        {R"([{"type": ["only-name"]}])", "\"type\" is not a step"},
        {R"([{"drag": ["n", "x", 1]}])", "\"drag\" is not a step"},
        {R"([{"sleep": -1}])", "\"sleep\" is not a step"},
        {R"([{"wait": "n", "timeout": 0}])", "positive number"},
        {R"([{"fly": "n"}])", "\"fly\" is not a step"},
    };
    for (const auto& c : bad) {
        std::string why;
        EXPECT_FALSE(engine::parseUiScript(c.script, &why)) << c.script;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.script << " gave: " << why;
    }
}

// The last click passes although the covered button hears nothing: the step sends the touch and
// does not check who took it.
TEST_F(UiScriptTest, ClicksTheFirstVisibleNodeLikeAFinger)
{
    EXPECT_EQ(run({UiStep::wait("TestScene"), UiStep::click("Button_ok"), UiStep::click("Button_covered")}),
              UiScriptRunner::Status::Passed)
        << runner_->failure();
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(hiddenClicks_, 0) << "the hidden button of the same name comes first breadth-first but is not visible";
    EXPECT_EQ(coveredClicks_, 0) << "the panel on top takes the touch";
}

TEST_F(UiScriptTest, TypesIntoTheEditBoxThatReplacesAHiddenTextField)
{
    EXPECT_EQ(run({UiStep::type("TextField_Account", "player01")}), UiScriptRunner::Status::Passed)
        << runner_->failure();
    EXPECT_EQ(box_->getText(), "player01") << "the old text is deleted with backspaces first";

    // The box keeps 12 of the 13 characters. The runner compares the result with what it typed and
    // fails instead of going on with a shortened text.
    EXPECT_EQ(run({UiStep::type("TextField_Account", "thirteenchars")}), UiScriptRunner::Status::Failed);
    EXPECT_NE(runner_->failure().find("\"thirteencha"), std::string::npos)
        << "a box that cut the text fails the step: " << runner_->failure();
}

TEST_F(UiScriptTest, TypingReplacesATextLongerThanHalfTheBox)
{
    // The tap that focuses the box puts the caret under the finger, in the middle of this text.
    box_->setText("一二三四五六七八九十");
    // Backspaces from the middle would leave the tail behind: with the caret at 5, "六七八九十" would
    // survive. The step therefore has to clear the text on both sides of the caret.
    EXPECT_EQ(run({UiStep::type("TextField_Account", "ab")}), UiScriptRunner::Status::Passed) << runner_->failure();
    EXPECT_EQ(box_->getText(), "ab");
}

TEST_F(UiScriptTest, ChecksTextsAndReportsTheFailingStep)
{
    EXPECT_EQ(run({UiStep::textIs("Text_money", "金币 1200"), UiStep::contains("Button_ok", "好"),
                   UiStep::lacks("Text_money", "999")}),
              UiScriptRunner::Status::Passed)
        << runner_->failure();

    UiStep quick = UiStep::textIs("Text_money", "金币 5");
    // A text check is retried until its time-out, so a short one makes the expected failure quick.
    // It also appears in the message below.
    quick.seconds = 0.05;
    EXPECT_EQ(run({UiStep::wait("TestScene"), quick}), UiScriptRunner::Status::Failed);
    // Steps are numbered from 0, so the second one is reported as step 1, with its JSON form and
    // the text found instead.
    EXPECT_EQ(runner_->failure(),
              R"(step 1 ({"text": ["Text_money", "金币 5"], "timeout": 0.05}): it shows "金币 1200")");

    UiStep missing = UiStep::wait("Panel_none", 0.05);
    EXPECT_EQ(run({missing}), UiScriptRunner::Status::Failed);
    EXPECT_EQ(runner_->failure(), R"(step 0 ({"wait": "Panel_none", "timeout": 0.05}): no node of that name)");
}

TEST_F(UiScriptTest, ATextThatChangesLaterPassesWithinTheTimeOut)
{
    // The caption changes 2 seconds into the run. A single look at the start would find 1200, so
    // the step has to keep checking, and its default time-out must be longer than 2 seconds.
    scene_->scheduleOnce([this](float) { caption_->setString("金币 1300"); }, 2.0f, "later");
    EXPECT_EQ(run({UiStep::textIs("Text_money", "金币 1300")}), UiScriptRunner::Status::Passed) << runner_->failure();
}

TEST_F(UiScriptTest, SleepsInFrameTimeAndDragsAndSendsTheBackKey)
{
    int backs = 0;
    auto keys = engine::EventListenerKeyboard::create();
    // The comparison adds 1 for the back key and 0 for other keys, counted on release.
    keys->onKeyReleased = [&backs](engine::KeyCode key, engine::Event*) { backs += key == engine::KeyCode::Back; };
    scene_->addEventListener(keys);

    const double before = app_.loop().elapsed();
    EXPECT_EQ(run({UiStep::sleep(1.5), UiStep::drag("Button_ok", 40, 0), UiStep::key("back")}),
              UiScriptRunner::Status::Passed)
        << runner_->failure();
    // Measured on the loop's own clock. The 0.2 leaves room for the frames the drag and the key
    // take after the sleep of 1.5.
    EXPECT_NEAR(app_.loop().elapsed() - before, 1.5, 0.2);
    EXPECT_GE(moves_, 8);
    EXPECT_EQ(backs, 1);
}

TEST_F(UiScriptTest, WritesAShotIntoTheShotFolder)
{
    // The process id keeps test processes running at the same time out of each other's folders.
    // The subfolder "a" is not made here, so the shot step has to create it.
    const auto folder = std::filesystem::temp_directory_path() / ("velmora-uiscript-" + std::to_string(::getpid()));
    UiScriptRunner::Options options;
    options.shotFolder = folder.string();
    std::vector<std::size_t> seen;
    options.onStep = [&seen](std::size_t index, const UiStep&) { seen.push_back(index); };
    EXPECT_EQ(run({UiStep::wait("TestScene"), UiStep::shot("a/screen.png")}, options), UiScriptRunner::Status::Passed)
        << runner_->failure();
    std::ifstream in(folder / "a/screen.png", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto image = engine::Image::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1280);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace velmora::test
