#include "server/game/Robot.h"

#include "server/game/Combination.h"
#include "server/game/WinEvaluator.h"

#include <algorithm>
#include <vector>

namespace velmora::server::game {

namespace {

using Counts = std::array<std::uint8_t, kFaceCount>;

std::uint64_t pack(const Counts& c)
{
    std::uint64_t k = 0;
    for (std::uint8_t n : c) {
        k = (k << 3) | n;
    }
    return k;
}

// A direct-mapped cache of hand qualities by packed counts, shared by the robots of a thread. The quality is a pure
// function of the cards, so sharing it changes no robot's choice (robots stay deterministic) and one table's
// robots warm it for the next. 2^15 entries of 16 bytes = 512 KiB per thread.
struct QualityCache
{
    static constexpr std::size_t kEntries = std::size_t{1} << 15;
    static constexpr std::uint64_t kValid = std::uint64_t{1} << 63;
    struct Entry
    {
        std::uint64_t key = 0; // packed counts | kValid
        int value = 0;
    };
    std::vector<Entry> entries = std::vector<Entry>(kEntries);

    Entry& slot(std::uint64_t key)
    {
        std::uint64_t h = key * 0x9E3779B97F4A7C15ULL;
        return entries[static_cast<std::size_t>(h >> 49) & (kEntries - 1)];
    }
};

QualityCache& cache()
{
    thread_local QualityCache c;
    return c;
}

// The best structure value of the cards from the lowest held face on: every group holding the lowest card uses only
// higher faces, so each split is tried once; sub-hands are looked up in the cache.
int bestOf(Counts& c)
{
    int i = 0;
    while (i < kFaceCount && c[static_cast<std::size_t>(i)] == 0) {
        ++i;
    }
    if (i == kFaceCount) {
        return 0;
    }
    const std::uint64_t key = pack(c) | QualityCache::kValid;
    QualityCache::Entry& e = cache().slot(key);
    if (e.key == key) {
        return e.value;
    }
    auto at = [&](int f) -> std::uint8_t& { return c[static_cast<std::size_t>(f)]; };
    int best = 0;
    auto take = [&](std::initializer_list<int> faces, int points) {
        for (int f : faces) {
            --at(f);
        }
        best = std::max(best, points + bestOf(c));
        for (int f : faces) {
            ++at(f);
        }
    };
    const int v = i % 10 + 1;
    const bool small = i < 10;
    // Complete combinations.
    if (v <= 8 && at(i + 1) && at(i + 2)) {
        take({i, i + 1, i + 2}, 3);
    }
    if (v == 2 && at(i + 5) && at(i + 8)) {
        take({i, i + 5, i + 8}, 3);
    }
    if (v == 1 && at(i + 4) && at(i + 9)) {
        take({i, i + 4, i + 9}, 3);
    }
    if (small && at(i) >= 2 && at(i + 10)) {
        take({i, i, i + 10}, 3);
    }
    if (small && at(i + 10) >= 2) {
        take({i, i + 10, i + 10}, 3);
    }
    // A pair.
    if (at(i) >= 2) {
        take({i, i}, 2);
    }
    // Two cards waiting for a third.
    if (v <= 9 && at(i + 1)) {
        take({i, i + 1}, 1);
    }
    if (v <= 8 && at(i + 2)) {
        take({i, i + 2}, 1);
    }
    if (small && at(i + 10)) {
        take({i, i + 10}, 1);
    }
    if (v == 2 && at(i + 5)) {
        take({i, i + 5}, 1);
    }
    if ((v == 2 && at(i + 8)) || (v == 7 && at(i + 3))) {
        take({i, v == 2 ? i + 8 : i + 3}, 1);
    }
    if (v == 1 && at(i + 4)) {
        take({i, i + 4}, 1);
    }
    if ((v == 1 && at(i + 9)) || (v == 5 && at(i + 5))) {
        take({i, v == 1 ? i + 9 : i + 5}, 1);
    }
    // The lowest card alone.
    take({i}, 0);
    QualityCache::Entry& slot = cache().slot(key); // the recursion may have reused the slot
    slot.key = key;
    slot.value = best;
    return best;
}

} // namespace

int Robot::handQuality(const CardSet& hand)
{
    Counts c = hand.counts();
    return bestOf(c);
}

Action Robot::choose(const SeatView& view, const std::vector<Action>& legal)
{
    if (legal.empty()) {
        return Action::pass();
    }
    for (const Action& a : legal) {
        if (a.kind == ActionKind::Hu) {
            return a;
        }
    }
    switch (legal.front().kind) {
    case ActionKind::HePai:
    case ActionKind::FanPai: {
        // Only the robot's own cards count: the banker's 天胡 would need the card it has not seen yet.
        const bool holds = WinEvaluator::dealWin(view.hand, kNoCard).type != HuType::None;
        return legal.front().kind == ActionKind::HePai ? Action::hePai(holds) : Action::fanPai(holds);
    }
    case ActionKind::BaoJing:
        return Action::baoJing(true);
    case ActionKind::Play:
        return choosePlay(view, legal);
    default:
        return chooseClaim(view, legal);
    }
}

Action Robot::choosePlay(const SeatView& view, const std::vector<Action>& legal)
{
    std::vector<const Action*> best;
    int bestValue = -1;
    for (const Action& a : legal) {
        if (a.kind != ActionKind::Play) {
            continue;
        }
        CardSet rest = view.hand;
        rest.remove(a.card);
        const int value = handQuality(rest);
        if (value > bestValue) {
            bestValue = value;
            best.clear();
        }
        if (value == bestValue) {
            best.push_back(&a);
        }
    }
    if (best.empty()) {
        return legal.front();
    }
    return *best[static_cast<std::size_t>(rng_.below(best.size()))];
}

Action Robot::chooseClaim(const SeatView& view, const std::vector<Action>& legal)
{
    for (const Action& a : legal) {
        if (a.kind == ActionKind::Peng) {
            return a;
        }
    }
    // A 吃 locks up its combinations (3 points each) and costs the card played after it; take the best one when it
    // beats keeping the hand as it is.
    const int keep = handQuality(view.hand);
    const Action* pick = nullptr;
    int pickValue = keep;
    for (const Action& a : legal) {
        if (a.kind != ActionKind::Chi) {
            continue;
        }
        const std::optional<CardSet> removed =
            Combination::checkChi(view.hand, view.currentCard, a.eat.data(), a.eatCount);
        if (!removed) {
            continue;
        }
        CardSet rest = view.hand;
        rest.removeAll(*removed);
        int after = 0;
        for (int f = 0; f < kFaceCount; ++f) {
            if (rest.countFace(f) == 0) {
                continue;
            }
            CardSet played = rest;
            played.remove(cardOfFace(f));
            after = std::max(after, handQuality(played));
        }
        const int value = 3 * a.eatCount + after;
        if (value > pickValue || (value == pickValue && pick != nullptr && rng_.below(2) == 0)) {
            pickValue = value;
            pick = &a;
        }
    }
    return pick != nullptr ? *pick : Action::pass();
}

} // namespace velmora::server::game
