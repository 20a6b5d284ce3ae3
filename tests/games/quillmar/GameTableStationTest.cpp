/*
 * Builds table records as structs, feeds their bytes to the table logic and checks the redraw, the
 * restored state and what the player can then send. A record starts with a head, the station and
 * running totals, which is applied first; the station then decides how the rest is read. The
 * expected lines are put together the same way, from the head's lines, the station's part and the
 * part that the last message adds. A record that does not fit its station is used for its head
 * alone, and one shorter than the head is ignored. Several tests answer a restored question to
 * show that it is open again.
 */
#include "games/quillmar/GameTableLogic.h"

#include "tests/support/TableTestSupport.h"

#include "common/config/AppLifecycle.h"
#include "engine/Configuration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The game-station record that restores a table on (re)entry (main 150 / assistant 2), from the player at logic seat
// 2. Views: logic 0 -> 2, 1 -> 3, 2 -> 0, 3 -> 1.

namespace {

using namespace velmora::test::table;
using namespace Quillmar;

constexpr std::uint8_t kPlayer = 2; // the player's logic seat in these tables

class GameTableStation : public TableTest
{
protected:
    // The lines every record with a valid head starts with (running totals 5, -5, 0, 0).
    static Lines headLines()
    {
        return {"resetTableData()",
                "resetTableUI(0)",
                "onSetRoundScoreCallbak(2,5)",
                "onSetRoundScoreCallbak(3,-5)",
                "onSetRoundScoreCallbak(0,0)",
                "onSetRoundScoreCallbak(1,0)",
                "onSetUserScoreCallback()"};
    }

    // A template because the record types carry these leading fields under the same names. The
    // totals have to agree with headLines.
    template <class Station>
    static void setHead(Station& s, std::uint8_t station)
    {
        s.bGameStation = station;
        s.iTotalScore[0] = 5;
        s.iTotalScore[1] = -5;
    }

    static CMD_S_StationSendCard sendCardStation(std::int32_t nextStep)
    {
        CMD_S_StationSendCard s;
        setHead(s, GS_SEND_CARD);
        s.iBankerSeat = 0;
        s.bBankerCount = 2;
        s.bLeftCount = 23;
        for (int i = 0; i < kSeatCount; ++i) {
            s.bCardCount[i] = 14;
        }
        s.bCardCount[0] = 15;
        // These are the 14 cards counted for this seat; the banker alone holds 15. The low hex
        // digit is the rank and the high one tells the two sets apart, as in 0x0A and 0x1A. Cards
        // of equal rank share a column, so 01 11 11 are shown together.
        const std::uint8_t mine[] = {0x01, 0x11, 0x11, 0x02, 0x03, 0x04, 0x15,
                                     0x16, 0x17, 0x08, 0x08, 0x09, 0x0A, 0x1A};
        std::copy(std::begin(mine), std::end(mine), s.bCardList[kMySeat]);
        s.iNextStep = nextStep;
        return s;
    }

