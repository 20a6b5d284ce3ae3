/*
 * Checks the in-memory stores for rooms and for game kinds and names, with no network involved.
 * Records go in by pointer and are found again by id, by position or, for names, by kind id. Both
 * stores are singletons that keep their contents between tests, so the room fixture clears its
 * store before and after each test and the games test clears its own.
 */
#include "platform/QMRoomInfoModule.h"

#include "platform/QMGamesInfoModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using QM::QMGamesInfoModule;
using QM::QMRoomInfoModule;
using QM::tagComRoomInfo;

// Zeroes the whole record first, so only the id, rule and group differ between rooms. The default
// rule 0 gives an ordinary, non-contest room.
tagComRoomInfo makeRoom(std::uint32_t id, std::uint32_t rule = 0, std::uint32_t group = 0)
{
    tagComRoomInfo room;
    std::memset(&room, 0, sizeof room);
    room.uRoomID = id;
    room.roomRule = rule;
    room.contestGroup = group;
    return room;
}

class RoomInfoModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { rooms.clear(); }
    void TearDown() override { rooms.clear(); }
    // The same object serves all these tests. clear() does not reset its online user count, so a
    // value set in one test remains for the next.
    QMRoomInfoModule& rooms = *QMRoomInfoModule::getInstance();
};

TEST_F(RoomInfoModuleTest, ARepeatedRoomIdKeepsOneRoomHoldingTheLaterRecord)
{
    tagComRoomInfo first = makeRoom(5);
    first.peopleCount = 1;
    tagComRoomInfo later = makeRoom(5);
    later.peopleCount = 2;
    rooms.addRoom(&first);
    rooms.addRoom(&later);
    EXPECT_EQ(rooms.getRoomCount(), 1u);
    // The second record with id 5 replaced the first, so the people count is 2 while the room
    // count stays 1.
    EXPECT_EQ(+rooms.findRoom(5)->peopleCount, 2u);
}

TEST_F(RoomInfoModuleTest, IndexOutsideTheListGivesNull)
{
    tagComRoomInfo a = makeRoom(1);
    rooms.addRoom(&a);
    EXPECT_EQ(rooms.getRoom(-1), nullptr);
    // One room makes 0 the only valid position, so the index just past the end gives null as -1
    // does.
    EXPECT_EQ(rooms.getRoom(1), nullptr);
    ASSERT_NE(rooms.getRoom(0), nullptr);
    EXPECT_EQ(+rooms[0]->uRoomID, 1u);
}

TEST_F(RoomInfoModuleTest, UpdateOfAnUnknownRoomStoresNothingAndRemoveDeletes)
{
    tagComRoomInfo a = makeRoom(1);
    // An update changes only rooms already stored; it does not add one.
    rooms.updateRoom(&a);
    EXPECT_EQ(rooms.getRoomCount(), 0u);
    rooms.addRoom(&a);
    rooms.removeRoom(1);
    EXPECT_EQ(rooms.findRoom(1), nullptr);
}

struct MatchCase
{
    const char* name;
    std::vector<tagComRoomInfo> rooms;
    std::uint32_t expected;
};

class CountIncludeMatchTest : public RoomInfoModuleTest, public ::testing::WithParamInterface<MatchCase>
{};

// Contest rooms count as one when both their whole rule value and their group match. Ordinary
// rooms and contest rooms with the ungrouped bit count one by one.
TEST_P(CountIncludeMatchTest, ContestRoomsOfOneGroupCountOnce)
{
    for (const tagComRoomInfo& room : GetParam().rooms) {
        rooms.addRoom(&room);
    }
    EXPECT_EQ(rooms.getCountIncludeMatch(), GetParam().expected);
}

constexpr std::uint32_t kContest = QM::kRoomRuleContest;
constexpr std::uint32_t kUngrouped = QM::kRoomRuleContestUngrouped;

// In the first case the three rooms of group 7 count once and the two ordinary ones once each,
// giving 3. In the third, the extra bit 0x2000 separates two rooms of the same group, giving 2.
INSTANTIATE_TEST_SUITE_P(
    Rooms, CountIncludeMatchTest,
    ::testing::Values(
        MatchCase{
            "ThreeGroupedAndTwoOrdinary",
            {makeRoom(1, kContest, 7), makeRoom(2, kContest, 7), makeRoom(3, kContest, 7), makeRoom(4), makeRoom(5)},
            3},
        MatchCase{"DifferentGroupsCountApart", {makeRoom(1, kContest, 1), makeRoom(2, kContest, 2)}, 2},
        MatchCase{"SameGroupOtherRuleBitsCountApart", {makeRoom(1, kContest, 1), makeRoom(2, kContest | 0x2000, 1)}, 2},
        MatchCase{"UngroupedContestRoomsEachCount",
                  {makeRoom(1, kContest | kUngrouped, 1), makeRoom(2, kContest | kUngrouped, 1)},
                  2},
        MatchCase{"Empty", {}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RoomInfoModuleTest, ClearingKeepsTheOnlineUserCount)
{
    rooms.setOnlineUserCount(321);
    tagComRoomInfo a = makeRoom(1);
    rooms.addRoom(&a);
    rooms.clear();
    EXPECT_EQ(rooms.getRoomCount(), 0u);
    EXPECT_EQ(rooms.getOnlineUserCount(), 321u);
}

TEST(GamesInfoModule, KindsAndNamesAreKeyedAndLookedUp)
{
    QMGamesInfoModule& games = *QMGamesInfoModule::getInstance();
    games.clear();
    QM::tagComNameInfo a{};
    a.uNameID = 10100104;
    a.uKindID = 3;
    QM::tagComNameInfo b{};
    b.uNameID = 20;
    b.uKindID = 3;
    // Same name id as the first record but another kind, so adding it must replace that record and
    // not append a third.
    QM::tagComNameInfo aAgain = a;
    aAgain.uKindID = 4;
    games.addGameName(&a);
    games.addGameName(&b);
    games.addGameName(&aAgain);
    // A null record is ignored, so the count stays at 2.
    games.addGameName(nullptr);
    EXPECT_EQ(games.getGameNameCount(), 2);
    EXPECT_EQ(+games.findGameName(10100104)->uKindID, 4u);
    // Name 10100104 has moved to kind 4, which leaves name 20 as the only match for kind 3.
    EXPECT_EQ(+games.getGameNameByKindID(3)->uNameID, 20u);
    EXPECT_EQ(games.getGameNameByPos(2), nullptr);
    EXPECT_EQ(games.getGameNameByPos(-1), nullptr);

    QM::tagComKindInfo kind{};
    kind.uKindID = 3;
    games.addGameKind(&kind);
    // Adding the same kind twice keeps a single entry.
    games.addGameKind(&kind);
    EXPECT_EQ(games.getGameKindCount(), 1u);
    EXPECT_NE(games.findGameKind(3), nullptr);
    games.clear();
    EXPECT_EQ(games.getGameNameCount(), 0);
    EXPECT_EQ(games.findGameKind(3), nullptr);
}

} // namespace
