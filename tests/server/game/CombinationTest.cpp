#include "server/game/Combination.h"

#include "tests/server/game/GameTestCards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::server::game {
namespace {

using test::card;
using test::cards;
using test::hand;

Triple triple(const std::string& text)
{
    const std::vector<Card> v = cards(text);
    return Triple{v.at(0), v.at(1), v.at(2)};
}

std::vector<Card> sortedCards(std::vector<Card> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Legal combinations (a run, 二七十, 一五十, two of a value with one of the other form) and the near misses around
// them (a run that wraps, mixed forms, three of a kind).
struct ComboCase
{
    const char* cards;
    bool legal;
};

class CombinationLegality : public ::testing::TestWithParam<ComboCase>
{};

TEST_P(CombinationLegality, AcceptsOnlyTheFormsOfACombination)
{
    EXPECT_EQ(Combination::isCombination(triple(GetParam().cards)), GetParam().legal) << GetParam().cards;
}

INSTANTIATE_TEST_SUITE_P(Triples, CombinationLegality,
                         ::testing::Values(ComboCase{"s1 s2 s3", true}, ComboCase{"B2 B7 B10", true},
                                           ComboCase{"s1 s5 s10", true}, ComboCase{"s4 s4 B4", true},
                                           ComboCase{"B9 B9 s9", true}, ComboCase{"s8 s9 s10", true},
                                           ComboCase{"s9 s10 s1", false}, ComboCase{"s2 s7 B10", false},
                                           ComboCase{"s3 B4 s5", false}, ComboCase{"s4 s4 s4", false},
                                           ComboCase{"s4 B4 s5", false}, ComboCase{"B1 s5 s10", false},
                                           ComboCase{"s10 s10 B10", true}, ComboCase{"s4 s6 s8", false}));

struct WireCase
{
    EatCombo combo;
    std::vector<Card> expected; // empty: nothing
};

class EatComboWireForm : public ::testing::TestWithParam<WireCase>
{};

TEST_P(EatComboWireForm, ExpandsLikeTheClient)
{
    const std::optional<Triple> t = Combination::buildCardList(GetParam().combo);
    if (GetParam().expected.empty()) {
        EXPECT_FALSE(t.has_value());
        return;
    }
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(std::vector<Card>(t->begin(), t->end()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ClientCases, EatComboWireForm,
    ::testing::Values(WireCase{{0, 0, 0, 0x05}, {0x04, 0x05, 0x06}}, WireCase{{1, 0, 0, 0x12}, {0x12, 0x17, 0x1A}},
                      WireCase{{0, 0, 1, 0x03}, {0x03, 0x13, 0x03}}, WireCase{{0, 0, 1, 0x13}, {0x13, 0x03, 0x13}},
                      WireCase{{0, 1, 0, 0x0A}, {0x01, 0x05, 0x0A}}, WireCase{{0, 0, 0, 0x0B}, {}}));

TEST(Combination, RunsThatWouldLeaveOneToTenAreNotLegal)
{
    EXPECT_FALSE(Combination::legalCards(EatCombo{0, 0, 0, 0x01}).has_value());
    EXPECT_FALSE(Combination::legalCards(EatCombo{0, 0, 0, 0x0A}).has_value());
    EXPECT_FALSE(Combination::legalCards(EatCombo{0, 0, 0, 0x11}).has_value());
    EXPECT_TRUE(Combination::legalCards(EatCombo{0, 0, 0, 0x19}).has_value());
}

TEST(Combination, EveryCombinationWithACardEncodesAndDecodesToItself)
{
    for (int f = 0; f < kFaceCount; ++f) {
        const Card c = cardOfFace(f);
        const std::vector<Triple> all = Combination::combinationsWith(c);
        EXPECT_GE(all.size(), 3u);
        for (const Triple& t : all) {
            ASSERT_TRUE(Combination::isCombination(t));
            const std::optional<Triple> back = Combination::legalCards(Combination::encode(t, c));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(sortedCards({back->begin(), back->end()}), sortedCards({t.begin(), t.end()}));
        }
    }
}

// The 比 rule: a 吃 is legal only if every card of the taken kind left in the hand goes down with it in further
// combinations (the 比), so that none of that kind is left.
struct BiCase
{
    const char* name;
    const char* hand;
    const char* taken;
    std::vector<std::vector<std::string>> options; // each option: its combinations as card texts, first = the chi
};

void PrintTo(const BiCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChiWithBi : public ::testing::TestWithParam<BiCase>
{};

TEST_P(ChiWithBi, OffersExactlyTheOptionsTheRuleAllows)
{
    const BiCase& c = GetParam();
    const std::vector<ChiOption> found = Combination::chiOptions(hand(c.hand), card(c.taken));
    ASSERT_EQ(found.size(), c.options.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(found[i].count, c.options[i].size()) << "option " << i;
        for (std::size_t k = 0; k < c.options[i].size(); ++k) {
            const std::optional<Triple> t = Combination::legalCards(found[i].combos[k]);
            ASSERT_TRUE(t.has_value());
            EXPECT_EQ(sortedCards({t->begin(), t->end()}), sortedCards(cards(c.options[i][k])))
                << "option " << i << " combination " << k;
        }
        // No card of the taken face stays in the hand.
        CardSet left = hand(c.hand);
        ASSERT_TRUE(left.removeAll(found[i].removed));
        EXPECT_EQ(left.count(card(c.taken)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BiRule, ChiWithBi,
    ::testing::Values(BiCase{"OwnTenMustGoIntoASecondCombination",
                             "s2 s7 s8 s9 s10 B1 B1 B6",
                             "s10",
                             {{"s8 s9 s10", "s2 s7 s10"}, {"s2 s7 s10", "s8 s9 s10"}}},
                      BiCase{"OwnTenWithNowhereToGoMakesTheChiIllegal", "s2 s7 s10 B3 B4 B5", "s10", {}},
                      BiCase{"OneMixedTripleUsesBothTens", "s2 s7 s10 B10 B3 B4 B5", "s10", {{"s10 s10 B10"}}},
                      BiCase{"PlainChiWithoutACopyInHand", "s3 s4 B1 B9", "s5", {{"s3 s4 s5"}}},
                      BiCase{"TwoCopiesInHandNeedTwoBiCombinations",
                             "s4 s5 s6 s6 s7 s7 s8 s8 B2",
                             "s6",
                             {{"s4 s5 s6", "s6 s7 s8", "s6 s7 s8"}, {"s6 s7 s8", "s4 s5 s6", "s6 s7 s8"}}},
                      BiCase{"TwoCopiesWithOnlyOneFurtherCombinationMakeNoChi", "s4 s5 s6 s6 s7 s8 s9 B2", "s6", {}}),
    test::CaseName());

TEST(Combination, CheckChiRefusesWhatTheClientMustNotSend)
{
    const CardSet h = hand("s2 s7 s8 s9 s10 B1 B1 B6");
    const Card ten = card("s10");
    const EatCombo eqs{1, 0, 0, ten};
    const EatCombo run{0, 0, 0, card("s9")};
    const EatCombo junk{0, 0, 0, card("s3")}; // s2 s3 s4: no ten in it

    // Main combination alone leaves the own s10: the 比 rule is broken.
    EXPECT_FALSE(Combination::checkChi(h, ten, &eqs, 1).has_value());
    // With its 比 combination it is legal and takes five cards.
    const EatCombo both[2] = {eqs, run};
    const std::optional<CardSet> removed = Combination::checkChi(h, ten, both, 2);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, hand("s2 s7 s8 s9 s10"));
    // A further combination without the taken face, cards not in the hand, or no combination at all.
    const EatCombo withJunk[2] = {eqs, junk};
    EXPECT_FALSE(Combination::checkChi(h, ten, withJunk, 2).has_value());
    const EatCombo mixed{0, 0, 1, ten}; // s10 B10 s10: no B10 in the hand
    EXPECT_FALSE(Combination::checkChi(h, ten, &mixed, 1).has_value());
    EXPECT_FALSE(Combination::checkChi(h, ten, both, 0).has_value());
    EXPECT_FALSE(Combination::checkChi(h, ten, both, 4).has_value());
}

} // namespace
} // namespace velmora::server::game
