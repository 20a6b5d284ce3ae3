/*
 * Feeds server messages into the table logic of one player and compares the recorded screen
 * callbacks, sounds, sent bytes and the logic's own fields with what the message should cause. The
 * first test plays one long round in which each step builds on the hands, rows, groups and scores
 * left by the steps before it. The later tests start from a fixed table in the middle of a round
 * and feed single messages, some of them from parameter lists of wrong lengths, values outside
 * their bounds and peng variants. Taking a recorder's lines also empties it, so an expectation
 * covers only what happened since the last take.
 */
#include "games/quillmar/GameTableLogic.h"

#include "tests/support/TableTestSupport.h"

#include "base/QMLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One round of the card game as the room server sends it, seen from the player at logic seat 2 (the banker): the
// deal, the shown card, a kan laid down, a peng by seat 1 that leaves its card in the provider's row, a chi with a bi,
// the peng completed when its card turns up again, a pao, a sao and the round end. Each step checks the table's
// callbacks in order and what went on the wire. Views: logic 0 -> 2, 1 -> 3, 2 -> 0, 3 -> 1.

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

class GameTableRound : public TableTest
{};

// The round is one test because no step stands alone: the hand counts and running scores at the
// end are the sum of the messages before. A view seat is (logic seat + 2) % 4 here, which puts the
// player, logic seat 2, at view 0. Removing or moving a message shifts the expectations after it.
TEST_F(GameTableRound, FollowsARoundMessageByMessage)
{
    // 50: the player is the banker for the first time.
    deliverGame(ASS_GAME_BEGIN, CMD_S_GameBegin{kMySeat, 1});
    // The lines that carry a score run through the logic seats 0 to 3, so their view seats appear
    // as 2, 3, 0, 1. The ready icons at the top are cleared in view order instead. The 80 is the
    // undealt deck.
    EXPECT_EQ(ui.take(),
              (Lines{"onShowReadyBtnCallback(0)", "onShowReadyIconCallback(0,0)", "onShowReadyIconCallback(1,0)",
                     "onShowReadyIconCallback(2,0)", "onShowReadyIconCallback(3,0)", "onShowInviteBtnCallback(0)",
                     "onSetUserScoreCallback()", "onSetBackCardCountCallback(80,1)", "onSetBankerCallback(0,1)",
                     "onSetRoomOwnerCallback(0)", "onSetRoundScoreCallbak(2,0)", "onShowReadyIconCallback(2,0)",
                     "onSetRoundScoreCallbak(3,0)", "onShowReadyIconCallback(3,0)", "onSetRoundScoreCallbak(0,0)",
                     "onShowReadyIconCallback(0,0)", "onSetRoundScoreCallbak(1,0)", "onShowReadyIconCallback(1,0)"}));
    EXPECT_EQ(logic->bGameStation, GS_SEND_CARD);
    EXPECT_EQ(logic->bBankerSeat, kMySeat);
    EXPECT_TRUE(logic->isGameHasPlayed());

    // 51: the player's 14 cards; the other seats' counts with 0 bytes.
    deliverGame(ASS_SEND_CARD, dealRecord(kMySeat, {0x02, 0x03, 0x04, 0x05, 0x06, 0x12, 0x13, 0x16, 0x18, 0x19, 0x19,
                                                    0x19, 0x1A, 0x1A}));
    // The cards come back sorted by low nibble and then by high nibble, so 12 follows 02 although
    // the server sent it sixth. The list has fifteen places; the banker holds 14 cards before the
    // shown one joins, so the last place is 00.
    EXPECT_EQ(ui.take(), (Lines{"onShowReadyIconCallback(0,0)", "onShowReadyIconCallback(1,0)",
                                "onShowReadyIconCallback(2,0)", "onShowReadyIconCallback(3,0)",
                                "onDealSendCardCallback(02 12 03 13 04 05 06 16 18 19 19 19 1a 1a 00)"}));
    // Cards with the same low nibble share a column, as 02 and 12 do, and the columns run in
    // rising order of that nibble.
    const std::string dealt = "[02 12][03 13][04][05][06 16][18][19 19 19][1a 1a]";
    EXPECT_EQ(columnsOf(kMySeat), dealt);
    for (int s : {0, 1, 3}) {
        EXPECT_EQ(logic->m_GameLogic.bHandCount[s], 14);
        EXPECT_EQ(columnsOf(s), "") << "the other seats' concealed cards are unknown";
    }

    // The deal animation ends: the banker declines he-pai at once.
    logic->onSendCardAniOver();
    // The hand is drawn only now, after the animation; the deal message itself asked for the
    // animation and nothing more. The answer goes out without a click: message 52 with the
    // player's seat 2 and a 0 for declining.
    EXPECT_EQ(ui.take(), (Lines{"onShowUserArrowCallback(0,1)", "onShowHandCardCallback(" + dealt + ")"}));
    EXPECT_EQ(sentText(), (Lines{"180/52:02 00"}));
    deliverGame(ASS_HE_PAI, CMD_S_HePai{kMySeat, 0});
    EXPECT_EQ(ui.take(), Lines{});

    // 54: the banker shows its fifteenth card; 55: it joins the banker's hand.
    deliverGame(ASS_SHOW_CARD, CMD_S_ShowCard{0x0A, kMySeat, 23});
    // The count of 23 is 80 cards less four hands of 14 and the shown card. The columns are still
    // those of the deal, because the shown card enters the hand with the next message and not with
    // this one.
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onShowReadyIconCallback(#,0)", "onShowUserArrowCallback(#,0)",
                                              "onClearUserDiscardCardCallback(#)"}),
                                 {"onClearSendCardActionCallback()", "onSetBackCardCountCallback(23,1)",
                                  "onNTShowCardCallback(0,0a)", "onShowUserArrowCallback(0,1)",
                                  "onShowHandCardCallback(" + dealt + ")"}}));
    EXPECT_EQ(logic->bGameStation, GS_PLAYING);
    deliverGame(ASS_SHOW_CARD_OVER, CMD_S_ShowCardOver{0x0A, kMySeat});
    // 0a shares its low nibble with the pair 1a 1a, so it joins that column, in front of the pair,
    // instead of opening a new one.
    const std::string fifteen = "[02 12][03 13][04][05][06 16][18][19 19 19][0a 1a 1a]";
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onShowReadyIconCallback(#,0)", "onClearUserDiscardCardCallback(#)"}),
                                 {"onNTShowCardOverCallback(0,0a)", "onShowHandCardCallback(" + fifteen + ")"}}));
    EXPECT_EQ(logic->m_GameLogic.bHandCount[kMySeat], 15);

    // 56 and 57: the server lays down the player's kan of 玖 and books its payments.
    deliverGame(ASS_SYSTEM_LK_RESULT, kanResult(kMySeat, 0x19));
    // The three 19s leave the hand in the same message that creates the group. A kan of the
    // player's own seat is drawn with two backs (00) and one open face; ff marks the unused fourth
    // place, and 100 is the group's type.
    EXPECT_EQ(ui.take(),
              (Lines{"doDeleteSelfHandCardCallback(19 19 19)", "onDrawShowCardListCallback(0,[00 00 19 ff],100)"}));
    EXPECT_EQ(columnsOf(kMySeat), "[02 12][03 13][04][05][06 16][18][0a 1a 1a]");
    CMD_S_SystemLKScore kanScore;
    // The payments sum to zero: three seats pay 1 and the player gets 3. The callback lists the
    // view seats, then this payment, then the running totals, both by logic seat. The totals equal
    // the payment here because it is the first one of the round.
    setScores(kanScore, -1, -1, 3, -1);
    deliverGame(ASS_SYSTEM_LK_SCORE, kanScore);
    EXPECT_EQ(ui.take(), (Lines{"onShowSystemRltScoreCallback(2 3 0 1,-1 -1 3 -1,-1 -1 3 -1)"}));

    // 60: the player plays; a second card for the same turn is not sent.
    deliverGame(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat});
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onShowUserArrowCallback(#,0)", "onClearUserDiscardCardCallback(#)"}),
                                 {"onSetSelfCanOutCardCallback(0)", "onShowOperateBtnCallback(0,0,0)",
                                  "onShowUserArrowCallback(0,1)", "onSetSelfCanOutCardCallback(1)"}}));
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateOutCard);
    // The first call sends the card and closes the turn, so the second finds nothing to answer.
    // Without that a double click would play two cards. The card stays in the hand until the
    // server's result arrives, which is what deletes it.
    logic->sendOutCardMsg(0x0A);
    logic->sendOutCardMsg(0x12);
    EXPECT_EQ(sentText(), (Lines{"180/60:0a 02 00"}));
    audio.take();
    deliverGame(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x0A, kMySeat, 0});
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                                 {"onSetSelfCanOutCardCallback(0)", "onShowOperateBtnCallback(0,0,0)",
                                  "doDeleteSelfHandCardCallback(0a)", "onUserOutCardRltCallback(0,0a)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playOutCard(0a,1)"}));

    // 59: nobody takes it; seat 3 turns up 柒... then seat 0 turns up 壹.
    deliverGame(ASS_SEND_ONE_CARD, turnUpRecord(0x0A, kMySeat, 0x07, 3, 22, 0));
    // One message settles two cards: 0a, which nobody took, flies to the row of the player who
    // played it, and 07 is turned up in front of seat 3. The flight line names the logic seat
    // first and then the view seat.
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onShowUserArrowCallback(#,0)", "onClearUserDiscardCardCallback(#)"}),
                                 kCloseChoices,
                                 {"onShowOutCardActionCallback(2,0,0a)", "onShowSendOneCardCallback(1,07,1)",
                                  "onShowUserArrowCallback(1,1)", "onSetBackCardCountCallback(22,1)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playOutCard(07,0)", "playTakeCard()"}));
    // The row is drawn only when the animation reports back with the same seat and view; the
    // turn-up message alone leads to the flight and not to a redrawn row.
    logic->doUpdateUserOutCard(kMySeat, 0); // the flight landed
    EXPECT_EQ(ui.take(), (Lines{"onDrawOutCardListCallback(0,0a)"}));
    deliverGame(ASS_SEND_ONE_CARD, turnUpRecord(0x07, 3, 0x11, 0, 21, 0));
    ui.take();
    audio.take();

    // 63: seat 1 pengs the 壹 turned up in front of seat 0. The server leaves the count to the client, and 壹 is seen
    // nowhere else: the group shows two cards and the third goes to seat 0's row.
    CMD_S_OperateResult peng = pengResult(1, 0, 0x11, 2);
    peng.bPengLevel = 2;
    deliverGame(ASS_USER_OPERATE, peng);
    // The group flies to its place with three faces whatever its count is. The count of two shows
    // only in the drawing after the landing, [11 11 ff ff], while the third 11 makes its own
    // flight to seat 0's row. The payment is zero, so the totals stay as the kan left them.
    EXPECT_EQ(
        ui.take(),
        concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                kCloseChoices,
                {"onShowOutCardActionCallback(0,2,11)", "onShowShowCardActionCallback(1,3,[11 11 11 ff])",
                 "onShowOperateAnimateCallback(3,3)", "onShowSystemRltScoreCallback(2 3 0 1,0 0 0 0,-1 -1 3 -1)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playPeng(0)"}));
    logic->doUpdateUserShowCard(1, 3);
    EXPECT_EQ(ui.take(), (Lines{"onDrawShowCardListCallback(3,[11 11 ff ff],3)"}));
    // Only the two cards from the hand count: 14 - 2 = 12. The third came from seat 0's turn-up
    // and was in nobody's hand.
    EXPECT_EQ(logic->m_GameLogic.bHandCount[1], 12);
    EXPECT_EQ(logic->bDiscardCount[0], 1);

    // Seat 1 plays 肆 and the player, next in turn, is offered a chi.
    deliverGame(ASS_OUT_CARD, CMD_S_OutCardNotify{1});
    deliverGame(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x04, 1, 0});
    ui.take();
    EXPECT_EQ(audio.take(), (Lines{"playOutCard(04,0)"}));
    deliverGame(ASS_NOTIFY_OPERATE, CMD_S_NotifyOperate{1, 0, 0});
    EXPECT_EQ(ui.take(), (Lines{"onShowOperateBtnCallback(1,0,0)"}));

    // The player's hand 2 3 4 5 6 takes 4 as 2-3-4 with the bi 4-5-6, or as 4-5-6 with the bi 2-3-4.
    logic->sendOperateMsg(OPERATE_CHI);
    EXPECT_EQ(ui.take(), (Lines{"onShowWantEatCardListCallbcak(2,[02 03 04][04 05 06])"}));
    logic->doSelectWantEatCardListEvent(1, 0);
    EXPECT_EQ(ui.take(), (Lines{"onShowCompareCardList1Callback(1,[04 05 06])"}));
    logic->doSelectWantEatCardListEvent(2, 0);
    EXPECT_EQ(ui.take(), (Lines{"onHideAllWantEatCardListCallback()", "onShowOperateBtnCallback(0,0,0)"}));
    logic->doSelectWantEatCardListEvent(2, 0); // a second click sends nothing more
    // The 19 bytes are the seat 02, the card 04, the type as a little-endian 32-bit 2, the number
    // of combinations 02, and three combinations of four bytes. A plain run is given by its centre
    // card in the fourth byte: 03 stands for 2-3-4 and 05 for 4-5-6. The third combination is
    // unused and stays zero.
    EXPECT_EQ(sentText(), (Lines{"180/63:02 04 02 00 00 00 02 00 00 00 03 00 00 00 05 00 00 00 00"}));

    CMD_S_OperateResult chi;
    chi.bSeatNo = kMySeat;
    chi.bProvideSeat = 1;
    chi.bOperateCard = 0x04;
    chi.iOperateType = OPERATE_CHI;
    chi.bEatCount = 2;
    chi.EatCard[0] = run(0x03);
    chi.EatCard[1] = run(0x05);
    // Two runs hold six cards, but one of the 4s is the card seat 1 played, so five leave the
    // hand. The list names them one by one, and the hand goes from 11 to 6.
    chi.bRemoveCount = 5;
    const std::uint8_t removed[] = {0x02, 0x03, 0x04, 0x05, 0x06};
    std::copy(std::begin(removed), std::end(removed), chi.bRemoveList);
    deliverGame(ASS_USER_OPERATE, chi);
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                                 kCloseChoices,
                                 {"doDeleteSelfHandCardCallback(02 03 04 05 06)",
                                  "onShowShowCardActionCallback(2,0,[02 03 04 ff][04 05 06 ff])",
                                  "onShowOperateAnimateCallback(0,2)",
                                  "onShowSystemRltScoreCallback(2 3 0 1,0 0 0 0,-1 -1 3 -1)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playChiLuo(1)"}));
    EXPECT_EQ(columnsOf(kMySeat), "[12][13][16][18][1a 1a]");
    logic->doUpdateUserShowCard(kMySeat, 0);
    // One chi message adds two groups, each with type 2. The taken 04 is drawn last in its run,
    // which turns 4-5-6 into 05 06 04; the first run ends with 04 anyway.
    EXPECT_EQ(ui.take(), (Lines{"onDrawShowCardListCallback(0,[00 00 19 ff][02 03 04 ff][05 06 04 ff],100 2 2)"}));

    // The player plays 捌; seat 3 turns up the last 壹, which nobody takes.
    deliverGame(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat});
    logic->sendOutCardMsg(0x18);
    EXPECT_EQ(sentText(), (Lines{"180/60:18 02 00"}));
    deliverGame(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x18, kMySeat, 0});
    deliverGame(ASS_SEND_ONE_CARD, turnUpRecord(0x18, kMySeat, 0x11, 3, 20, 0));
    ui.take();
    audio.take();

    // 59: that 壹 goes to seat 3's row: seat 1's peng shows all three cards and seat 0's row gives its 壹 back.
    deliverGame(ASS_SEND_ONE_CARD, turnUpRecord(0x11, 3, 0x19, 0, 19, 0));
    // The fourth 11 now lies in seat 3's row, so the taken card no longer has to be kept in view
    // by seat 0's row. The peng goes from two cards to three and seat 0's row is redrawn empty,
    // which keeps the number of visible 11s right.
    EXPECT_EQ(ui.take(),
              concat({forEachSeat({"onShowUserArrowCallback(#,0)", "onClearUserDiscardCardCallback(#)"}),
                      kCloseChoices,
                      {"onShowOutCardActionCallback(3,1,11)", "onDrawShowCardListCallback(3,[11 11 11 ff],3)",
                       "onDrawOutCardListCallback(2,)", "onShowSendOneCardCallback(2,19,1)",
                       "onShowUserArrowCallback(2,1)", "onSetBackCardCountCallback(19,1)"}}));
    EXPECT_EQ(logic->m_GameLogic.m_OperateCard[1].ElementAt(0).bCardCount, 3);
    EXPECT_EQ(logic->bDiscardCount[0], 0);

    // 58: the 玖 turned up in front of seat 0 completes the player's kan to a pao.
    CMD_S_SystemWPTResult pao;
    // The message grows a group that exists: iGroupIndex 0 names the kan, and bCardCount 0 says
    // that no card leaves the hand, since the three 19s were laid down earlier and the fourth is
    // the turned-up one. Running totals become -1 - 2 = -3 and 3 + 6 = 9.
    pao.bSeatNo = kMySeat;
    pao.iOperateType = OPERATE_PAO;
    pao.bCardCount = 0;
    pao.bOperateCard = 0x19;
    pao.iGroupIndex = 0;
    setScores(pao, -2, -2, 6, -2);
    audio.take();
    deliverGame(ASS_SYSTEM_WPT_RESULT, pao);
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                                 kCloseChoices,
                                 {"onDrawShowCardListCallback(0,[19 19 19 19][02 03 04 ff][05 06 04 ff],103 2 2)",
                                  "onSetBackCardCountCallback(19,1)", "onShowOperateAnimateCallback(0,103)",
                                  "onShowSystemRltScoreCallback(2 3 0 1,-2 -2 6 -2,-3 -3 9 -3)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playPao(1)"}));

    // 59 face down in front of the player, then 58: the player's own 拾 makes a sao with its pair.
    deliverGame(ASS_SEND_ONE_CARD, turnUpRecord(0, kNoSeat, 0x1A, kMySeat, 18, 1));
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onShowUserArrowCallback(#,0)", "onClearUserDiscardCardCallback(#)"}),
                                 kCloseChoices,
                                 {"onShowSendOneCardCallback(0,1a,0)", "onShowUserArrowCallback(0,1)",
                                  "onSetBackCardCountCallback(18,1)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playTakeCard()"})) << "a face-down card is not spoken";
    CMD_S_SystemWPTResult sao;
    sao.bSeatNo = kMySeat;
    sao.iOperateType = OPERATE_SAO;
    // Two cards come from the hand and the third is the turned-up bOperateCard, so the group has
    // three. Index -1 asks for a new group instead of growing one.
    sao.bCardCount = 2;
    sao.bCardList[0] = sao.bCardList[1] = 0x1A;
    sao.bOperateCard = 0x1A;
    sao.iGroupIndex = -1;
    sao.bWeiLevel = 2;
    setScores(sao, -1, -1, 3, -1);
    deliverGame(ASS_SYSTEM_WPT_RESULT, sao);
    EXPECT_EQ(ui.take(),
              concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                      kCloseChoices,
                      {"doDeleteSelfHandCardCallback(1a 1a)", "onShowShowCardActionCallback(2,0,[00 00 1a ff])",
                       "onSetBackCardCountCallback(18,1)", "onShowOperateAnimateCallback(0,102)",
                       "onShowSystemRltScoreCallback(2 3 0 1,-1 -1 3 -1,-4 -4 12 -4)"}}));
    EXPECT_EQ(audio.take(), (Lines{"playWei(1)"}));
    EXPECT_EQ(columnsOf(kMySeat), "[12][13][16]");

    // 67: the player wins with a 煨胡.
    CMD_S_RoundEnd end;
    end.bZiMo = 1;
    end.bHuCard = 0x1A;
    end.bWinSeat = kMySeat;
    end.bProvideSeat = kMySeat;
    end.iHuType = HU_WEI;
    setScores(end, -10, -10, 30, -10);
    deliverGame(ASS_ROUND_END, end);
    EXPECT_EQ(ui.take(), concat({kCloseChoices, {"onSetUserScoreCallback()", "onShowGameRoundEndCallback(2)"}}));
    EXPECT_EQ(logic->bGameStation, GS_FREE);

    ASSERT_TRUE(ui.lastRoundEnd.has_value());
    const CRoundEndData& data = *ui.lastRoundEnd;
    // The round-end record is filled from the table as it stands, so it shows what the messages
    // above built up, plus the winner and the scores that came with the message. The provider's
    // view seat is blanked by bZiMo, although the message names seat 2 as provider.
    EXPECT_EQ(data.bBankerSeat, kMySeat);
    EXPECT_EQ(data.bWinViewSeat, 0);
    EXPECT_EQ(data.bProvideViewSeat, kNoSeat) << "a self-drawn win has no provider";
    EXPECT_EQ(data.iHuType, HU_WEI);
    EXPECT_EQ(data.iScore[2], 30);
    EXPECT_EQ(columnsText(data.bHandCard[kMySeat]), "[12][13][16]");
    // Four groups: the kan grown to a pao, the two runs of the one chi, and the sao. Here the
    // faces are open and in order: the sao is 1a 1a 1a and not two backs, and the second run reads
    // 04 05 06 again.
    EXPECT_EQ(data.bGroupCount[kMySeat], 4);
    EXPECT_EQ(groupsText(data.bGroupCard[kMySeat], 4), "[19 19 19 19][02 03 04 ff][04 05 06 ff][1a 1a 1a ff]");
    EXPECT_EQ(data.iGroupType[kMySeat][3], OPERATE_SAO);
    EXPECT_EQ(data.bGroupCount[1], 1);
    EXPECT_EQ(groupsText(data.bGroupCard[1], 1), "[11 11 11 ff]");

    // The table at the end of the round.
    EXPECT_EQ(logic->iTotalScore[kMySeat], 12);
    EXPECT_EQ(logic->iTotalScore[0], -4);
    // Seat 1 loses two cards to its peng and one to its play: 14 - 2 - 1 = 11. The player has 14 +
    // 1 shown - 3 kan - 1 - 5 chi - 1 - 2 sao = 3. Seats 0 and 3 keep 14, because a turned-up card
    // comes from the deck and not from a hand.
    const std::uint8_t counts[kSeatCount] = {14, 11, 3, 14};
    for (int s = 0; s < kSeatCount; ++s) {
        EXPECT_EQ(logic->m_GameLogic.bHandCount[s], counts[s]) << "seat " << s;
    }
    EXPECT_EQ(hexList(logic->bDiscardList[kMySeat], logic->bDiscardCount[kMySeat]), "0a 18");
    EXPECT_EQ(hexList(logic->bDiscardList[3], logic->bDiscardCount[3]), "07 11");

    // Nothing can be answered after the round end.
    logic->sendOutCardMsg(0x12);
    logic->sendOperateMsg(OPERATE_GUO);
    EXPECT_EQ(sentText(), Lines{});
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Messages one by one, fed straight into the logic as the room session hands them over
// ---------------------------------------------------------------------------------------------------------------------

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

