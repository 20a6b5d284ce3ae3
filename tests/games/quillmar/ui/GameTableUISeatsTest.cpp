// The table screen's seats, table information, buttons and ways of leaving, at a table of a scripted room peer, in an
// ordinary room and in a private room.

#include "games/quillmar/ui/GameTableUI.h"

#include "common/ui/GamePromptLayer.h"
#include "engine/TextureCache.h"
#include "engine/UserDefaults.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "games/quillmar/ui/GameHePaiDialog.h"
#include "games/quillmar/ui/HeadPicture.h"
#include "room/QMRoomMessages.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::GameTableUI;

// The texture a seat's round head shows.
engine::Texture* headTexture(engine::Node* head)
{
    // pictureOf may give null for a head without a picture, hence the check. The result is a bare
    // pointer that owns nothing, so use it at once for a comparison and don't keep it.
    const engine::Sprite* picture = Quillmar::HeadPicture::pictureOf(head->getChildByName("imgUserHead"));
    return picture ? picture->getTexture().get() : nullptr;
}

// The head checks compare texture addresses, not pixels. They rely on the cache handing back the
// same object the screen got when it loaded the same file.
engine::Texture* fileTexture(const char* file)
{
    return engine::Director::getInstance()->getTextureCache()->addImage(file).get();
}

// Shared by the ordinary-room and private-room tests. Tests act on the screen, then read the
// traffic with sent() and compare it as text made by ids().
class TableSeats : public TableScreenTest
{
protected:
    // The messages the client sent since the last call, as "main/assistant", past probes and heartbeats.
    std::vector<velmora::test::ScriptedPeer::Message> sent()
    {
        // Each call takes the messages away, so a test also calls it without using the result, to
        // drop earlier traffic before the step it wants to check exactly.
        return velmora::test::room::sentBeforeForceQuit(*logic, peer);
    }
    // Two messages 150/1 and 180/1 become "150/1 180/1", in sending order, so one string
    // comparison checks the kinds, the count and the order. No messages leave the text empty.
    static std::string ids(const std::vector<velmora::test::ScriptedPeer::Message>& messages)
    {
        std::string out;
        for (const auto& m : messages) {
            // The space goes in front of every entry but the first, which is told by the text
            // still being empty. std::to_string prints the ids as numbers, where appending them
            // directly could add characters.
            out +=
                (out.empty() ? "" : " ") + std::to_string(m.head.bMainID) + "/" + std::to_string(m.head.bAssistantID);
        }
        return out;
    }
};

TEST_F(TableSeats, OrdinaryRoomShowsEverySeatWithoutRoomInformation)
{
    // The loop counts logic seats, while the widgets are addressed by view seat, so each seat is
    // converted first. Logic seat 3, for example, is drawn at view seat 1.
    for (int seat = 0; seat < 4; ++seat) {
        const int view = viewOf(seat);
        SCOPED_TRACE("view " + std::to_string(view));
        EXPECT_TRUE(table->getUserPanel(view)->isVisible());
        // The panel's tag holds the id of the user sitting there; an emptied seat has -1 instead.
        EXPECT_EQ(table->getUserPanel(view)->getTag(), idAt(seat));
        EXPECT_EQ(textOf(seatNode(view, "txtName")), "nick" + std::to_string(idAt(seat)));
        EXPECT_EQ(textOf(seatNode(view, "txtTotalScore")), "总胡:" + std::to_string(100 * seat));
        EXPECT_EQ(textOf(seatNode(view, "txtWinScore")), "0胡");
        EXPECT_EQ(textOf(seatNode(view, "IP_Text_Name")), "nick" + std::to_string(idAt(seat)));
        EXPECT_EQ(textOf(seatNode(view, "IP_Text_GameID")), std::to_string(idAt(seat)));
        EXPECT_FALSE(seatNode(view, "imgUserTip")->isVisible());
        // The default head by gender until a picture of the user's own arrives.
        EXPECT_EQ(headTexture(seatNode(view, "btnUserHead")),
                  fileTexture(seat == kMySeat ? GameTableUI::kHeadBoy : GameTableUI::kHeadGirl));
        EXPECT_NE(headTexture(seatNode(view, "Panel_Head")), nullptr) << "the details panel has a copy";
    }
    // The same panel is expected to be visible in a private room, so this is the other half of
    // that check.
    EXPECT_FALSE(node("InfoPanel")->isVisible());
    EXPECT_TRUE(node("btnGameReady")->isVisible()) << "seated, not ready, ordinary room";
    EXPECT_FALSE(node("btnDismiss")->isVisible());
    // A head click toggles that seat's details.
    engine::Node* details = seatNode(3, "IPPanel");
    EXPECT_FALSE(details->isVisible());
    // The taps are asserted, not just expected: if a tap finds no target, the visibility checks
    // after it would fail for a misleading reason.
    ASSERT_TRUE(app().tap(seatNode(3, "btnUserHead")));
    app().runFrame();
    EXPECT_TRUE(details->isVisible());
    ASSERT_TRUE(app().tap(seatNode(3, "btnUserHead")));
    app().runFrame();
    EXPECT_FALSE(details->isVisible());
    // Ready: the agree goes out and the button hides.
    ASSERT_TRUE(app().tap(node("btnGameReady")));
    app().runFrame();
    EXPECT_FALSE(node("btnGameReady")->isVisible());
    // Nothing was drained earlier in this test, so the request made on entry is still in the list
    // ahead of the agree.
    EXPECT_EQ(ids(sent()), "150/1 180/1") << "the game info asked on entry, then the agree";
}

