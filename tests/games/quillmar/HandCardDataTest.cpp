/*
 * Checks how cards are taken out of a hand stored as a grid of columns, and how the hand's kinds
 * and cards are counted. Make writes a list of columns into the grid, the call under test changes
 * it, and Describe turns the grid back into lists that gtest can compare and print. Single
 * removals run as a table of cases through one body, while list removal and counting have tests of
 * their own.
 */
#include "games/quillmar/HandCardData.h"

#include "tests/games/quillmar/HandTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Quillmar;

using velmora::test::hand::Columns;
using velmora::test::hand::Describe;

// Cells that are not listed stay 0, which Describe reads as empty. No size is checked here, so a
// case must fit the grid's columns and rows.
HandCardData Make(const Columns& columns)
{
    HandCardData hand{};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t r = 0; r < columns[c].size(); ++r) {
            hand.bCardData[c][r] = columns[c][r];
        }
    }
    return hand;
}

struct RemoveCase
{
    const char* name;
    Columns before;
    std::uint8_t card;
    bool removed;
    Columns after;
};

// gtest finds this by argument-dependent lookup and prints the case name on failure instead of the
// raw bytes of the struct.
void PrintTo(const RemoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemoveOneCard : public ::testing::TestWithParam<RemoveCase>
{};

// Comparing the whole hand also covers refusals: their before and after are equal, so a removal
// that returned false but moved a card would fail.
TEST_P(RemoveOneCard, RemovesTheFirstCopyAndClosesTheGap)
{
    HandCardData hand = Make(GetParam().before);
    EXPECT_EQ(hand.RemoveOneCard(GetParam().card), GetParam().removed);
    EXPECT_EQ(Describe(hand), GetParam().after);
}

// Gives 1 to 10 at indexes 0 to 9 and 0x11 to 0x15 at 10 to 14, so 0x15 is the card at index 14.
Columns Fifteen()
{
    Columns columns;
    for (std::uint8_t v = 1; v <= 10; ++v) {
        columns.push_back({v});
    }
    for (std::uint8_t v = 0x11; v <= 0x15; ++v) {
        columns.push_back({v});
    }
    return columns;
}

// Erasing shifts the later columns one place left, the same closing of the gap that the hand must
// do.
Columns FifteenWithout(std::size_t index)
{
    Columns columns = Fifteen();
    columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(index));
    return columns;
}

INSTANTIATE_TEST_SUITE_P(
    HandCardData, RemoveOneCard,
    ::testing::Values(RemoveCase{"OnlyCardOfColumnThreeOfSix",
                                 {{1, 1}, {2}, {3, 0x13}, {5}, {6, 6, 6}, {0x18}},
                                 5,
                                 true,
                                 {{1, 1}, {2}, {3, 0x13}, {6, 6, 6}, {0x18}}},
                      RemoveCase{
                          "TopOfAColumnMovesTheRestUp", {{2}, {4, 4, 0x14}, {9}}, 4, true, {{2}, {4, 0x14}, {9}}},
                      RemoveCase{"BottomOfAColumn", {{2}, {4, 4, 0x14}, {9}}, 0x14, true, {{2}, {4, 4}, {9}}},
                      RemoveCase{"FirstColumnOfOne", {{1}, {2}}, 1, true, {{2}}},
                      RemoveCase{"LastUsedColumn", {{1}, {2}}, 2, true, {{1}}},
                      RemoveCase{"FromTheFirstOfFifteenColumns", Fifteen(), 1, true, FifteenWithout(0)},
                      RemoveCase{"FromColumnFourteen", Fifteen(), 0x15, true, FifteenWithout(14)},
                      RemoveCase{"ACardTheHandDoesNotHold", {{1, 1}, {2}}, 3, false, {{1, 1}, {2}}},
                      RemoveCase{"ZeroIsNotACardEvenBesideEmptyCells", {{1, 1}, {2}}, 0, false, {{1, 1}, {2}}},
                      RemoveCase{"NothingFromAnUnknownHand", {}, 7, false, {}},
                      RemoveCase{"EmptySlotByteIsNotACard", {{1}}, 0xFF, false, {{1}}}),
    [](const ::testing::TestParamInfo<RemoveCase>& testInfo) { return std::string(testInfo.param.name); });

// A failed list returns 0 even though a card has gone: 1 is removed, 9 is missing, and 3 is never
// tried.
TEST(HandCardData, RemoveCardListStopsAtTheFirstMissingCard)
{
    HandCardData hand = Make({{1, 1}, {2}, {3}});
    const std::uint8_t cards[] = {1, 9, 3};
    EXPECT_EQ(hand.RemoveCardList(cards, 3), 0);
    EXPECT_EQ(Describe(hand), (Columns{{1}, {2}, {3}})); // the 1 before the missing card stays removed

    const std::uint8_t all[] = {2, 1};
    EXPECT_EQ(hand.RemoveCardList(all, 2), 2);
    EXPECT_EQ(Describe(hand), (Columns{{3}}));

    EXPECT_EQ(hand.RemoveCardList(all, 0), 0);
    EXPECT_EQ(hand.RemoveCardList(nullptr, 2), 0);
    EXPECT_EQ(Describe(hand), (Columns{{3}}));
}

// The kind count matches the used columns, not the four different values: 1 and 0x11 share a
// column. The cards add up to 3 + 1 + 2 = 6.
TEST(HandCardData, CountsKindsAndCards)
{
    const HandCardData hand = Make({{1, 1, 0x11}, {2}, {0x1A, 0x1A}});
    EXPECT_EQ(hand.GetKindCount(), 3);
    EXPECT_EQ(hand.GetCardCount(), 6);
    HandCardData empty{};
    EXPECT_EQ(empty.GetKindCount(), 0);
}

} // namespace
