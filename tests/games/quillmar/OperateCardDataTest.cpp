/*
 * Checks how a group of laid-down cards becomes the four cells drawn for a viewer, and which bytes
 * a new group starts with. Group builds a record, GetCilentShowData writes the cells into a
 * buffer, and the whole buffer is compared. In the expected cells 0 is a card lying face down and
 * kEmptySlot a cell without a card.
 */
#include "games/quillmar/OperateCardData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using namespace Quillmar;

using Four = std::array<std::uint8_t, 4>;

// The list always has four entries, so shorter groups must pad it with kEmptySlot themselves. The
// fields not set here keep their defaults.
OperateCardData Group(std::uint8_t card, std::int32_t type, std::uint8_t count, Four list)
{
    OperateCardData group;
    group.bOperateCard = card;
    group.iOperateType = type;
    group.bCardCount = count;
    for (int i = 0; i < 4; ++i) {
        group.bCardList[i] = list[static_cast<std::size_t>(i)];
    }
    return group;
}

// The viewer matters for a sao, whose last card is face up only for its owner. With forResult set
// the listed cards are shown to everyone.
struct ShowCase
{
    const char* name;
    OperateCardData group;
    bool isOwner;
    bool forResult;
    Four shown;
};

void PrintTo(const ShowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShowData : public ::testing::TestWithParam<ShowCase>
{};

TEST_P(ShowData, DrawsTheGroupAsTheTableShowsIt)
{
    // 0xEE is neither a card used here nor the empty marker, so a cell that the call leaves
    // unwritten shows up as a mismatch.
    Four out{0xEE, 0xEE, 0xEE, 0xEE};
    GetParam().group.GetCilentShowData(out.data(), GetParam().isOwner, GetParam().forResult);
    EXPECT_EQ(out, GetParam().shown);
}

constexpr std::uint8_t E = kEmptySlot;

// A chi on the table moves the first copy of the taken card to the end: 4, 5, 6 with 5 taken gives
// 4, 6, 5. A peng on the table is drawn from its card and count, not from the list: count 9 is cut
// to four and fills the last cell with 1, although the list has kEmptySlot there.
INSTANTIATE_TEST_SUITE_P(
    OperateCardData, ShowData,
    ::testing::Values(
        ShowCase{"PengOfTwoOnTheTable", Group(0x04, OPERATE_PENG, 2, {4, 4, 4, E}), false, false, {4, 4, E, E}},
        ShowCase{"PengOfTwoInResults", Group(0x04, OPERATE_PENG, 2, {4, 4, 4, E}), false, true, {4, 4, 4, E}},
        ShowCase{"PengOfThree", Group(0x09, OPERATE_PENG, 3, {9, 9, 9, E}), true, false, {9, 9, 9, E}},
        ShowCase{"SaoToItsOwner", Group(0x16, OPERATE_SAO, 3, {0x16, 0x16, 0x16, E}), true, false, {0, 0, 0x16, E}},
        ShowCase{"SaoToOthers", Group(0x16, OPERATE_SAO, 3, {0x16, 0x16, 0x16, E}), false, false, {0, 0, 0, E}},
        ShowCase{"SecondSaoKindLikeSao", Group(0x02, OPERATE_SAO_2, 3, {2, 2, 2, E}), true, false, {0, 0, 2, E}},
        ShowCase{"KanToOthers", Group(0x05, OPERATE_KAN, 3, {5, 5, 5, E}), false, false, {0, 0, 0, E}},
        ShowCase{
            "TiThreeDownOneUp", Group(0x13, OPERATE_TI, 4, {0x13, 0x13, 0x13, 0x13}), false, false, {0, 0, 0, 0x13}},
        ShowCase{"TiLongThreeDownOneUp", Group(0x08, OPERATE_TI_LONG, 4, {8, 8, 8, 8}), true, false, {0, 0, 0, 8}},
        ShowCase{"PaoAsItIs", Group(0x0A, OPERATE_PAO, 4, {10, 10, 10, 10}), false, false, {10, 10, 10, 10}},
        ShowCase{"ChiShowsTheTakenCardLast", Group(0x05, OPERATE_CHI, 3, {4, 5, 6, E}), false, false, {4, 6, 5, E}},
        ShowCase{
            "ChiRemovesOnlyTheFirstCopy", Group(0x03, OPERATE_CHI, 3, {3, 0x13, 3, E}), false, false, {0x13, 3, 3, E}},
        ShowCase{"ChiInResultsAsListed", Group(0x05, OPERATE_CHI, 3, {4, 5, 6, E}), false, true, {4, 5, 6, E}},
        ShowCase{"SaoInResultsAsListed",
                 Group(0x16, OPERATE_SAO, 3, {0x16, 0x16, 0x16, E}),
                 false,
                 true,
                 {0x16, 0x16, 0x16, E}},
        // a count from a peer above the list's four cards copies four and never reads past the list
        ShowCase{"CountAboveFourCopiesFour", Group(0x01, OPERATE_PAO, 200, {1, 1, 1, 1}), false, false, {1, 1, 1, 1}},
        ShowCase{"PengCountAboveFour", Group(0x01, OPERATE_PENG, 9, {1, 1, 1, E}), false, false, {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<ShowCase>& testInfo) { return std::string(testInfo.param.name); });

// Comparing raw bytes pins the layout and the size of 12 along with the defaults: the four card
// cells are 0xFF at offsets 6 to 9, and the last byte is 0xFF as well.
TEST(OperateCardData, NewGroupHasEmptyCardsAndNoProvider)
{
    const OperateCardData group;
    EXPECT_EQ(RecordBytes(group), (std::array<std::uint8_t, 12>{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF}));
}

} // namespace
