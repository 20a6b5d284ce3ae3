/*
 * Checks that records are laid out byte for byte as they travel, and that reading them back
 * respects the length of the body. RecordBytes turns a record into bytes, ReadRecord accepts
 * exactly the record's size, and ReadRecordPrefix accepts a shorter or longer body from a given
 * minimum on. OddRecord serves all the tests as the sample layout.
 */
#include "games/quillmar/WireRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

using namespace Quillmar;

// A record with integers at odd offsets, as the game's records have them.
struct OddRecord
{
    std::uint8_t tag = 0;
    WireInt32 number{};
    WireInt64 big{};
};
// 1 + 4 + 8 = 13 leaves no room for padding, which plain integer members would normally bring; the
// byte offsets in the tests below rely on this.
static_assert(sizeof(OddRecord) == 13);
static_assert(offsetof(OddRecord, number) == 1);
static_assert(offsetof(OddRecord, big) == 5);

TEST(WireRecord, IntegersAreLittleEndianWhateverTheirOffset)
{
    OddRecord record{};
    record.tag = 0xAB;
    record.number = -2;
    record.big = 0x0102030405060708LL;
    const auto bytes = RecordBytes(record);
    const std::array<std::uint8_t, 13> expected{0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07,
                                                0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST(WireRecord, ExtremeValuesSurviveTheRoundTrip)
{
    for (std::int64_t value : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                               std::numeric_limits<std::int64_t>::max()}) {
        OddRecord record{};
        record.big = value;
        // The upper half of the 64-bit extremes is the matching 32-bit extreme, so both integer
        // widths are tested at their limits.
        record.number = static_cast<std::int32_t>(value >> 32);
        const auto bytes = RecordBytes(record);
        OddRecord back{};
        ASSERT_TRUE(ReadRecord(bytes.data(), bytes.size(), back));
        EXPECT_EQ(back.big.get(), value);
        EXPECT_EQ(back.number.get(), static_cast<std::int32_t>(value >> 32));
    }
}

TEST(WireRecord, ReadRecordRefusesEveryOtherLengthAndLeavesTheRecord)
{
    std::array<std::uint8_t, 20> body{};
    body.fill(0x5A);
    // 12 and 14 lie on either side of the record's 13 bytes: a longer body is refused too, not
    // cut.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{14}, std::size_t{20}}) {
        OddRecord record{};
        record.tag = 7;
        EXPECT_FALSE(ReadRecord(body.data(), length, record)) << length;
        EXPECT_EQ(record.tag, 7);
        EXPECT_EQ(record.number.get(), 0);
    }
    OddRecord record{};
    EXPECT_FALSE(ReadRecord(nullptr, sizeof(OddRecord), record));
    EXPECT_TRUE(ReadRecord(body.data(), sizeof(OddRecord), record));
    EXPECT_EQ(record.tag, 0x5A);
}

TEST(WireRecord, PrefixReadZeroFillsAShortBodyAndIgnoresBytesPastTheRecord)
{
    const std::array<std::uint8_t, 20> body{9, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x77, 0x77};
    OddRecord record{};
    // A leftover value shows that the missing tail is really cleared: five bytes cover only tag
    // and number, and big must go from 99 to 0.
    record.big = 99;
    ASSERT_TRUE(ReadRecordPrefix(body.data(), 5, 5, record));
    EXPECT_EQ(record.tag, 9);
    EXPECT_EQ(record.number.get(), 1);
    EXPECT_EQ(record.big.get(), 0);

    // big now comes from offsets 5 to 12, and the 0x77 bytes from offset 13 on are ignored.
    ASSERT_TRUE(ReadRecordPrefix(body.data(), body.size(), 5, record));
    EXPECT_EQ(record.big.get(), 2);

    // Four bytes are below the minimum of five, so the read fails and the tag must stay 3.
    record.tag = 3;
    EXPECT_FALSE(ReadRecordPrefix(body.data(), 4, 5, record));
    EXPECT_EQ(record.tag, 3);
}

} // namespace
