#pragma once
// A multiset of cards held as a count per face (20 faces, 0..4 copies each). Hands, the wall's census and the
// search of combinations all use it.
//
// Thread safety: a plain value.

#include "server/game/GameConstants.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::server::game {

class CardSet
{
public:
    CardSet() = default;
    explicit CardSet(const std::vector<Card>& cards);

    // Copies of card c (0 for a byte that is not a real card).
    int count(Card c) const { return isRealCard(c) ? counts_[faceIndex(c)] : 0; }
    int countFace(int face) const { return counts_[face]; }
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Adds n copies of a real card; a byte that is not a real card is ignored.
    void add(Card c, int n = 1);
    // Removes n copies; returns false and changes nothing when fewer than n are held.
    bool remove(Card c, int n = 1);
    // True when every card of other (with its multiplicity) is held.
    bool contains(const CardSet& other) const;
    bool removeAll(const CardSet& other);
    void addAll(const CardSet& other);

    // The cards in ascending byte order (small 1..10, then big 1..10).
    std::vector<Card> cards() const;
    // The cards in ascending byte order written into out (at most capacity); returns how many were written.
    int writeTo(Card* out, int capacity) const;

    const std::array<std::uint8_t, kFaceCount>& counts() const { return counts_; }
    bool operator==(const CardSet& other) const { return counts_ == other.counts_; }

private:
    std::array<std::uint8_t, kFaceCount> counts_{};
    int size_ = 0;
};

} // namespace velmora::server::game
