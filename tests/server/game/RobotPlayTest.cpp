/*
 * Plays whole tables of robots or silent seats through Match, then puts hand-made views in front
 * of a single Robot. In the table tests RobotTable checks the engine after each step, so the code
 * here only compares counters, tallies and logs over several rounds. The seeds are fixed, so a
 * failing one can be replayed. The single-robot tests fill in just a hand and, where a card is on
 * offer, currentCard, and judge the action that choose returns.
 */
#include "server/game/Robot.h"

#include "tests/server/game/GameTestCards.h"
#include "tests/server/game/RobotTable.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::server::game {
namespace {

using test::RobotTable;
using test::TableStats;

struct ModeCase
{
    // CaseName turns this into the test's name, so gtest needs it unique and free of spaces and
    // punctuation.
    const char* name;
    HuMode hu;
    BankerMode banker;
    bool silent; // every seat answers with the default move, as a table of players that all time out
};

class RobotRounds : public ::testing::TestWithParam<ModeCase>
{};

TEST_P(RobotRounds, ManySeededRoundsEndWithEveryCardAccountedForAndZeroSumScores)
{
    MatchOptions o;
    o.game.huMode = GetParam().hu;
    o.game.bankerMode = GetParam().banker;
    TableStats all;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        RobotTable t(o, seed, GetParam().silent);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(t.playRound()) << "seed " << seed << " round " << i;
        }
        // A table's counters run on over its five rounds, so they are added once per table; adding
        // them inside the round loop would count early rounds again. 40 tables of 5 rounds give
        // the 200 expected below.
        const TableStats& s = t.stats();
        all.rounds += s.rounds;
        all.draws += s.draws;
        all.bankerWins += s.bankerWins;
        all.otherWins += s.otherWins;
        all.chi += s.chi;
        all.peng += s.peng;
        all.groups += s.groups;
        all.personalWins += s.personalWins;
    }
    EXPECT_EQ(all.rounds, 200);
    // The rounds really exercise the rules: wins by bankers and by others, draws, claims and compulsory groups.
    // Silent seats pass every optional win, so under 非强制胡牌 only the automatic wins remain.
    if (GetParam().hu == HuMode::Forced || !GetParam().silent) {
        EXPECT_GT(all.otherWins, 0);
        EXPECT_GT(all.bankerWins, 0);
    }
    EXPECT_GT(all.groups, 0);
    if (!GetParam().silent) {
        EXPECT_GT(all.chi, 0);
        EXPECT_GT(all.peng, 0);
        EXPECT_GT(all.personalWins, 0);
    } else {
        EXPECT_GT(all.draws, 0);
    }
}

// Each HuMode and BankerMode value listed here appears once with robots and once with silent
// seats.
INSTANTIATE_TEST_SUITE_P(
    Modes, RobotRounds,
    ::testing::Values(ModeCase{"OptionalHuZhongZhuangX2", HuMode::Optional, BankerMode::ZhongZhuangX2, false},
                      ModeCase{"ForcedHuLianZhong", HuMode::Forced, BankerMode::LianZhong, false},
                      ModeCase{"SilentSeatsOptionalHu", HuMode::Optional, BankerMode::LianZhong, true},
                      ModeCase{"SilentSeatsForcedHu", HuMode::Forced, BankerMode::ZhongZhuangX2, true}),
    test::CaseName());

TEST(RobotRooms, WholePrivateRoomsOfEightRoundsEndWithATallyThatAddsUp)
{
    MatchOptions o;
    o.rounds = 8;
    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
        RobotTable t(o, seed);
        Scores sum{};
        int rounds = 0;
        // playRound also returns false when a round breaks down, so the count of 8 after the loop
        // is what tells a finished room from an aborted one.
        while (t.playRound()) {
            Scoring::add(sum, t.match().lastResult()->scores);
            ++rounds;
            if (!t.match().finished()) {
                // Between rounds the table is waiting for the next one and shows the last result.
                const StationView v = t.match().station(0);
                EXPECT_EQ(v.station, GameStation::WaitNext);
                // The totals shown between rounds are those of the last round alone, not the
                // running sum kept in `sum`.
                EXPECT_EQ(v.totals, t.match().lastResult()->scores);
            }
        }
        ASSERT_EQ(rounds, 8) << "seed " << seed;
        EXPECT_TRUE(t.match().finished());
        EXPECT_TRUE(t.match().startRound().empty());
        const RoomTally& tally = t.match().tally();
        EXPECT_EQ(tally.totalScore, sum);
        EXPECT_EQ(Scoring::sum(tally.totalScore), 0);
        int wins = 0;
        int bankers = 0;
        int paos = 0;
        for (Seat s = 0; s < kSeatCount; ++s) {
            wins += tally.huCount[s];
            bankers += tally.bankerCount[s];
            paos += tally.paoCount[s];
        }
        // A round ends in one win or in a draw, so with 2 draws the seats' huCount must add up to
        // 6.
        EXPECT_EQ(wins + t.stats().draws, 8);
        EXPECT_EQ(bankers, 8);
        // Each personal win charges one seat, the discarder, so paoCount adds up to the number of
        // such wins.
        EXPECT_EQ(paos, t.stats().personalWins);
    }
}