// A table in play: seat 0 is the banker and holds the shown 壹 among 14 unknown cards, the player (seat 2) holds
// 2 3 4 4 肆 肆 5 6 9 and a kan of 柒 on the table, seat 1 holds 13 unknown cards (it played 8), seat 3 none (all its
// cards are in groups); seat 1's row holds 8, seat 3's row is full (38 cards).
class GameTableMessages : public TableTest
{
protected:
    // The messages are fed in the order of a real round, because each needs the table the one
    // before leaves: the deal needs a begun game, the shown card needs a hand to join, and the kan
    // needs its three cards in the hand.
    void SetUp() override
    {
        TableTest::SetUp();
        feed(ASS_GAME_BEGIN, CMD_S_GameBegin{0, 1});
        // Twelve cards are dealt to the player, and the kan of 17 below takes three, which leaves
        // nine. Seat 3's count is set to zero so that the bound tests have a hand from which
        // nothing can be removed.
        CMD_S_SendCard deal =
            dealRecord(kMySeat, {0x02, 0x03, 0x04, 0x04, 0x05, 0x06, 0x14, 0x14, 0x17, 0x17, 0x17, 0x09});
        deal.bCardCount[3] = 0;
        feed(ASS_SEND_CARD, deal);
        feed(ASS_SHOW_CARD, CMD_S_ShowCard{0x01, 0, 23});
        feed(ASS_SHOW_CARD_OVER, CMD_S_ShowCardOver{0x01, 0});
        feed(ASS_SYSTEM_LK_RESULT, kanResult(kMySeat, 0x17));
        feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x08, 1, 0});
        // The loop runs kMaxDiscardCards + 1 times. The first turn-up moves the 08 that seat 1
        // just played into seat 1's row; the 38 after it put 0A into seat 3's row and fill it to
        // its last place.
        for (int i = 0; i <= kMaxDiscardCards; ++i) {
            feed(ASS_SEND_ONE_CARD, turnUpRecord(static_cast<std::uint8_t>(i == 0 ? 0x08 : 0x0A),
                                                 static_cast<std::uint8_t>(i == 0 ? 1 : 3), 0x0A, 3, 20));
        }
        // The setup's own callbacks and sounds are thrown away, so a test's first take holds only
        // what the test caused.
        ui.take();
        audio.take();
    }
};

