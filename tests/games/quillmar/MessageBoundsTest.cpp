/*
 * Checks the predicates that decide whether a message's seats, card counts and group index fit the
 * table before they are used as indexes or lengths. Each case holds a small function that builds
 * one message and passes it to one check, with the hand size, group count or discard row lengths
 * that the check depends on. One parameterised body runs them and compares the answer with the
 * expected one. Many cases come in pairs around a limit, so a bound moved by one makes a case
 * fail. The discard row limit also has a plain test.
 */
#include "games/quillmar/MessageBounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using namespace Quillmar;

// The checks take different messages and extra arguments, so each call is wrapped as a function
// without parameters; that lets one table and one test body serve them all.
struct BoundCase
{
    const char* name;
    std::function<bool()> check;
    bool accepted;
};

// A std::function has no readable form, so a failing case is identified by its name.
void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageBounds : public ::testing::TestWithParam<BoundCase>
{};

TEST_P(MessageBounds, AcceptsWhatFitsTheTableAndNothingElse)
{
    EXPECT_EQ(GetParam().check(), GetParam().accepted);
}

// Discard row lengths by seat. Rows hold 38 cards, so in kRoomy even seat 2, with 37, can take one
// more, while in kFull no seat can.
constexpr std::uint8_t kRoomy[kSeatCount] = {0, 5, 37, 0};
constexpr std::uint8_t kFull[kSeatCount] = {38, 38, 38, 38};

// Seat 0 gets a count that is within the limit, so the answer depends on seat 3 alone; a check
// that stopped before the last seat would let 16 through.
CMD_S_SendCard Deal(std::uint8_t count)
{
    CMD_S_SendCard deal{};
    deal.bCardCount[0] = 14;
    deal.bCardCount[3] = count;
    return deal;
}

// The count is the number of cards that leave the hand. A group index of -1 with cards asks for a
// new group, to which one more card is added: 2 makes a group of three, 3 a group of four, and 4
// would make five and is refused. An index of 0 or more names an existing group to grow.
CMD_S_SystemWPTResult Wpt(std::uint8_t seat, std::uint8_t count, std::int32_t groupIndex)
{
    CMD_S_SystemWPTResult wpt{};
    wpt.bSeatNo = seat;
    wpt.iOperateType = OPERATE_SAO;
    wpt.bCardCount = count;
    wpt.iGroupIndex = groupIndex;
    return wpt;
}

// A discard of 0 means that there is none, and then neither the discard seat nor the row length
// matters: seat 200 passes even with full rows. The initialiser is positional, so it depends on
// the field order of CMD_S_SendOneCard.
CMD_S_SendOneCard Turn(std::uint8_t discard, std::uint8_t discardSeat, std::uint8_t seat)
{
    return CMD_S_SendOneCard{discard, discardSeat, 0x05, seat, 20, 0};
}

// Seat 0 acts on a card from seat 1 unless the case says otherwise. The provider matters for a
// peng, which needs room in that seat's discard row; with provider 255 there is no row to check,
// so full rows are accepted. A chi passes with full rows as well.
CMD_S_OperateResult Take(std::int32_t type, std::uint8_t eat, std::uint8_t remove, std::uint8_t provider = 1)
{
    CMD_S_OperateResult result{};
    result.bSeatNo = 0;
    result.bProvideSeat = provider;
    result.bOperateCard = 0x07;
    result.iOperateType = type;
    result.bEatCount = eat;
    result.bRemoveCount = remove;
    return result;
}

// Only the given seat gets counts and the others stay 0, so a refusal can come only from the one
// value that the case pushes over its limit.
CMD_S_StationPlaying Playing(int seat, std::uint8_t cards, std::uint8_t discards, std::uint8_t groups)
{
    CMD_S_StationPlaying station{};
    station.bCardCount[seat] = cards;
    station.bDiscardCount[seat] = discards;
    station.bGroupCount[seat] = groups;
    return station;
}

