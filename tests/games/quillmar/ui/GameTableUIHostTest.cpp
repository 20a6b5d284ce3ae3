// The table screen and the host: the invitation and the final tally's screenshot shared, push-to-talk and a received
// voice message played, the settings dialog, the dissolve question, the return to the foreground; and the host's
// answers that come after the table has gone.

#include "games/quillmar/ui/GameTableUI.h"

#include "common/bridge/Market.h"
#include "common/config/AppLifecycle.h"
#include "common/http/QMHttpRequest.h"
#include "common/ui/GamePromptLayer.h"
#include "engine/FrameLoop.h"
#include "engine/UserDefaults.h"
#include "games/quillmar/ui/GameResultFinish.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::GameTableUI;

// A host that notes every share and voice call; the test answers them when it likes (on a later frame, as a host
// does).
class RecordingChannel final : public QM::IHostChannel
{
public:
    struct Call
    {
        std::string what, key, action, extra;
    };
    bool pay(const std::string&, const std::string&) override { return false; }
    bool login(const std::string&) override { return false; }
    bool shared(const std::string& target, const std::string& content) override
    {
        calls.push_back({"shared", target, "", content});
        return true;
    }
    bool sound(const std::string& key, const std::string& action, const std::string& extra) override
    {
        calls.push_back({"sound", key, action, extra});
        return true;
    }
    std::optional<std::string> requestChannel(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override
    {
        return std::string();
    }
    std::vector<Call> calls;
};

class TableHost : public TableScreenTest
{
protected:
    void SetUp() override
    {
        channel = std::make_shared<RecordingChannel>();
        QM::Market::sharedMarket()->setChannel(channel);
        TableScreenTest::SetUp();
    }
    void TearDown() override
    {
        TableScreenTest::TearDown();
        QM::Market::sharedMarket()->setChannel(nullptr);
    }
    void prepareRoom() override
    {
        session->loginResult.dwRoomFlags |= QM::kRoomFlagOpenRoom;
        session->WeiXinRoomInfo.totalCount = 8;
        session->WeiXinRoomInfo.ownerUserId = kMe;
        engine::UserDefaults::shared().setInt("Password", 135790);
        QM::QMPlatformLogic::getInstance()->loginResult.userId = kMe;
    }
    // Answers on the next frame, as a host does.
    static void answerSound(const std::string& key, const std::string& data)
    {
        engine::FrameLoop::shared().post([key, data] { QM::Market::sharedMarket()->SoundCB(key, true, data); });
    }
    static void answerShare(const std::string& key, bool success)
    {
        engine::FrameLoop::shared().post([key, success] { QM::Market::sharedMarket()->SharedCB(key, success, ""); });
    }
    std::vector<velmora::test::ScriptedPeer::Message> sent()
    {
        return velmora::test::room::sentBeforeForceQuit(*logic, peer);
    }
    static QM::GamePromptLayer* prompt()
    {
        return dynamic_cast<QM::GamePromptLayer*>(
            app().director().getRunningScene()->getChildByTag(QM::GamePromptLayer::kTag));
    }

    std::shared_ptr<RecordingChannel> channel;
};

TEST_F(TableHost, TheInvitationIsSharedWithFriends)
{
    ASSERT_TRUE(node("btnInviteFriend")->isVisible());
    ASSERT_TRUE(app().tap(node("btnInviteFriend")));
    app().runFrame();
    ASSERT_EQ(channel->calls.size(), 1u);
    EXPECT_EQ(channel->calls[0].what, "shared");
    EXPECT_EQ(channel->calls[0].key, "friend");
    EXPECT_EQ(channel->calls[0].extra, table->invitationText());
    EXPECT_NE(channel->calls[0].extra.find("房间号【135790】8局"), std::string::npos);
    // The answer changes nothing on the table, however it comes.
    const ScreenState before = ScreenState::of(table.get());
    answerShare("friend", false);
    app().runFor(0.2);
    EXPECT_TRUE(ScreenState::of(table.get()) == before);
}

TEST_F(TableHost, PushToTalkRecordsWhileHeldAndSendsTheClip)
{
    engine::Node* button = node("btnFunVoice");
    engine::Node* recording = node("Image_2");
    const engine::Vec2 at = engine::HeadlessApp::centreOf(button);
    sent();
    app().touchDown(at);
    EXPECT_TRUE(recording->isVisible());
    EXPECT_EQ(button->getColor(), (engine::Color3B{170, 170, 170}));
    app().touchUp(at);
    EXPECT_FALSE(recording->isVisible());
    EXPECT_EQ(button->getColor(), engine::Color3B::white());
    ASSERT_EQ(channel->calls.size(), 2u);
    EXPECT_EQ(channel->calls[0].action, "start");
    EXPECT_EQ(channel->calls[1].action, "stop");
    EXPECT_EQ(channel->calls[1].key, std::to_string(kMe)) << "the key is the player's user id";
    // The host answers the stop with the clip's identifier: it goes to the room, terminated.
    answerSound(std::to_string(kMe), "clip-0042");
    app().runFrames(2);
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].head.bMainID, 180u);
    EXPECT_EQ(messages[0].head.bAssistantID, 201u);
    EXPECT_EQ(std::string(messages[0].body.begin(), messages[0].body.end()), std::string("clip-0042") + '\0');

    // A touch that is cancelled is not recorded: a prompt says so.
    app().touchDown(at);
    app().touchCancel();
    EXPECT_FALSE(recording->isVisible());
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->getPromptText()->getString(), "取消录音");
}

