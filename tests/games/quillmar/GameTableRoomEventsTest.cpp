/*
 * Feeds room events to one table's logic and checks both outputs: the callback lines that ui
 * records and the messages the room peer receives. An event arrives as a message through deliver
 * or feed, or as a direct call of a handler or action. ui.take() and sentText() hand over what has
 * gathered since their last call, so leftovers have to be drained before the step under test. One
 * fixture seats the player at logic seat 2, the other leaves the player standing. Views are
 * counted from the player's own seat as view 0.
 */
#include "games/quillmar/GameTableLogic.h"

#include "common/util/QMConverCode.h"
#include "engine/UserDefaults.h"
#include "tests/support/TableTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The room's events as the table logic turns them into table callbacks: entering, sitting and standing up, getting
// ready, points, cut connections, chat, the private room's data, its dissolution and final tally. The room session
// delivers them from the scripted room peer where the session has a message for them.

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

using velmora::test::room::sitBody;

// Lays the chat message out in a struct and returns its raw bytes. The struct is zeroed first
// because all of it is copied out, and the zeros behind the text also end the string. The caller
// converts the text beforehand and keeps it within szMessage, since its full length is copied.
Bytes talkBody(std::int32_t sender, std::int32_t expression, const std::string& gbkText)
{
    QM::MSG_GR_RS_NormalTalk talk;
    std::memset(&talk, 0, sizeof talk);
    talk.iLength = static_cast<std::uint16_t>(gbkText.size());
    talk.dwSendID = sender;
    talk.dwTargetID = sender;
    talk.nDefaultIndex = expression;
    std::memcpy(talk.szMessage, gbkText.data(), gbkText.size());
    Bytes body(sizeof talk);
    std::memcpy(body.data(), &talk, sizeof talk);
    return body;
}

class GameTableRoomEvents : public TableTest
{
protected:
    // Writes the session's fields directly, so nothing reaches the ui until a later event reads
    // them. A test may call it again to change the owner or the rounds; setting dwRoomFlags to 0
    // leads back to an ordinary room.
    void makePrivateRoom(std::uint16_t totalRounds, std::int32_t played, std::uint32_t ownerId)
    {
        session->loginResult.dwRoomFlags = QM::kRoomFlagOpenRoom;
        session->WeiXinRoomInfo.totalCount = totalRounds;
        session->WeiXinRoomInfo.ownerUserId = ownerId;
        // The value holds two settings that are shown apart: 0x31 comes out as game type 48 (0x30)
        // and hu pai type 1.
        session->WeiXinRoomInfo.gameType = 0x31;
        session->playedRounds = played;
    }
};

// ---- Entering the table -----------------------------------------------------------------------------------------

TEST_F(GameTableRoomEvents, EnteringWithASeatRefreshesTheSeatsAndAsksForTheGame)
{
    // A sit line gives the logic seat and then its view, (seat - own seat + 4) % 4: from own seat
    // 2, seat 0 gives view 2 and seat 3 gives view 1. The button lines belong to the player's own
    // seat, so they come before seat 3's line.
    logic->doEnterGameAction();
    EXPECT_EQ(ui.take(), (Lines{"onUserSitCallback(0,2)", "onUserSitCallback(1,3)", "onUserSitCallback(2,0)",
                                "onShowQuitBtnCallback(1)", "onShowDismissBtnCallback(0)", "onShowInviteBtnCallback(1)",
                                "onUserSitCallback(3,1)"}));
    EXPECT_EQ(sentText(), (Lines{"150/1:00"}));
}

TEST_F(GameTableRoomEvents, SeatRefreshShowsReadyMarksAndTheOwnersButtons)
{
    makePrivateRoom(8, 0, kMe);
    QM::QMUserInfoModule::getInstance()->findUser(idAt(3))->userState = QM::USER_STATE_ARGEE;
    QM::QMUserInfoModule::getInstance()->findUser(kMe)->userState = QM::USER_STATE_ARGEE;
    logic->onUserSitAction();
    EXPECT_EQ(ui.take(), (Lines{"onUserSitCallback(0,2)", "onUserSitCallback(1,3)", "onUserSitCallback(2,0)",
                                "onShowReadyIconCallback(0,1)", "onShowReadyBtnCallback(0)", "onShowQuitBtnCallback(0)",
                                "onShowDismissBtnCallback(1)", "onShowInviteBtnCallback(1)", "onUserSitCallback(3,1)",
                                "onShowReadyIconCallback(1,1)"}));
    // A player in a running game may dissolve but not invite.
    makePrivateRoom(8, 0, 4242);
    // The owner is now 4242 and not the player, so the dismiss button comes from the playing state
    // and not from owning the room.
    QM::QMUserInfoModule::getInstance()->findUser(kMe)->userState = QM::USER_STATE_PLAYING;
    logic->onUserSitAction();
    const Lines lines = ui.take();
    // Indexes 3 to 5 are the button lines: the sit lines of seats 0, 1 and 2 come first, and a
    // playing user adds no ready mark in between.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 6),
              (Lines{"onShowQuitBtnCallback(0)", "onShowDismissBtnCallback(1)", "onShowInviteBtnCallback(0)"}));
}