TEST_F(GameTableMessages, StartsFromTheTableItDescribes)
{
    // The four cards with low nibble 4 stand as two pairs, 04 04 and 14 14, while three such cards
    // share a single column elsewhere in these tests. The kan of 17 is gone from the columns.
    EXPECT_EQ(columnsOf(kMySeat), "[02][03][04 04][14 14][05][06][09]");
    EXPECT_EQ(columnsOf(0), "[01]") << "the shown card is the one card of the banker's hand the table knows";
    EXPECT_EQ(logic->m_GameLogic.bHandCount[0], 15);
    EXPECT_EQ(logic->m_GameLogic.bHandCount[1], 13);
    EXPECT_EQ(logic->m_GameLogic.bHandCount[3], 0);
    EXPECT_EQ(logic->bDiscardCount[1], 1);
    EXPECT_EQ(logic->bDiscardCount[3], kMaxDiscardCards);
    EXPECT_EQ(logic->m_GameLogic.m_OperateCard[kMySeat].GetSize(), 1);
}

// ---- Bodies of a wrong length -----------------------------------------------------------------------------------

struct LengthCase
{
    std::uint32_t assistantId;
    int size;
};

// GoogleTest finds this overload through the type of its argument and prints it when a case fails;
// without it the report would show the raw bytes of the struct.
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.assistantId << " with " << c.size << " bytes";
}

