/*
 * Drives a Match from the outside: playRound starts a round, asks one waiting seat at a time for a
 * move, applies it and feeds the resulting events through take. That step checks who may see each
 * event, adds up the payments and appends to the log; finishRound then compares the sum with the
 * round's result. Counters and log last as long as the table, while the payment sum starts again
 * with each round. Failures are reported through gtest, so a caller must also stop when playRound
 * returns false.
 */
#pragma once
// Test support: a table of four robots (or of silent seats that are answered with the default, as on time-outs)
// playing a Match, with the engine's invariants checked after every step:
//   - every card is accounted for (hands + groups + discard rows + wall + the card on the table = 80, 4 per face);
//   - no seat receives another seat's concealed cards (the deal and the station record show only its own);
//   - questions go to one seat, table news to everyone; every payment sums to zero;
//   - the round-end scores are the moves' payments plus the win's, and sum to zero.

#include "server/game/Match.h"
#include "server/game/Robot.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace velmora::server::game::test {

// Every finished round adds to exactly one of draws, bankerWins and otherWins; dealTimeWins and
// personalWins count some of those same wins again.
struct TableStats
{
    int rounds = 0;
    int draws = 0;
    int bankerWins = 0;
    int otherWins = 0;
    int dealTimeWins = 0;
    int personalWins = 0;
    int chi = 0;
    int peng = 0;
    int groups = 0; // 扫/跑/提
    int baoJing = 0;
};

inline void expectPrivate(const Event& e)
{
    const std::uint8_t id = e.assistantId();
    // An id missing from this list is expected to go to everyone, so a new message for a single
    // seat has to be added here.
    const bool oneSeat = id == assistant::kSendCard || id == assistant::kNotifyOperate ||
                         id == assistant::kNotifyBaoJing || id == assistant::kNotifyWin;
    if (oneSeat) {
        // A failed ASSERT leaves only this function, which must therefore return void; the caller
        // carries on with the event.
        ASSERT_EQ(e.audience.kind, Audience::Kind::OneSeat) << "message " << int(id);
        ASSERT_LT(e.audience.seat, kSeatCount);
    } else {
        EXPECT_EQ(e.audience.kind, Audience::Kind::Everyone) << "message " << int(id);
    }
    if (const SendCardEvent* deal = e.as<SendCardEvent>()) {
        for (Seat t = 0; t < kSeatCount; ++t) {
            if (t != e.audience.seat) {
                EXPECT_EQ(deal->hands[t], HandList{}) << "seat " << int(e.audience.seat) << " sees seat " << int(t);
            }
        }
    }
}

inline void expectStationPrivate(const StationView& v, Seat seat)
{
    for (Seat t = 0; t < kSeatCount; ++t) {
        if (t != seat) {
            EXPECT_EQ(v.hands[t], HandList{}) << "station of seat " << int(seat) << " shows seat " << int(t);
        }
    }
}

class RobotTable
{
public:
    // The robots' seeds are spaced by 8 so that tables with neighbouring seeds share none: seed 1
    // gives 9 to 12, seed 2 gives 17 to 20.
    RobotTable(const MatchOptions& options, std::uint64_t seed, bool silent = false)
        : match_(options, seed), robots_{Robot(seed * 8 + 1), Robot(seed * 8 + 2), Robot(seed * 8 + 3),
                                         Robot(seed * 8 + 4)},
          silent_(silent)
    {}

    Match& match() { return match_; }
    const TableStats& stats() const { return stats_; }
    // Returned as mutable so that a test can clear it before a round and find that round's first
    // event at the front.
    std::vector<Event>& log() { return log_; }

