/*
 * Checks the records that keep the outcome of a round and the final tally of a room. Each test
 * starts from a new record, fills it from a message, a list of groups or a name, and reads the
 * fields back. The cases also cover what must be ignored or cut: seats outside the table, a sixth
 * group, a null name and a name that is too long.
 */
#include "games/quillmar/ResultRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace Quillmar;

// Only three cells are filled; the fourth keeps its default kEmptySlot, which is why the compared
// groups below end in 0xFF.
OperateCardData Group(std::uint8_t card, std::int32_t type, std::uint8_t count)
{
    OperateCardData group;
    group.bOperateCard = card;
    group.iOperateType = type;
    group.bCardCount = count;
    for (int i = 0; i < 3; ++i) {
        group.bCardList[i] = card;
    }
    return group;
}

TEST(CRoundEndData, ANewRecordHasNoSeatsAndEmptyGroupSlots)
{
    const CRoundEndData data;
    EXPECT_EQ(data.bWinViewSeat, kNoSeat);
    EXPECT_EQ(data.bProvideViewSeat, kNoSeat);
    EXPECT_EQ(data.bGroupCount[3], 0);
    EXPECT_EQ(data.bGroupCard[3][4][3], kEmptySlot);
    EXPECT_EQ(data.bHandCard[0][0][0], 0);
}

TEST(CRoundEndData, CarriesFiveGroupsInTheirResultForm)
{
    CArray<OperateCardData> groups;
    groups.Add(Group(0x04, OPERATE_PENG, 2)); // a peng of two shows its three cards in results
    groups.Add(Group(0x16, OPERATE_SAO, 3));
    // Four kans after the peng and the sao make six groups for five slots. Slot 4 therefore holds
    // the third kan, 0x01 + 2 = 0x03.
    for (int i = 0; i < 4; ++i) {
        groups.Add(Group(static_cast<std::uint8_t>(0x01 + i), OPERATE_KAN, 3));
    }
    CRoundEndData data;
    data.SetSeatGroups(1, groups, false);
    EXPECT_EQ(data.bGroupCount[1], 5);
    EXPECT_EQ(std::memcmp(data.bGroupCard[1][0], std::array<std::uint8_t, 4>{4, 4, 4, 0xFF}.data(), 4), 0);
    // On the table another player's sao would be face down; here its cards are readable, which
    // shows that the result form was used.
    EXPECT_EQ(std::memcmp(data.bGroupCard[1][1], std::array<std::uint8_t, 4>{0x16, 0x16, 0x16, 0xFF}.data(), 4), 0);
    EXPECT_EQ(data.iGroupType[1][0], OPERATE_PENG);
    EXPECT_EQ(data.iGroupType[1][4], OPERATE_KAN);
    EXPECT_EQ(data.bGroupCard[1][4][0], 0x03); // the sixth group (0x04 kan) is not carried
    EXPECT_EQ(data.bGroupCount[0], 0);

    data.SetSeatGroups(7, groups, false); // no such seat: nothing
    EXPECT_EQ(data.bGroupCount[3], 0);
}

// The two seats and the two scores differ, so fields copied crosswise would fail.
TEST(CRoundEndData, CopiesTheRoundEndMessage)
{
    CMD_S_RoundEnd end{};
    end.bZiMo = 0;
    end.bHuCard = 0x17;
    end.bWinSeat = 2;
    end.bProvideSeat = 1;
    end.iHuType = HU_PAO;
    end.iScore[1] = -30;
    end.iScore[2] = 30;
    CRoundEndData data;
    data.SetFromMessage(end);
    EXPECT_EQ(data.bHuCard, 0x17);
    EXPECT_EQ(data.bWinSeat, 2);
    EXPECT_EQ(data.bProvideSeat, 1);
    EXPECT_EQ(data.iHuType, HU_PAO);
    EXPECT_EQ(data.iScore[1], -30);
    EXPECT_EQ(data.iScore[2], 30);
}

TEST(CFinishEndData, NickNamesAreCutAtSixtyOneBytesAndTerminated)
{
    CFinishEndData data;
    const std::string longName(100, 'n');
    // The name has 100 characters and the record keeps 61, followed by a terminator, so reading it
    // back as a C string is well defined.
    data.SetNickName(0, longName.c_str(), 100);
    EXPECT_EQ(std::string(data.szNickName[0]), std::string(61, 'n'));

    // A source field without a terminator is read only up to its own size.
    const char field[4] = {'a', 'b', 'c', 'd'};
    data.SetNickName(1, field, sizeof field);
    EXPECT_EQ(std::string(data.szNickName[1]), "abcd");

    // Seat 4 is one past the last seat and the second call has no source. Both must return without
    // writing, and the name of seat 2 stays empty.
    data.SetNickName(4, "x", 2);
    data.SetNickName(2, nullptr, 10);
    EXPECT_EQ(data.szNickName[2][0], '\0');
}

TEST(CFinishEndData, CopiesTheFinalTally)
{
    CMD_S_RoomFinish finish{};
    finish.bHuCount[0] = 3;
    finish.bBankerCount[1] = 2;
    finish.bPaoCount[2] = 1;
    // This value does not fit in 32 bits, so a total narrowed on the way would be noticed.
    finish.iTotalScore[3] = -1234567890123LL;
    CFinishEndData data;
    EXPECT_EQ(data.bMySeat, kNoSeat);
    data.SetFromRoomFinish(finish);
    EXPECT_EQ(data.bHuCount[0], 3);
    EXPECT_EQ(data.bBankerCount[1], 2);
    EXPECT_EQ(data.bPaoCount[2], 1);
    EXPECT_EQ(data.iTotalScore[3], -1234567890123LL);
    data.Clear();
    EXPECT_EQ(data.iTotalScore[3], 0);
}

} // namespace