// The numbers after a Wpt message are the seat's hand size and its group count. With 3 groups,
// index 2 is the last that can grow and 3 is refused; taking 2 cards from a hand of 1 is refused
// too. Seats run from 0 to 3, so 4, 9 and 255 are no seats.
INSTANTIATE_TEST_SUITE_P(
    Quillmar, MessageBounds,
    ::testing::Values(
        BoundCase{"DealOfFifteen", [] { return CheckSendCard(Deal(15)); }, true},
        BoundCase{"DealOfSixteen", [] { return CheckSendCard(Deal(16)); }, false},
        BoundCase{"ShownCardJoinsFourteen",
                  [] {
                      // The shown card is added to the hand, so 14 becomes 15, the largest hand
                      // accepted.
                      return CheckShowCardOver({0x05, 3}, 14);
                  },
                  true},
        BoundCase{"ShownCardIntoAFullHand",
                  [] {
                      // The same card would make 15 into 16, one over the limit.
                      return CheckShowCardOver({0x05, 3}, 15);
                  },
                  false},
        BoundCase{"ShownCardToNoSeat",
                  [] {
                      return CheckShowCardOver({0x05, 4}, 14);
                  },
                  false},
        BoundCase{"KanFromTheHand",
                  [] {
                      return CheckSystemLKResult({1, OPERATE_KAN, 6, {}}, 14);
                  },
                  true},
        BoundCase{"KanOfMoreThanTheHand",
                  [] {
                      // Six cards cannot be laid down from a hand of five, although the same
                      // message passes with fourteen.
                      return CheckSystemLKResult({1, OPERATE_KAN, 6, {}}, 5);
                  },
                  false},
        BoundCase{"LayDownPastTheList",
                  [] {
                      // A hand size of 255 rules out the hand as the reason, so the refusal must
                      // come from the limit on the count itself.
                      return CheckSystemLKResult({1, OPERATE_TI, 16, {}}, 255);
                  },
                  false},
        BoundCase{"LayDownForNoSeat",
                  [] {
                      return CheckSystemLKResult({255, OPERATE_KAN, 3, {}}, 14);
                  },
                  false},
        BoundCase{"NewSaoOfThree", [] { return CheckSystemWPTResult(Wpt(2, 2, -1), 10, 0); }, true},
        BoundCase{"NewGroupOfFourFromTheHand", [] { return CheckSystemWPTResult(Wpt(2, 3, -1), 10, 0); }, true},
        BoundCase{"NewGroupOfFiveCards", [] { return CheckSystemWPTResult(Wpt(2, 4, -1), 10, 0); }, false},
        BoundCase{"NewGroupOfCardsNotInTheHand", [] { return CheckSystemWPTResult(Wpt(2, 2, -1), 1, 0); }, false},
        BoundCase{"GrowsTheLastGroup", [] { return CheckSystemWPTResult(Wpt(2, 0, 2), 10, 3); }, true},
        BoundCase{"GrowsAGroupPastTheSeats", [] { return CheckSystemWPTResult(Wpt(2, 0, 3), 10, 3); }, false},
        BoundCase{"GrowsNoGroup", [] { return CheckSystemWPTResult(Wpt(2, 0, -1), 10, 0); }, true},
        BoundCase{"WptForNoSeat", [] { return CheckSystemWPTResult(Wpt(4, 2, -1), 10, 0); }, false},
        BoundCase{"TurnWithADiscard", [] { return CheckSendOneCard(Turn(0x03, 2, 3), kRoomy); }, true},
        BoundCase{"TurnWithoutADiscard", [] { return CheckSendOneCard(Turn(0x00, 200, 3), kFull); }, true},
        BoundCase{"DiscardIntoAFullRow", [] { return CheckSendOneCard(Turn(0x03, 1, 3), kFull); }, false},
        BoundCase{"DiscardToNoSeat", [] { return CheckSendOneCard(Turn(0x03, 4, 3), kRoomy); }, false},
        BoundCase{"TurnForNoSeat", [] { return CheckSendOneCard(Turn(0x00, 0, 9), kRoomy); }, false},
        BoundCase{"PlayedCard",
                  [] {
                      return CheckUserOutCard({0x05, 1, 0}, 1);
                  },
                  true},
        BoundCase{"PlayedFromAnEmptyHand",
                  [] {
                      // Playing takes one card away, so a hand of 0 must be refused or its count
                      // would drop below zero.
                      return CheckUserOutCard({0x05, 1, 0}, 0);
                  },
                  false},
        BoundCase{"PlayedByNoSeat",
                  [] {
                      return CheckUserOutCard({0x05, 4, 0}, 5);
                  },
                  false},
        BoundCase{"ChiWithTwoBi", [] { return CheckOperateResult(Take(OPERATE_CHI, 3, 8), 10, kFull); }, true},
        BoundCase{"ChiWithFourCombinations", [] { return CheckOperateResult(Take(OPERATE_CHI, 4, 2), 10, kRoomy); },
                  false},
        BoundCase{"RemovesElevenCards", [] { return CheckOperateResult(Take(OPERATE_CHI, 3, 11), 15, kRoomy); }, false},
        BoundCase{"RemovesMoreThanTheHand", [] { return CheckOperateResult(Take(OPERATE_CHI, 1, 2), 1, kRoomy); },
                  false},
        BoundCase{"PengWithRoomInTheRow", [] { return CheckOperateResult(Take(OPERATE_PENG, 0, 2), 10, kRoomy); },
                  true},
        BoundCase{"PengIntoAFullRow", [] { return CheckOperateResult(Take(OPERATE_PENG, 0, 2), 10, kFull); }, false},
        BoundCase{"PengWithoutAProvider", [] { return CheckOperateResult(Take(OPERATE_PENG, 0, 2, 255), 10, kFull); },
                  true},
        BoundCase{"StationDeal",
                  [] {
                      CMD_S_StationSendCard s{};
                      s.bCardCount[2] = 15;
                      return CheckStationSendCard(s);
                  },
                  true},
        BoundCase{"StationDealOfSixteen",
                  [] {
                      CMD_S_StationSendCard s{};
                      // Seat 2 alone is one over the limit of 15, so the check has to look beyond
                      // the first seats.
                      s.bCardCount[2] = 16;
                      return CheckStationSendCard(s);
                  },
                  false},
        BoundCase{"StationPlay", [] { return CheckStationPlaying(Playing(1, 15, 20, 7)); }, true},
        BoundCase{"StationHandOfSixteen", [] { return CheckStationPlaying(Playing(1, 16, 0, 0)); }, false},
        BoundCase{"StationRowOfTwentyOne", [] { return CheckStationPlaying(Playing(3, 0, 21, 0)); }, false},
        BoundCase{"StationEightGroups", [] { return CheckStationPlaying(Playing(0, 0, 0, 8)); }, false}),
    [](const ::testing::TestParamInfo<BoundCase>& testInfo) { return std::string(testInfo.param.name); });

// The argument is the current length: at 37 the new card becomes the 38th, and at 38 there is no
// room. A negative length is refused as well.
TEST(MessageBounds, DiscardRowsHoldThirtyEight)
{
    EXPECT_TRUE(CanAppendDiscard(0));
    EXPECT_TRUE(CanAppendDiscard(37));
    EXPECT_FALSE(CanAppendDiscard(38));
    EXPECT_FALSE(CanAppendDiscard(-1));
}

} // namespace