TEST_F(TableSeats, SeatsThatLeave)
{
    // A round has been played: the seat keeps its user and shows the connection-lost mark.
    table->onUserStandUpCallback(0, 2, true);
    // The arguments are the logic seat, the view seat and whether a round has been played. Logic
    // seat 0 is drawn at view seat 2, which is why user 500's name is expected there.
    EXPECT_TRUE(table->getUserPanel(2)->isVisible());
    EXPECT_TRUE(seatNode(2, "imgUserTip")->isVisible());
    EXPECT_EQ(textOf(seatNode(2, "txtName")), "nick500");
    // No round yet: the seat empties.
    table->onUserStandUpCallback(1, 3, false);
    // Emptying has to reset every trace of the user: tag, name, score, details and head. Anything
    // left over would show up under the next user to sit here.
    EXPECT_FALSE(table->getUserPanel(3)->isVisible());
    EXPECT_EQ(table->getUserPanel(3)->getTag(), -1);
    EXPECT_EQ(textOf(seatNode(3, "txtName")), "");
    EXPECT_EQ(textOf(seatNode(3, "txtTotalScore")), "总胡:0");
    EXPECT_EQ(textOf(seatNode(3, "IP_Text_GameID")), "");
    EXPECT_EQ(headTexture(seatNode(3, "btnUserHead")), fileTexture(GameTableUI::kHeadNull));
    // Seat arguments of 4 or more are ignored.
    const ScreenState before = ScreenState::of(table.get());
    // The bad seat isn't in the same place in each call: standing up, sitting down and the cut
    // icon take it as the second argument, the others as the first. 4 is the first value out of
    // range.
    table->onUserStandUpCallback(1, 4, false);
    table->onUserSitCallback(1, 255);
    table->onShowReadyIconCallback(7, true);
    table->onShowUserCutIconCallback(0, 4);
    table->onShowFanPaiUserCallback(9);
    table->onSetRoundScoreCallbak(4, 99);
    table->onShowUserArrowCallback(200, true);
    table->onDrawOutCardListCallback(4, nullptr, 0);
    table->onShowOperateAnimateCallback(4, Quillmar::OPERATE_HU);
    table->onShowUserExpressActionCallback(4, 100);
    table->onChatCallback(4, "Chat_1");
    table->onClearUserDiscardCardCallback(4);
    table->onShowGetOrOutCardCallback(4, 0x05, true);
    // One comparison covers the thirteen calls, so a failure says that some call changed the
    // screen but not which one.
    EXPECT_TRUE(ScreenState::of(table.get()) == before);
}

