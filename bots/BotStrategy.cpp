/*
 * Scores a card by what the rest of the hand could make of it, then picks by lowest score: one
 * card to play, or the row whose cards add up to least. Each choice made from a hand first turns
 * it into a table of copies per card byte, and the scoring reads only that table. Offers are
 * answered from their flags alone, in a fixed order. Nothing is kept between calls.
 */
#include "bots/BotStrategy.h"

#include <array>
#include <climits>

namespace velmora::bot {

namespace {

using Counts = std::array<int, Quillmar::kCardCountTableSize>;

Counts countCards(const Quillmar::HandCardData& hand)
{
    Counts counts{};
    for (const auto& column : hand.bCardData) {
        for (std::uint8_t card : column) {
            if (Quillmar::IsRealCard(card)) {
                ++counts[card];
            }
        }
    }
    return counts;
}

// Takes an int because callers pass sums such as form + v. The range test has to come before the
// cast: 257 would otherwise wrap to 1 and be looked up as another card.
int countOf(const Counts& counts, int card)
{
    if (card < 0 || card >= Quillmar::kCardCountTableSize || !Quillmar::IsRealCard(static_cast<std::uint8_t>(card))) {
        return 0;
    }
    return counts[static_cast<std::size_t>(card)];
}

// Weights of what a card may still become (see the header).
constexpr int kPairWorth = 6;      // a second copy
constexpr int kTripleWorth = 6;    // a third copy, on top of the pair
constexpr int kMixedWorth = 2;     // each copy of the other form, up to two
constexpr int kNeighbourWorth = 3; // a card of value ±1 in the same form
constexpr int kGapWorth = 1;       // a card of value ±2 in the same form
constexpr int kEqsWorth = 2;       // each other card of 二七十 in the same form
constexpr int kYwsWorth = 1;       // each other card of 一五十 in the same form

// Adds up the weights above. Two copies of a 2 beside one 3 and one 7 of the same form give 6 for
// the pair, 3 for the neighbour and 2 for the 7, so 11 in all.
int valueIn(const Counts& counts, std::uint8_t card)
{
    const int own = countOf(counts, card);
    const int form = Quillmar::FormOf(card);
    const int value = Quillmar::CardValue(card);
    int worth = 0;
    if (own >= 2) {
        worth += kPairWorth;
    }
    if (own >= 3) {
        worth += kTripleWorth;
    }
    const int other = countOf(counts, Quillmar::OtherFormOf(card));
    worth += kMixedWorth * (other < 2 ? other : 2);
    for (int d : {-1, 1}) {
        const int v = value + d;
        // Values outside 1 to 10 are skipped, since form + v would no longer name a value of this
        // form. Only presence counts, not the number of copies.
        if (v >= 1 && v <= 10 && countOf(counts, form + v) > 0) {
            worth += kNeighbourWorth;
        }
    }
    for (int d : {-2, 2}) {
        const int v = value + d;
        if (v >= 1 && v <= 10 && countOf(counts, form + v) > 0) {
            worth += kGapWorth;
        }
    }
    // A value outside the set earns nothing. A 10 is in both sets, so beside a 2, 7, 1 and 5 of
    // its form it gains 2 + 2 + 1 + 1 = 6.
    auto partners = [&](std::initializer_list<int> values, int weight) {
        bool member = false;
        for (int v : values) {
            member = member || v == value;
        }
        if (!member) {
            return;
        }
        for (int v : values) {
            if (v != value && countOf(counts, form + v) > 0) {
                worth += weight;
            }
        }
    };
    partners({2, 7, 10}, kEqsWorth);
    partners({1, 5, 10}, kYwsWorth);
    return worth;
}

} // namespace

BotStrategy::Answer BotStrategy::answerOffer(bool canChi, bool canPeng, bool canHu)
{
    if (canHu) {
        return Answer::Hu;
    }
    if (canPeng) {
        return Answer::Peng;
    }
    if (canChi) {
        return Answer::Chi;
    }
    return Answer::Pass;
}

int BotStrategy::keepValue(const Quillmar::HandCardData& hand, std::uint8_t card)
{
    if (!Quillmar::IsRealCard(card)) {
        return 0;
    }
    return valueIn(countCards(hand), card);
}

std::uint8_t BotStrategy::chooseCardToPlay(const Quillmar::HandCardData& hand)
{
    const Counts counts = countCards(hand);
    std::uint8_t best = 0;
    int bestWorth = INT_MAX;
    for (int card = 0; card < Quillmar::kCardCountTableSize; ++card) {
        if (counts[static_cast<std::size_t>(card)] == 0) {
            continue;
        }
        const int worth = valueIn(counts, static_cast<std::uint8_t>(card));
        // The strict comparison over rising bytes is what settles ties on the lowest one.
        if (worth < bestWorth) {
            bestWorth = worth;
            best = static_cast<std::uint8_t>(card);
        }
    }
    return best;
}

int BotStrategy::chooseRow(const Quillmar::HandCardData& hand, const std::uint8_t (*rows)[3], int count)
{
    if (rows == nullptr || count < 1 || count > Quillmar::kChiListRows) {
        return -1;
    }
    const Counts counts = countCards(hand);
    int best = -1;
    int bestCost = INT_MAX;
    for (int r = 0; r < count; ++r) {
        int cost = 0;
        for (std::uint8_t card : rows[r]) {
            if (Quillmar::IsRealCard(card)) {
                cost += valueIn(counts, card);
            }
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = r;
        }
    }
    return best;
}

} // namespace velmora::bot
