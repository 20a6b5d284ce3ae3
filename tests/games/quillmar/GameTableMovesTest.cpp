/*
 * Feeds scripted server messages to a GameTableLogic, calls the handlers behind the player's
 * presses and compares the text of the records sent. GameTableMoves brings the table to a known
 * position and opens offers; the two parameterized suites build on it with tables of lambdas. The
 * first table checks the bytes of each move. The second runs every press twice, once with its
 * offer open and once after a newer message. The plain tests at the end cover repeated answers and
 * the questions asked around the deal.
 */
#include "games/quillmar/GameTableLogic.h"

#include "tests/support/TableTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

// The player's moves as they leave the client (checked on the wire, through the scripted room peer), and the rule
// that a press belongs to the offer that is current: after a newer message, or once answered, it sends nothing.
// The player sits at logic seat 2.

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

// The helpers are public because the lambdas in the case tables are not members of the fixture and
// can only call what it exposes. They feed messages and press nothing, so whatever is sent comes
// from the press in the case itself.
class GameTableMoves : public TableTest
{
public:
    using TableTest::feed;
    GameTableLogic& table() { return *logic; }

    // A round in play: the player holds 2 3 4 4 肆 肆 5 6 9 柒 and seat 1 has just played 4.
    void startPlay()
    {
        // The order is that of a real round: begin, deal, show card, then the first card played.
        // No offer to the player is open at the end. The 4 from seat 1 matters later, because a
        // chi record carries the offered card, 04.
        feed(ASS_GAME_BEGIN, CMD_S_GameBegin{0, 1});
        // The low digit is the card's number and 0x10 marks the other form, so 0x04 is 4 and 0x14
        // is 肆. The two differ as cards: 柒 (0x17) does not count as a 7.
        feed(ASS_SEND_CARD, dealRecord(kMySeat, {0x02, 0x03, 0x04, 0x04, 0x05, 0x06, 0x14, 0x14, 0x09, 0x17}));
        feed(ASS_SHOW_CARD, CMD_S_ShowCard{0x01, 0, 23});
        feed(ASS_SHOW_CARD_OVER, CMD_S_ShowCardOver{0x01, 0});
        feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x04, 1, 0});
    }
    void offer(std::uint8_t chi, std::uint8_t peng, std::uint8_t hu)
    {
        feed(ASS_NOTIFY_OPERATE, CMD_S_NotifyOperate{chi, peng, hu});
    }
    void turnUp(std::uint8_t card) { feed(ASS_SEND_ONE_CARD, turnUpRecord(0x04, 1, card, 3, 22)); }
    void pengBySeat3()
    {
        // Seat 3 takes the same 4 that seat 1 played, so an offer made to the player on that card
        // is over.
        CMD_S_OperateResult peng = pengResult(3, 1, 0x04, 2);
        peng.bPengFull = 1;
        feed(ASS_USER_OPERATE, peng);
    }
};

// ---- The records sent -----------------------------------------------------------------------------------------

