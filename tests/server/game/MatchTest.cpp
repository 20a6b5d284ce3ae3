#include "server/game/Match.h"

#include "tests/server/game/RobotTable.h"

#include <gtest/gtest.h>

namespace velmora::server::game {
namespace {

using test::RobotTable;

TEST(Match, BeforeTheFirstRoundTheStationIsFree)
{
    Match m(MatchOptions{}, 5);
    EXPECT_EQ(m.station(0).station, GameStation::Free);
    EXPECT_FALSE(m.roundRunning());
    EXPECT_EQ(m.apply(0, Action::pass()).refusal, Refusal::RoundOver);
}

TEST(Match, TheBankerRuleFollowsEachRoundsOutcome)
{
    // Over many robot rounds: the winner deals next; a banker who wins keeps the bank and its streak grows; after a
    // drawn hand the banker deals again and its streak ends. The begin message counts the rounds in a row.
    int bankerWins = 0;
    int otherWins = 0;
    int draws = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        RobotTable t(MatchOptions{}, seed, seed % 3 == 0);
        Seat banker = t.match().banker();
        int streak = 0;
        int run = 0;
        for (int i = 0; i < 8; ++i) {
            t.log().clear();
            ASSERT_TRUE(t.playRound());
            const GameBeginEvent* begin = t.log().front().as<GameBeginEvent>();
            ASSERT_NE(begin, nullptr);
            ++run;
            EXPECT_EQ(begin->banker, banker);
            EXPECT_EQ(begin->bankerCount, run);
            const RoundResult& r = *t.match().lastResult();
            if (r.drawn) {
                ++draws;
                streak = 0;
            } else if (r.win.seat == banker) {
                ++bankerWins;
                ++streak;
            } else {
                ++otherWins;
                banker = r.win.seat;
                streak = 0;
                run = 0;
            }
            EXPECT_EQ(t.match().banker(), banker);
            EXPECT_EQ(t.match().bankerWinStreak(), streak);
        }
    }
    EXPECT_GT(bankerWins, 0);
    EXPECT_GT(otherWins, 0);
    EXPECT_GT(draws, 0);
}

TEST(Match, ABankersStreakRaisesItsWinPaymentUnderLianZhong)
{
    // Whenever a banker wins with a streak, the win payment carries the factor k + 1.
    MatchOptions o;
    o.game.bankerMode = BankerMode::LianZhong;
    int seen = 0;
    for (std::uint64_t seed = 1; seed <= 40 && seen == 0; ++seed) {
        RobotTable t(o, seed);
        for (int i = 0; i < 10; ++i) {
            const int streak = t.match().bankerWinStreak();
            const Seat banker = t.match().banker();
            ASSERT_TRUE(t.playRound());
            const RoundResult& r = *t.match().lastResult();
            if (r.drawn || r.dealTime || r.win.seat != banker || streak == 0 || r.win.type != HuType::ZhongZhuang) {
                continue;
            }
            // A banker's 平胡: HU_BASE x (streak + 2) from each seat, or three times that from the discarder.
            const std::int64_t each = 5 * (streak + 2);
            EXPECT_EQ(r.win.scores[banker], r.win.personal ? 3 * each : 3 * each);
            ++seen;
        }
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace velmora::server::game
