// Speed of the card rules on the UI thread: the chi/bi search the player waits for after pressing chi, and the hand
// layout the table rebuilds whenever a seat's cards change.
//
// The chi search copies a 27-entry count table for every combination it tries, at three levels. Its cost is set by
// how many tries reach the second and third level, that is by how many combinations containing the current card the
// hand can still make after one or two have been taken. The worst hand was found by trying every hand of at most 15
// cards built from the cards that can share a combination with the current card (two copies of it at most, as the
// table logic asks for no search with three): 7 with 7 7 5 5 6 6 6 8 8 9 9 柒 柒 2 10 makes 180 tries (of at most
// 6 + 36 + 216 = 258), because 7 is the one value for which all six types exist (runs below, around and above, 二七十
// and both mixed forms) and the doubled neighbours let most of them be made again at the next level.
//
// BM_CountTableCopies is the raw floor measured in the same run: 180 copies of the table alone, what the worst search
// cannot avoid; the ratio of the two is the search's overhead over its copies.

#include "games/quillmar/GameLogic.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace Quillmar;

struct ChiHand
{
    const char* name;
    std::vector<std::uint8_t> hand;
    std::uint8_t card;
};

const std::vector<ChiHand>& ChiHands()
{
    static const std::vector<ChiHand> hands{
        {"worst: 7 with 7 7 5 5 6 6 6 8 8 9 9 17 17 2 10",
         {0x07, 0x07, 0x05, 0x05, 0x06, 0x06, 0x06, 0x08, 0x08, 0x09, 0x09, 0x17, 0x17, 0x02, 0x0A},
         0x07},
        {"rich: 4 with 2 3 4 4 5 6 14 14", {0x02, 0x03, 0x04, 0x04, 0x05, 0x06, 0x14, 0x14}, 0x04},
        {"plain: 4 with a 14-card hand holding 2 3",
         {0x02, 0x03, 0x01, 0x01, 0x11, 0x08, 0x09, 0x1A, 0x1A, 0x15, 0x16, 0x17, 0x0A, 0x12},
         0x04},
        {"none: 4 with 4 5 6", {0x04, 0x05, 0x06}, 0x04},
    };
    return hands;
}

void BM_TrackOutEatCardList(benchmark::State& state)
{
    const ChiHand& hand = ChiHands()[static_cast<std::size_t>(state.range(0))];
    GameLogic logic;
    CompareCardData options[kMaxEatOptions];
    int found = 0;
    for (auto _ : state) {
        found = logic.TrackOutEatCardList(hand.hand.data(), static_cast<int>(hand.hand.size()), hand.card, options);
        benchmark::DoNotOptimize(options);
        benchmark::ClobberMemory();
    }
    state.SetLabel(hand.name);
    state.counters["options"] = found;
}
BENCHMARK(BM_TrackOutEatCardList)->DenseRange(0, 3);

void BM_CountTableCopies(benchmark::State& state)
{
    CardCountTable source{};
    source[0x07] = 3;
    CardCountTable copy;
    for (auto _ : state) {
        for (int i = 0; i < 180; ++i) {
            benchmark::DoNotOptimize(source);
            std::memcpy(copy, source, sizeof copy);
            benchmark::DoNotOptimize(copy);
        }
    }
}
BENCHMARK(BM_CountTableCopies);

struct LayoutHand
{
    const char* name;
    std::vector<std::uint8_t> list;
};

const std::vector<LayoutHand>& LayoutHands()
{
    static const std::vector<LayoutHand> hands{
        {"full hand of 15", {0x1A, 0x01, 0x13, 0x11, 0x0A, 0x05, 0x01, 0x12, 0x06, 0x0A, 0x07, 0x12, 0x02, 0x0A, 0x19}},
        {"deal of 14", {0x14, 0x03, 0x18, 0x11, 0x0A, 0x05, 0x01, 0x12, 0x06, 0x1A, 0x07, 0x12, 0x02, 0x09}},
        {"14 unknown cards", std::vector<std::uint8_t>(14, 0)},
    };
    return hands;
}

// Each iteration lays out a fresh copy of the list (the layout sorts its input in place); the 15-byte copy and the
// clear of the columns are part of what the table logic does too.
void BM_Change1ArrayTo2Array(benchmark::State& state)
{
    const LayoutHand& hand = LayoutHands()[static_cast<std::size_t>(state.range(0))];
    const int n = static_cast<int>(hand.list.size());
    std::uint8_t list[kMaxHandCards];
    HandCardData columns;
    int result = 0;
    for (auto _ : state) {
        std::memcpy(list, hand.list.data(), hand.list.size());
        columns.Clear();
        result = GameLogic::Change1ArrayTo2Array(list, n, columns);
        benchmark::DoNotOptimize(columns);
    }
    state.SetLabel(hand.name);
    state.counters["columns"] = result;
}
BENCHMARK(BM_Change1ArrayTo2Array)->DenseRange(0, 2);

// The whole rebuild the table runs for a seat: clear, layout, sort inside the columns, sort the columns.
void BM_RebuildHandColumns(benchmark::State& state)
{
    const LayoutHand& hand = LayoutHands()[0];
    GameLogic logic;
    std::uint8_t list[kMaxHandCards];
    for (auto _ : state) {
        std::memcpy(list, hand.list.data(), hand.list.size());
        benchmark::DoNotOptimize(logic.RebuildHandColumns(0, list, static_cast<int>(hand.list.size())));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RebuildHandColumns);

} // namespace