struct MoveCase
{
    const char* name;
    std::function<void(GameTableMoves&, GameTableLogic&)> move; // sets up the offer, then presses
    // Must match completely and in order; an empty list means that the press sends nothing.
    Lines sent;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of MoveCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendsTheMove : public GameTableMoves, public ::testing::WithParamInterface<MoveCase>
{};

TEST_P(SendsTheMove, AsItsRecord)
{
    const MoveCase& c = GetParam();
    c.move(*this, *logic);
    EXPECT_EQ(sentText(), c.sent);
}

// Has to stay above the case tables: they read it while they are initialized, and within one
// source file that runs from top to bottom.
const std::string kOperateZeros = "00 00 00 00 00 00 00 00 00 00 00 00"; // three empty EatCardData

const MoveCase kMoves[] = {
    {"PlaysACard",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         t.feed(ASS_OUT_CARD, bodyOf(CMD_S_OutCardNotify{2}));
         l.sendOutCardMsg(0x09);
     },
     {"180/60:09 02 00"}},
    {"Passes",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         // In an operate record the first byte is the seat, the second the card for a chi and 00
         // otherwise, the third the choice (01 pass, 02 chi, 03 peng, 04 hu). The seventh is the
         // number of sets chosen, followed by room for three sets of four bytes.
         t.offer(1, 1, 0);
         l.sendOperateMsg(OPERATE_GUO);
     },
     {"180/63:02 00 01 00 00 00 00 " + kOperateZeros}},
    {"Pengs",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         t.offer(1, 1, 0);
         l.sendOperateMsg(OPERATE_PENG);
     },
     {"180/63:02 00 03 00 00 00 00 " + kOperateZeros}},
    {"WinsOnAnOfferedHu",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         // This hu is opened by ASS_NOTIFY_WIN, not by the hu flag of offer().
         t.feed(ASS_NOTIFY_WIN, bodyOf(CMD_S_NotifyWin{1, {}}));
         l.sendOperateMsg(OPERATE_HU);
     },
     {"180/63:02 00 04 00 00 00 00 " + kOperateZeros}},
    {"ChisWithoutBi",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         // Replaces the 4 from startPlay() as the card on offer, so the record carries 07. The one
         // set is 5-6-7, written by its middle card, 06.
         t.feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x07, 1, 0});
         t.offer(1, 0, 0);
         l.sendOperateMsg(OPERATE_CHI); // 5 6 take 7 in one way, and no 7 is left in the hand
         l.doSelectWantEatCardListEvent(1, 0);
     },
     {"180/63:02 07 02 00 00 00 01 00 00 00 06 " + std::string("00 00 00 00 00 00 00 00")}},
    {"ChisWithOneBi",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         t.offer(1, 0, 0);
         l.sendOperateMsg(OPERATE_CHI);
         // The first argument is the level of choice, counted from 1, and the second the option in
         // that level's list, counted from 0. Here 3-4-5 uses the 3 and the 5 with the offered 4,
         // so both 4s stay in the hand.
         l.doSelectWantEatCardListEvent(1, 1); // 3-4-5, which leaves a 4 ...
         // 4-肆-4 uses up both 4s, so no third choice is needed and the record goes out with two
         // sets. A mixed set has 01 in its third byte and the card it holds twice in its fourth:
         // 01 04.
         l.doSelectWantEatCardListEvent(2, 0); // ... covered by 4-肆-4
     },
     {"180/63:02 04 02 00 00 00 02 00 00 00 04 00 00 01 04 00 00 00 00"}},
    {"ChisWithTwoLevelsOfBi",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         t.offer(1, 0, 0);
         l.sendOperateMsg(OPERATE_CHI);
         // The two 4s in the hand remain. 4-5-6 takes one and 肆-4-肆 the other, so only the third
         // choice sends. The sets read 03, 05 and 01 14, the last because 肆 is the card held
         // twice.
         l.doSelectWantEatCardListEvent(1, 0); // 2-3-4
         l.doSelectWantEatCardListEvent(2, 0); // bi 4-5-6
         l.doSelectWantEatCardListEvent(3, 0); // second bi 肆-4-肆
     },
     {"180/63:02 04 02 00 00 00 03 00 00 00 03 00 00 00 05 00 00 01 14"}},
    {"DeclinesHePai",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.feed(ASS_GAME_BEGIN, bodyOf(CMD_S_GameBegin{1, 1}));
         // Values 1 and 2 answer he pai in record 52, 3 and 4 answer fan pai in record 53. The
         // even value of each pair accepts and sends 01.
         l.sendHeFanPaiMsg(1);
     },
     {"180/52:02 00"}},
    {"AcceptsHePai",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.feed(ASS_GAME_BEGIN, bodyOf(CMD_S_GameBegin{1, 1}));
         l.sendHeFanPaiMsg(2);
     },
     {"180/52:02 01"}},
    {"DeclinesFanPai",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.feed(ASS_GAME_BEGIN, bodyOf(CMD_S_GameBegin{1, 1}));
         l.sendHeFanPaiMsg(3);
     },
     {"180/53:02 00"}},
    {"AcceptsFanPai",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.feed(ASS_GAME_BEGIN, bodyOf(CMD_S_GameBegin{1, 1}));
         l.sendHeFanPaiMsg(4);
     },
     {"180/53:02 01"}},
    {"NoOtherDealChoice",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.feed(ASS_GAME_BEGIN, bodyOf(CMD_S_GameBegin{1, 1}));
         // 0 and 5 lie just outside the accepted range of 1 to 4.
         l.sendHeFanPaiMsg(0);
         l.sendHeFanPaiMsg(5);
     },
     {}},
    {"DeclaresBaoJing",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         t.feed(ASS_NOTIFY_BAO_JING, bodyOf(CMD_S_NotifyBaoJing{2}));
         l.sendBaoJingMsg(1);
     },
     {"180/65:02 01"}},
    {"RefusesBaoJing",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         t.feed(ASS_NOTIFY_BAO_JING, bodyOf(CMD_S_NotifyBaoJing{2}));
         l.sendBaoJingMsg(0);
     },
     {"180/65:02 00"}},
    {"NothingToPlayWithoutATurn",
     [](GameTableMoves& t, GameTableLogic& l) {
         t.startPlay();
         // startPlay() leaves no offer open, so each kind of press is tried here without one. The
         // last also has no chi list to choose from.
         l.sendOutCardMsg(0x09);
         l.sendOperateMsg(OPERATE_PENG);
         l.sendBaoJingMsg(1);
         l.doSelectWantEatCardListEvent(1, 0);
     },
     {}},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EveryMove, SendsTheMove, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