TEST_F(TableSeats, ChatPanelSendsPhrasesAndExpressions)
{
    engine::Node* panel = node("ChatPanel");
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(app().tap(node("btnFunChat")));
    app().runFrame();
    ASSERT_TRUE(panel->isVisible());
    // Ten phrases, in order.
    auto* listA = dynamic_cast<engine::ui::ListView*>(panel->findChildByName("ListView_ListA"));
    ASSERT_NE(listA, nullptr);
    std::vector<std::string> phrases;
    for (const auto& row : listA->getItems()) {
        phrases.push_back(textOf(row->findChildByName("Text_Say")));
    }
    // Asserted because the lines below index up to phrases[9], which would read past the end of a
    // shorter list.
    ASSERT_EQ(phrases.size(), 10u);
    EXPECT_EQ(phrases[0], "快点吧，等到花儿都谢了。");
    EXPECT_EQ(phrases[9], "再见了，我会想念大家的。");
    // Thirty-one pictures, four to a row, column c at x = 100·c − 20.
    auto* listB = dynamic_cast<engine::ui::ListView*>(panel->findChildByName("ListView_ListB"));
    ASSERT_NE(listB, nullptr);
    // The counter is also the expected file number, so it may go up for visible cells only. With
    // four to a row, 31 pictures fill seven rows and leave three for an eighth, whose fourth cell
    // stays hidden but must still exist.
    int pictures = 0;
    for (const auto& row : listB->getItems()) {
        for (int c = 1; c <= 4; ++c) {
            auto* image = dynamic_cast<engine::ui::ImageView*>(row->getChildByName("Image_Cell" + std::to_string(c)));
            ASSERT_NE(image, nullptr);
            if (image->isVisible()) {
                ++pictures;
                // Column 1 is expected at 80 and column 4 at 380.
                EXPECT_FLOAT_EQ(image->getPositionX(), 100.0f * c - 20);
                EXPECT_EQ(image->getImageName(), "Games/Quillmar/Express/express" + std::to_string(pictures) + ".png");
            }
        }
    }
    EXPECT_EQ(pictures, 31);
    EXPECT_FALSE(listB->isVisible());
    // Phrase 3 goes out as "Chat_3".
    ASSERT_TRUE(app().tap(listA->getItem(3)));
    app().runFrame();
    EXPECT_FALSE(panel->isVisible());
    // The expression tab, then picture 5 (number 104).
    ASSERT_TRUE(app().tap(node("btnFunChat")));
    app().runFrame();
    ASSERT_TRUE(app().tap(panel->findChildByName("Button_B")));
    app().runFrame();
    EXPECT_TRUE(listB->isVisible());
    EXPECT_FALSE(listA->isVisible());
    // Row index 1 skips the first four pictures, so its first cell is the fifth. Its number 104 is
    // 100 plus its zero-based place, 4.
    ASSERT_TRUE(app().tap(listB->getItem(1)->getChildByName("Image_Cell1")));
    app().runFrame();

    // This takes everything since the screen was entered, including the traffic of entry, so the
    // talk messages (150/4) are picked out before counting.
    const auto messages = sent();
    std::vector<velmora::test::ScriptedPeer::Message> talks;
    for (const auto& m : messages) {
        if (m.head.bMainID == 150 && m.head.bAssistantID == 4) {
            talks.push_back(m);
        }
    }
    ASSERT_EQ(talks.size(), 2u);
    QM::MSG_GR_RS_NormalTalk phrase;
    QM::MSG_GR_RS_NormalTalk expression;
    // The sizes are checked before the copies, since memcpy would otherwise read past a short
    // body.
    ASSERT_EQ(talks[0].body.size(), sizeof phrase);
    ASSERT_EQ(talks[1].body.size(), sizeof expression);
    std::memcpy(&phrase, talks[0].body.data(), sizeof phrase);
    std::memcpy(&expression, talks[1].body.data(), sizeof expression);
    EXPECT_STREQ(phrase.szMessage, "Chat_3");
    // Packed fields are read into locals (a reference to one would be misaligned).
    const std::int32_t phraseNumber = phrase.nDefaultIndex;
    const std::int32_t sender = expression.dwSendID;
    const std::int32_t target = expression.dwTargetID;
    const std::int32_t number = expression.nDefaultIndex;
    const std::uint16_t length = expression.iLength;
    // Both kinds of talk use the same record. A phrase travels in the text with the index left at
    // 0; an expression travels in the index with no text and a length of 0.
    EXPECT_EQ(phraseNumber, 0);
    EXPECT_EQ(sender, kMe);
    EXPECT_EQ(target, kMe);
    EXPECT_EQ(number, 104);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(expression.szMessage[0], '\0');
}

