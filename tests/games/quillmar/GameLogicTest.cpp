/*
 * Exercises GameLogic from flat card lists, through the column layout of a hand and the state kept
 * for each seat, to the search for chi combinations. The list and layout functions are static and
 * work in place, so those tests pass them copies and check both the return value and the bytes
 * left behind. The seat tests share a fixture that owns a GameLogic object. The chi tests gather
 * results from two places, the caller's option array and the object's iBiCount2, and turn them
 * into plain card triples before comparing.
 */
#include "games/quillmar/GameLogic.h"

#include "tests/games/quillmar/HandTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

using namespace Quillmar;

using Bytes = std::vector<std::uint8_t>;
using velmora::test::hand::Columns;
using velmora::test::hand::Describe;

// ---------------------------------------------------------------------------------------------------------------------
// Card lists
// ---------------------------------------------------------------------------------------------------------------------

struct ListCase
{
    const char* name;
    Bytes list;
    // Passed apart from the list's own size, so that a case can cover only the front of a list or
    // give a length that is refused.
    int n;
    Bytes cards; // RemoveCard only
    int result;
    // The whole list is compared, including bytes past n, because a call can return 0 and still
    // have moved cards.
    Bytes after;
};

// GoogleTest finds this through the argument's namespace and prints the case by its name; without
// it a failure would show the struct's raw bytes.
void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

// The result becomes part of the test's name, so each case name must be unique in its suite and
// free of spaces and punctuation.
std::string CaseName(const ::testing::TestParamInfo<ListCase>& testInfo)
{
    return testInfo.param.name;
}

class ClearCard : public ::testing::TestWithParam<ListCase>
{};

TEST_P(ClearCard, CompactsTheNonZeroBytes)
{
    Bytes list = GetParam().list;
    EXPECT_EQ(GameLogic::ClearCard(list.data(), GetParam().n), GetParam().result);
    EXPECT_EQ(list, GetParam().after);
}