    // Plays the next round to its end with every check; returns false when the match is finished.
    bool playRound()
    {
        if (match_.finished()) {
            return false;
        }
        acc_ = {};
        ended_ = 0;
        // The opening events go through take as well, because payments made before the first move
        // belong to the round's scores.
        take(match_.startRound());
        int steps = 0;
        while (match_.roundRunning()) {
            const Round& r = *match_.round();
            const std::vector<Seat> waiting = r.waitingSeats();
            if (waiting.empty()) {
                ADD_FAILURE() << "the engine waits for nobody";
                return false;
            }
            // Rotates through the waiting seats so that the same one does not always answer first:
            // with three waiting, step 4 picks index 1.
            const Seat s = waiting[static_cast<std::size_t>(steps) % waiting.size()];
            const std::vector<Action> legal = r.legalActions(s);
            EXPECT_FALSE(legal.empty());
            const Action a = silent_ ? r.defaultAction(s) : robots_[s].choose(r.view(s), legal);
            ApplyResult res = match_.apply(s, a);
            if (!res.ok()) {
                ADD_FAILURE() << "a legal move was refused: " << refusalText(res.refusal);
                return false;
            }
            take(std::move(res.events));
            // `r` is still read after a move that may have ended the round, so the Match must keep
            // its Round until the next one starts.
            const std::array<int, kFaceCount> census = r.census();
            for (int f = 0; f < kFaceCount; ++f) {
                if (census[static_cast<std::size_t>(f)] != kCopiesPerFace) {
                    ADD_FAILURE() << "face " << f << " counted " << census[static_cast<std::size_t>(f)] << " times";
                    return false;
                }
            }
            // One seat's station is checked per step, in turn: step 5 looks at seat 1.
            expectStationPrivate(r.station(static_cast<Seat>(steps % kSeatCount)),
                                 static_cast<Seat>(steps % kSeatCount));
            // Turns a round that never ends into a test failure instead of a hang.
            if (++steps > 2000) {
                ADD_FAILURE() << "the round does not end";
                return false;
            }
        }
        finishRound();
        // True means the round reached its end, not that every expectation held.
        return true;
    }

private:
    // Takes the events by value so that each can be moved into the log, which has to come last
    // because the checks still read it.
    void take(std::vector<Event> events)
    {
        for (Event& e : events) {
            expectPrivate(e);
            Scores delta{};
            bool moved = true;
            if (const auto* x = e.as<LayDownScoreEvent>()) {
                delta = x->scores;
            } else if (const auto* y = e.as<SystemGroupEvent>()) {
                delta = y->scores;
                ++stats_.groups;
            } else if (const auto* z = e.as<OperateResultEvent>()) {
                delta = z->scores;
                // Any type other than Chi is counted as a peng.
                ++(z->type == OperateType::Chi ? stats_.chi : stats_.peng);
            } else if (const auto* end = e.as<RoundEndEvent>()) {
                EXPECT_EQ(Scoring::sum(end->scores), 0);
                endScores_ = end->scores;
                ++ended_;
                // The round-end scores already contain the payments, so adding them to acc_ would
                // count those twice.
                moved = false;
            } else if (const auto* bj = e.as<BaoJingEvent>()) {
                stats_.baoJing += bj->flag;
                moved = false;
            } else {
                moved = false;
            }
            if (moved) {
                EXPECT_EQ(Scoring::sum(delta), 0);
                Scoring::add(acc_, delta);
            }
            log_.push_back(std::move(e));
        }
    }

    void finishRound()
    {
        const Round& r = *match_.round();
        EXPECT_EQ(ended_, 1) << "one round end per round";
        const RoundResult& res = r.result();
        EXPECT_EQ(endScores_, res.scores);
        EXPECT_EQ(match_.lastResult()->scores, res.scores);
        // With move payments of 3 -1 -1 -1 and a win of -5 -5 15 -5, the round must end at -2 -6
        // 14 -6; a drawn round keeps the move payments alone.
        Scores expected = acc_;
        if (!res.drawn) {
            Scoring::add(expected, res.win.scores);
        }
        EXPECT_EQ(res.scores, expected) << "the round's scores are its payments";
        ++stats_.rounds;
        if (res.drawn) {
            ++stats_.draws;
        } else {
            stats_.dealTimeWins += res.dealTime ? 1 : 0;
            stats_.personalWins += res.win.personal ? 1 : 0;
            // Asks the round for its banker, since the match may already have passed the bank to
            // the winner.
            ++(res.win.seat == r.banker() ? stats_.bankerWins : stats_.otherWins);
        }
    }

    Match match_;
    std::array<Robot, kSeatCount> robots_;
    bool silent_;
    TableStats stats_;
    Scores acc_{};
    Scores endScores_{};
    // Round-end events seen in the current round; finishRound expects exactly one.
    int ended_ = 0;
    std::vector<Event> log_;
};

} // namespace velmora::server::game::test
