#include "server/game/Combination.h"

#include <algorithm>

namespace velmora::server::game {

namespace {

Card formBase(Card c)
{
    return static_cast<Card>(c & kBigBit);
}

Triple sorted(Triple t)
{
    std::sort(t.begin(), t.end());
    return t;
}

CardSet setOf(const Triple& t)
{
    CardSet s;
    for (Card c : t) {
        s.add(c);
    }
    return s;
}

} // namespace

std::optional<Triple> Combination::buildCardList(const EatCombo& combo)
{
    const Card center = combo.center;
    if (!isRealCard(center)) {
        return std::nullopt;
    }
    const Card f = formBase(center);
    if (combo.eqs) {
        return Triple{static_cast<Card>(f + 2), static_cast<Card>(f + 7), static_cast<Card>(f + 10)};
    }
    if (combo.yws) {
        return Triple{static_cast<Card>(f + 1), static_cast<Card>(f + 5), static_cast<Card>(f + 10)};
    }
    if (combo.mixed) {
        return Triple{center, otherForm(center), center};
    }
    return Triple{static_cast<Card>(center - 1), center, static_cast<Card>(center + 1)};
}

std::optional<Triple> Combination::legalCards(const EatCombo& combo)
{
    std::optional<Triple> t = buildCardList(combo);
    if (!t || !isCombination(*t)) {
        return std::nullopt;
    }
    return t;
}

bool Combination::isCombination(Triple t)
{
    for (Card c : t) {
        if (!isRealCard(c)) {
            return false;
        }
    }
    t = sorted(t);
    const bool oneForm = formBase(t[0]) == formBase(t[1]) && formBase(t[1]) == formBase(t[2]);
    const int a = cardValue(t[0]);
    const int b = cardValue(t[1]);
    const int c = cardValue(t[2]);
    if (oneForm) {
        if (b == a + 1 && c == b + 1) {
            return true; // run, no wrap: 1..10 of one form
        }
        if (a == 2 && b == 7 && c == 10) {
            return true;
        }
        if (a == 1 && b == 5 && c == 10) {
            return true;
        }
        return false;
    }
    // Two of one form and one of the other, all the same value: s4 s4 B4 or s9 B9 B9. Sorted, the small cards come
    // first, so the pattern is s s B or s B B.
    return a == b && b == c && (t[0] == t[1] || t[1] == t[2]);
}

EatCombo Combination::encode(Triple t, Card prefer)
{
    t = sorted(t);
    EatCombo e;
    const bool oneForm = formBase(t[0]) == formBase(t[2]);
    if (!oneForm) {
        e.mixed = 1;
        e.center = t[1]; // the face that appears twice sits in the middle of s s B and s B B
        return e;
    }
    const Card pick = (prefer == t[0] || prefer == t[1] || prefer == t[2]) ? prefer : t[0];
    if (cardValue(t[0]) == 2 && cardValue(t[1]) == 7 && cardValue(t[2]) == 10) {
        e.eqs = 1;
        e.center = pick;
        return e;
    }
    if (cardValue(t[0]) == 1 && cardValue(t[1]) == 5 && cardValue(t[2]) == 10) {
        e.yws = 1;
        e.center = pick;
        return e;
    }
    e.center = t[1];
    return e;
}

std::vector<Triple> Combination::combinationsWith(Card c)
{
    std::vector<Triple> out;
    if (!isRealCard(c)) {
        return out;
    }
    const Card f = formBase(c);
    const int v = cardValue(c);
    for (int start = v - 2; start <= v; ++start) {
        if (start >= 1 && start + 2 <= 10) {
            out.push_back(Triple{static_cast<Card>(f + start), static_cast<Card>(f + start + 1),
                                 static_cast<Card>(f + start + 2)});
        }
    }
    if (v == 2 || v == 7 || v == 10) {
        out.push_back(Triple{static_cast<Card>(f + 2), static_cast<Card>(f + 7), static_cast<Card>(f + 10)});
    }
    if (v == 1 || v == 5 || v == 10) {
        out.push_back(Triple{static_cast<Card>(f + 1), static_cast<Card>(f + 5), static_cast<Card>(f + 10)});
    }
    out.push_back(sorted(Triple{c, c, otherForm(c)}));
    out.push_back(sorted(Triple{c, otherForm(c), otherForm(c)}));
    return out;
}

std::vector<ChiOption> Combination::chiOptions(const CardSet& hand, Card c)
{
    std::vector<ChiOption> out;
    const std::vector<Triple> combos = combinationsWith(c);
    for (const Triple& main : combos) {
        CardSet need = setOf(main);
        need.remove(c); // the current card itself is the one taken
        if (!hand.contains(need)) {
            continue;
        }
        CardSet h1 = hand;
        h1.removeAll(need);
        ChiOption base;
        base.combos[0] = encode(main, c);
        base.count = 1;
        base.removed = need;
        if (h1.count(c) == 0) {
            out.push_back(base);
            continue;
        }
        // 比: each c left in the hand goes into a further combination laid down with it. Two further combinations
        // at most (the hand holds at most two more copies); the second is taken in list order after the first so
        // that one pair of 比 combinations is offered once.
        for (std::size_t i = 0; i < combos.size(); ++i) {
            const CardSet u = setOf(combos[i]);
            if (!h1.contains(u)) {
                continue;
            }
            CardSet h2 = h1;
            h2.removeAll(u);
            ChiOption one = base;
            one.combos[1] = encode(combos[i], c);
            one.count = 2;
            one.removed.addAll(u);
            if (h2.count(c) == 0) {
                out.push_back(one);
                continue;
            }
            for (std::size_t j = i; j < combos.size(); ++j) {
                const CardSet w = setOf(combos[j]);
                if (!h2.contains(w)) {
                    continue;
                }
                CardSet h3 = h2;
                h3.removeAll(w);
                if (h3.count(c) != 0) {
                    continue;
                }
                ChiOption two = one;
                two.combos[2] = encode(combos[j], c);
                two.count = 3;
                two.removed.addAll(w);
                out.push_back(two);
            }
        }
    }
    return out;
}

std::optional<CardSet> Combination::checkChi(const CardSet& hand, Card c, const EatCombo* combos, int count)
{
    if (!isRealCard(c) || count < 1 || count > kMaxEatCombos) {
        return std::nullopt;
    }
    CardSet left = hand;
    CardSet removed;
    for (int i = 0; i < count; ++i) {
        const std::optional<Triple> t = legalCards(combos[i]);
        if (!t) {
            return std::nullopt;
        }
        CardSet cards = setOf(*t);
        if (cards.count(c) == 0) {
            return std::nullopt; // every combination holds a card of the taken face
        }
        if (i == 0) {
            cards.remove(c);
        }
        if (!left.removeAll(cards)) {
            return std::nullopt;
        }
        removed.addAll(cards);
    }
    if (left.count(c) != 0) {
        return std::nullopt; // the 比 rule: no card of the taken face stays in the hand
    }
    return removed;
}

} // namespace velmora::server::game