// ---- Late presses -----------------------------------------------------------------------------------------------

struct LateCase
{
    const char* name;
    std::function<void(GameTableMoves&)> offer; // the offer the press answers
    std::function<void(GameTableMoves&)> newer; // a newer message that ends it
    std::function<void(GameTableLogic&)> press;
    // Guards against an empty success: if the press sent nothing even in time, the late run would
    // pass without proving anything.
    std::string sentWhenCurrent; // what the press sends while its offer is still current
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LatePress : public GameTableMoves, public ::testing::WithParamInterface<std::tuple<LateCase, bool>>
{};

TEST_P(LatePress, SendsNothingAfterANewerMessage)
{
    // The flag comes from Bool() in the instantiation below, which pairs every case with both
    // values.
    const auto& [c, late] = GetParam();
    startPlay();
    c.offer(*this);
    // Matters most for the chi cases, whose offer step already presses: the choices before the
    // last one must not send.
    EXPECT_EQ(sentText(), Lines{}) << "the offer itself sends nothing";
    if (late) {
        c.newer(*this);
    }
    c.press(*logic);
    if (late) {
        EXPECT_EQ(sentText(), Lines{});
    } else {
        EXPECT_EQ(sentText(), (Lines{c.sentWhenCurrent}));
    }
}

const std::string kChi234 = "180/63:02 04 02 00 00 00 03 00 00 00 03 00 00 00 05 00 00 01 14";

const LateCase kLateCases[] = {
    {"CardAfterTheServerPlayedForThePlayer", [](GameTableMoves& t) { t.feed(ASS_OUT_CARD, CMD_S_OutCardNotify{2}); },
     [](GameTableMoves& t) {
         // The card is played in the player's own seat, 2, which uses up the turn; a press for the
         // 9 then comes too late.
         t.feed(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x17, 2, 0});
     },
     [](GameTableLogic& l) { l.sendOutCardMsg(0x09); }, "180/60:09 02 00"},
    {"CardAfterAnotherSeatsTurn", [](GameTableMoves& t) { t.feed(ASS_OUT_CARD, CMD_S_OutCardNotify{2}); },
     [](GameTableMoves& t) { t.feed(ASS_OUT_CARD, CMD_S_OutCardNotify{3}); },
     [](GameTableLogic& l) { l.sendOutCardMsg(0x09); }, "180/60:09 02 00"},
    {"PengAfterTheNextCardTurnedUp", [](GameTableMoves& t) { t.offer(0, 1, 0); },
     [](GameTableMoves& t) { t.turnUp(0x13); }, [](GameTableLogic& l) { l.sendOperateMsg(OPERATE_PENG); },
     "180/63:02 00 03 00 00 00 00 " + kOperateZeros},
    {"PassAfterAnotherSeatsPeng", [](GameTableMoves& t) { t.offer(1, 0, 0); },
     [](GameTableMoves& t) { t.pengBySeat3(); }, [](GameTableLogic& l) { l.sendOperateMsg(OPERATE_GUO); },
     "180/63:02 00 01 00 00 00 00 " + kOperateZeros},
    {"HuAfterTheRoundEnded",
     [](GameTableMoves& t) {
         t.feed(ASS_NOTIFY_WIN, CMD_S_NotifyWin{1, {}});
     },
     [](GameTableMoves& t) {
         CMD_S_RoundEnd end;
         end.bWinSeat = 0;
         t.feed(ASS_ROUND_END, end);
     },
     [](GameTableLogic& l) { l.sendOperateMsg(OPERATE_HU); }, "180/63:02 00 04 00 00 00 00 " + kOperateZeros},
    {"ChiOptionAfterTheNextCardTurnedUp",
     [](GameTableMoves& t) {
         // Stops one choice short of the full chi, so the press under test is the one that would
         // send.
         t.offer(1, 0, 0);
         t.table().sendOperateMsg(OPERATE_CHI);
         t.table().doSelectWantEatCardListEvent(1, 0);
         t.table().doSelectWantEatCardListEvent(2, 0);
     },
     [](GameTableMoves& t) { t.turnUp(0x04); }, [](GameTableLogic& l) { l.doSelectWantEatCardListEvent(3, 0); },
     kChi234},
    {"ChiListOfAnEarlierOffer",
     [](GameTableMoves& t) {
         t.offer(1, 0, 0);
         t.table().sendOperateMsg(OPERATE_CHI);
         t.table().doSelectWantEatCardListEvent(1, 0);
         t.table().doSelectWantEatCardListEvent(2, 0);
     },
     [](GameTableMoves& t) {
         // The new card is again a 4 and chi is offered again, so neither the card nor an open chi
         // offer tells the old lists from the new. The lists themselves have to be dropped.
         t.turnUp(0x04);
         t.offer(1, 0, 0); // a new offer on a new card: the old lists are not its lists
     },
     [](GameTableLogic& l) { l.doSelectWantEatCardListEvent(3, 0); }, kChi234},
    {"BiChoiceAfterAnotherSeatsPeng",
     [](GameTableMoves& t) {
         t.offer(1, 0, 0);
         t.table().sendOperateMsg(OPERATE_CHI);
         t.table().doSelectWantEatCardListEvent(1, 0);
         t.table().doSelectWantEatCardListEvent(2, 0);
     },
     [](GameTableMoves& t) { t.pengBySeat3(); }, [](GameTableLogic& l) { l.doSelectWantEatCardListEvent(3, 0); },
     kChi234},
    {"BaoJingAfterItsAnswerCame", [](GameTableMoves& t) { t.feed(ASS_NOTIFY_BAO_JING, CMD_S_NotifyBaoJing{2}); },
     [](GameTableMoves& t) {
         // Seat 2's answer is already in, as 0, so a press of 1 must not add a second one.
         t.feed(ASS_BAO_JING, CMD_S_BaoJing{2, 0});
     },
     [](GameTableLogic& l) { l.sendBaoJingMsg(1); }, "180/65:02 01"},
};