// The player has entered the room but holds no seat, so the logic has no own seat to count views
// from.
class GameTableWithoutSeat : public TableTest
{
protected:
    bool seatUsers() const override { return false; }
    bool creationFlag() const override { return false; }
    void SetUp() override
    {
        TableTest::SetUp();
        session->ownUser().deskNo = QM::kInvalidDeskNo;
        session->ownUser().deskStation = QM::kInvalidDeskStation;
        // The player stands in the room; two others sit down at the desk.
        addUser(kMe, QM::kInvalidDeskStation, QM::USER_STATE_STAND, QM::kInvalidDeskNo);
        for (int s : {0, 1}) {
            addUser(idAt(s), QM::kInvalidDeskStation, QM::USER_STATE_STAND, QM::kInvalidDeskNo);
            deliver(102, 2, sitBody(idAt(s), kDesk, static_cast<std::uint8_t>(s), QM::USER_STATE_SIT), 50);
        }
        ui.take();
    }
};

TEST_F(GameTableWithoutSeat, EnteringSitsDownAtTheFirstFreeSeat)
{
    logic->doEnterGameAction();
    const auto sent = sentUntilMarker();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 102u);
    EXPECT_EQ(sent[0].head.bAssistantID, 2u);
    ASSERT_EQ(sent[0].body.size(), sizeof(QM::MSG_GR_S_UserSit));
    EXPECT_EQ(sent[0].body[0], kDesk);
    EXPECT_EQ(sent[0].body[1], 2) << "seats 0 and 1 are taken";
    EXPECT_EQ(sent[0].body[2], 0) << "no desk password";
    EXPECT_EQ(ui.take(), Lines{});
}

TEST_F(GameTableWithoutSeat, AnotherUsersSitShowsTheirSeat)
{
    addUser(idAt(3), QM::kInvalidDeskStation, QM::USER_STATE_STAND, QM::kInvalidDeskNo);
    deliver(102, 2, sitBody(idAt(3), kDesk, 3, QM::USER_STATE_SIT), 50);
    EXPECT_EQ(ui.take(), (Lines{"onUserSitCallback(3,3)"})) << "without a seat of its own the views are the seats";
}

TEST_F(GameTableWithoutSeat, ThePlayersOwnSitMapsTheSeatsAndGetsReady)
{
    deliver(102, 2, sitBody(kMe, kDesk, 3, QM::USER_STATE_SIT), 50);
    EXPECT_EQ(logic->getMySeatNo(), 3);
    // The views are counted from the new own seat 3: seat 0 gives (0 - 3 + 4) % 4 = 1 and seat 1
    // gives 2. Seat 2 is empty and gets no line.
    EXPECT_EQ(logic->logicToViewSeatNo(3), 0);
    EXPECT_EQ(logic->logicToViewSeatNo(0), 1);
    EXPECT_EQ(ui.take(),
              (Lines{"onUserSitCallback(0,1)", "onUserSitCallback(1,2)", "onUserSitCallback(3,0)",
                     "onShowQuitBtnCallback(1)", "onShowDismissBtnCallback(0)", "onShowInviteBtnCallback(1)"}));
    EXPECT_EQ(sentText(), (Lines{"180/1:"})) << "the player gets ready at once";
}

TEST_F(GameTableWithoutSeat, MessagesForNoSeatAreNotThePlayers)
{
    // The seat in both notices equals the player's own invalid station, so comparing the two alone
    // would take them for the player's turn and question.
    feed(ASS_OUT_CARD, CMD_S_OutCardNotify{QM::kInvalidDeskStation});
    feed(ASS_NOTIFY_BAO_JING, CMD_S_NotifyBaoJing{QM::kInvalidDeskStation});
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateNone);
    logic->sendOutCardMsg(0x01);
    logic->sendBaoJingMsg(1);
    EXPECT_EQ(sentText(), Lines{});
    const Lines lines = ui.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onSetSelfCanOutCardCallback(1)"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "onShowBaoJingBtnCallback(1)"), 0);
}