class WrongLength : public GameTableMessages, public ::testing::WithParamInterface<LengthCase>
{};

// Four things are compared, since a handler that stopped halfway could show up in just one of
// them: the callbacks, the sounds, the table's state and the bytes sent.
TEST_P(WrongLength, ChangesNothing)
{
    const LengthCase& c = GetParam();
    // Bytes that would be a valid message of any kind in this table if their length were right.
    Bytes body(static_cast<std::size_t>(c.size), 0);
    // A size of 0 occurs in the list, so the writes need the guard. Some records begin with the
    // card and others with the seat; 1 will do for either.
    if (!body.empty()) {
        body[0] = 0x01;
    }
    if (body.size() > 1) {
        body[1] = 1;
    }
    const Snapshot before = Snapshot::of(*logic);
    feed(c.assistantId, body);
    EXPECT_EQ(ui.take(), Lines{});
    EXPECT_EQ(audio.take(), Lines{});
    EXPECT_TRUE(Snapshot::of(*logic) == before);
    EXPECT_EQ(sentText(), Lines{});
}

std::vector<LengthCase> WrongLengths()
{
    std::vector<LengthCase> cases;
    // The ids run from 50 to 67 without a gap, and each gives a body one byte short and one byte
    // long: 18 * 2 = 36 cases. The empty round end, the short voice record and the six foreign ids
    // bring the list to 44.
    for (std::uint32_t id = ASS_GAME_BEGIN; id <= ASS_ROUND_END; ++id) {
        const int size = static_cast<int>(ServerMessageSize(id));
        cases.push_back({id, size - 1});
        cases.push_back({id, size + 1});
    }
    cases.push_back({ASS_ROUND_END, 0});
    // A voice record has no fixed size, because its identifier may vary in length, so only a body
    // below the minimum is wrong for it.
    cases.push_back({ASS_GAME_VOICE, static_cast<int>(kMinVoiceBody) - 1});
    // Ids the game does not have, whatever the length.
    for (std::uint32_t id : {0u, 1u, 49u, 68u, 200u, 202u}) {
        cases.push_back({id, 3});
    }
    return cases;
}

// GoogleTest requires names that are unique and made of letters, digits and underscores. The id
// and the size together are unique, which would break if the list held the same pair twice.
INSTANTIATE_TEST_SUITE_P(EveryMessage, WrongLength, ::testing::ValuesIn(WrongLengths()),
                         [](const ::testing::TestParamInfo<LengthCase>& i) {
                             return "Id" + std::to_string(i.param.assistantId) + "With" + std::to_string(i.param.size) +
                                    "Bytes";
                         });

// ---- Bound checks -----------------------------------------------------------------------------------------------