    // Play in progress: banker seat 0 (3 in a row); the player holds 2 3 6 6 9 拾 and a kan of 柒 on the table;
    // seat 1 has a peng of 4 whose third 4 lies in seat 0's row; seat 3's row holds 3 and 8.
    static CMD_S_StationPlaying playingStation(std::int32_t lastMessage, std::uint8_t currentSeat, std::uint8_t chi,
                                               std::uint8_t peng, std::uint8_t hu)
    {
        CMD_S_StationPlaying s;
        setHead(s, GS_PLAYING);
        s.iBankerSeat = 0;
        s.bBankerCount = 3;
        s.iCurrentSeat = currentSeat;
        s.iLastMessage = lastMessage;
        s.bCanChi = chi;
        s.bCanPeng = peng;
        s.bCanHu = hu;
        s.bCurrentCard = 0x05;
        s.bLeftCount = 30;
        s.bCardCount[0] = 13;
        s.bCardCount[1] = 11;
        s.bCardCount[2] = 6;
        s.bCardCount[3] = 14;
        // The cards are not in order, as the restore sorts and groups them: these six show as
        // [02][03][06 06][09][1a].
        const std::uint8_t mine[] = {0x06, 0x02, 0x03, 0x06, 0x1A, 0x09};
        std::copy(std::begin(mine), std::end(mine), s.bCardList[kMySeat]);
        s.bDiscardCount[0] = 1;
        // This is the 4 that the peng below took, so it is listed twice, in the row and in the
        // group. The restore then shows the group with two cards.
        s.bDiscardList[0][0] = 0x04;
        s.bDiscardCount[3] = 2;
        s.bDiscardList[3][0] = 0x03;
        s.bDiscardList[3][1] = 0x08;
        s.bGroupCount[1] = 1;
        OperateCardData& peng4 = s.Group[1][0];
        peng4.bOperateCard = 0x04;
        peng4.iOperateType = OPERATE_PENG;
        peng4.bCardCount = 3;
        peng4.bCardList[0] = peng4.bCardList[1] = peng4.bCardList[2] = 0x04;
        peng4.bProvideSeat = 0;
        s.bGroupCount[kMySeat] = 1;
        OperateCardData& kan = s.Group[kMySeat][0];
        kan.bOperateCard = 0x17;
        kan.iOperateType = OPERATE_KAN;
        kan.bCardCount = 3;
        kan.bCardList[0] = kan.bCardList[1] = kan.bCardList[2] = 0x17;
        return s;
    }