TEST_F(TableHost, AReceivedVoicePlaysOnTheSpeakersSeatUntilTheHostIsDone)
{
    Quillmar::CMD_GameVoice voice;
    voice.bSeatNo = 3; // view seat 1
    std::strcpy(voice.szVoiceID, "clip-7");
    table->onVoiceChatCallback(&voice);
    engine::Node* mark = seatNode(1, "voiceleft");
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(table->getUserPanel(1)->getLocalZOrder(), 10000);
    ASSERT_EQ(channel->calls.size(), 1u);
    EXPECT_EQ(channel->calls[0].key, "1");
    EXPECT_EQ(channel->calls[0].action, "play");
    EXPECT_EQ(channel->calls[0].extra, "clip-7");
    answerSound("1", "1");
    app().runFrames(2);
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(TableHost, AnswersAndTheForegroundAfterTheTableHasGoneAreDropped)
{
    Quillmar::CMD_GameVoice voice;
    voice.bSeatNo = 1;
    std::strcpy(voice.szVoiceID, "clip-8");
    table->onVoiceChatCallback(&voice);
    ASSERT_TRUE(app().tap(node("btnInviteFriend")));
    app().runFrame();
    ASSERT_EQ(channel->calls.size(), 2u);
    // Back from the background while the table is there: it asks for every seat's head picture again.
    const std::size_t before = QM::QMHttpRequest::getInstance()->pendingRequests();
    QM::AppLifecycle::shared().enterForeground();
    EXPECT_EQ(QM::QMHttpRequest::getInstance()->pendingRequests(), before + 4);
    // The table goes; the host answers late and the app comes back from the background again: nothing runs on it.
    app().director().runWithScene(engine::Scene::create());
    app().runFrame();
    table.reset();
    EXPECT_FALSE(QM::AppLifecycle::shared().hasForegroundCallback()) << "the table took its callback with it";
    answerSound(std::to_string(viewOf(1)), std::to_string(viewOf(1)));
    answerShare("friend", true);
    QM::AppLifecycle::shared().enterForeground();
    app().runFor(0.3);
}

TEST_F(TableHost, SettingsAndTheDissolveQuestion)
{
    ASSERT_TRUE(app().tap(node("btnFunSetting")));
    app().runFor(0.3);
    EXPECT_NE(table->getChildByName("GameSetLayer"), nullptr) << "the lobby's settings dialog over the table";
    table->removeChildByName("GameSetLayer");
    app().runFrame();

    // The owner asks to dissolve before the first round: the question, then the request.
    sent();
    ASSERT_TRUE(node("btnDismiss")->isVisible());
    ASSERT_TRUE(app().tap(node("btnDismiss")));
    app().runFor(0.3);
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->getPromptText()->getString(), QM::QMGameLogicBase::kDismissBeforeGameText);
    ASSERT_TRUE(app().tap(prompt()->findChildByName("Button_sure2")));
    app().runFor(0.3);
    bool asked = false;
    for (const auto& m : sent()) {
        asked = asked || (m.head.bMainID == 121 && m.head.bAssistantID == 1);
    }
    EXPECT_TRUE(asked) << "the dissolve request went to the room";
}

TEST_F(TableHost, TheFinalTallyIsSharedAsAScreenshotAndShownOnce)
{
    // The last round of the room has been played: closing its result shows the tally.
    session->playedRounds = 8;
    logic->m_FinishData.Clear();
    logic->m_FinishData.bMySeat = kMySeat;
    logic->m_FinishData.iTotalScore[kMySeat] = 12;
    logic->m_FinishData.iTotalScore[0] = -12;
    table->doGameRoundEndEvent(0);
    auto* tally = dynamic_cast<Quillmar::GameResultFinish*>(table->getChildByName(Quillmar::GameResultFinish::kName));
    ASSERT_NE(tally, nullptr);
    EXPECT_TRUE(tally->findChildByName("imgShine")->isVisible()) << "the player won";
    EXPECT_FALSE(node("btnGameReady")->isVisible());

    ASSERT_TRUE(app().tap(tally->findChildByName("btnShare")));
    app().runFrames(3); // the capture is taken at the end of the next frame
    ASSERT_EQ(channel->calls.size(), 1u);
    const RecordingChannel::Call share = channel->calls[0];
    EXPECT_EQ(share.what, "shared");
    EXPECT_EQ(std::filesystem::path(share.key).filename(), "ScreenShot.png");
    EXPECT_TRUE(std::filesystem::exists(share.key)) << "the screen was captured to the file shared";
    EXPECT_EQ(share.extra, "1");
    // 0.1 s after the host's answer the round's end is run again: the tally stays the one on screen.
    answerShare(share.key, true);
    app().runFor(0.3);
    int tallies = 0;
    for (const auto& child : table->getChildren()) {
        tallies += child->getName() == Quillmar::GameResultFinish::kName ? 1 : 0;
    }
    EXPECT_EQ(tallies, 1);
}

} // namespace