struct BoundCase
{
    const char* name;
    std::uint32_t assistantId;
    Bytes outside; // fails its bound check in this table
    Bytes inside;  // the same message within bounds
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

// The record is taken by value, so the edit touches a copy and the caller's record can still serve
// as the message within bounds.
template <class Record, class Edit>
Bytes edited(Record record, Edit edit)
{
    edit(record);
    return bodyOf(record);
}

// A pair shares its base record, and the outside body differs from the inside one in a single
// field, so that field alone decides whether the message is applied. The numbers depend on the
// fixture's table: 15 cards at seat 0, 13 at seat 1, none at seat 3, and seat 3's row full.
// Changing SetUp can turn an outside case into a valid one.
std::vector<BoundCase> BoundCases()
{
    std::vector<BoundCase> cases;
    auto add = [&cases](const char* name, std::uint32_t id, Bytes outside, Bytes inside) {
        cases.push_back({name, id, std::move(outside), std::move(inside)});
    };

    const CMD_S_SendCard deal = dealRecord(2, {0x01, 0x02});
    add("DealOfSixteenCards", ASS_SEND_CARD, edited(deal, [](auto& r) { r.bCardCount[1] = 16; }), bodyOf(deal));

    add("ShownCardForNoSeat", ASS_SHOW_CARD_OVER, bodyOf(CMD_S_ShowCardOver{0x05, 4}),
        bodyOf(CMD_S_ShowCardOver{0x05, 1}));
    // Seat 0 holds 15 cards already, the shown card among them, and a sixteenth has no place. The
    // player holds nine and can take it.
    add("ShownCardIntoAFullHand", ASS_SHOW_CARD_OVER, bodyOf(CMD_S_ShowCardOver{0x05, 0}),
        bodyOf(CMD_S_ShowCardOver{0x05, 2}));

    const CMD_S_SystemLKResult layDown = kanResult(1, 0x03);
    add("LayDownForNoSeat", ASS_SYSTEM_LK_RESULT, edited(layDown, [](auto& r) { r.bSeatNo = 4; }), bodyOf(layDown));
    add("LayDownOfMoreCardsThanTheHand", ASS_SYSTEM_LK_RESULT, edited(layDown, [](auto& r) { r.bSeatNo = 3; }),
        bodyOf(layDown));
    add("LayDownPastTheFifteenCardList", ASS_SYSTEM_LK_RESULT, edited(layDown, [](auto& r) { r.bCardCount = 16; }),
        bodyOf(layDown));

    CMD_S_SystemWPTResult sao;
    sao.bSeatNo = 1;
    sao.iOperateType = OPERATE_SAO;
    sao.bCardCount = 2;
    sao.bCardList[0] = sao.bCardList[1] = 0x06;
    sao.bOperateCard = 0x06;
    sao.iGroupIndex = -1;
    add("GroupForNoSeat", ASS_SYSTEM_WPT_RESULT, edited(sao, [](auto& r) { r.bSeatNo = 9; }), bodyOf(sao));
    // Four cards from the hand and the turned-up bOperateCard would make five, one more than the
    // four places of a group.
    add("NewGroupOfFiveCards", ASS_SYSTEM_WPT_RESULT, edited(sao, [](auto& r) { r.bCardCount = 4; }), bodyOf(sao));
    add("NewGroupFromAnEmptyHand", ASS_SYSTEM_WPT_RESULT, edited(sao, [](auto& r) { r.bSeatNo = 3; }), bodyOf(sao));
    CMD_S_SystemWPTResult grow = sao;
    grow.bSeatNo = 2;
    grow.iOperateType = OPERATE_TI_LONG;
    grow.bCardCount = 0;
    grow.bOperateCard = 0x17;
    grow.iGroupIndex = 0;
    // The player has one group, the kan of 17 at index 0, so 1 is the first index past the end.
    add("GrowingAGroupTheSeatDoesNotHave", ASS_SYSTEM_WPT_RESULT, edited(grow, [](auto& r) { r.iGroupIndex = 1; }),
        bodyOf(grow));

    const CMD_S_SendOneCard up = turnUpRecord(0x0A, 1, 0x05, 1, 19);
    add("TurnUpForNoSeat", ASS_SEND_ONE_CARD, edited(up, [](auto& r) { r.bSeatNo = 4; }), bodyOf(up));
    add("DiscardIntoNoSeatsRow", ASS_SEND_ONE_CARD, edited(up, [](auto& r) { r.bDiscardSeat = 200; }), bodyOf(up));
    add("DiscardIntoAFullRow", ASS_SEND_ONE_CARD, edited(up, [](auto& r) { r.bDiscardSeat = 3; }), bodyOf(up));

    add("PlayForNoSeat", ASS_OUT_CARD_RESULT, bodyOf(CMD_S_UserOutCard{0x05, 255, 0}),
        bodyOf(CMD_S_UserOutCard{0x05, 1, 0}));
    add("PlayFromAnEmptyHand", ASS_OUT_CARD_RESULT, bodyOf(CMD_S_UserOutCard{0x05, 3, 0}),
        bodyOf(CMD_S_UserOutCard{0x05, 1, 0}));

    const CMD_S_OperateResult peng = pengResult(1, 0, 0x0A, 2);
    add("OperateForNoSeat", ASS_USER_OPERATE, edited(peng, [](auto& r) { r.bSeatNo = 4; }), bodyOf(peng));
    add("OperateWithFourCombinations", ASS_USER_OPERATE, edited(peng, [](auto& r) { r.bEatCount = 4; }), bodyOf(peng));
    // Seat 1 holds 13 cards, so the hand could give eleven; it is the length of the removal list
    // that the number exceeds.
    add("OperateRemovingElevenCards", ASS_USER_OPERATE, edited(peng, [](auto& r) { r.bRemoveCount = 11; }),
        bodyOf(peng));
    add("OperateRemovingMoreThanTheHand", ASS_USER_OPERATE, edited(peng, [](auto& r) { r.bSeatNo = 3; }), bodyOf(peng));
    add("PengLeavingItsCardInAFullRow", ASS_USER_OPERATE, edited(peng, [](auto& r) { r.bProvideSeat = 3; }),
        bodyOf(peng));
    return cases;
}

class OutsideBounds : public GameTableMessages, public ::testing::WithParamInterface<BoundCase>
{};

// The message within bounds goes into the same table right after the refused one. If it were
// refused as well, the first half would prove nothing, since the handler might ignore this kind of
// message altogether.
TEST_P(OutsideBounds, IsIgnoredAsAWholeWhileTheSameMessageWithinBoundsIsApplied)
{
    const BoundCase& c = GetParam();
    const Snapshot before = Snapshot::of(*logic);
    feed(c.assistantId, c.outside);
    EXPECT_EQ(ui.take(), Lines{});
    EXPECT_EQ(audio.take(), Lines{});
    EXPECT_TRUE(Snapshot::of(*logic) == before) << "the message outside its bounds changed the table";

    feed(c.assistantId, c.inside);
    EXPECT_FALSE(ui.take().empty());
    EXPECT_FALSE(Snapshot::of(*logic) == before) << "the message within bounds must change the table";
}

INSTANTIATE_TEST_SUITE_P(EveryCheckedMessage, OutsideBounds, ::testing::ValuesIn(BoundCases()),
                         [](const ::testing::TestParamInfo<BoundCase>& i) { return std::string(i.param.name); });

// ---- Hand privacy, groups, offers -------------------------------------------------------------------------------

TEST_F(GameTableMessages, CountsCardsOfOtherSeatsWithoutKnowingThem)
{
    // The banker plays the shown card, which the table knows, then a card it does not know.
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x01, 0, 0});
    // Seat 0's only known card leaves its columns empty when it is played. The 15 after it is not
    // among the known cards, so only the count drops, 14 to 13, and the flat list keeps its zeros.
    EXPECT_EQ(columnsOf(0), "");
    EXPECT_EQ(logic->m_GameLogic.bHandCount[0], 14);
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x15, 0, 0});
    EXPECT_EQ(logic->m_GameLogic.bHandCount[0], 13);
    EXPECT_EQ(hexList(logic->bHandList[0], 15), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ui.take();

    // A peng by seat 1 takes two of its unknown cards; the player's own hand loses exactly the cards named.
    CMD_S_OperateResult peng = pengResult(1, 0, 0x15, 2);
    peng.bPengFull = 1;
    feed(ASS_USER_OPERATE, peng);
    EXPECT_EQ(logic->m_GameLogic.bHandCount[1], 11);
    EXPECT_EQ(columnsOf(1), "");

    // A card the shown hand of seat 0 gets later (the next deal's shown card) joins its columns; a rebuild never
    // brings back cards that left.
    feed(ASS_SHOW_CARD_OVER, CMD_S_ShowCardOver{0x13, 0});
    EXPECT_EQ(columnsOf(0), "[13]");
    EXPECT_EQ(logic->m_GameLogic.bHandCount[0], 14);
}

TEST_F(GameTableMessages, KeepsTheFlatListOfTheLocalHandInStepWithItsColumns)
{
    // One of the two 04s goes, and the columns stay as they were laid out, with 04 apart from 14
    // 14. The rebuild after the next card merges the three into one column, and the count is back
    // at 9 - 1 + 1 = 9.
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x04, kMySeat, 0});
    EXPECT_EQ(columnsOf(kMySeat), "[02][03][04][14 14][05][06][09]");
    // Another card joins the hand and the columns are rebuilt from the flat list: the played 4 stays out.
    feed(ASS_SHOW_CARD_OVER, CMD_S_ShowCardOver{0x0A, kMySeat});
    EXPECT_EQ(columnsOf(kMySeat), "[02][03][04 14 14][05][06][09][0a]");
    EXPECT_EQ(logic->m_GameLogic.bHandCount[kMySeat], 9);
}

TEST_F(GameTableMessages, DrawsAtMostFiveGroupsOfASeat)
{
    // Seat 1 lays down four kans and makes two pengs: six groups.
    CMD_S_SystemLKResult kans;
    // Twelve cards in one lay-down are cut into four kans of three. That leaves seat 1 with one of
    // its 13 cards, which is why the pengs below are given a removal count of 0.
    kans.bSeatNo = 1;
    kans.iOperateType = OPERATE_KAN;
    kans.bCardCount = 12;
    const std::uint8_t cards[] = {0x03, 0x03, 0x03, 0x05, 0x05, 0x05, 0x07, 0x07, 0x07, 0x09, 0x09, 0x09};
    std::copy(std::begin(cards), std::end(cards), kans.bCardList);
    feed(ASS_SYSTEM_LK_RESULT, kans);
    for (std::uint8_t card : {0x12, 0x16}) {
        CMD_S_OperateResult peng = pengResult(1, 0, card, 0);
        peng.bPengFull = 1;
        feed(ASS_USER_OPERATE, peng);
    }
    ASSERT_EQ(logic->m_GameLogic.m_OperateCard[1].GetSize(), 6);
    ui.take();
    logic->doUpdateUserShowCard(1, 3);
    // The sixth group, the peng of 16, is dropped from the drawing although the logic keeps it.
    // Another seat's kan is drawn as three backs, without the open face the player sees on a kan
    // of its own.
    EXPECT_EQ(ui.take(), (Lines{"onDrawShowCardListCallback(3,[00 00 00 ff][00 00 00 ff][00 00 00 ff][00 00 00 ff]"
                                "[12 12 12 ff],100 100 100 100 3)"}));

    CMD_S_RoundEnd end;
    // 4 is no seat, so this round end has no winner. The faces of seat 1's kans are revealed now,
    // and the list is again limited to the first five groups.
    end.bWinSeat = 4;
    feed(ASS_ROUND_END, end);
    ASSERT_TRUE(ui.lastRoundEnd.has_value());
    EXPECT_EQ(ui.lastRoundEnd->bGroupCount[1], 5);
    EXPECT_EQ(ui.lastRoundEnd->bWinViewSeat, kNoSeat);
    EXPECT_EQ(groupsText(ui.lastRoundEnd->bGroupCard[1], 5),
              "[03 03 03 ff][05 05 05 ff][07 07 07 ff][09 09 09 ff][12 12 12 ff]");
}

TEST_F(GameTableMessages, AnOfferOfNothingHidesTheBarAndOffersNothing)
{
    feed(ASS_NOTIFY_OPERATE, CMD_S_NotifyOperate{0, 0, 0});
    EXPECT_EQ(ui.take(), (Lines{"onShowOperateBtnCallback(0,0,0)"}));
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateNone);
    logic->sendOperateMsg(OPERATE_GUO);
    EXPECT_EQ(sentText(), Lines{});
}

