#include "games/quillmar/EatCardData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace Quillmar;

struct BuildCase
{
    EatCardData eat;
    std::vector<std::uint8_t> cards; // empty: nothing written, result 0
};

class BuildCardList : public ::testing::TestWithParam<BuildCase>
{};

TEST_P(BuildCardList, ExpandsTheCombinationToItsThreeCards)
{
    std::array<std::uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
    const int written = GetParam().eat.BuildCardList(out.data());
    const auto& cards = GetParam().cards;
    ASSERT_EQ(written, static_cast<int>(cards.size()));
    if (cards.empty()) {
        EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xEE, 0xEE, 0xEE, 0xEE}));
        return;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3), cards);
    EXPECT_EQ(out[3], 0xEE); // three bytes only
}

INSTANTIATE_TEST_SUITE_P(
    EatCardData, BuildCardList,
    ::testing::Values(BuildCase{{0, 0, 0, 0x05}, {0x04, 0x05, 0x06}}, // a run around its centre
                      BuildCase{{1, 0, 0, 0x12}, {0x12, 0x17, 0x1A}}, // 贰柒拾
                      BuildCase{{1, 0, 0, 0x07}, {0x02, 0x07, 0x0A}}, // 二七十 named by any of its cards
                      BuildCase{{0, 0, 1, 0x03}, {0x03, 0x13, 0x03}}, // two small, one big
                      BuildCase{{0, 0, 1, 0x13}, {0x13, 0x03, 0x13}}, // two big, one small
                      BuildCase{{0, 1, 0, 0x0A}, {0x01, 0x05, 0x0A}}, // 一五十 (only the server sends it)
                      BuildCase{{0, 1, 0, 0x15}, {0x11, 0x15, 0x1A}},
                      BuildCase{{1, 1, 1, 0x02}, {0x02, 0x07, 0x0A}}, // bEQS is tested first
                      BuildCase{{0, 1, 1, 0x05}, {0x01, 0x05, 0x0A}}, // then bYWS
                      BuildCase{{0, 0, 0, 0x0B}, {}},                 // not a real card: nothing
                      BuildCase{{0, 0, 0, 0x00}, {}}, BuildCase{{1, 0, 0, 0xFF}, {}}));

TEST(EatCardData, NewCombinationIsAllZero)
{
    const EatCardData eat{};
    EXPECT_EQ(RecordBytes(eat), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

} // namespace
