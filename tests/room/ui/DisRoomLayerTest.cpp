/*
 * Checks the dialogs in which a table votes on dissolving or continuing a room, first alone on a
 * scene, then driven by a table logic that talks to the scripted peer, and finally the base class
 * of the table screens. A case judges by the text in named nodes, the messages the peer received
 * before a marker, and the results handed to the table logic. Countdowns move on by running frames
 * for a stated number of seconds, mostly half a second off a tick so that a check never falls on
 * one. Cases that use the connection open it first, then seat the players, then make the table
 * logic, so that it is there when the first message arrives.
 */
#include "room/ui/DisRoomLayer.h"

#include "common/ui/GamePromptLayer.h"
#include "common/util/QMConverCode.h"
#include "common/ui/QMUiSound.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "room/ui/ContuineRoomLayer.h"
#include "room/ui/QMDissolveVoteUI.h"
#include "room/QMGameLogicBase.h"
#include "room/ui/QMGameUIBase.h"
#include "tests/room/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmora::test::room;
using QM::DisRoomLayer;
using QM::VoteDialogLayer;

// One headless engine for the whole suite, made before the room session: making a HeadlessApp clears the frame
// scheduler, which would also drop the session's socket dispatch, registered once when the session is made.
class HeadlessEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { app = std::make_unique<engine::HeadlessApp>(); }
    void TearDown() override { app.reset(); }
    // Static so that the fixtures can reach it. It is empty before the environment's SetUp() and
    // after its TearDown(), so it may be used from running tests but not from static initialisers.
    static inline std::unique_ptr<engine::HeadlessApp> app;
};
// The initialiser registers the environment before main() starts the tests. GoogleTest takes
// ownership of the object, so nothing here deletes it, and the variable exists just to make the
// call happen.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

// The smallest concrete table logic: station and game messages are ignored, and the outcome of a
// vote is recorded.
class TableLogic final : public QM::QMGameLogicBase
{
public:
    // The desk has to be the one the users are seated at; the cases here use desk 5 for both.
    explicit TableLogic(unsigned char desk) : QMGameLogicBase(desk, 4, true, nullptr) {}
    void dealGameStationResp(void*, int) override {}
    void dealGameMessage(QM::tagNetMessageHead*, void*, int) override {}
    // Appends instead of overwriting, so comparing the list also shows that the result was
    // reported exactly once.
    void dealDisMissRoomResult(bool dissolved) override { results.push_back(dissolved); }
    std::vector<bool> results;
};

// Adds to the connected session a running scene, a record of the sounds played and the shared vote
// screen, which is how a table logic's vote becomes visible here.
class VoteScreens : public RoomSessionTest
{
protected:
    void SetUp() override
    {
        RoomSessionTest::SetUp();
        // The hook captures this fixture, so TearDown() has to clear it before the fixture is
        // destroyed.
        QM::QMUiSound::setHook([this](const std::string& name) { sounds.push_back(name); });
        scene = engine::Scene::create();
        app().director().runWithScene(scene);
        app().runFrame(); // the scene takes the touches from its first frame on
        // Set for each case and taken off in TearDown(). The first table screen case clears it
        // again to see that making a screen installs it.
        QM::IQMDissolveVoteUI::setShared(&QM::QMDissolveVoteUI::shared());
    }
    void TearDown() override
    {
        QM::IQMDissolveVoteUI::setShared(nullptr);
        app().director().runWithScene(engine::Scene::create()); // the old scene is cleaned up
        scene.reset();
        QM::QMUiSound::setHook(nullptr);
        // Comes last because it resets the session and clears the user table, which the screens
        // should no longer be using by then.
        RoomSessionTest::TearDown();
    }

    static engine::HeadlessApp& app() { return *HeadlessEnvironment::app; }

    static std::string textOf(engine::Node* root, const std::string& name)
    {
        auto* text = root->findChildByName<engine::ui::Text>(name);
        return text == nullptr ? "<none>" : text->getString();
    }
    // Rows are named after the template plus an index, so row 2 is "PanelCell2". The index is the
    // position on the screen, counted from the player's own seat, not the seat at the table.
    static std::string rowText(VoteDialogLayer& dialog, int row, const std::string& name)
    {
        engine::Node* cell = dialog.getChild("PanelCell" + std::to_string(row));
        return cell == nullptr ? "<none>" : textOf(cell, name);
    }