INSTANTIATE_TEST_SUITE_P(EveryOffer, LatePress, ::testing::Combine(::testing::ValuesIn(kLateCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LateCase, bool>>& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) ? "Late" : "WhileCurrent");
                         });

TEST_F(GameTableMoves, AnsweredOffersAreNotAnsweredTwice)
{
    startPlay();
    offer(1, 1, 0);
    logic->sendOperateMsg(OPERATE_PENG);
    logic->sendOperateMsg(OPERATE_PENG);
    // A different answer to the same offer is dropped as well; the first press decides.
    logic->sendOperateMsg(OPERATE_GUO);
    // A fresh message opens the next offer, so having answered the peng does not block playing a
    // card.
    feed(ASS_OUT_CARD, CMD_S_OutCardNotify{2});
    logic->sendOutCardMsg(0x09);
    logic->sendOutCardMsg(0x09);
    feed(ASS_NOTIFY_BAO_JING, CMD_S_NotifyBaoJing{2});
    logic->sendBaoJingMsg(0);
    logic->sendBaoJingMsg(1);
    EXPECT_EQ(sentText(), (Lines{"180/63:02 00 03 00 00 00 00 " + kOperateZeros, "180/60:09 02 00", "180/65:02 00"}));
}

TEST_F(GameTableMoves, TheDealQuestionsEndWhenPlayBegins)
{
    feed(ASS_GAME_BEGIN, CMD_S_GameBegin{1, 1});
    feed(ASS_HE_PAI, CMD_S_HePai{1, 1});
    feed(ASS_SHOW_CARD, CMD_S_ShowCard{0x01, 1, 23});
    // Right after ASS_GAME_BEGIN this value would send 180/53:02 01, as in AcceptsFanPai.
    logic->sendHeFanPaiMsg(4);
    logic->onSendCardAniOver(); // a deal animation that ends this late changes nothing
    EXPECT_EQ(sentText(), Lines{});
    EXPECT_EQ(ui.take().back(), "onShowHandCardCallback()");
}

TEST_F(GameTableMoves, OnlyTheBankerDeclinesHePaiAfterTheDeal)
{
    feed(ASS_GAME_BEGIN, CMD_S_GameBegin{1, 1});
    feed(ASS_SEND_CARD, dealRecord(kMySeat, {0x01, 0x02}));
    // Clears out the callbacks from the begin and the deal, so that the next comparison sees only
    // what onSendCardAniOver() causes.
    ui.take();
    logic->onSendCardAniOver();
    EXPECT_EQ(ui.take(), (Lines{"onShowUserArrowCallback(3,1)", "onShowHandCardCallback([01][02])"}));
    // Nothing is pressed in this test, so this shows that the end of the animation sends no answer
    // by itself for seat 2.
    EXPECT_EQ(sentText(), Lines{});
}

} // namespace
