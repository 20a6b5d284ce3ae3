/*
 * Holds a collection of cards as one counter per face and a running total, so equal cards are only
 * counted and the order they came in is lost. Both must change together, because cards() reserves
 * by the total. Removal checks first and changes nothing when it fails. Reading back goes through
 * the faces in index order.
 */
#include "server/game/CardSet.h"

namespace velmora::server::game {

CardSet::CardSet(const std::vector<Card>& cards)
{
    for (Card c : cards) {
        add(c);
    }
}

void CardSet::add(Card c, int n)
{
    if (!isRealCard(c) || n <= 0) {
        return;
    }
    counts_[faceIndex(c)] = static_cast<std::uint8_t>(counts_[faceIndex(c)] + n);
    size_ += n;
}

bool CardSet::remove(Card c, int n)
{
    // Asking for none succeeds, even for a card that is not held.
    if (n <= 0) {
        return true;
    }
    if (count(c) < n) {
        return false;
    }
    counts_[faceIndex(c)] = static_cast<std::uint8_t>(counts_[faceIndex(c)] - n);
    size_ -= n;
    return true;
}

bool CardSet::contains(const CardSet& other) const
{
    for (int f = 0; f < kFaceCount; ++f) {
        if (counts_[f] < other.counts_[f]) {
            return false;
        }
    }
    return true;
}

bool CardSet::removeAll(const CardSet& other)
{
    // Checked over all faces first, so no counter can drop below zero halfway through.
    if (!contains(other)) {
        return false;
    }
    for (int f = 0; f < kFaceCount; ++f) {
        counts_[f] = static_cast<std::uint8_t>(counts_[f] - other.counts_[f]);
    }
    size_ -= other.size_;
    return true;
}

void CardSet::addAll(const CardSet& other)
{
    for (int f = 0; f < kFaceCount; ++f) {
        counts_[f] = static_cast<std::uint8_t>(counts_[f] + other.counts_[f]);
    }
    size_ += other.size_;
}

std::vector<Card> CardSet::cards() const
{
    std::vector<Card> out;
    out.reserve(static_cast<std::size_t>(size_));
    for (int f = 0; f < kFaceCount; ++f) {
        for (int i = 0; i < counts_[f]; ++i) {
            out.push_back(cardOfFace(f));
        }
    }
    return out;
}

// Stops at capacity and returns how many were written: five cards with a capacity of 3 give 3.
int CardSet::writeTo(Card* out, int capacity) const
{
    int n = 0;
    for (int f = 0; f < kFaceCount; ++f) {
        for (int i = 0; i < counts_[f] && n < capacity; ++i) {
            out[n++] = cardOfFace(f);
        }
    }
    return n;
}

} // namespace velmora::server::game