    // Null when no vote dialog is open, which the cases use to check that one has closed or never
    // appeared.
    DisRoomLayer* voteDialog() const { return scene->getChildByName<DisRoomLayer>(DisRoomLayer::kNodeName); }

    // Four players at desk 5 in state 21, the player at `mySeat`; their nick names are GBK "玩家<seat>".
    void seatFour(int mySeat)
    {
        // With mySeat 2, seats 0, 1 and 3 get the ids 500, 501 and 503, and seat 2 gets the
        // player's 1001.
        for (int s = 0; s < 4; ++s) {
            const std::string nick = QM::QMConverCode::Utf8ToGB2312("玩家" + std::to_string(s));
            addUser(makeUser(s == mySeat ? kMe : 500 + s, 5, static_cast<std::uint8_t>(s), QM::USER_STATE_PLAYING,
                             nick.c_str()));
        }
        // The player's nick name is held twice, in the user table and in the session's own record.
        // Both get the same text, so a dialog shows the right name whichever one it reads.
        QM::setRecordText(session->ownUser().nickName, QM::QMConverCode::Utf8ToGB2312("玩家" + std::to_string(mySeat)));
    }

    // The messages the client sent before a marker (a force quit) sent now.
    std::vector<velmora::test::ScriptedPeer::Message> sentBeforeMarker(TableLogic& logic)
    {
        // Reading uses the messages up: a second call returns what was sent since the first. The
        // cases rely on this to show that nothing was sent up to one moment and exactly one
        // message after it.
        return velmora::test::room::sentBeforeForceQuit(logic, peer);
    }

    // Another player's request arrives; frames run until the dialog is there (and not longer, so its countdown has
    // not started ticking yet).
    void otherPlayerAsks(int seat)
    {
        // Under main id 121, assistant id 1 is a request, 2 a vote and 3 the result. A request
        // from the server names the asking seat in the handle code and has no body.
        ASSERT_TRUE(peer.sendMessage(121, 1, static_cast<std::uint32_t>(seat)));
        ASSERT_TRUE(frames.runUntil([&] { return voteDialog() != nullptr; }));
    }

    // Held here as well as by the director, so TearDown() has to let go of it after switching to
    // another scene.
    engine::Ptr<engine::Scene> scene;
    std::vector<std::string> sounds;
};

// ---- The dialogs on their own -------------------------------------------------------------------------------