TEST_F(TableSeats, OperationButtonsAndTheDealsQuestionsAnswerThroughTheLogic)
{
    startRound({0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x05, 0x05, 0x15, 0x07, 0x17, 0x1A, 0x0A, 0x08}, 1);
    // Drops what starting the round sent, so the next check can name the complete traffic.
    sent();
    // Offered peng and hu: the bar shows, and peng goes out as 63 with type 3.
    Quillmar::CMD_S_NotifyOperate offer;
    offer.bCanPeng = 1;
    offer.bCanHu = 1;
    feed(Quillmar::ASS_NOTIFY_OPERATE, offer);
    ASSERT_TRUE(node("OperatePanel")->isVisible());
    ASSERT_TRUE(app().tap(node("btnPeng")));
    app().runFrame();
    EXPECT_FALSE(node("OperatePanel")->isVisible());
    auto messages = sent();
    // Asserted so that messages[0] below is known to exist.
    ASSERT_EQ(ids(messages), "180/63");
    Quillmar::CMD_C_UserOperate operate;
    ASSERT_TRUE(Quillmar::ReadRecord(messages[0].body.data(), messages[0].body.size(), operate));
    // The cast gives the macro a temporary copy to bind to instead of the record's own field.
    EXPECT_EQ(static_cast<std::int32_t>(operate.iOperateType), Quillmar::OPERATE_PENG);
    // A second press of a closed offer sends nothing.
    table->onShowOperateBtnCallback(false, true, false);
    ASSERT_TRUE(app().tap(node("btnPeng")));
    app().runFrame();
    EXPECT_EQ(ids(sent()), "");

    // Bao-jing: both buttons hide, the answer goes out.
    Quillmar::CMD_S_NotifyBaoJing ask;
    // The question names this client's own seat.
    ask.bSeatNo = kMySeat;
    feed(Quillmar::ASS_NOTIFY_BAO_JING, ask);
    ASSERT_TRUE(node("btnBaoJing1")->isVisible());
    ASSERT_TRUE(app().tap(node("btnBaoJing1")));
    app().runFrame();
    EXPECT_FALSE(node("btnBaoJing0")->isVisible());
    EXPECT_FALSE(node("btnBaoJing1")->isVisible());
    messages = sent();
    ASSERT_EQ(ids(messages), "180/65");
    // The second byte of the body is the choice, 1 for btnBaoJing1.
    EXPECT_EQ(messages[0].body[1], 1);
}

TEST_F(TableSeats, FanPaiQuestionDuringTheDeal)
{
    Quillmar::CMD_S_GameBegin begin;
    // The banker is seat 1, another player than this client, which makes this client one of those
    // asked once the banker accepts.
    begin.bBankerSeat = 1;
    feed(Quillmar::ASS_GAME_BEGIN, begin);
    feed(Quillmar::ASS_SEND_CARD, dealRecord(kMySeat, {0x01, 0x02}));
    sent();
    // The banker accepted he-pai: the others are asked fan-pai.
    Quillmar::CMD_S_HePai he;
    he.bSeatNo = 1;
    he.bFlag = 1;
    feed(Quillmar::ASS_HE_PAI, he);
    auto* dialog = table->getChildByName(Quillmar::GameHePaiDialog::kName);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChildByName("HePaiPanel2")->isVisible());
    EXPECT_FALSE(dialog->findChildByName("HePaiPanel1")->isVisible());
    // The button is looked up inside the visible panel, so the tap can't land on one of the same
    // name elsewhere in the dialog.
    ASSERT_TRUE(app().tap(dialog->findChildByName("HePaiPanel2")->findChildByName("btnConfirm")));
    app().runFrame();
    // Answering takes the dialog off the table. Look it up by name again from here on, because the
    // earlier pointer may no longer be valid.
    EXPECT_EQ(table->getChildByName(Quillmar::GameHePaiDialog::kName), nullptr);
    const auto messages = sent();
    ASSERT_EQ(ids(messages), "180/53");
    // The whole body is compared: the seat that answers, then 1 for the confirmation.
    EXPECT_EQ(messages[0].body, (Bytes{kMySeat, 1}));
    // The he-pai buttons stay hidden: nothing in the client shows them.
    EXPECT_FALSE(node("btnHePai")->isVisible());
    EXPECT_FALSE(node("btnNoHePai")->isVisible());
}