TEST_F(GameTableMessages, ChiOfACardTheHandHoldsThreeTimesShowsNoList)
{
    // With three 04s in the hand no chi of a 04 is offered, even though 02 03 and 05 06 are there
    // to make runs. The server's offer opens the bar all the same, so the click must end quietly
    // with no options and no message.
    feed(ASS_SHOW_CARD_OVER, CMD_S_ShowCardOver{0x04, kMySeat}); // 4 4 4 in the hand now
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x04, 1, 0});
    feed(ASS_NOTIFY_OPERATE, CMD_S_NotifyOperate{1, 0, 0});
    ui.take();
    logic->sendOperateMsg(OPERATE_CHI);
    EXPECT_EQ(ui.take(), Lines{});
    EXPECT_EQ(logic->iEatCount, 0);
    EXPECT_EQ(sentText(), Lines{});
}

TEST_F(GameTableMessages, HandsChiListsAsTenRowsOfThree)
{
    // 2 3 4 4 肆 肆 5 6 takes 4 in five ways (the card rules' own example).
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x04, 1, 0});
    feed(ASS_NOTIFY_OPERATE, CMD_S_NotifyOperate{1, 0, 0});
    ui.take();
    logic->sendOperateMsg(OPERATE_CHI);
    // The five ways are the three runs around 4 and the two mixes of 04 and 14. The screen gets a
    // block of fixed size, ten rows of three, whose unused rows are filled with ff.
    EXPECT_EQ(ui.take(),
              (Lines{"onShowWantEatCardListCallbcak(5,[02 03 04][03 04 05][04 05 06][14 04 14][04 14 04])"}));
    EXPECT_EQ(ui.lastRows, "[02 03 04][03 04 05][04 05 06][14 04 14][04 14 04][ff ff ff][ff ff ff][ff ff ff][ff ff ff]"
                           "[ff ff ff]");
    // Taking 2-3-4 leaves 04 04 14 14 05 06, and the 04s that are left need a bi. The ways are
    // 4-5-6 or one of the two mixes. After 4-5-6 one 04 and 14 14 are left, so the last level has
    // the single row 14 04 14.
    logic->doSelectWantEatCardListEvent(1, 0);
    EXPECT_EQ(ui.take(), (Lines{"onShowCompareCardList1Callback(3,[04 05 06][14 04 14][04 14 04])"}));
    logic->doSelectWantEatCardListEvent(2, 0);
    EXPECT_EQ(ui.take(), (Lines{"onShowCompareCardList2Callback(1,[14 04 14])"}));
    // Choosing again at a lower level reopens that level; a row past the list is no choice.
    logic->doSelectWantEatCardListEvent(1, 5);
    logic->doSelectWantEatCardListEvent(2, 3);
    logic->doSelectWantEatCardListEvent(3, 1);
    // The open lists have 5, 3 and 1 rows, so rows 5, 3 and 1 are the first ones past their ends.
    EXPECT_EQ(ui.take(), Lines{});
    // The mix 04 14 04 uses one 04 and one 14 of the hand. 02 03 04 14 05 06 stay, which allow the
    // three runs but no mix, since that would need a second 04 or a second 14.
    logic->doSelectWantEatCardListEvent(1, 4);
    EXPECT_EQ(ui.take(), (Lines{"onShowCompareCardList1Callback(3,[02 03 04][03 04 05][04 05 06])"}));
    logic->doSelectWantEatCardListEvent(3, 0); // the second level of the earlier bi is closed
    // Level 0 stands for closing the lists. They are hidden, and the offer is left without an
    // answer on the wire.
    logic->doSelectWantEatCardListEvent(0, 0);
    EXPECT_EQ(ui.take(), (Lines{"onHideAllWantEatCardListCallback()"}));
    EXPECT_EQ(sentText(), Lines{});
}

TEST_F(GameTableMessages, AsksTheFanPaiQuestionWhenAnotherSeatAcceptsHePai)
{
    // Three he-pai answers lead to one dialog: the player's own acceptance and seat 1's refusal
    // open nothing. Of the two fan-pai answers only the acceptance is shown, at view 1 for seat 3.
    feed(ASS_HE_PAI, CMD_S_HePai{0, 1});
    feed(ASS_HE_PAI, CMD_S_HePai{kMySeat, 1});
    feed(ASS_HE_PAI, CMD_S_HePai{1, 0});
    feed(ASS_FAN_PAI, CMD_S_FanPai{3, 1});
    feed(ASS_FAN_PAI, CMD_S_FanPai{1, 0});
    EXPECT_EQ(ui.take(), (Lines{"onShowFanPaiDialogCallback(2)", "onShowFanPaiUserCallback(1)"}));
}

TEST_F(GameTableMessages, ShowsBaoJingToTheSeatItConcerns)
{
    feed(ASS_NOTIFY_BAO_JING, CMD_S_NotifyBaoJing{1});
    EXPECT_EQ(ui.take(), Lines{});
    feed(ASS_NOTIFY_BAO_JING, CMD_S_NotifyBaoJing{kMySeat});
    EXPECT_EQ(ui.take(), (Lines{"onShowBaoJingBtnCallback(1)", "onShowUserArrowCallback(0,1)"}));
    feed(ASS_BAO_JING, CMD_S_BaoJing{kMySeat, 1});
    EXPECT_EQ(ui.take(), (Lines{"onShowBaoJingBtnCallback(0)", "onShowBaoJingAnimateCallback(0,1)"}));
    EXPECT_EQ(audio.take(), (Lines{"playGameWarn()", "playBaoJing(1)"}));
    feed(ASS_BAO_JING, CMD_S_BaoJing{3, 0});
    EXPECT_EQ(ui.take(), (Lines{"onShowBaoJingAnimateCallback(1,0)"}));
    EXPECT_EQ(audio.take(), Lines{});
    // The animation takes the flag as it comes; only a 1 is spoken.
    feed(ASS_BAO_JING, CMD_S_BaoJing{1, 2});
    EXPECT_EQ(ui.take(), (Lines{"onShowBaoJingAnimateCallback(3,1)"}));
    EXPECT_EQ(audio.take(), Lines{});
}

TEST_F(GameTableMessages, OffersHuOnlyWhenTheServerSaysSo)
{
    // The choices are closed first in both cases, so an older offer cannot stay open beside the
    // new answer. Only a 1 then opens the bar, with just the hu button lit.
    feed(ASS_NOTIFY_WIN, CMD_S_NotifyWin{0, {}});
    EXPECT_EQ(ui.take(), kCloseChoices);
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateNone);
    feed(ASS_NOTIFY_WIN, CMD_S_NotifyWin{1, {}});
    EXPECT_EQ(ui.take(), concat({kCloseChoices, {"onShowOperateBtnCallback(0,0,1)"}}));
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateAnswer);
    EXPECT_EQ(logic->bCanHu, 1);
}

TEST_F(GameTableMessages, AGroupGrowingToAPaoTakesItsCardFromTheProvidersRow)
{
    // Seat 1's peng of 拾 with count 2: the third 拾 lies in seat 0's row.
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x1A, 0, 0});
    feed(ASS_USER_OPERATE, pengResult(1, 0, 0x1A, 2));
    ASSERT_EQ(hexList(logic->bDiscardList[0], logic->bDiscardCount[0]), "1a");
    ui.take();
    audio.take();

    CMD_S_SystemWPTResult pao;
    pao.bSeatNo = 1;
    pao.iOperateType = OPERATE_PAO;
    pao.bOperateCard = 0x1A;
    pao.iGroupIndex = 0;
    // The pao shows four faces, so the 1A lent to seat 0's row has to go, or five copies of a card
    // that exists four times would be visible. The count of 20 left is the one from the last
    // turn-up.
    feed(ASS_SYSTEM_WPT_RESULT, pao);
    EXPECT_EQ(ui.take(), concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                                 kCloseChoices,
                                 {"onDrawShowCardListCallback(3,[1a 1a 1a 1a],103)", "onDrawOutCardListCallback(2,)",
                                  "onSetBackCardCountCallback(20,1)", "onShowOperateAnimateCallback(3,103)",
                                  "onShowSystemRltScoreCallback(2 3 0 1,0 0 0 0,0 0 0 0)"}}));
    EXPECT_EQ(logic->bDiscardCount[0], 0);
    EXPECT_EQ(audio.take(), (Lines{"playPao(0)"}));
}