// The result is the number of zeros found in the first n bytes: {5, 0, 7, 0} becomes {5, 7, 0, 0}
// and gives 2. A result of 0 therefore has two meanings, no gap or a refused length such as 0 or
// 16. 0xFF is not a gap and keeps its place in the order.
INSTANTIATE_TEST_SUITE_P(GameLogic, ClearCard,
                         ::testing::Values(ListCase{"TwoGaps", {5, 0, 7, 0}, 4, {}, 2, {5, 7, 0, 0}},
                                           ListCase{"NoGap", {5, 7}, 2, {}, 0, {5, 7}},
                                           ListCase{"OnlyTheFirstN", {0, 5, 0, 7}, 2, {}, 1, {5, 0, 0, 7}},
                                           ListCase{"EmptySlotIsKept", {0xFF, 0, 3}, 3, {}, 1, {0xFF, 3, 0}},
                                           ListCase{"SixteenRefused",
                                                    Bytes{5, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                    16,
                                                    {},
                                                    0,
                                                    Bytes{5, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                                           ListCase{"ZeroRefused", {0, 5}, 0, {}, 0, {0, 5}}),
                         CaseName);

class RemoveCard : public ::testing::TestWithParam<ListCase>
{};

TEST_P(RemoveCard, RemovesEachCardOnceAndCompacts)
{
    Bytes list = GetParam().list;
    const Bytes& cards = GetParam().cards;
    EXPECT_EQ(GameLogic::RemoveCard(list.data(), GetParam().n, cards.data(), static_cast<int>(cards.size())),
              GetParam().result);
    EXPECT_EQ(list, GetParam().after);
}

// A card in the second list takes away one copy, the first one found: removing 3 from {3, 5, 3, 9}
// leaves {5, 3, 9, 0}. A 0 result does not prove that the list is unchanged: taking 3 out of {3,
// 0, 5} makes two gaps for one removal, so the call gives 0 although the row is now {5, 0, 0}.
INSTANTIATE_TEST_SUITE_P(
    GameLogic, RemoveCard,
    ::testing::Values(ListCase{"OneOfTwoCopies", {3, 5, 3, 9}, 4, {3}, 1, {5, 3, 9, 0}},
                      ListCase{"SeveralCards", {3, 5, 3, 9}, 4, {9, 3, 3}, 3, {5, 0, 0, 0}},
                      ListCase{"AMissingCardIsSkipped", {3, 5}, 2, {5, 8}, 1, {3, 0}},
                      // a row that already held a 0 reports more gaps than removals: 0, though the list moved
                      ListCase{"ZeroAlreadyInTheList", {3, 0, 5}, 3, {3}, 0, {5, 0, 0}},
                      ListCase{"MoreCardsThanTheList", {3, 5}, 2, {3, 5, 3}, 0, {3, 5}},
                      ListCase{"LongerThanFifteenRefused", Bytes(16, 4), 16, {4}, 0, Bytes(16, 4)},
                      ListCase{"EmptyListRefused", {4}, 0, {4}, 0, {4}}),
    CaseName);

TEST(GameLogic, SortCardByValuePutsSmallBeforeBigOfEachValue)
{
    // Value decides first and form second, so big 2 (0x12) comes before small 10 (0x0A), although
    // its byte is larger.
    Bytes list{0x12, 0x0A, 0x01, 0x11, 0x02, 0x1A, 0x01};
    EXPECT_EQ(GameLogic::SortCardByValue(list.data(), static_cast<int>(list.size())), 1);
    EXPECT_EQ(list, (Bytes{0x01, 0x01, 0x11, 0x02, 0x12, 0x0A, 0x1A}));

    // SortCard goes by the raw byte instead, which puts all small cards ahead of all big ones.
    Bytes byByte{0x12, 0x0A, 0x01, 0x11};
    EXPECT_EQ(GameLogic::SortCard(byByte.data(), 4), 1);
    EXPECT_EQ(byByte, (Bytes{0x01, 0x0A, 0x11, 0x12}));

    Bytes one{0x12};
    EXPECT_EQ(GameLogic::SortCardByValue(one.data(), 1), 0);
    // The 9 ahead of the 3s would move to the end if a list of sixteen were sorted; finding it
    // still in front shows the refusal touched nothing.
    Bytes sixteen(16, 3);
    sixteen[0] = 9;
    EXPECT_EQ(GameLogic::SortCardByValue(sixteen.data(), 16), 0);
    EXPECT_EQ(sixteen[0], 9);
}

TEST(GameLogic, CountsAndRecognisesTheCardsOfErQiShi)
{
    // 0x14 has the value 4 too but is another byte, so the count of 4 is two, not three. With a
    // length of 2 only the first 4 is seen.
    const Bytes list{4, 0x14, 4, 9};
    EXPECT_EQ(GameLogic::GetSpecifyCardCount(list.data(), 4, 4), 2);
    EXPECT_EQ(GameLogic::GetSpecifyCardCount(list.data(), 2, 4), 1);
    EXPECT_EQ(GameLogic::GetSpecifyCardCount(list.data(), 4, 7), 0);
    for (int b = 0; b < 256; ++b) {
        const bool eqs = b == 0x02 || b == 0x07 || b == 0x0A || b == 0x12 || b == 0x17 || b == 0x1A;
        EXPECT_EQ(GameLogic::JudgeIsEQS(static_cast<std::uint8_t>(b)), eqs) << b;
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Hand layout
// ---------------------------------------------------------------------------------------------------------------------

struct LayoutCase
{
    const char* name;
    Bytes list;
    int n;
    int result;
    Columns columns;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandLayout : public ::testing::TestWithParam<LayoutCase>
{};

TEST_P(HandLayout, ArrangesTheCardsIntoColumns)
{
    Bytes list = GetParam().list;
    // Must start zeroed, because the layout writes only the columns it needs and leaves the rest
    // as they were.
    HandCardData columns{};
    EXPECT_EQ(GameLogic::Change1ArrayTo2Array(list.data(), GetParam().n, columns), GetParam().result);
    EXPECT_EQ(Describe(columns), GetParam().columns);
}

// The result is the number of columns. Up to three cards of one value share a column, small before
// big; with four, the small and the big cards get a column each. In the typical hand 1, 1, 0x11
// stay together, while 10, 10, 10 and 0x1A split in two. Only four equal cards fit in a column, so
// a fifth opens another.
INSTANTIATE_TEST_SUITE_P(
    GameLogic, HandLayout,
    ::testing::Values(
        LayoutCase{"Typical",
                   {0x01, 0x11, 0x01, 0x05, 0x06, 0x07, 0x12, 0x12, 0x02, 0x1A, 0x0A, 0x0A, 0x0A, 0x13},
                   14,
                   8,
                   {{1, 1, 0x11}, {2, 0x12, 0x12}, {0x13}, {5}, {6}, {7}, {10, 10, 10}, {0x1A}}},
        LayoutCase{"FullHandOfFifteen",
                   {0x01, 0x11, 0x01, 0x05, 0x06, 0x07, 0x12, 0x12, 0x02, 0x1A, 0x0A, 0x0A, 0x0A, 0x13, 0x19},
                   15,
                   9,
                   {{1, 1, 0x11}, {2, 0x12, 0x12}, {0x13}, {5}, {6}, {7}, {0x19}, {10, 10, 10}, {0x1A}}},
        LayoutCase{"TwoPairsOfOneValueMakeTwoColumns", {0x01, 0x01, 0x11, 0x11}, 4, 2, {{1, 1}, {0x11, 0x11}}},
        LayoutCase{"ThreeOfOneValueShareAColumn", {0x01, 0x11, 0x11}, 3, 1, {{1, 0x11, 0x11}}},
        LayoutCase{"SmallAndBigSingles", {0x15, 0x05}, 2, 1, {{5, 0x15}}},
        LayoutCase{"OneBigThreeSmall", {0x11, 0x01, 0x01, 0x01}, 4, 2, {{1, 1, 1}, {0x11}}},
        LayoutCase{"FourOfAKind", {3, 3, 3, 3}, 4, 1, {{3, 3, 3, 3}}},
        LayoutCase{"FifthCopyOpensANewColumn", {3, 3, 3, 3, 3}, 5, 2, {{3, 3, 3, 3}, {3}}},
        LayoutCase{"SortsByValue", {0x02, 0x01}, 2, 2, {{1}, {2}}}, LayoutCase{"OneCard", {0x07}, 1, 1, {{7}}},
        LayoutCase{"EmptyHand", {0x07}, 0, 0, {}}, LayoutCase{"FourteenUnknownCards", Bytes(14, 0), 14, 0, {}},
        LayoutCase{"UnknownCardsAreLeftOut", {0, 5, 0, 5, 0x15, 0}, 6, 1, {{5, 5, 0x15}}},
        LayoutCase{"EmptySlotsAreLeftOut", {0xFF, 2, 0xFF, 0x0B}, 4, 1, {{2}}},
        LayoutCase{"SixteenRefused", Bytes(16, 4), 16, 0, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(GameLogic, LayoutSortsTheListAndKeepsWhatTheOutputHeld)
{
    Bytes list{0x12, 0x02, 0x01};
    HandCardData columns{};
    // A marker in a column this three-card hand does not reach; it survives because the call does
    // not clear its output.
    columns.bCardData[9][0] = 0x08;
    EXPECT_EQ(GameLogic::Change1ArrayTo2Array(list.data(), 3, columns), 2);
    EXPECT_EQ(list, (Bytes{0x01, 0x02, 0x12}));
    EXPECT_EQ(columns.bCardData[9][0], 0x08); // the caller clears first

    Bytes refused(16, 0x13);
    refused[0] = 0x01;
    HandCardData untouched{};
    EXPECT_EQ(GameLogic::Change1ArrayTo2Array(refused.data(), 16, untouched), 0);
    EXPECT_EQ(refused[0], 0x01);
}

class GameLogicHands : public ::testing::Test
{
protected:
    // Writes the columns exactly as given, unsorted if need be, and leaves bHandCount alone, so a
    // test that depends on the count has to set it as well.
    void SetColumns(int seat, const Columns& columns)
    {
        logic.m_HandCard[seat].Clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            for (std::size_t r = 0; r < columns[c].size(); ++r) {
                logic.m_HandCard[seat].bCardData[c][r] = columns[c][r];
            }
        }
    }
    // GoogleTest builds a new fixture for each test, so no seat state carries over from one to the
    // next.
    GameLogic logic;
};

TEST_F(GameLogicHands, SortsInsideColumnsThenColumnsByValueStably)
{
    // The first call orders the cards inside each column, {0x13, 3} becoming {3, 0x13}, and here
    // leaves the columns where they are. The second orders the columns by value. {0x11, 0x11} and
    // {1, 1} both have the value 1, so a stable sort keeps the big pair in front.
    SetColumns(2, {{0x13, 3}, {0x11, 0x11}, {0x12, 2}, {1, 1}});
    EXPECT_EQ(logic.SortHandCardByCount(2), 1);
    EXPECT_EQ(Describe(logic.m_HandCard[2]), (Columns{{3, 0x13}, {0x11, 0x11}, {2, 0x12}, {1, 1}}));
    EXPECT_EQ(logic.SortHandCard(2), 1);
    EXPECT_EQ(Describe(logic.m_HandCard[2]), (Columns{{0x11, 0x11}, {1, 1}, {2, 0x12}, {3, 0x13}}));
    // Seats run from 0 to 3; an index outside that range gives 0 instead of reaching past the
    // arrays.
    EXPECT_EQ(logic.SortHandCard(4), 0);
    EXPECT_EQ(logic.SortHandCardByCount(-1), 0);
}

TEST_F(GameLogicHands, FlattensColumnsTopToBottomWithinItsCapacity)
{
    SetColumns(0, {{1, 1, 0x11}, {5}, {0x1A, 0x1A}});
    std::uint8_t out[15] = {};
    EXPECT_EQ(logic.Change2ArrayTo1Array(0, out), 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 1, 0x11, 5, 0x1A, 0x1A}));
    // No length is passed, so the limit comes from the array itself: of the six cards, the first
    // four are written and counted.
    std::uint8_t small[4] = {};
    EXPECT_EQ(logic.Change2ArrayTo1Array(0, small), 4);
    EXPECT_EQ(logic.Change2ArrayTo1Array(9, out), 0);
}

TEST_F(GameLogicHands, RebuildShowsOnlyTheCardsTheClientKnows)
{
    // Five known cards make two columns, one for the value 3 and one for the value 7, with the
    // small form first in both.
    std::uint8_t own[15] = {0x17, 0x07, 0x03, 0x07, 0x13};
    EXPECT_EQ(logic.RebuildHandColumns(0, own, 5), 2);
    EXPECT_EQ(Describe(logic.m_HandCard[0]), (Columns{{3, 0x13}, {7, 7, 0x17}}));

    std::uint8_t other[15] = {};
    // Gives the rebuild an old card to wipe. Fourteen zero bytes stand for cards the client cannot
    // see, so no column may remain.
    SetColumns(1, {{9}});
    EXPECT_EQ(logic.RebuildHandColumns(1, other, 14), 0);
    EXPECT_EQ(logic.m_HandCard[1].GetKindCount(), 0);
}

TEST_F(GameLogicHands, RemovingFromAnUnknownHandChangesOnlyItsCount)
{
    std::uint8_t other[15] = {};
    logic.RebuildHandColumns(1, other, 14);
    // The hand is unknown, so the three cards cannot be found in any column; the removal still
    // succeeds and lowers the count from 14 to 11.
    logic.bHandCount[1] = 14;
    const std::uint8_t kan[3] = {0x06, 0x06, 0x06};
    EXPECT_TRUE(logic.RemoveSeatCards(1, kan, 3));
    EXPECT_EQ(logic.bHandCount[1], 11);
    EXPECT_EQ(logic.m_HandCard[1].GetKindCount(), 0);

    // For a known hand the columns and the count must move together: three 6s go, the count falls
    // from 4 to 1 and only the 2 is left.
    std::uint8_t own[15] = {0x06, 0x06, 0x06, 0x02};
    logic.RebuildHandColumns(0, own, 4);
    logic.bHandCount[0] = 4;
    EXPECT_TRUE(logic.RemoveSeatCards(0, kan, 3));
    EXPECT_EQ(logic.bHandCount[0], 1);
    EXPECT_EQ(Describe(logic.m_HandCard[0]), (Columns{{2}}));
}

TEST_F(GameLogicHands, RemovingMoreCardsThanTheHandCountIsRefused)
{
    // Three cards from a count of 2 would leave -1, so the call is refused before the count
    // changes.
    logic.bHandCount[3] = 2;
    const std::uint8_t three[3] = {1, 2, 3};
    EXPECT_FALSE(logic.RemoveSeatCards(3, three, 3));
    EXPECT_EQ(logic.bHandCount[3], 2);
    EXPECT_FALSE(logic.RemoveSeatCards(4, three, 1));
    // A null list is refused when cards are to be read from it, but accepted with a count of 0.
    EXPECT_FALSE(logic.RemoveSeatCards(3, nullptr, 1));
    EXPECT_TRUE(logic.RemoveSeatCards(3, nullptr, 0));
}

TEST_F(GameLogicHands, InitialDataClearsEverySeat)
{
    // Everything checked below is made non-empty first, so a reset that skipped one of them would
    // show up.
    SetColumns(3, {{4}});
    logic.bHandCount[3] = 1;
    logic.m_OperateCard[3].Add(OperateCardData{});
    logic.iBiCount2[5][5] = 2;
    logic.InitialData();
    EXPECT_EQ(logic.m_HandCard[3].GetKindCount(), 0);
    EXPECT_EQ(logic.bHandCount[3], 0);
    EXPECT_EQ(logic.m_OperateCard[3].GetSize(), 0);
    EXPECT_EQ(logic.iBiCount2[5][5], 0);
}

// ---------------------------------------------------------------------------------------------------------------------
// The chi search
// ---------------------------------------------------------------------------------------------------------------------

TEST(GameLogic, FindOverwritesTheWholeCombinationAndChangesNothingWhenItFails)
{
    // The table is indexed by card byte and includes the offered card itself. A successful find
    // takes its three cards out of the table, which is how a later level of the search sees only
    // what is left.
    CardCountTable counts{};
    counts[0x04] = 1;
    counts[0x14] = 2;
    EatCardData out{1, 1, 0, 0x09};
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(5, 0x04, counts, out)); // two small 4s needed
    EXPECT_EQ(out, (EatCardData{1, 1, 0, 0x09}));
    EXPECT_EQ(counts[0x14], 2);

    EXPECT_TRUE(GameLogic::FindEatCardDataByType(4, 0x04, counts, out));
    // The old flags 1, 1 are overwritten along with the rest. The card named is the form used
    // twice, here the big 4, though the search was asked for the small one.
    EXPECT_EQ(out, (EatCardData{0, 0, 1, 0x14}));
    EXPECT_EQ(counts[0x04], 0);
    EXPECT_EQ(counts[0x14], 0);

    counts[0x04] = 3;
    // Types run from 0 to 5: a run with the card on top, in the middle or at the bottom, then 二七十,
    // two big with one small, and two small with one big.
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(6, 0x04, counts, out));
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(-1, 0x04, counts, out));
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(4, 0x0B, counts, out));
}

TEST(GameLogic, RunsNeverCrossTheEdgesOrTheForms)
{
    CardCountTable counts{};
    // These cards lie on both sides of the gap between small 10 and big 1, where stepping by one
    // byte must not turn them into a run.
    for (int card : {0x09, 0x0A, 0x11, 0x12}) {
        counts[card] = 1;
    }
    EatCardData out{};
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(2, 0x0A, counts, out)); // 10 is no bottom of a run
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(1, 0x0A, counts, out)); // nor the middle (0x0B, 0x11 are no 11)
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(0, 0x11, counts, out)); // 0x0F, 0x10 are no cards
    EXPECT_FALSE(GameLogic::FindEatCardDataByType(1, 0x09, counts, out)); // no 8
    EXPECT_EQ(counts[0x09], 1);
}

