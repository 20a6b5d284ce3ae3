/*
 * Checks the byte layout of an outgoing message and the conditions under which build refuses to
 * make one. The single tests look at one freshly made buffer each, and a table of cases then walks
 * the edges of the check code and the body length. Success shows in the return value, the header
 * fields and dataSize together, so a refused build is recognised by false with dataSize still 0.
 * The check codes are static atomics shared by the whole process, which is why the first test
 * needs a program in which no other code stores to them.
 */
#include "network/QMSocketProtocolData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QM::QMSocketProtocolData;

TEST(SocketProtocolData, CheckCodesStartUnset)
{
    // Nothing in this test program sets them: -1 until a connect message arrives.
    EXPECT_EQ(QMSocketProtocolData::PlatformCheckCode.load(), -1);
    EXPECT_EQ(QMSocketProtocolData::GameCheckCode.load(), -1);
    EXPECT_TRUE(QMSocketProtocolData::PlatformCheckCode.is_always_lock_free);
}

TEST(SocketProtocolData, NewBufferIsAllZero)
{
    auto data = std::make_unique<QMSocketProtocolData>();
    EXPECT_EQ(data->dataSize, 0);
    EXPECT_EQ(data->head.uTotalSize, 0u);
    for (std::uint8_t b : data->data) {
        // ASSERT ends the test at the first nonzero byte instead of printing a failure for each
        // one in the buffer.
        ASSERT_EQ(b, 0);
    }
}

TEST(SocketProtocolData, WritesALittleEndianHeaderThenTheBody)
{
    QMSocketProtocolData data;
    const std::uint8_t body[3] = {0xA1, 0xB2, 0xC3};
    ASSERT_TRUE(data.build(0x0102, 0x0304, 0x0A0B0C0D, body, 3));
    EXPECT_EQ(data.dataSize, 23);
    // The 23 bytes are a 20-byte header and the 3 body bytes. The header is five 32-bit fields:
    // total size at 0, main id at 4, assistant id at 8, handle code at 12 and check code at 16.
    // The low byte goes first, so 0x0102 becomes 02 01 00 00.
    const std::vector<std::uint8_t> expected = {23, 0, 0, 0, 0x02, 0x01, 0,    0,    0x04, 0x03, 0,   0,
                                                0,  0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0xA1, 0xB2, 0xC3};
    EXPECT_EQ(std::vector<std::uint8_t>(data.data, data.data + 23), expected);
}

TEST(SocketProtocolData, NegativeCheckCodesOtherThanUnsetGoOutAsTheirBits)
{
    QMSocketProtocolData data;
    // Only -1 means unset; -2 is accepted and its bits are kept, giving 0xFFFFFFFE in the unsigned
    // field.
    ASSERT_TRUE(data.build(1, 2, -2, nullptr, 0));
    EXPECT_EQ(data.head.bCheckCode, 0xFFFFFFFEu);
}

struct BuildCase
{
    std::string name;
    std::int32_t checkCode;
    std::size_t bodyLength;
    bool built;
    std::int32_t dataSize;
};

class SocketProtocolDataBuild : public ::testing::TestWithParam<BuildCase>
{};

TEST_P(SocketProtocolDataBuild, BuildsOnlyAfterTheHandshakeAndWithinTheLimit)
{
    const BuildCase& c = GetParam();
    std::vector<std::uint8_t> body(c.bodyLength, 0x5A);
    auto data = std::make_unique<QMSocketProtocolData>();
    EXPECT_EQ(data->build(100, 1, c.checkCode, body.data(), body.size()), c.built);
    EXPECT_EQ(data->dataSize, c.dataSize);
    if (c.built) {
        EXPECT_EQ(data->head.uTotalSize, static_cast<std::uint32_t>(c.dataSize));
        EXPECT_EQ(data->head.bCheckCode, static_cast<std::uint32_t>(c.checkCode));
        if (c.bodyLength > 0) {
            EXPECT_EQ(data->data[20], 0x5A);
            // The body starts right after the header, so its last byte is at dataSize - 1: for
            // 10220 bytes that is index 10239.
            EXPECT_EQ(data->data[c.dataSize - 1], 0x5A);
        }
    }
}

// The limit applies to header and body together: 20 + 10220 = 10240 still fits, while 10221 would
// make 10241 and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, SocketProtocolDataBuild,
                         ::testing::Values(BuildCase{"UnsetCheckCode", -1, 10, false, 0},
                                           BuildCase{"NoBody", 7, 0, true, 20},
                                           BuildCase{"LargestBody", 7, 10220, true, 10240},
                                           BuildCase{"OneByteTooMany", 7, 10221, false, 0},
                                           BuildCase{"FarTooLong", 7, 100000, false, 0}),
                         [](const auto& tp) { return tp.param.name; });

} // namespace