    // What every playing record shows before its last message's part.
    static Lines playingLines(std::uint8_t currentView)
    {
        // Seats are drawn in logic order, each with its discard row and then its groups. A group
        // goes out as four places with ff for the unused ones: the peng of 4 as two cards, the kan
        // of 17 with its first two cards sent as 00. The player's sorted hand comes last.
        return concat(
            {headLines(),
             {"onShowUserArrowCallback(" + n(currentView) + ",1)", "onShowReadyIconCallback(2,0)",
              "onShowReadyIconCallback(3,0)", "onShowReadyIconCallback(0,0)", "onShowReadyIconCallback(1,0)",
              "onDrawOutCardListCallback(2,04)", "onDrawShowCardListCallback(2,,)", "onDrawOutCardListCallback(3,)",
              "onDrawShowCardListCallback(3,[04 04 ff ff],3)", "onDrawOutCardListCallback(0,)",
              "onDrawShowCardListCallback(0,[00 00 17 ff],100)", "onDrawOutCardListCallback(1,03 08)",
              "onDrawShowCardListCallback(1,,)", "onShowHandCardCallback([02][03][06 06][09][1a])"}});
    }
    static Lines playingTail()
    {
        return {"onSetBankerCallback(2,3)", "onSetRoomOwnerCallback(2)", "onSetBackCardCountCallback(30,1)"};
    }
};

TEST_F(GameTableStation, RestoresAPlayingTableFromTheWire)
{
    feed(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat}); // an earlier table state that the record replaces
    ui.take();
    deliver(150, 2, bodyOf(playingStation(ASS_OUT_CARD_RESULT, 1, 1, 0, 0)));
    EXPECT_EQ(ui.take(), concat({playingLines(3),
                                 {"onShowGetOrOutCardCallback(3,05,0)", "onShowOperateBtnCallback(1,0,0)"},
                                 playingTail()}));
    EXPECT_EQ(logic->bGameStation, GS_PLAYING);
    EXPECT_TRUE(logic->isGameHasPlayed());
    EXPECT_EQ(logic->bBankerSeat, 0);
    EXPECT_EQ(logic->bCurrentCard, 0x05);
    EXPECT_EQ(logic->bLeftCount, 30);
    EXPECT_EQ(logic->iTotalScore[0], 5);
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateAnswer);
    EXPECT_EQ(columnsOf(kMySeat), "[02][03][06 06][09][1a]");
    // Other seats' hands are known by their count alone, so seat 1 has 11 cards but no columns.
    EXPECT_EQ(logic->m_GameLogic.bHandCount[1], 11);
    EXPECT_EQ(columnsOf(1), "");
    // The peng's third card lies in seat 0's row: the group shows two until it turns up again.
    EXPECT_EQ(logic->m_GameLogic.m_OperateCard[1].ElementAt(0).bCardCount, 2);
    EXPECT_EQ(hexList(logic->bDiscardList[3], logic->bDiscardCount[3]), "03 08");

    // The restored chi offer is the current one.
    logic->sendOperateMsg(OPERATE_CHI);
    // A run with 5 needs 3 4, 4 6 or 6 7 from the hand, which has none of these pairs. The failed
    // chi leaves the offer open, so the guo below still goes out.
    EXPECT_EQ(ui.take(), Lines{}) << "no way to take 5 with 2 3 6 6 9 拾";
    logic->sendOperateMsg(OPERATE_GUO);
    EXPECT_EQ(sentText(), (Lines{"180/63:02 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}));
}

struct LastMessageCase
{
    const char* name;
    std::int32_t lastMessage;
    std::uint8_t currentSeat;
    // Offer flags of the record; the last message decides which of them count.
    std::uint8_t chi, peng, hu;
    Lines tail; // the lines between the hand and the banker
    std::uint8_t operateState;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the struct's bytes.
void PrintTo(const LastMessageCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from the GoogleTest
// base; TestWithParam would bring that base in a second time.
class LastMessage : public GameTableStation, public ::testing::WithParamInterface<LastMessageCase>
{};

TEST_P(LastMessage, RepeatsItsEffect)
{
    const LastMessageCase& c = GetParam();
    feedStation(playingStation(c.lastMessage, c.currentSeat, c.chi, c.peng, c.hu));
    const std::uint8_t views[kSeatCount] = {2, 3, 0, 1};
    EXPECT_EQ(ui.take(), concat({playingLines(views[c.currentSeat]), c.tail, playingTail()}));
    EXPECT_EQ(logic->bOperateState, c.operateState);
}

// A flag opens an offer when the last message goes with it: the unknown message 70 has all three
// set and still shows nothing. The card line ends in 1 for a shown or turned-up card and in 0 for
// a played one. The bao jing question leaves the operate state at 0, since it is tracked apart
// from turns and offers.
const LastMessageCase kLastMessages[] = {
    {"ShownCardInFrontOfTheBanker", ASS_SHOW_CARD, 0, 0, 0, 0, {"onShowGetOrOutCardCallback(2,05,1)"}, 0},
    {"TurnedUpCardWithAPengOffer",
     ASS_SEND_ONE_CARD,
     3,
     0,
     1,
     0,
     {"onShowGetOrOutCardCallback(1,05,1)", "onShowOperateBtnCallback(0,1,0)"},
     GameTableLogic::kOperateAnswer},
    {"TurnedUpCardWithoutOffer", ASS_SEND_ONE_CARD, 3, 0, 0, 0, {"onShowGetOrOutCardCallback(1,05,1)"}, 0},
    {"PlayedCardWithAChiOffer",
     ASS_OUT_CARD_RESULT,
     1,
     1,
     0,
     0,
     {"onShowGetOrOutCardCallback(3,05,0)", "onShowOperateBtnCallback(1,0,0)"},
     GameTableLogic::kOperateAnswer},
    {"PlayerMustPlay",
     ASS_OUT_CARD,
     kPlayer,
     0,
     0,
     0,
     {"onSetSelfCanOutCardCallback(1)"},
     GameTableLogic::kOperateOutCard},
    {"AnotherSeatMustPlayOnlyPointsTheArrow", ASS_OUT_CARD, 3, 0, 0, 0, {}, 0},
    {"PlayerIsAskedBaoJing", ASS_NOTIFY_BAO_JING, kPlayer, 0, 0, 0, {"onShowBaoJingBtnCallback(1)"}, 0},
    {"AnotherSeatIsAskedBaoJing", ASS_NOTIFY_BAO_JING, 1, 0, 0, 0, {}, 0},
    {"PlayerMayWinOnTheShownCard",
     ASS_NOTIFY_WIN,
     0,
     0,
     0,
     1,
     {"onShowOperateBtnCallback(0,0,1)"},
     GameTableLogic::kOperateAnswer},
    {"NoWinOffered", ASS_NOTIFY_WIN, 0, 0, 0, 0, {}, 0},
    {"UnknownLastMessage", 70, 1, 1, 1, 1, {}, 0},
};

// The case names become test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryLastMessage, LastMessage, ::testing::ValuesIn(kLastMessages),
                         [](const ::testing::TestParamInfo<LastMessageCase>& i) { return std::string(i.param.name); });

TEST_F(GameTableStation, ARestoredBaoJingQuestionCanBeAnswered)
{
    feedStation(playingStation(ASS_NOTIFY_BAO_JING, kMySeat, 0, 0, 0));
    logic->sendBaoJingMsg(1);
    // The first answer closes the question, so this one sends nothing. The single message holds
    // seat 02 and answer 01.
    logic->sendBaoJingMsg(0);
    EXPECT_EQ(sentText(), (Lines{"180/65:02 01"}));
}

TEST_F(GameTableStation, RestoresTheDealAndDeclinesHePaiForTheBanker)
{
    // The banker is seat 0 and not the player. The logic itself answers the he pai step for seat 2
    // with 00, and no question reaches the ui.
    deliver(150, 2, bodyOf(sendCardStation(ASS_HE_PAI)));
    EXPECT_EQ(ui.take(),
              concat({headLines(),
                      {"onShowReadyIconCallback(2,0)", "onShowReadyIconCallback(3,0)", "onShowReadyIconCallback(0,0)",
                       "onShowReadyIconCallback(1,0)", "onSetBankerCallback(2,2)", "onSetRoomOwnerCallback(2)",
                       "onSetBackCardCountCallback(23,1)",
                       "onShowHandCardCallback([01 11 11][02][03][04][15][16][17][08 08][09][0a 1a])"}}));
    EXPECT_EQ(sentText(), (Lines{"180/52:02 00"}));
    EXPECT_EQ(logic->bGameStation, GS_SEND_CARD);
    EXPECT_TRUE(logic->isGameHasPlayed());
    EXPECT_EQ(logic->m_GameLogic.bHandCount[0], 15);
}

TEST_F(GameTableStation, RestoresTheDealAndAsksTheFanPaiQuestion)
{
    // Unlike he pai, this step is put to the player: the restore sends nothing and ends with the
    // dialog. The argument 4 then goes out as message 53 with answer 01.
    feedStation(sendCardStation(ASS_FAN_PAI));
    const Lines lines = ui.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "onShowFanPaiDialogCallback(0)");
    EXPECT_EQ(sentText(), Lines{});
    logic->sendHeFanPaiMsg(4);
    EXPECT_EQ(sentText(), (Lines{"180/53:02 01"}));
}

TEST_F(GameTableStation, FreeAndWaitingTablesShowTheReadyButton)
{
    for (std::uint8_t station : {GS_FREE, GS_WAIT_NEXT}) {
        CMD_S_StationHead head;
        setHead(head, station);
        feedStation(head);
        EXPECT_EQ(ui.take(), concat({headLines(), {"onShowReadyBtnCallback(1)"}})) << int(station);
        EXPECT_EQ(logic->bGameStation, station);
    }
    // A longer body is fine for these stations: nothing after the head is read.
    CMD_S_StationHead head;
    setHead(head, GS_WAIT_NEXT);
    Bytes body = bodyOf(head);
    // Filled with 0xEE and not with zeros, so that bytes read past the head would not pass for
    // empty fields.
    body.resize(60, 0xEE);
    feedStation(body);
    EXPECT_EQ(ui.take(), concat({headLines(), {"onShowReadyBtnCallback(1)"}}));
}

TEST_F(GameTableStation, APrivateRoomShowsItsRoundInsteadOfTheReadyButton)
{
    session->loginResult.dwRoomFlags = QM::kRoomFlagOpenRoom;
    session->WeiXinRoomInfo.totalCount = 8;
    session->playedRounds = 3;
    CMD_S_StationHead head;
    setHead(head, GS_WAIT_NEXT);
    feedStation(head);
    Lines expected = headLines();
    // The round line comes after the four round scores and before the user score line, which is
    // the last of the head lines. Three rounds played show as round 4 of 8.
    expected.insert(expected.end() - 1, "onSetGameRoundCallback(4,8)");
    EXPECT_EQ(ui.take(), expected);
}

TEST_F(GameTableStation, AppliesOnlyTheHeadOfARecordThatDoesNotFit)
{
    struct Case
    {
        const char* name;
        Bytes body;
    };
    // The length must match the station's record exactly and the counts must stay in range: 15
    // cards is a valid hand, as the banker's in a deal, and 16 is refused. One bad count is enough
    // to drop everything behind the head, even for the seats whose data is in order.
    Bytes shortDeal = bodyOf(sendCardStation(ASS_HE_PAI));
    shortDeal.pop_back();
    CMD_S_StationSendCard longHand = sendCardStation(0);
    longHand.bCardCount[3] = 16;
    Bytes longPlay = bodyOf(playingStation(ASS_OUT_CARD, kMySeat, 0, 0, 0));
    longPlay.push_back(0);
    CMD_S_StationPlaying manyGroups = playingStation(ASS_OUT_CARD, kMySeat, 0, 0, 0);
    manyGroups.bGroupCount[0] = 8;
    CMD_S_StationPlaying longRow = playingStation(ASS_OUT_CARD, kMySeat, 0, 0, 0);
    longRow.bDiscardCount[1] = 21;
    CMD_S_StationPlaying longPlayHand = playingStation(ASS_OUT_CARD, kMySeat, 0, 0, 0);
    longPlayHand.bCardCount[2] = 16;
    CMD_S_StationHead unknown;
    setHead(unknown, 23);
    const Case cases[] = {{"deal record one byte short", shortDeal},
                          {"deal with a 16-card hand", bodyOf(longHand)},
                          {"playing record one byte long", longPlay},
                          {"eight groups of one seat", bodyOf(manyGroups)},
                          {"a row of 21 cards", bodyOf(longRow)},
                          {"a 16-card hand in play", bodyOf(longPlayHand)},
                          {"a station the game does not have", bodyOf(unknown)}};
    // The cases share one table. The total of -5 shows that the head was applied; the empty hand
    // and the closed turn show that the rest was not, though several records give the player the
    // turn.
    for (const Case& c : cases) {
        feedStation(c.body);
        EXPECT_EQ(ui.take(), headLines()) << c.name;
        EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateNone) << c.name;
        EXPECT_EQ(logic->m_GameLogic.bHandCount[kMySeat], 0) << c.name;
        EXPECT_FALSE(logic->isGameHasPlayed()) << c.name;
        EXPECT_EQ(logic->iTotalScore[1], -5) << c.name;
    }
    EXPECT_EQ(sentText(), Lines{});
}

TEST_F(GameTableStation, IgnoresARecordShorterThanItsHead)
{
    CMD_S_StationHead head;
    setHead(head, GS_FREE);
    Bytes body = bodyOf(head);
    // Without a full head there is no station to act on, so not even the table reset is drawn.
    body.pop_back();
    feedStation(body);
    feedStation(Bytes{});
    EXPECT_EQ(ui.take(), Lines{});
}

// ---- Pengs whose face lies in a discard row -----------------------------------------------------------------------

struct PengRowCase
{
    const char* name;
    std::uint8_t rowSeat; // the seat whose row holds a 4 (255: none)
    std::uint8_t shown;   // the cards seat 1's peng of 4 (taken from seat 0) shows after the restore
};

void PrintTo(const PengRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class PengRow : public GameTableStation, public ::testing::WithParamInterface<PengRowCase>
{};

TEST_P(PengRow, ShowsTwoCardsOnlyWhileItsProviderRowListsTheTakenCard)
{
    const PengRowCase& c = GetParam();
    CMD_S_StationPlaying s = playingStation(ASS_OUT_CARD, 3, 0, 0, 0);
    // The builder's 4 is taken out of seat 0's row first, so that each case puts it in one row or
    // in none.
    s.bDiscardCount[0] = 0;
    s.bDiscardList[0][0] = 0;
    if (c.rowSeat != kNoSeat) {
        s.bDiscardList[c.rowSeat][s.bDiscardCount[c.rowSeat]++] = 0x04;
    }
    feedStation(s);
    const OperateCardData& peng = logic->m_GameLogic.m_OperateCard[1].ElementAt(0);
    EXPECT_EQ(peng.bCardCount, c.shown);
    logic->doUpdateUserShowCard(1, 3);
    const Lines lines = ui.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.shown == 2 ? "onDrawShowCardListCallback(3,[04 04 ff ff],3)"
                                         : "onDrawShowCardListCallback(3,[04 04 04 ff],3)");

    // A count-2 peng takes its third card out of the provider's row when that card turns up again.
    feed(ASS_SEND_ONE_CARD, turnUpRecord(0x04, 3, 0x09, 0, 29));
    // The group has three cards in each case now. Seat 0's row is empty either because the 4 was
    // moved out of it or because the case put none there.
    EXPECT_EQ(peng.bCardCount, 3);
    EXPECT_EQ(hexList(logic->bDiscardList[0], logic->bDiscardCount[0]), "");
}

// The reference room server lists every peng with its three cards and never leaves the taken card in a row; the
// face in another seat's row is then the fourth copy, discarded from a hand after the peng.
const PengRowCase kPengRows[] = {
    {"TakenCardStillInTheProvidersRow", 0, 2},
    {"FourthCopyInAnotherSeatsRow", 3, 3},
    {"FourthCopyInTheTakersOwnRow", 1, 3},
    {"FaceInNoRow", kNoSeat, 3},
};

INSTANTIATE_TEST_SUITE_P(Restore, PengRow, ::testing::ValuesIn(kPengRows),
                         [](const ::testing::TestParamInfo<PengRowCase>& i) { return std::string(i.param.name); });

// ---- Back from the background ------------------------------------------------------------------------------------

TEST_F(GameTableStation, ATurnMissedInTheBackgroundIsRestoredByTheRecordOfTheForegroundAsk)
{
    auto& config = engine::Configuration::shared();
    config.setBool("bControl", true);
    // With both settings on, the table gets no game messages, as during a stay in the background.
    config.setBool("bEnterBackground", true);
    // The turn notice reaches the room connection while the app is in the background: dropped.
    deliverGame(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat});
    EXPECT_EQ(ui.take(), Lines{});
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateNone);

    // Coming back makes the table ask for its record again, which is how the missed turn is
    // recovered.
    QM::AppLifecycle::shared().enterForeground();
    EXPECT_EQ(sentText(), (Lines{"150/1:00"}));

    // The room server answers with the table's state: the player's turn.
    deliver(150, 2, bodyOf(playingStation(ASS_OUT_CARD, kMySeat, 0, 0, 0)));
    EXPECT_EQ(ui.take(), concat({playingLines(0), {"onSetSelfCanOutCardCallback(1)"}, playingTail()}));
    EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateOutCard);
    logic->sendOutCardMsg(0x09);
    // The restored turn can be played: 0x09 is a card of the restored hand and goes out with seat
    // 02.
    EXPECT_EQ(sentText(), (Lines{"180/60:09 02 00"}));

    // The configuration is shared by the whole process, so settings left behind would make later
    // tests lose their game messages.
    config.remove("bEnterBackground");
    config.remove("bControl");
}

} // namespace