TEST_F(GameTableMessages, SpeaksANewGroupByItsKindAndLevel)
{
    struct Case
    {
        std::int32_t type;
        std::uint8_t level;
        const char* sound;
    };
    const Case cases[] = {{OPERATE_SAO, 4, "playWeiSiQing(0)"},
                          {OPERATE_SAO, 3, "playWeiSanDa(0)"},
                          {OPERATE_SAO_2, 0, "playWei(0)"},
                          {OPERATE_TI_LONG, 0, "playTi(0)"},
                          {OPERATE_PAO, 0, "playPao(0)"}};
    // The groups pile up on one table. Seat 1's 13 cards cover the five groups of two and leave
    // three; the pengs after them remove none, so no message fails for want of cards. The level
    // picks the sound only for a sao; OPERATE_SAO_2, ti and pao are spoken by type.
    for (const Case& c : cases) {
        CMD_S_SystemWPTResult group;
        group.bSeatNo = 1;
        group.iOperateType = c.type;
        group.bCardCount = 2;
        group.bCardList[0] = group.bCardList[1] = 0x13;
        group.bOperateCard = 0x13;
        group.iGroupIndex = -1;
        group.bWeiLevel = c.level;
        feed(ASS_SYSTEM_WPT_RESULT, group);
        EXPECT_EQ(audio.take(), (Lines{c.sound})) << c.type << " level " << int(c.level);
    }
    const std::int32_t pengLevels[][2] = {{4, 0}, {3, 1}, {2, 2}};
    const char* pengSounds[] = {"playPengSiQing(0)", "playPengSanDa(0)", "playPeng(0)"};
    for (int i = 0; i < 3; ++i) {
        CMD_S_OperateResult peng = pengResult(1, 0, 0x11, 0);
        peng.bPengFull = 1;
        peng.bPengLevel = static_cast<std::uint8_t>(pengLevels[i][0]);
        feed(ASS_USER_OPERATE, peng);
        EXPECT_EQ(audio.take(), (Lines{pengSounds[i]}));
    }
}

TEST_F(GameTableMessages, HandsAVoiceRecordOverWithItsIdentifierEndingInsideTheBody)
{
    Bytes body = {1, 7, 0, 0, 0, 'a', 'b', 'c'}; // no terminator: the identifier ends with the body
    feed(ASS_GAME_VOICE, body);
    EXPECT_EQ(ui.take(), (Lines{"onVoiceChatCallback(1,abc)"}));
    // The identifier starts after five bytes, which leaves 395 characters here. It is cut at
    // kMaxVoiceIdLength, and the rest of the body is dropped.
    Bytes longBody(400, 'x');
    longBody[0] = 3;
    feed(ASS_GAME_VOICE, longBody);
    EXPECT_EQ(ui.lastVoiceId.size(), kMaxVoiceIdLength);
}

TEST_F(GameTableMessages, AddsScoresWithoutOverflowing)
{
    CMD_S_SystemLKScore big;
    // Signed overflow is undefined in C++, so the sum must stop at the limits: the largest value
    // plus itself stays the largest, and the smallest stays the smallest. Seat 2 shows that
    // ordinary sums are untouched, 1 + 1 = 2.
    setScores(big, INT64_MAX, INT64_MIN, 1, -1);
    feed(ASS_SYSTEM_LK_SCORE, big);
    feed(ASS_SYSTEM_LK_SCORE, big);
    EXPECT_EQ(logic->iTotalScore[0], INT64_MAX);
    EXPECT_EQ(logic->iTotalScore[1], INT64_MIN);
    EXPECT_EQ(logic->iTotalScore[2], 2);
}

} // namespace

// ---- Pengs, lay-downs and round ends case by case ---------------------------------------------------------------

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

struct PengCase
{
    const char* name;
    std::uint8_t card;
    std::uint8_t provider;
    std::uint8_t full;       // bPengFull
    std::uint8_t count;      // the group's cards afterwards
    const char* providerRow; // seat 1's row afterwards
    Lines flight;            // the card flying into the provider's row, if any
};

void PrintTo(const PengCase& c, std::ostream* os)
{
    *os << c.name;
}

class PengCount : public GameTableMessages, public ::testing::WithParamInterface<PengCase>
{};

// The group counts three cards if the server says so, or if the face already lies in a row or in a
// group on the table. Otherwise it counts two and the taken card goes into the provider's row, so
// that it remains visible once. If the provider is no seat, as with 4, the count is still two but
// no row receives the card.
TEST_P(PengCount, ShowsThreeCardsWhenTheTakenCardCanBeSeenElsewhere)
{
    const PengCase& c = GetParam();
    // Seat 1 has taken 5 in the run 4-5-6 (its 4 and 6 came from its unknown cards).
    CMD_S_OperateResult chi;
    chi.bSeatNo = 1;
    chi.bProvideSeat = 0;
    chi.bOperateCard = 0x05;
    chi.iOperateType = OPERATE_CHI;
    chi.bEatCount = 1;
    // The run puts the faces 4, 5 and 6 on the table; the case with 06 relies on it, since 06 lies
    // in no row.
    chi.EatCard[0] = run(0x05);
    chi.bRemoveCount = 2;
    chi.bRemoveList[0] = 0x04;
    chi.bRemoveList[1] = 0x06;
    feed(ASS_USER_OPERATE, chi);
    ui.take();

    // Seat 0 pengs the card.
    CMD_S_OperateResult peng;
    peng.bSeatNo = 0;
    peng.bProvideSeat = c.provider;
    peng.bOperateCard = c.card;
    peng.iOperateType = OPERATE_PENG;
    peng.bPengFull = c.full;
    peng.bRemoveCount = 2;
    feed(ASS_USER_OPERATE, peng);

    ASSERT_EQ(logic->m_GameLogic.m_OperateCard[0].GetSize(), 1);
    const OperateCardData& group = logic->m_GameLogic.m_OperateCard[0].ElementAt(0);
    EXPECT_EQ(group.bCardCount, c.count);
    EXPECT_EQ(group.bProvideSeat, c.provider);
    // The list holds three faces and an ff whether the count is two or three, so only bCardCount
    // tells how many are to be drawn.
    EXPECT_EQ(hexList(group.bCardList, 4), hex(c.card) + " " + hex(c.card) + " " + hex(c.card) + " ff");
    EXPECT_EQ(hexList(logic->bDiscardList[1], logic->bDiscardCount[1]), c.providerRow);
    const std::string shown = "[" + hex(c.card) + " " + hex(c.card) + " " + hex(c.card) + " ff]";
    EXPECT_EQ(ui.take(),
              concat({forEachSeat({"onClearUserDiscardCardCallback(#)"}),
                      kCloseChoices,
                      c.flight,
                      {"onShowShowCardActionCallback(0,2," + shown + ")", "onShowOperateAnimateCallback(2,3)",
                       "onShowSystemRltScoreCallback(2 3 0 1,0 0 0 0,0 0 0 0)"}}));
}

// Seat 1's row holds 8, seat 3's row is full of 10s, seat 1's chi shows 4 5 6, the player's kan 柒.
const PengCase kPengCases[] = {
    {"ServerSaysFull", 0x12, 1, 1, 3, "08", {}},
    {"FaceInTheProvidersRow", 0x08, 1, 0, 3, "08", {}},
    {"FaceInAnotherSeatsRow", 0x0A, 1, 0, 3, "08", {}},
    {"FaceInAChiOfAnotherSeat", 0x06, 1, 0, 3, "08", {}},
    {"FaceInAKanShownFaceDown", 0x17, 1, 0, 3, "08", {}},
    {"SeenNowhere", 0x12, 1, 0, 2, "08 12", {"onShowOutCardActionCallback(1,3,12)"}},
    {"SeenNowhereFromNoSeat", 0x12, 4, 0, 2, "08", {}},
};

INSTANTIATE_TEST_SUITE_P(Peng, PengCount, ::testing::ValuesIn(kPengCases),
                         [](const ::testing::TestParamInfo<PengCase>& i) { return std::string(i.param.name); });