TEST_F(TableSeats, LeavingTheTable)
{
    std::vector<int> lobby;
    int logins = 0;
    // The exits are static, so they are replaced with recorders: lobby keeps the type passed on
    // each return, logins counts the returns to the login screen.
    Quillmar::GameTableExits::setReturnToLobby([&](int type) { lobby.push_back(type); });
    Quillmar::GameTableExits::setReturnToLogin([&] { ++logins; });
    // Looks the prompt up afresh at each use, because every exit below opens its own. It gives
    // null when the running scene has no prompt.
    auto prompt = [] {
        return dynamic_cast<QM::GamePromptLayer*>(
            app().director().getRunningScene()->getChildByTag(QM::GamePromptLayer::kTag));
    };
    // Code 2 (the seat was taken away) and 0 leave at once; 1 asks first.
    table->onLeaveTableCallback(2);
    table->onLeaveTableCallback(0);
    // The lobby type is not the leave code: code 2 returns with type 1, and code 0 with type 0.
    EXPECT_EQ(lobby, (std::vector<int>{1, 0}));
    table->onLeaveTableCallback(1);
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->getPromptText()->getString(), "游戏正在进行中，确定退出？");
    ASSERT_TRUE(app().tap(prompt()->findChildByName("Button_sure2")));
    app().runFor(0.3);
    // Confirming the question for code 1 adds a return of type 1. Nothing was added while the
    // prompt was open.
    EXPECT_EQ(lobby, (std::vector<int>{1, 0, 1}));
    // The dissolved room: a prompt, then back to the lobby.
    table->onDismissRoomCallback();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->getPromptText()->getString(), "房间已解散！");
    ASSERT_TRUE(app().tap(prompt()->findChildByName("Button_sure")));
    app().runFor(0.3);
    // The last entry was 1 until now, so a 0 at the back also proves that a new return was
    // recorded.
    EXPECT_EQ(lobby.back(), 0);
    // A lost connection: the logic stops, a prompt, then the login screen.
    table->onDisconnectCallback();
    EXPECT_FALSE(session->isObserver(logic)) << "the stopped logic hears the room session no more";
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->getPromptText()->getString(), "网络连接已经断开，请重新登陆！");
    // The logic has stopped already, but the login screen waits until the player confirms the
    // prompt.
    EXPECT_EQ(logins, 0);
    ASSERT_TRUE(app().tap(prompt()->findChildByName("Button_sure")));
    app().runFor(0.3);
    EXPECT_EQ(logins, 1);
    // Both recorders hold references to local variables of this test, so they must be removed
    // before it ends; a later exit would otherwise write to dead variables.
    Quillmar::GameTableExits::setReturnToLobby(nullptr);
    Quillmar::GameTableExits::setReturnToLogin(nullptr);
}

// ---- A private room -----------------------------------------------------------------------------------------------

class PrivateTable : public TableSeats
{
protected:
    static constexpr std::int32_t kOwner = 503; // logic seat 3, view seat 1
    void prepareRoom() override
    {
        // The flag is added to those already set, so the rest of the login result stays as the
        // fixture made it.
        session->loginResult.dwRoomFlags |= QM::kRoomFlagOpenRoom;
        session->WeiXinRoomInfo.totalCount = 8;
        session->WeiXinRoomInfo.ownerUserId = kOwner;
        // 0x11 shows as "连中" with "强制胡牌". Without the 0x10 bit the scoring rule is "中庄X2", which
        // the banker mark test uses.
        session->WeiXinRoomInfo.gameType = 0x11;
        // The room number on the screen and in the invitations comes from this stored setting, not
        // from the room information above.
        engine::UserDefaults::shared().setInt("Password", 654321);
    }
};

