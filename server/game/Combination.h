#pragma once
// The combinations of three cards (吃 combinations, "一句话"): runs of one form, 二七十 and 一五十 of one form, and the
// mixed triple (two of one face and the same value in the other form); their wire form `EatCombo` (the client's
// `EatCardData`, same four bytes); and the search of the chi options with their 比 combinations.
//
// Thread safety: stateless functions.

#include "server/game/CardSet.h"
#include "server/game/GameConstants.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::server::game {

// One chi combination as the client writes it: flags 二七十 / 一五十 / mixed, and the card that identifies it.
struct EatCombo
{
    std::uint8_t eqs = 0;   // 1: 2, 7, 10 of the form of center
    std::uint8_t yws = 0;   // 1: 1, 5, 10 of the form of center
    std::uint8_t mixed = 0; // 1: center, its other form, center
    Card center = kNoCard;  // 0 = no combination; for a run the middle card

    bool operator==(const EatCombo& other) const = default;
};

using Triple = std::array<Card, 3>;

// A chi: the combination that takes the current card followed by the 比 combinations it needs, and the cards it
// takes out of the hand.
struct ChiOption
{
    std::array<EatCombo, kMaxEatCombos> combos{};
    std::uint8_t count = 0;
    CardSet removed; // cards taken from the hand (the current card itself is not among them)
};

class Combination
{
public:
    // The client's BuildCardList: the three cards of the combination, or nothing when center is not a real card.
    // The flags are tested in the order 二七十, 一五十, mixed, run.
    static std::optional<Triple> buildCardList(const EatCombo& combo);
    // The three cards when they form a legal combination (a run must stay inside 1..10 of one form).
    static std::optional<Triple> legalCards(const EatCombo& combo);
    // True when the three cards (in any order) form a legal combination.
    static bool isCombination(Triple cards);
    // The wire form of a legal combination. For 二七十 / 一五十 the center is `prefer` when it belongs to the triple.
    static EatCombo encode(Triple cards, Card prefer);

    // Every legal combination that holds at least one card c, each once, as sorted triples (at most 7).
    static std::vector<Triple> combinationsWith(Card c);

    // Every chi of card c (taken from another seat or the wall) by a hand, with the 比 rule: after the combinations
    // are laid down no card c remains in the hand, and every combination holds a card c. The caller checks that a
    // card is left to play.
    static std::vector<ChiOption> chiOptions(const CardSet& hand, Card c);

    // Checks a chi as a client sends it: the first combination holds c and two hand cards, each further one holds a
    // card c and three hand cards, no c is left, at most three combinations. Returns the cards taken from the hand.
    static std::optional<CardSet> checkChi(const CardSet& hand, Card c, const EatCombo* combos, int count);
};

} // namespace velmora::server::game