using Three = std::array<std::uint8_t, 3>;

// One combination laid down along with the chi, and the choices that remain for a further one
// after it.
struct Bi
{
    Three cards;
    std::vector<Three> second;
    friend bool operator==(const Bi&, const Bi&) = default;
};

struct Option
{
    Three eat;
    std::vector<Bi> bis;
    // Vectors compare element by element, so the order of options and bis is checked as well as
    // their content.
    friend bool operator==(const Option&, const Option&) = default;
};

// The casts print numbers rather than characters, in hex so that the form shows: big 4 is 14 and
// small 10 is a. It has to stay above the Option printer, which finds it by ordinary lookup; its
// argument is a std::array, whose namespace is std.
std::ostream& operator<<(std::ostream& os, const Three& cards)
{
    return os << std::hex << int(cards[0]) << '-' << int(cards[1]) << '-' << int(cards[2]) << std::dec;
}

// Used by GoogleTest when a comparison fails; an option reads like 2-3-4 bi 4-5-6 [ 14-4-14 ].
std::ostream& operator<<(std::ostream& os, const Option& option)
{
    os << option.eat;
    for (const Bi& bi : option.bis) {
        os << " bi " << bi.cards << " [";
        for (const Three& second : bi.second) {
            os << ' ' << second;
        }
        os << " ]";
    }
    return os;
}