TEST_F(PrivateTable, ShowsTheRoomsInformationAndButtons)
{
    EXPECT_TRUE(node("InfoPanel")->isVisible());
    // These values are on the screen without any callback having been made by the test, so
    // prepareRoom has to supply them before the table reads them.
    EXPECT_EQ(textOf(node("txtRoomID")), "房间号:654321");
    EXPECT_EQ(textOf(node("txtGameType")), "连中");
    EXPECT_EQ(textOf(node("txtHuPaiType")), "强制胡牌");
    EXPECT_EQ(textOf(node("txtGameRound")), "局:0/8");
    EXPECT_TRUE(node("btnInviteFriend")->isVisible());
    EXPECT_FALSE(node("btnGameReady")->isVisible()) << "a private room makes the player ready itself";
    // The current round comes first, the total second.
    table->onSetGameRoundCallback(3, 8);
    EXPECT_EQ(textOf(node("txtGameRound")), "局:3/8");
    table->onSetGameTypeCallback(0);
    table->onSetHuPaiTypeCallback(0);
    EXPECT_EQ(textOf(node("txtGameType")), "中庄X2");
    EXPECT_EQ(textOf(node("txtHuPaiType")), "非强制胡牌");

    // The owner's own seat carries the owner mark, whichever seat is named.
    table->onSetRoomOwnerCallback(0);
    for (int view = 0; view < 4; ++view) {
        // The callback names seat 0, but user 503 sits at logic seat 3, so the mark is expected at
        // view seat 1 and nowhere else.
        EXPECT_EQ(seatNode(view, "img_RoomOwner")->isVisible(), view == viewOf(3)) << view;
    }
    // Unlike the seat callbacks that ignore an argument of 4, this one takes it as an order to
    // hide the mark.
    table->onSetRoomOwnerCallback(4);
    EXPECT_FALSE(seatNode(viewOf(3), "img_RoomOwner")->isVisible());
}

TEST_F(PrivateTable, BankerMarkByScoringRule)
{
    auto bankerPicture = [&](int view) {
        return static_cast<engine::ui::ImageView*>(seatNode(view, "imgBankerIcon"))->getImageName();
    };
    // "连中": a second banker round in a row shows the consecutive mark and its count.
    table->onSetBankerCallback(2, 3);
    EXPECT_TRUE(seatNode(2, "imgBankerIcon")->isVisible());
    EXPECT_EQ(bankerPicture(2), GameTableUI::kBanker2);
    EXPECT_TRUE(seatNode(2, "txtLianZhuang")->isVisible());
    EXPECT_EQ(textOf(seatNode(2, "txtLianZhuang")), "x3");
    table->onSetBankerCallback(1, 1);
    EXPECT_FALSE(seatNode(2, "imgBankerIcon")->isVisible()) << "one banker at a time";
    EXPECT_EQ(bankerPicture(1), GameTableUI::kBanker1);
    EXPECT_FALSE(seatNode(1, "txtLianZhuang")->isVisible());
    // "中庄X2": only the plain mark.
    session->WeiXinRoomInfo.gameType = 0x01;
    // No callback announced the new rule, so this passes only if the table reads the game type
    // again each time the banker is set.
    table->onSetBankerCallback(2, 3);
    EXPECT_EQ(bankerPicture(2), GameTableUI::kBanker1);
    EXPECT_FALSE(seatNode(2, "txtLianZhuang")->isVisible());
    // 255 stands for no banker here and clears the mark from every seat.
    table->onSetBankerCallback(255, 1);
    for (int view = 0; view < 4; ++view) {
        EXPECT_FALSE(seatNode(view, "imgBankerIcon")->isVisible());
    }
}

TEST_F(PrivateTable, InvitationTextsCountTheFreeSeats)
{
    struct Case
    {
        // The cases must run from most players to fewest, since removed users are not put back:
        // the case of 3 removes seat 3, and the case of 2 then removes seat 2 as well. A full
        // table expects the same tail as one free seat.
        int players; // the first seats keep their users
        const char* tail;
    } cases[] = {{4, "三缺一"}, {3, "三缺一"}, {2, "二缺二"}, {1, "一缺三"}};
    for (const Case& c : cases) {
        for (int seat = c.players; seat < 4; ++seat) {
            QM::QMUserInfoModule::getInstance()->removeUser(idAt(seat));
        }
        std::string title;
        // The content is the return value, and the title comes back through the pointer.
        const std::string content = table->invitationText(&title);
        EXPECT_EQ(title, std::string("Lumiq碰胡  房间号【654321】, ") + c.tail) << c.players;
        // The expected content starts with the whole title, so the tail occurs twice in it. The 8
        // rounds and the two rule names come from the values set in prepareRoom.
        EXPECT_EQ(content, title + " * 房间号【654321】8局,连中,强制胡牌, " + c.tail + "，速度来玩！") << c.players;
    }
}

} // namespace
