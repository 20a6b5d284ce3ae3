// Rounds per second of the reference server's game engine.
//
//   BM_RobotRound        one whole round (deal to round end) played by four robots, a new seed each round
//   BM_SilentRound       the same with every seat answering its default move: the engine's own cost, the reference
//                        for how much of a robot round the robots' choices take
//   BM_PrivateRoom       a private room of 8 rounds with four robots, banker rule and tally included
//   BM_WinCheck          one win test of a seat on a card (the engine runs several per card on the table)
//
// Run the release build: build/release/bench/server_game_bench (main() comes from Google Benchmark's main library)

#include "server/game/Match.h"
#include "server/game/Robot.h"
#include "server/game/WinEvaluator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

using namespace velmora::server::game;

// Plays the running round of m to its end; returns the moves made.
int playOut(Match& m, std::array<Robot, kSeatCount>* robots)
{
    int moves = 0;
    std::vector<Event> events = m.startRound();
    benchmark::DoNotOptimize(events.data());
    while (m.roundRunning()) {
        const Round& r = *m.round();
        const Seat s = r.waitingSeats().front();
        const Action a = robots != nullptr ? (*robots)[s].choose(r.view(s), r.legalActions(s)) : r.defaultAction(s);
        ApplyResult res = m.apply(s, a);
        benchmark::DoNotOptimize(res.events.data());
        ++moves;
    }
    return moves;
}

void BM_RobotRound(benchmark::State& state)
{
    std::uint64_t seed = 1;
    std::int64_t moves = 0;
    std::array<Robot, kSeatCount> robots{Robot(1), Robot(2), Robot(3), Robot(4)};
    for (auto _ : state) {
        Match m(MatchOptions{}, seed++);
        moves += playOut(m, &robots);
    }
    state.counters["rounds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["moves/round"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RobotRound);

void BM_SilentRound(benchmark::State& state)
{
    std::uint64_t seed = 1;
    for (auto _ : state) {
        Match m(MatchOptions{}, seed++);
        playOut(m, nullptr);
    }
    state.counters["rounds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SilentRound);

void BM_PrivateRoom(benchmark::State& state)
{
    std::uint64_t seed = 1;
    std::array<Robot, kSeatCount> robots{Robot(1), Robot(2), Robot(3), Robot(4)};
    for (auto _ : state) {
        MatchOptions o;
        o.rounds = 8;
        Match m(o, seed++);
        while (!m.finished()) {
            playOut(m, &robots);
        }
        benchmark::DoNotOptimize(m.tally());
    }
    state.counters["rooms/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrivateRoom);

void BM_WinCheck(benchmark::State& state)
{
    SeatState s;
    s.hand = CardSet({0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x04, 0x05, 0x06, 0x14, 0x15, 0x16, 0x07, 0x08});
    GameOptions o;
    WinContext ctx;
    ctx.options = &o;
    ctx.banker = 0;
    Card c = 0x01;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WinEvaluator::evaluate(s, 1, c, CardSource::Discard, 0, ctx));
        c = static_cast<Card>(c == 0x0A ? 0x01 : c + 1);
    }
}
BENCHMARK(BM_WinCheck);

} // namespace