Three CardsOf(const EatCardData& eat)
{
    // BuildCardList writes nothing for a card that is not real, so an invalid combination shows up
    // as ee-ee-ee and matches no expected triple.
    Three cards{0xEE, 0xEE, 0xEE};
    eat.BuildCardList(cards.data());
    return cards;
}

struct ChiCase
{
    const char* name;
    // The hand without the offered card: {2, 3} with card 4 gives the run 2-3-4.
    Bytes hand;
    std::uint8_t card;
    std::vector<Option> options;
};

void PrintTo(const ChiCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChiOptions : public ::testing::TestWithParam<ChiCase>
{};

TEST_P(ChiOptions, ListEveryChiWithItsBiInTypeOrder)
{
    GameLogic logic;
    CompareCardData options[kMaxEatOptions];
    const Bytes& hand = GetParam().hand;
    const int count = logic.TrackOutEatCardList(hand.data(), static_cast<int>(hand.size()), GetParam().card, options);

    std::vector<Option> found;
    for (int k = 0; k < count; ++k) {
        Option option{CardsOf(options[k].EatCard), {}};
        for (int j = 0; j < options[k].bBiCount1; ++j) {
            Bi bi{CardsOf(options[k].BiCard1[j]), {}};
            // The second-level cards are in the caller's options, but their number is kept in the
            // logic object, so both must be read before another search runs on that object.
            for (int m = 0; m < logic.iBiCount2[k][j]; ++m) {
                bi.second.push_back(CardsOf(options[k].BiCard2[j][m]));
            }
            option.bis.push_back(bi);
        }
        found.push_back(option);
    }
    EXPECT_EQ(found, GetParam().options);
    // Entries past the returned count must be blank too, so that nothing from them can be taken
    // for an option.
    for (int k = count; k < kMaxEatOptions; ++k) {
        EXPECT_EQ(options[k].bBiCount1, 0) << "unused option " << k;
        EXPECT_EQ(options[k].EatCard, EatCardData{}) << "unused option " << k;
    }
}

// The cards are listed in the order BuildCardList writes them, for example big, small, big for a
// mixed set; the same cards in another order would not compare equal.
constexpr Three R234{2, 3, 4}, R345{3, 4, 5}, R456{4, 5, 6};
constexpr Three BigMix4{0x14, 0x04, 0x14}, SmallMix4{0x04, 0x14, 0x04};
constexpr Three R123{1, 2, 3}, EQS{2, 7, 10}, BigMix2{0x12, 0x02, 0x12}, SmallMix2{0x02, 0x12, 0x02};

// Further copies of the offered card, in the same form, must all go into other combinations. In
// {2, 3, 4, 5, 6} with a 4, the run 2-3-4 leaves a 4 that needs 4-5-6; in {4, 5, 6} the spare 4
// has no partner, so there is no option. With three 4s a second level is needed, unless the small
// mix uses up two at once: that is why R345 in the five-option hand has SmallMix4 as its only bi.
INSTANTIATE_TEST_SUITE_P(
    GameLogic, ChiOptions,
    ::testing::Values(
        ChiCase{"PlainRun", {2, 3}, 4, {{R234, {}}}}, ChiCase{"MixedNeedsTwoOfAForm", {3, 5, 0x14}, 4, {{R345, {}}}},
        ChiCase{"NoBiForTheSecondCopy", {4, 5, 6}, 4, {}},
        ChiCase{"TwoRunsEachTheOthersBi", {2, 3, 4, 5, 6}, 4, {{R234, {{R456, {}}}}, {R456, {{R234, {}}}}}},
        ChiCase{"TwoBigOneSmall", {0x14, 0x14}, 4, {{BigMix4, {}}}}, ChiCase{"ErQiShi", {2, 10}, 7, {{EQS, {}}}},
        ChiCase{"RunAndMixedEachTheOthersBi",
                {3, 5, 4, 4, 0x14},
                4,
                {{R345, {{SmallMix4, {}}}}, {SmallMix4, {{R345, {}}}}}},
        ChiCase{"FiveOptionsWithSecondLevelBi",
                {2, 3, 4, 4, 5, 6, 0x14, 0x14},
                4,
                {{R234, {{R456, {BigMix4}}, {BigMix4, {R456}}, {SmallMix4, {}}}},
                 {R345, {{SmallMix4, {}}}},
                 {R456, {{R234, {BigMix4}}, {BigMix4, {R234}}, {SmallMix4, {}}}},
                 {BigMix4, {{R234, {R456}}, {R456, {R234}}}},
                 {SmallMix4, {{R234, {}}, {R345, {}}, {R456, {}}}}}},
        // 贰贰 + 二七十 leave one 二 that 一二三 and 二三四 can each take: the row keeps both, in type order
        ChiCase{"SecondLevelRowKeepsBothCombinations",
                {1, 2, 2, 3, 4, 7, 10, 0x12, 0x12},
                2,
                {{R123, {{EQS, {BigMix2}}, {BigMix2, {EQS}}, {SmallMix2, {}}}},
                 {R234, {{EQS, {BigMix2}}, {BigMix2, {EQS}}, {SmallMix2, {}}}},
                 {EQS, {{R123, {BigMix2}}, {R234, {BigMix2}}, {BigMix2, {R123, R234}}, {SmallMix2, {}}}},
                 {BigMix2, {{R123, {EQS}}, {R234, {EQS}}, {EQS, {R123, R234}}}},
                 {SmallMix2, {{R123, {}}, {R234, {}}, {EQS, {}}}}}},
        // with a fourth 4 three runs still leave one: no level covers it (the table logic never asks with three 4s
        // in the hand, but the search stays right)
        ChiCase{"FourthCopyCannotBeCovered", {2, 3, 3, 4, 4, 4, 5, 5, 6}, 4, {}},
        ChiCase{"UnknownBytesInTheHandAreNoCards", {0, 0, 2, 3, 0xFF}, 4, {{R234, {}}}},
        ChiCase{"NotARealCard", {0x0A, 0x0A}, 0x0B, {}}, ChiCase{"EmptyHand", {}, 5, {}}),
    [](const ::testing::TestParamInfo<ChiCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(GameLogic, ChiSearchClearsOptionsAndCountsLeftByAnEarlierSearch)
{
    // One object and one option array serve both searches on purpose. The first leaves five
    // options with second-level counts; the second finds a single option without bi, so any count
    // left from the first would be read as a real one.
    GameLogic logic;
    CompareCardData options[kMaxEatOptions];
    const Bytes rich{2, 3, 4, 4, 5, 6, 0x14, 0x14};
    ASSERT_EQ(logic.TrackOutEatCardList(rich.data(), 8, 4, options), 5);
    const Bytes plain{2, 3};
    ASSERT_EQ(logic.TrackOutEatCardList(plain.data(), 2, 4, options), 1);
    EXPECT_EQ(options[0].bBiCount1, 0);
    EXPECT_EQ(options[1].bBiCount1, 0);
    for (const auto& row : logic.iBiCount2) {
        for (std::int32_t count : row) {
            EXPECT_EQ(count, 0);
        }
    }
}

} // namespace