TEST(RobotRounds, TheSameSeedPlaysTheSameRoundsEventForEvent)
{
    MatchOptions o;
    RobotTable first(o, 99);
    RobotTable second(o, 99);
    RobotTable other(o, 100);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(first.playRound());
        ASSERT_TRUE(second.playRound());
        ASSERT_TRUE(other.playRound());
    }
    // The logs are not cleared between rounds, so this compares all three rounds, the concealed
    // deals included.
    EXPECT_EQ(first.log(), second.log());
    EXPECT_NE(first.log(), other.log());
}

TEST(Robot, WinsWhenItCanAndOtherwiseTakesAPengOverAChi)
{
    Robot robot(1);
    SeatView v;
    v.hand = test::hand("s6 s8 s7 s7 B1");
    v.currentCard = 0x07;
    const std::vector<Action> withHu = {Action::pass(), Action::hu(), Action::peng()};
    EXPECT_EQ(robot.choose(v, withHu).kind, ActionKind::Hu);
    const std::vector<Action> pengOrChi = {Action::pass(), Action::peng(),
                                           Action::chi(0x07, {EatCombo{0, 0, 0, 0x07}, EatCombo{0, 0, 1, 0x07}}, 2)};
    // s7 s7 in the hand make the peng with the offered s7, which must win even though s6 s8 would
    // also complete a run.
    EXPECT_EQ(robot.choose(v, pengOrChi).kind, ActionKind::Peng);
}

TEST(Robot, PlaysTheCardThatLeastHurtsItsCombinations)
{
    Robot robot(1);
    SeatView v;
    v.hand = test::hand("s1 s2 s3 B5 B6 B7 s9");
    std::vector<Action> legal;
    for (Card c : v.hand.cards()) {
        legal.push_back(Action::play(c));
    }
    // s1 s2 s3 and B5 B6 B7 are complete runs, so s9 is the one card that can go without breaking
    // anything.
    EXPECT_EQ(robot.choose(v, legal).card, test::card("s9"));
}

TEST(Robot, TakesAChiOnlyWhenItCompletesACombination)
{
    Robot robot(1);
    SeatView v;
    v.currentCard = test::card("s5");
    const Action chi = Action::chi(v.currentCard, {EatCombo{0, 0, 0, test::card("s5")}}, 1);
    v.hand = test::hand("s4 s6 B1 B9 s10");
    EXPECT_EQ(robot.choose(v, {Action::pass(), chi}).kind, ActionKind::Chi);
    // Here s4 s6 already belong to s4 s5 s6? No: they are in runs s2 s3 s4 and s6 s7 s8, which the chi would break.
    v.hand = test::hand("s2 s3 s4 s6 s7 s8 B1");
    // Taking s4 and s6 would gain one run but leave s2 s3 and s7 s8 as fragments of two.
    EXPECT_EQ(robot.choose(v, {Action::pass(), chi}).kind, ActionKind::Pass);
}

TEST(Robot, AcceptsDealTimeQuestionsOnlyWithADealTimeWin)
{
    Robot robot(1);
    SeatView v;
    v.hand = test::hand("s1 s1 s3 s3 B5 B5 s6 s6 s8 s8 B10 B10 s2 s2");
    // Seven pairs: the robot accepts, and flag 1 is the `true` answer.
    EXPECT_EQ(robot.choose(v, {Action::fanPai(false), Action::fanPai(true)}).flag, 1);
    v.hand = test::hand("s1 s3 s5 s7 s9 B2 B4 B6 B8 B10 s2 s2 B1 B1");
    EXPECT_EQ(robot.choose(v, {Action::hePai(false), Action::hePai(true)}).flag, 0);
    // The hand that has just declined hePai still accepts baoJing, so that answer does not depend
    // on a deal-time win.
    EXPECT_EQ(robot.choose(v, {Action::baoJing(false), Action::baoJing(true)}).flag, 1);
}

} // namespace
} // namespace velmora::server::game