TEST_F(VoteScreens, BuildsFourRowsFromTheTemplateCentredWithItsCountdownAndHint)
{
    auto dialog = DisRoomLayer::create();
    ASSERT_TRUE(dialog);
    scene->addChild(dialog);
    EXPECT_EQ(dialog->getChild("Panel_Chat")->getPosition(), engine::Vec2(640, 400));
    engine::Node* templ = dialog->getChild("PanelCell");
    ASSERT_NE(templ, nullptr);
    for (int i = 0; i < 4; ++i) {
        engine::Node* row = dialog->getChild("PanelCell" + std::to_string(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_TRUE(row->isVisible());
        EXPECT_EQ(row->getParent(), templ->getParent());
        // Row i lies i template heights from the template: with a height of 60, row 0 is at the
        // template's own position and row 2 is 120 away from it.
        EXPECT_EQ(row->getPosition(),
                  engine::Vec2(templ->getPosition().x, templ->getPosition().y + i * templ->getContentSize().height));
        EXPECT_NE(row->findChildByName("Text_Name"), nullptr);
        EXPECT_NE(row->findChildByName("Text_IsAgree"), nullptr);
    }
    EXPECT_EQ(dialog->getChild("PanelCell4"), nullptr);
    // The full time is on display before the first tick.
    EXPECT_EQ(textOf(dialog.get(), "Text_Time"), "150");
    EXPECT_EQ(textOf(dialog.get(), "Text_5"), "秒后不选择，则默认为同意！");
    EXPECT_TRUE(dialog->getChild("Button_Yes")->isVisible());
    EXPECT_TRUE(dialog->getChild("Button_No")->isVisible());
    // Switches to the form shown to the player who asked: that player has nothing left to decide,
    // so both buttons go.
    dialog->IsSelf(true);
    EXPECT_FALSE(dialog->getChild("Button_Yes")->isVisible());
    EXPECT_FALSE(dialog->getChild("Button_No")->isVisible());
}

TEST_F(VoteScreens, TheShadeSwallowsTouchesMeantForWhatLiesBehind)
{
    auto behind = engine::ui::Button::create("platform/res/btn_yellow.png");
    ASSERT_TRUE(behind);
    behind->setPosition(100, 100);
    int pressed = 0;
    behind->addClickEventListener([&](engine::ui::Widget*) { ++pressed; });
    scene->addChild(behind);
    // Proves that the button can be hit while nothing covers it; without this, the unchanged count
    // below could have another cause.
    ASSERT_TRUE(app().tap(behind.get()));
    ASSERT_EQ(pressed, 1);
    scene->addChild(DisRoomLayer::create());
    app().tap(behind.get());
    EXPECT_EQ(pressed, 1);
}

TEST_F(VoteScreens, RowsShowTheGbkNameAndTheVoteAndUnknownRowsAreIgnored)
{
    auto dialog = DisRoomLayer::create();
    scene->addChild(dialog);
    // The fields are the name in GBK, the vote and the row. The label must show the name in UTF-8,
    // so the conversion is tested along with the row.
    QM::DisRoomData data{QM::QMConverCode::Utf8ToGB2312("小明"), true, 2};
    dialog->updateOne(data);
    EXPECT_EQ(rowText(*dialog, 2, "Text_Name"), "小明");
    EXPECT_EQ(rowText(*dialog, 2, "Text_IsAgree"), "已同意");
    data.agreed = false;
    dialog->updateOne(data);
    EXPECT_EQ(rowText(*dialog, 2, "Text_IsAgree"), "等待中");
    // Rows run from 0 to 3, so 4 and -1 lie just outside on either side.
    QM::DisRoomData outside{"x", true, 4};
    dialog->updateOne(outside);
    QM::DisRoomData negative{"x", true, -1};
    dialog->updateOne(negative);
    // Still empty, so the update for row 4 was dropped and not moved to the last row.
    EXPECT_EQ(rowText(*dialog, 3, "Text_Name"), "");
    dialog->setDes(QM::QMConverCode::Utf8ToGB2312("小明申请解散房间，是否同意？"));
    EXPECT_EQ(textOf(dialog.get(), "Text_Des"), "小明申请解散房间，是否同意？");
}

// One dialog per case: its starting time and which of its two callables runs when nobody presses a
// button.
struct CountdownCase
{
    // Becomes part of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    bool dissolve; // DisRoomLayer, else ContuineRoomLayer
    int seconds;
    // Silence counts as agreement when dissolving and as refusal when continuing, so the two
    // dialogs end in different callables.
    const char* endsIn;
};

class VoteCountdown : public VoteScreens, public ::testing::WithParamInterface<CountdownCase>
{};

TEST_P(VoteCountdown, CountsDownToZeroAndRunsItsEndCallableOnTheNextTick)
{
    const CountdownCase& c = GetParam();
    engine::Ptr<VoteDialogLayer> dialog;
    if (c.dissolve) {
        dialog = DisRoomLayer::create();
    } else {
        dialog = QM::ContuineRoomLayer::create();
        EXPECT_EQ(textOf(dialog.get(), "Text_5"), "秒后不选择，则默认为拒绝！");
    }
    ASSERT_TRUE(dialog);
    std::vector<std::string> calls;
    dialog->setCallBack([&] { calls.push_back("confirm"); });
    dialog->setCancelCallBack([&] { calls.push_back("cancel"); });
    scene->addChild(dialog);
    EXPECT_EQ(textOf(dialog.get(), "Text_Time"), std::to_string(c.seconds));

    // Traced for 15 seconds: after 14.5 there have been 14 ticks and the text is 1; after 15.5 it
    // is 0 and nothing has run; the 16th tick, passed by 16.5, runs the callable.
    app().runFor(c.seconds - 0.5);
    EXPECT_EQ(textOf(dialog.get(), "Text_Time"), "1");
    app().runFor(1.0);
    EXPECT_EQ(textOf(dialog.get(), "Text_Time"), "0");
    EXPECT_TRUE(calls.empty()) << "0 is shown first";
    app().runFor(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{c.endsIn}));
    EXPECT_FALSE(dialog->isCountingDown());
    // Ten more seconds show that the countdown has stopped and does not call again.
    app().runFor(10.0);
    EXPECT_EQ(calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, VoteCountdown,
                         ::testing::Values(CountdownCase{"Dissolve", true, 150, "confirm"},
                                           CountdownCase{"Continue", false, 15, "cancel"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(VoteScreens, ButtonsRunTheirCallablesWithTheClickSound)
{
    auto dialog = DisRoomLayer::create();
    std::vector<std::string> calls;
    dialog->setCallBack([&] { calls.push_back("confirm"); });
    dialog->setCancelCallBack([&] { calls.push_back("cancel"); });
    scene->addChild(dialog);
    // Pressing a button runs its callable but does not close the dialog by itself, so the second
    // button can still be tapped. Closing is left to whoever set the callables.
    ASSERT_TRUE(app().tap(dialog->getChild("Button_Yes")));
    ASSERT_TRUE(app().tap(dialog->getChild("Button_No")));
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm", "cancel"}));
    EXPECT_EQ(sounds, (std::vector<std::string>{QM::QMUiSound::kButton, QM::QMUiSound::kButton}));
}

TEST_F(VoteScreens, ARemovedDialogCountsDownNoMoreAndIsFreed)
{
    auto dialog = DisRoomLayer::create();
    bool confirmed = false;
    dialog->setCallBack([&] { confirmed = true; });
    scene->addChild(dialog);
    // Three ticks in, so the countdown is known to be running when the dialog is removed.
    app().runFor(3.5);
    dialog->removeFromParent();
    EXPECT_FALSE(dialog->isCountingDown());
    // A weak pointer does not keep the dialog alive. Once the test's own pointer is reset, it
    // expires only if neither the scene nor a timer still holds the dialog.
    std::weak_ptr<engine::Node> weak = dialog;
    dialog.reset();
    EXPECT_TRUE(weak.expired()) << "no timer keeps it alive";
    // Longer than the whole 150 seconds, so a leftover timer would have confirmed by now.
    app().runFor(200);
    EXPECT_FALSE(confirmed);
}

TEST_F(VoteScreens, ADialogNeverShownHoldsNoTimer)
{
    std::weak_ptr<engine::Node> weak;
    {
        auto dialog = DisRoomLayer::create();
        // The dialog is dropped without ever joining a scene. Were its countdown started in
        // create() with an owning timer, the dialog would survive this block.
        weak = dialog;
    }
    EXPECT_TRUE(weak.expired());
}

// ---- The vote as the table logic runs it ---------------------------------------------------------------------

TEST_F(VoteScreens, TheAskersDialogHasNoButtonsAndSendsNothingWhenItsCountdownEnds)
{
    connectSession();
    seatFour(2);
    TableLogic logic(5);
    // Asking opens a confirmation prompt first; the request and the vote dialog follow when the
    // prompt is confirmed.
    logic.askDisMissRoom();
    auto* prompt = scene->getChildByTag(QM::GamePromptLayer::kTag);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(textOf(prompt, "Text_prompt"), "正在游戏中，是否确认解散房间？");
    auto* confirm = prompt->findChildByName("Button_sure2");
    ASSERT_TRUE(confirm != nullptr && confirm->isVisible());
    EXPECT_EQ(voteDialog(), nullptr) << "nothing before the confirmation";
    ASSERT_TRUE(app().tap(confirm));

    DisRoomLayer* dialog = voteDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->getChild("Button_Yes")->isVisible());
    EXPECT_FALSE(dialog->getChild("Button_No")->isVisible());
    EXPECT_EQ(textOf(dialog, "Text_Des"), "玩家2申请解散房间，是否同意？");
    for (int view = 0; view < 4; ++view) {
        // The player's own seat is always row 0 and the others follow in seat order: from seat 2,
        // rows 0 to 3 show seats 2, 3, 0 and 1.
        const int logical = (view + 2) % 4;
        EXPECT_EQ(rowText(*dialog, view, "Text_Name"), "玩家" + std::to_string(logical));
        // The asker counts as having agreed from the start, and here the asker is the player in
        // row 0.
        EXPECT_EQ(rowText(*dialog, view, "Text_IsAgree"), view == 0 ? "已同意" : "等待中");
    }
    // Past the 151st second, at which another player's dialog would send its automatic agreement.
    app().runFor(152);
    const auto sent = sentBeforeMarker(logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 121u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u) << "the request only; no vote";
}

TEST_F(VoteScreens, AnotherPlayersDialogHasButtonsAndAgreesAfterTheCountdownHasShownZero)
{
    connectSession();
    seatFour(0);
    // Four different bytes, so the body checked below also shows their order.
    session->WeiXinRoomInfo.roomKey = 0x0A0B0C0D;
    TableLogic logic(5);
    otherPlayerAsks(3);
    DisRoomLayer* dialog = voteDialog();
    EXPECT_TRUE(dialog->getChild("Button_Yes")->isVisible());
    EXPECT_TRUE(dialog->getChild("Button_No")->isVisible());
    EXPECT_EQ(textOf(dialog, "Text_Des"), "玩家3申请解散房间，是否同意？");
    // Seen from seat 0, row and seat number are the same, so seat 3 is in row 3.
    EXPECT_EQ(rowText(*dialog, 3, "Text_IsAgree"), "已同意") << "the asker's row (view 3)";
    EXPECT_EQ(rowText(*dialog, 0, "Text_IsAgree"), "等待中");

    // 150 ticks have passed: 0 is on display and the vote is not out yet. The further second
    // brings tick 151, which sends it.
    app().runFor(150.5);
    EXPECT_EQ(textOf(dialog, "Text_Time"), "0");
    EXPECT_TRUE(sentBeforeMarker(logic).empty());
    app().runFor(1.0);
    const auto sent = sentBeforeMarker(logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 121u);
    EXPECT_EQ(sent[0].head.bAssistantID, 2u);
    // A vote is one byte, 1 for agreeing, followed by the room key with its lowest byte first:
    // 0x0A0B0C0D becomes 0D 0C 0B 0A.
    EXPECT_EQ(sent[0].body, (Bytes{1, 0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(voteDialog(), dialog) << "agreeing keeps the dialog until the result";
}

// The player asks to dissolve while another player's request is open on the screen: either its vote is still due
// (the buttons and the countdown wait), or the player agreed to it already.
class AskingDuringAnotherRequest : public VoteScreens, public ::testing::WithParamInterface<bool>
{};

TEST_P(AskingDuringAnotherRequest, KeepsTheVoteOnItAndShowsTheOwnRequestWithAFreshCountdown)
{
    const bool agreedFirst = GetParam();
    connectSession();
    seatFour(0);
    session->WeiXinRoomInfo.roomKey = 0x0A0B0C0D;
    TableLogic logic(5);
    otherPlayerAsks(3);
    // Ten ticks bring the time down to 140, so the 150 found later can only come from a new
    // countdown.
    app().runFor(10.5);
    ASSERT_EQ(textOf(voteDialog(), "Text_Time"), "140");
    // Either way the peer must see the same two messages: the vote leaves with this tap, or else
    // the player's own request sends it first. A second vote after an earlier agreement would make
    // three.
    if (agreedFirst) {
        ASSERT_TRUE(app().tap(voteDialog()->getChild("Button_Yes")));
    }

    logic.askDisMissRoom();
    auto* prompt = scene->getChildByTag(QM::GamePromptLayer::kTag);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(app().tap(prompt->findChildByName("Button_sure2")));

    auto sent = sentBeforeMarker(logic);
    ASSERT_EQ(sent.size(), 2u) << "one vote on the other request, then the own request";
    EXPECT_EQ(sent[0].head.bAssistantID, 2u);
    EXPECT_EQ(sent[0].body, (Bytes{1, 0x0D, 0x0C, 0x0B, 0x0A})) << "asking to dissolve agrees to dissolve";
    EXPECT_EQ(sent[1].head.bAssistantID, 1u);
    EXPECT_TRUE(sent[1].body.empty());

    DisRoomLayer* dialog = voteDialog();
    ASSERT_NE(dialog, nullptr);
    // Looking up the dialog by name would return one even if two were open, so the scene's
    // children are counted.
    EXPECT_EQ(std::count_if(scene->getChildren().begin(), scene->getChildren().end(),
                            [](const auto& child) { return child->getName() == DisRoomLayer::kNodeName; }),
              1)
        << "one vote dialog";
    EXPECT_EQ(textOf(dialog, "Text_Des"), "玩家0申请解散房间，是否同意？");
    EXPECT_FALSE(dialog->getChild("Button_Yes")->isVisible());
    EXPECT_FALSE(dialog->getChild("Button_No")->isVisible());
    EXPECT_EQ(textOf(dialog, "Text_Time"), "150");
    for (int view = 0; view < 4; ++view) {
        EXPECT_EQ(rowText(*dialog, view, "Text_IsAgree"), view == 0 ? "已同意" : "等待中") << view;
    }
    // Covers the end of both countdowns, so a timer left over from the first request would show up
    // here as a further vote.
    app().runFor(152);
    EXPECT_TRUE(sentBeforeMarker(logic).empty()) << "the own request's dialog sends nothing when its countdown ends";
}

INSTANTIATE_TEST_SUITE_P(Votes, AskingDuringAnotherRequest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "AlreadyAgreed" : "VoteStillDue"; });

TEST_F(VoteScreens, VotesUpdateTheVotersRows)
{
    connectSession();
    seatFour(1);
    TableLogic logic(5);
    otherPlayerAsks(0);
    DisRoomLayer* dialog = voteDialog();
    // A vote from the server is the decision followed by the voter's seat. The player sits at seat
    // 1, so seat 2 is one place further on.
    deliver(121, 2, 0, Bytes{1, 2}); // logical 2 is view 1
    EXPECT_EQ(rowText(*dialog, 1, "Text_IsAgree"), "已同意");
    EXPECT_EQ(rowText(*dialog, 1, "Text_Name"), "玩家2");
    // A refusal puts the row back to waiting and leaves the dialog open; closing it is up to the
    // result message.
    deliver(121, 2, 0, Bytes{0, 2});
    EXPECT_EQ(rowText(*dialog, 1, "Text_IsAgree"), "等待中");
    deliver(121, 1, 2); // a second request while the dialog is open reuses it
    // The dialog is the scene's one child, so a second dialog would raise the count to 2.
    EXPECT_EQ(scene->getChildren().size(), 1u);
}

TEST_F(VoteScreens, RefusingSendsTheRefusalAndClosesTheDialogAtOnce)
{
    connectSession();
    seatFour(0);
    TableLogic logic(5);
    otherPlayerAsks(2);
    // Refusing closes the dialog without waiting for the server, unlike agreeing, which leaves it
    // open until the result.
    ASSERT_TRUE(app().tap(voteDialog()->getChild("Button_No")));
    EXPECT_EQ(voteDialog(), nullptr);
    const auto sent = sentBeforeMarker(logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body[0], 0);
    // Later votes of the others find no dialog and open none; the result only tells the game.
    deliver(121, 2, 0, Bytes{1, 1});
    // The handle code carries the outcome: 0 means the room was not dissolved, which reaches the
    // logic as false.
    deliver(121, 3, 0);
    EXPECT_EQ(voteDialog(), nullptr);
    EXPECT_EQ(logic.results, (std::vector<bool>{false}));
}

TEST_F(VoteScreens, TheResultClosesAnAgreedDialog)
{
    connectSession();
    seatFour(0);
    TableLogic logic(5);
    otherPlayerAsks(2);
    ASSERT_TRUE(app().tap(voteDialog()->getChild("Button_Yes")));
    EXPECT_NE(voteDialog(), nullptr);
    deliver(121, 3, 1);
    EXPECT_EQ(voteDialog(), nullptr);
    EXPECT_EQ(logic.results, (std::vector<bool>{true}));
    // Read after the result has been handled, so it also shows that the result did not make the
    // client vote again.
    const auto sent = sentBeforeMarker(logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body[0], 1);
}

TEST_F(VoteScreens, BeforeAnyGameTheAskerConfirmsAndOnlySendsTheRequest)
{
    connectSession();
    // Seated but not playing: this state selects the other prompt text and leads to a request
    // without a vote dialog.
    addUser(makeUser(kMe, 5, 0, QM::USER_STATE_SIT));
    TableLogic logic(5);
    logic.askDisMissRoom();
    auto* prompt = scene->getChildByTag(QM::GamePromptLayer::kTag);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(textOf(prompt, "Text_prompt"), "游戏开始前解散游戏不扣除房卡，是否确定解散？");
    ASSERT_TRUE(app().tap(prompt->findChildByName("Button_cancel")));
    EXPECT_TRUE(sentBeforeMarker(logic).empty()) << "cancelled: nothing";
    // A cancelled prompt needs this long to close. Without the wait, the lookup by tag could find
    // the old prompt instead of the new one.
    app().runFor(QM::GamePromptLayer::kCloseSeconds);
    logic.askDisMissRoom();
    prompt = scene->getChildByTag(QM::GamePromptLayer::kTag);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(app().tap(prompt->findChildByName("Button_sure2")));
    // Before a game there is nothing to vote on, so confirming sends the request and opens no
    // dialog.
    EXPECT_EQ(voteDialog(), nullptr);
    const auto sent = sentBeforeMarker(logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u);
}

// ---- The table screen base ----------------------------------------------------------------------------------

// Records its hooks in a list that outlives it, so that what happens at its destruction is seen.
class TableScreen final : public QM::QMGameUIBase
{
public:
    using QMGameUIBase::init;
    // The list has to be stored before the base is initialised, because that calls loadUI(), which
    // already writes to it.
    bool init(std::vector<std::string>* calls)
    {
        calls_ = calls;
        return QMGameUIBase::init();
    }
    void loadUI() override { calls_->push_back("load"); }
    void unLoadUI() override { calls_->push_back("unload"); }

private:
    // Owned by the test, which must keep it alive until after the screen is destroyed.
    std::vector<std::string>* calls_ = nullptr;
};

TEST_F(VoteScreens, TableScreenBaseLoadsOnInitUnloadsOnceWhenItLeavesAndSendsOnTheRoomConnection)
{
    // Undoes what the fixture installed, so finding the shared vote screen again below proves that
    // making a table screen sets it.
    QM::IQMDissolveVoteUI::setShared(nullptr);
    connectSession();
    std::vector<std::string> calls;
    auto screen = QM::QMGameUIBase::create<TableScreen>(&calls);
    ASSERT_TRUE(screen);
    EXPECT_EQ(calls, (std::vector<std::string>{"load"}));
    EXPECT_EQ(QM::IQMDissolveVoteUI::shared(), &QM::QMDissolveVoteUI::shared());
    scene->addChild(screen);

    std::uint8_t body[2] = {7, 8};
    EXPECT_EQ(screen->sendData(180, 55, body, 2), 22);
    auto sent = nextSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->head.bMainID, 180u);
    EXPECT_EQ(sent->head.bAssistantID, 55u);
    EXPECT_EQ(sent->body, (Bytes{7, 8}));

    // The test still holds the screen, so this unload comes from leaving the scene and not from
    // destruction.
    screen->removeFromParent();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "unload"}));
    // Cleanup and destruction each get a chance to unload again; the list must stay at one load
    // and one unload.
    screen->cleanup();
    screen.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "unload"})) << "neither a second cleanup nor the end unloads";
}

TEST_F(VoteScreens, TableScreenThatNeverEntersASceneUnloadsOnceWhenDestroyed)
{
    std::vector<std::string> calls;
    auto screen = QM::QMGameUIBase::create<TableScreen>(&calls);
    ASSERT_TRUE(screen);
    EXPECT_EQ(calls, (std::vector<std::string>{"load"}));
    // The screen never had a scene to leave, so letting go of it must unload. C++ no longer calls
    // an override of the derived class from a base destructor, so the hook has to run before
    // TableScreen's part is destroyed.
    screen.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "unload"})) << "the game's own unLoadUI ran";
}

} // namespace