// ---- Standing up, agreeing, game start, points, cuts --------------------------------------------------------------

TEST_F(GameTableRoomEvents, AUserWhoLeavesAfterAPlayedRoundKeepsTheSeatShown)
{
    deliver(103, 4, {}, kDesk + 1); // another desk's game
    EXPECT_EQ(ui.take(), Lines{});
    deliver(103, 4, {}, kDesk);
    EXPECT_EQ(ui.take(), (Lines{"onGameStartCallback()"}));
    EXPECT_TRUE(logic->isGameHasPlayed());
    // The last value of the stand-up line is 1 because a round has been played; without one it is
    // 0, as in the tests below.
    deliver(102, 1, sitBody(idAt(0), kDesk, 0, QM::USER_STATE_STAND), 50);
    EXPECT_EQ(ui.take(), (Lines{"onUserStandUpCallback(0,2,1)"}));
}

TEST_F(GameTableRoomEvents, ThePlayerWhoLosesTheSeatLeavesAnOrdinaryTable)
{
    deliver(102, 1, sitBody(kMe, kDesk, kMySeat, QM::USER_STATE_STAND), 50);
    EXPECT_EQ(ui.take(), (Lines{"onUserStandUpCallback(2,0,0)", "onLeaveTableCallback(2)"}));
}

TEST_F(GameTableRoomEvents, ThePlayerWhoLosesTheSeatStaysAtAPrivateTable)
{
    // The room has to be private before the stand-up message arrives, because that decides whether
    // the leave callback follows the stand-up line.
    makePrivateRoom(8, 0, kMe);
    deliver(102, 1, sitBody(kMe, kDesk, kMySeat, QM::USER_STATE_STAND), 50);
    EXPECT_EQ(ui.take(), (Lines{"onUserStandUpCallback(2,0,0)"}));
}

TEST_F(GameTableRoomEvents, AgreeingShowsTheReadyMarkOutsidePlay)
{
    // The body is desk, seat and agree flag. The third message has the flag at 0 and draws
    // nothing.
    deliver(103, 3, Bytes{kDesk, 3, 1});
    deliver(103, 3, Bytes{kDesk, kMySeat, 1});
    deliver(103, 3, Bytes{kDesk, 1, 0});
    EXPECT_EQ(ui.take(),
              (Lines{"onShowReadyIconCallback(1,1)", "onShowReadyIconCallback(0,1)", "onShowReadyBtnCallback(0)"}));
    // While a round is on, only the player's own button goes.
    feed(ASS_SHOW_CARD, CMD_S_ShowCard{0x01, 0, 23});
    ui.take();
    deliver(103, 3, Bytes{kDesk, 3, 1});
    deliver(103, 3, Bytes{kDesk, kMySeat, 1});
    EXPECT_EQ(ui.take(), (Lines{"onShowReadyBtnCallback(0)"}));
    // Another desk's agree is not this table's.
    feed(ASS_ROUND_END, CMD_S_RoundEnd{});
    ui.take();
    // The round is over, so an agree for this table would draw its mark again; the desk number
    // alone keeps this one out.
    deliver(103, 3, Bytes{static_cast<std::uint8_t>(kDesk + 1), 3, 1});
    EXPECT_EQ(ui.take(), Lines{});
}

class DeskClearingTable final : public GameTableLogic
{
public:
    using GameTableLogic::GameTableLogic;
    void clearDesk() override { ++clears; }
    int clears = 0;
};

TEST_F(GameTableRoomEvents, TheFirstAgreeAfterAWaitingGameInfoClearsTheDesk)
{
    logic.reset();
    auto table = std::make_unique<DeskClearingTable>(&ui, kDesk, true);
    ui.logic = table.get();
    // The second byte is the game station. The waiting station makes the next agree clear the
    // desk, and the agree after that finds it done, so the count stays at 1.
    deliver(150, 1, Bytes{0, GS_WAIT_NEXT, 0});
    deliver(103, 3, Bytes{kDesk, 3, 1});
    deliver(103, 3, Bytes{kDesk, 1, 1});
    EXPECT_EQ(table->clears, 1);
    EXPECT_EQ(ui.take(), (Lines{"onShowReadyIconCallback(1,1)", "onShowReadyIconCallback(3,1)"}));
    // ui outlives the local table and does not own it, so the pointer is dropped before the table
    // is destroyed.
    ui.logic = nullptr;
}

