/*
 * Checks the card byte helpers and the hu type names. A card byte holds its value, 1 to 10, in the
 * low four bits, and 0x10 marks the big form, so the two forms of one value differ by 0x10 alone.
 */
#include "games/quillmar/CardDefine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace Quillmar;

TEST(CardDefine, RealCardsAreExactlyTheTwentyCardBytes)
{
    for (int b = 0; b < 256; ++b) {
        // The two ranges do not touch: 0x0B to 0x10 lie between them and must be refused, so a
        // plain test for 0x01 to 0x1A would fail here.
        const bool expected = (b >= 0x01 && b <= 0x0A) || (b >= 0x11 && b <= 0x1A);
        EXPECT_EQ(IsRealCard(static_cast<std::uint8_t>(b)), expected) << "byte " << b;
    }
}

TEST(CardDefine, OtherFormSwapsSmallAndBigOfTheSameValue)
{
    EXPECT_EQ(OtherFormOf(0x03), 0x13);
    EXPECT_EQ(OtherFormOf(0x1A), 0x0A);
    EXPECT_EQ(CardValue(0x1A), 10);
    EXPECT_TRUE(IsBigCard(0x11));
    EXPECT_FALSE(IsBigCard(0x0A));
}

struct HuNameCase
{
    std::int32_t huType;
    const char* name;
};

class HuTypeName : public ::testing::TestWithParam<HuNameCase>
{};

// A name belongs to one exact value and is not found by testing bits: 0x0011 contains the bits of
// 平胡 and 碰胡, yet gets the error name.
TEST_P(HuTypeName, NamesWholeValuesOnly)
{
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address.
    EXPECT_EQ(std::string(GetHuTypeName(GetParam().huType)), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    CardDefine, HuTypeName,
    ::testing::Values(HuNameCase{0x0001, "平胡"}, HuNameCase{0x0002, "天胡"}, HuNameCase{0x0004, "地胡"},
                      HuNameCase{0x0008, "小七对"}, HuNameCase{0x0010, "碰胡"}, HuNameCase{0x0020, "煨胡"},
                      HuNameCase{0x0040, "碰三大胡"}, HuNameCase{0x0080, "碰四清胡"}, HuNameCase{0x0100, "煨三胡"},
                      HuNameCase{0x0200, "煨四清胡"}, HuNameCase{0x0400, "跑胡"}, HuNameCase{0x0800, "提胡"},
                      HuNameCase{0x1000, "中庄胡"}, HuNameCase{0x2000, "双龙胡"}, HuNameCase{0x4000, "碰五福"},
                      HuNameCase{0x8000, "煨五福"},
                      // two bits, no bit, the banker marker and a negative value have no name
                      HuNameCase{0x0011, "错误胡牌"}, HuNameCase{0x0003, "错误胡牌"}, HuNameCase{0, "错误胡牌"},
                      HuNameCase{0x10000, "错误胡牌"}, HuNameCase{-1, "错误胡牌"}));

} // namespace
