/*
 * Produces and checks complete deals. Both builders start from the same ordered deck and shuffle
 * with a generator seeded by the caller, so equal arguments give equal deals. One cuts the
 * shuffled deck into hands and wall; the other first takes the requested cards out and shuffles
 * only the remainder.
 */
#include "server/game/Deal.h"

#include "server/game/CardSet.h"
#include "server/game/Random.h"

namespace velmora::server::game {

namespace {

std::vector<Card> fullDeck()
{
    std::vector<Card> deck;
    deck.reserve(kDeckSize);
    for (int f = 0; f < kFaceCount; ++f) {
        for (int k = 0; k < kCopiesPerFace; ++k) {
            deck.push_back(cardOfFace(f));
        }
    }
    return deck;
}

void shuffle(std::vector<Card>& cards, Random& rng)
{
    // Stops at 1 because a single remaining card has nothing to swap with; an empty list skips the
    // loop.
    for (std::size_t i = cards.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(rng.below(i));
        std::swap(cards[i - 1], cards[j]);
    }
}

} // namespace

bool DealSpec::valid() const
{
    CardSet all;
    for (const auto& h : hands) {
        if (h.size() != kDealtCards) {
            return false;
        }
        for (Card c : h) {
            if (!isRealCard(c)) {
                return false;
            }
            all.add(c);
        }
    }
    if (wall.size() != kWallAfterDeal) {
        return false;
    }
    for (Card c : wall) {
        if (!isRealCard(c)) {
            return false;
        }
        all.add(c);
    }
    for (int f = 0; f < kFaceCount; ++f) {
        if (all.countFace(f) != kCopiesPerFace) {
            return false;
        }
    }
    return true;
}

DealSpec DealSpec::shuffled(std::uint64_t seed)
{
    Random rng(seed);
    std::vector<Card> deck = fullDeck();
    shuffle(deck, rng);
    DealSpec d;
    auto it = deck.begin();
    for (auto& h : d.hands) {
        h.assign(it, it + kDealtCards);
        it += kDealtCards;
    }
    // Four hands use 56 cards, so the last 24 become the wall.
    d.wall.assign(it, deck.end());
    return d;
}

std::optional<DealSpec> DealSpec::stacked(const std::array<std::vector<Card>, kSeatCount>& hands,
                                          const std::vector<Card>& wallTop, std::uint64_t fillSeed)
{
    CardSet left(fullDeck());
    DealSpec d;
    for (std::size_t s = 0; s < hands.size(); ++s) {
        if (hands[s].size() > kDealtCards) {
            return std::nullopt;
        }
        // All hands and wallTop draw on the same left, so a fifth copy of a face fails wherever it
        // is requested.
        for (Card c : hands[s]) {
            if (!left.remove(c)) {
                return std::nullopt;
            }
        }
        d.hands[s] = hands[s];
    }
    if (wallTop.size() > kWallAfterDeal) {
        return std::nullopt;
    }
    for (Card c : wallTop) {
        if (!left.remove(c)) {
            return std::nullopt;
        }
    }
    std::vector<Card> rest = left.cards();
    Random rng(fillSeed);
    shuffle(rest, rng);
    // The size limits above keep it from running out. With hands of 14, 10, 0 and 0 and three
    // wallTop cards, rest holds 53: the hands take 32, and 21 complete the wall.
    auto it = rest.begin();
    for (auto& h : d.hands) {
        while (h.size() < kDealtCards) {
            h.push_back(*it++);
        }
    }
    d.wall = wallTop;
    d.wall.insert(d.wall.end(), it, rest.end());
    return d;
}

} // namespace velmora::server::game