TEST_F(GameTableRoomEvents, PointsAndCutConnectionsReachTheSeats)
{
    logic->I_R_M_GamePoint(nullptr, 0);
    deliver(102, 7, [] {
        QM::MSG_GR_R_UserCut cut{};
        cut.dwUserID = 503;
        cut.bDeskNO = kDesk;
        cut.bDeskStation = 3;
        Bytes b(sizeof cut);
        std::memcpy(b.data(), &cut, sizeof cut);
        return b;
    }());
    EXPECT_EQ(ui.take(), (Lines{"onSetUserScoreCallback()", "onShowUserCutIconCallback(3,1)"}));
}

TEST_F(GameTableRoomEvents, ALostRoomConnectionGoesToTheTable)
{
    // The closed connection is noticed while frames run, so the test runs them until a line
    // appears and fails if none does.
    peer.close();
    ASSERT_TRUE(frames.runUntil([&] { return !ui.lines.empty(); }));
    EXPECT_EQ(ui.take(), (Lines{"onDisconnectCallback()"}));
}

// ---- Chat -------------------------------------------------------------------------------------------------------

TEST_F(GameTableRoomEvents, ChatFromAUserAtTheTableShowsOnTheirSeat)
{
    // Each message from a seated user gives two lines, expression and then text, even when the
    // expression is 0 or the text empty.
    deliver(150, 4, talkBody(idAt(3), 0, "Chat_3"));
    deliver(150, 4, talkBody(idAt(0), 105, ""));
    // Text travels in GB2312 and is shown in UTF-8, so it must survive both conversions unchanged.
    deliver(150, 4, talkBody(idAt(1), 0, QM::QMConverCode::Utf8ToGB2312("你好")));
    deliver(150, 4, talkBody(9999, 101, "Chat_1")); // not at the table
    EXPECT_EQ(ui.take(), (Lines{"onShowUserExpressActionCallback(1,0)", "onChatCallback(1,Chat_3)",
                                "onShowUserExpressActionCallback(2,105)", "onChatCallback(2,)",
                                "onShowUserExpressActionCallback(3,0)", "onChatCallback(3,你好)"}));
}

// ---- The private room -------------------------------------------------------------------------------------------

TEST_F(GameTableRoomEvents, PrivateRoomDataShowsItsRulesNumberAndRound)
{
    makePrivateRoom(8, 2, kMe);
    // The room number is read from the shared defaults. Removing it afterwards keeps it out of
    // other tests and prepares the second half, where the number shown falls back to 0.
    engine::UserDefaults::shared().setInt("Password", 123456);
    logic->I_R_M_WeiXinGetRoom();
    engine::UserDefaults::shared().remove("Password");
    EXPECT_EQ(ui.take(), (Lines{"onSetGameTypeCallback(48)", "onSetHuPaiTypeCallback(1)", "onSetRoomIDCallback(123456)",
                                "onSetGameRoundCallback(3,8)"}));
    logic->I_R_M_WeiXinGetRoom();
    EXPECT_EQ(ui.take()[2], "onSetRoomIDCallback(0)") << "no room number kept";
    makePrivateRoom(8, 8, kMe);
    // With 8 of 8 rounds played the next one would be 9, which is held at the total.
    feed(ASS_GAME_BEGIN, CMD_S_GameBegin{0, 1});
    EXPECT_EQ(ui.take().back(), "onSetGameRoundCallback(8,8)") << "the round shown never passes the total";
}

TEST_F(GameTableRoomEvents, ADissolvedRoomIsToldToTheTable)
{
    logic->I_R_M_QustionDisMissRoomResult(false);
    EXPECT_EQ(ui.take(), Lines{});
    logic->I_R_M_QustionDisMissRoomResult(true);
    EXPECT_EQ(ui.take(), (Lines{"onDismissRoomCallback()", "onSetUserScoreCallback()"}));
}