TEST_F(GameTableMessages, LaysDownKansAndTisAsGroupsAndOtherTypesAsNoGroup)
{
    struct Case
    {
        const char* name;
        std::int32_t type;
        Bytes cards;
        Lines lines;
        int groups;
    };
    // The cases share one table, so the drawn groups add up from case to case and their order
    // matters. Eight cards make two tis of four. A type that is neither kan nor ti still takes its
    // cards from the hand, but it makes no group and draws nothing.
    const Case cases[] = {
        {"two tis",
         OPERATE_TI,
         {5, 5, 5, 5, 6, 6, 6, 6},
         {"onDrawShowCardListCallback(2,[00 00 00 05][00 00 00 06],101 101)"},
         2},
        {"a kan",
         OPERATE_KAN,
         {0x13, 0x13, 0x13},
         {"onDrawShowCardListCallback(2,[00 00 00 05][00 00 00 06][00 00 00 ff],101 101 100)"},
         3},
        {"another type", OPERATE_SAO, {0x18, 0x18}, {}, 3},
    };
    // Starts at 15 for seat 0 and is lowered by the cards of each case: 15 - 8 = 7, 7 - 3 = 4, 4 -
    // 2 = 2.
    int count = logic->m_GameLogic.bHandCount[0];
    for (const Case& c : cases) {
        CMD_S_SystemLKResult layDown;
        layDown.bSeatNo = 0;
        layDown.iOperateType = c.type;
        layDown.bCardCount = static_cast<std::uint8_t>(c.cards.size());
        std::copy(c.cards.begin(), c.cards.end(), layDown.bCardList);
        feed(ASS_SYSTEM_LK_RESULT, layDown);
        count -= static_cast<int>(c.cards.size());
        EXPECT_EQ(ui.take(), c.lines) << c.name;
        EXPECT_EQ(logic->m_GameLogic.bHandCount[0], count) << c.name;
        EXPECT_EQ(logic->m_GameLogic.m_OperateCard[0].GetSize(), c.groups) << c.name;
    }
    const OperateCardData& ti = logic->m_GameLogic.m_OperateCard[0].ElementAt(1);
    EXPECT_EQ(ti.bOperateCard, 0x06);
    EXPECT_EQ(ti.bCardCount, 4);
    EXPECT_EQ(ti.bProvideSeat, kNoSeat);
    EXPECT_EQ(hexList(ti.bCardList, 4), "06 06 06 06");
}

TEST_F(GameTableMessages, NamesTheRoundsWinnerAndProviderByTheirViewSeats)
{
    struct Case
    {
        const char* name;
        std::uint8_t ziMo, winSeat, provideSeat;
        std::uint8_t winView, provideView;
    };
    // The last two columns follow from (seat + 2) % 4: seat 1 is view 3, and seat 0 is view 2. A
    // seat byte above 3 gives kNoSeat, and a self-drawn win hides the provider even when the byte
    // is a valid seat. The raw bytes are handed on as they came.
    const Case cases[] = {
        {"a card given by seat 1", 0, 0, 1, 2, 3}, {"the player wins on seat 3's card", 0, kMySeat, 3, 0, 1},
        {"self-drawn", 1, 0, 1, 2, kNoSeat},       {"a provider byte that is no seat", 0, 0, 7, 2, kNoSeat},
        {"no winner", 0, 4, 1, kNoSeat, 3},
    };
    for (const Case& c : cases) {
        CMD_S_RoundEnd end;
        end.bZiMo = c.ziMo;
        end.bHuCard = 0x05;
        end.bWinSeat = c.winSeat;
        end.bProvideSeat = c.provideSeat;
        end.iHuType = HU_PING;
        feed(ASS_ROUND_END, end);
        ASSERT_TRUE(ui.lastRoundEnd.has_value()) << c.name;
        EXPECT_EQ(ui.lastRoundEnd->bWinViewSeat, c.winView) << c.name;
        EXPECT_EQ(ui.lastRoundEnd->bProvideViewSeat, c.provideView) << c.name;
        EXPECT_EQ(ui.lastRoundEnd->bWinSeat, c.winSeat) << c.name;
        EXPECT_EQ(ui.lastRoundEnd->bProvideSeat, c.provideSeat) << c.name;
        EXPECT_EQ(ui.lastRoundEnd->bZiMo, c.ziMo) << c.name;
        EXPECT_EQ(ui.lastRoundEnd->bBankerSeat, 0) << c.name;
        // Cleared so that the check at the start of the next case proves a new record and not the
        // one left from this case.
        ui.lastRoundEnd.reset();
    }
}

TEST_F(GameTableMessages, WritesAVoiceLineToTheLog)
{
    std::vector<std::string> lines;
    QM::QMLog::setSink([&lines](QM::QMLog::Level, const std::string& line) { lines.push_back(line); });
    feed(ASS_GAME_VOICE, Bytes{1, 7, 0, 0, 0, 'a', 'b', 'c', 0});
    // The sink holds a reference to the local `lines`, so it has to be replaced before the test
    // returns; a later log line would otherwise write into a vector that no longer exists.
    QM::QMLog::setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("语音＝＝＝＝＝＝＝"), std::string::npos) << lines[0];
}

} // namespace

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

TEST_F(GameTableMessages, ResetClearsTheRoundAndKeepsTheFinalTallyUnlessFull)
{
    // Scores, an open chi offer with its options and a final tally on top of the table in play.
    CMD_S_SystemLKScore score;
    setScores(score, 1, 2, 3, 4);
    feed(ASS_SYSTEM_LK_SCORE, score);
    feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x04, 1, 0});
    feed(ASS_NOTIFY_OPERATE, CMD_S_NotifyOperate{1, 1, 0});
    // Opens the option lists and walks two levels down, so that the options, their bi counts and
    // the selection are in use when the reset comes.
    logic->sendOperateMsg(OPERATE_CHI);
    logic->doSelectWantEatCardListEvent(1, 0);
    logic->doSelectWantEatCardListEvent(2, 0);
    CMD_S_RoomFinish finish;
    finish.bHuCount[2] = 3;
    finish.iTotalScore[2] = 40;
    Bytes tally = bodyOf(finish);
    // The tally takes its own way in and does not pass through feed like the round's messages. The
    // logic keeps it in m_FinishData, apart from the round's state.
    logic->dealOpenRoomFinish(tally.data(), static_cast<int>(tally.size()));
    // These two stop the test if the table was not filled, because the zeros expected below would
    // then hold without any reset.
    ASSERT_GT(logic->iEatCount, 0);
    ASSERT_EQ(logic->m_FinishData.iTotalScore[2], 40);
    const bool played = logic->bGameHasPlayed;

    logic->resetTableLogicData(false);
    EXPECT_EQ(logic->bGameStation, GS_FREE);
    EXPECT_EQ(logic->bCurrentCard, 0);
    EXPECT_EQ(logic->bBankerSeat, kNoSeat);
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateNone);
    EXPECT_EQ(logic->bLeftCount, kDeckCards);
    EXPECT_EQ(logic->bCanChi + logic->bCanPeng + logic->bCanHu, 0);
    EXPECT_EQ(logic->iEatCount, 0);
    EXPECT_EQ(logic->iSelectEat, 0);
    EXPECT_EQ(logic->iSelectBi1, 0);
    EXPECT_EQ(logic->bGameHasPlayed, played) << "a round has been played at this table all the same";
    for (int s = 0; s < kSeatCount; ++s) {
        EXPECT_EQ(logic->iTotalScore[s], 0);
        EXPECT_EQ(logic->bDiscardCount[s], 0);
        EXPECT_EQ(logic->m_GameLogic.bHandCount[s], 0);
        EXPECT_EQ(logic->m_GameLogic.m_HandCard[s].GetKindCount(), 0);
        EXPECT_EQ(logic->m_GameLogic.m_OperateCard[s].GetSize(), 0);
        EXPECT_EQ(hexList(logic->bHandList[s], kMaxHandCards), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
        EXPECT_EQ(std::count(logic->bDiscardList[s], logic->bDiscardList[s] + kMaxDiscardCards, 0), kMaxDiscardCards);
    }
    for (const CompareCardData& option : logic->m_CompareCard) {
        EXPECT_EQ(option.EatCard, EatCardData{});
        EXPECT_EQ(option.bBiCount1, 0);
    }
    for (const auto& row : logic->m_GameLogic.iBiCount2) {
        // The count covers the whole row and not just the options of the last offer, since a
        // leftover number there would give a later offer bi choices that it does not have.
        EXPECT_EQ(std::count(std::begin(row), std::end(row), 0), kMaxEatOptions);
    }
    EXPECT_EQ(logic->m_FinishData.iTotalScore[2], 40) << "the final tally outlives the round";
    // A choice in the lists of the offer that was reset sends nothing.
    logic->doSelectWantEatCardListEvent(3, 0);
    EXPECT_EQ(sentText(), Lines{});

    // The full reset also clears the tally, down to its seat, which returns to kNoSeat.
    logic->resetTableLogicData(true);
    EXPECT_EQ(logic->m_FinishData.iTotalScore[2], 0);
    EXPECT_EQ(logic->m_FinishData.bHuCount[2], 0);
    EXPECT_EQ(logic->m_FinishData.bMySeat, kNoSeat);
}

} // namespace