TEST_F(GameTableRoomEvents, TheFinalTallyFillsTheFinishData)
{
    makePrivateRoom(8, 8, static_cast<std::uint32_t>(idAt(3)));
    CMD_S_RoomFinish finish;
    finish.bHuCount[2] = 5;
    finish.bBankerCount[0] = 3;
    finish.bPaoCount[1] = 2;
    finish.iTotalScore[2] = 120;
    finish.iTotalScore[3] = -40;
    Bytes body = bodyOf(finish);
    // The short body has to come first: once a full tally has filled the data, bMySeat could no
    // longer show that a later one was refused.
    body.pop_back();
    logic->I_R_M_OpenRoomFinish(body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(ui.take(), (Lines{"onSetUserScoreCallback()"}));
    EXPECT_EQ(logic->m_FinishData.bMySeat, kNoSeat) << "a short tally fills nothing";

    body = bodyOf(finish);
    logic->I_R_M_OpenRoomFinish(body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(ui.take(), (Lines{"onSetUserScoreCallback()"}));
    const CFinishEndData& data = logic->m_FinishData;
    EXPECT_EQ(data.bMySeat, kMySeat);
    EXPECT_EQ(data.bOwnerSeat, 3);
    EXPECT_EQ(data.bBoy[kMySeat], 1);
    EXPECT_EQ(data.bBoy[0], 0);
    EXPECT_STREQ(data.szNickName[3], "nick503");
    EXPECT_EQ(data.bHuCount[2], 5);
    EXPECT_EQ(data.bBankerCount[0], 3);
    EXPECT_EQ(data.bPaoCount[1], 2);
    EXPECT_EQ(data.iTotalScore[2], 120);
    EXPECT_EQ(data.iTotalScore[3], -40);
}

TEST_F(GameTableRoomEvents, ThePrivateRoomsLastRoundFillsTheFinishSeats)
{
    makePrivateRoom(2, 0, kMe);
    // Each round end in a private room adds one to playedRounds. The first gives 1 of 2 and leaves
    // the finish data alone; the second reaches the total and fills it.
    feed(ASS_ROUND_END, CMD_S_RoundEnd{});
    EXPECT_EQ(session->playedRounds, 1);
    EXPECT_EQ(logic->m_FinishData.bMySeat, kNoSeat);
    feed(ASS_ROUND_END, CMD_S_RoundEnd{});
    EXPECT_EQ(session->playedRounds, 2);
    EXPECT_EQ(logic->m_FinishData.bMySeat, kMySeat);
    EXPECT_EQ(logic->m_FinishData.bOwnerSeat, kMySeat);
    EXPECT_STREQ(logic->m_FinishData.szNickName[1], "nick501");
    // An ordinary room counts no rounds.
    session->loginResult.dwRoomFlags = 0;
    feed(ASS_ROUND_END, CMD_S_RoundEnd{});
    EXPECT_EQ(session->playedRounds, 2);
}

// ---- The queue --------------------------------------------------------------------------------------------------

TEST_F(GameTableRoomEvents, AQueueSeatMapsTheSeatsAndAsksForTheGame)
{
    // The queue moves the player to seat 1 of desk 7 with two others.
    constexpr std::uint8_t kQueueDesk = 7;
    const std::int32_t ids[3] = {700, kMe, 702};
    for (std::uint8_t s = 0; s < 3; ++s) {
        addUser(ids[s], s, QM::USER_STATE_SIT, kQueueDesk);
    }
    QM::QUEUE_USER_SIT_RESULT entries[3] = {{700, 0}, {kMe, 1}, {702, 2}};
    std::vector<QM::QUEUE_USER_SIT_RESULT*> seated = {&entries[0], &entries[1], &entries[2]};
    logic->I_R_M_QueueUserSit(kQueueDesk, seated);
    EXPECT_EQ(logic->getDeskNo(), kQueueDesk);
    EXPECT_EQ(logic->getMySeatNo(), 1);
    // Own seat 1 shifts the views: seat 0 gives (0 - 1 + 4) % 4 = 3 and seat 2 gives 1. Seat 3 is
    // empty and has no line.
    EXPECT_EQ(logic->logicToViewSeatNo(1), 0);
    EXPECT_EQ(ui.take(),
              (Lines{"onUserSitCallback(0,3)", "onUserSitCallback(1,0)", "onShowQuitBtnCallback(1)",
                     "onShowDismissBtnCallback(0)", "onShowInviteBtnCallback(1)", "onUserSitCallback(2,1)"}));
    EXPECT_EQ(sentText(), (Lines{"150/1:00"}));
}

} // namespace
