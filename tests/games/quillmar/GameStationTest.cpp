/*
 * Checks how station bodies are read from raw bytes. The common head is read from a body of 34
 * bytes or more, while the two station records are read only at their exact sizes, 108 and 540
 * bytes, so a body one byte off is refused.
 */
#include "games/quillmar/GameStation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace Quillmar;

// A station body of `length` bytes (cut short when below the head's 34): seat 0 has 5 hu, seat 3 has -1 hu.
std::vector<std::uint8_t> Head(std::uint8_t station, std::size_t length)
{
    // The buffer starts with at least 34 bytes so that the writes up to index 33 stay inside it;
    // the cut to `length` comes last.
    std::vector<std::uint8_t> body(std::max<std::size_t>(length, 34), 0);
    body[0] = station;
    body[2] = 5;
    // Scores take eight bytes a seat from offset 2, so seat 3 starts at 2 + 3 * 8 = 26; eight 0xFF
    // bytes read as -1.
    for (std::size_t i = 26; i < 34; ++i) {
        body[i] = 0xFF;
    }
    body.resize(length);
    return body;
}

TEST(GameStation, HeadNeedsItsThirtyFourBytesAndToleratesMore)
{
    CMD_S_StationHead head{};
    auto body = Head(GS_WAIT_NEXT, 33);
    EXPECT_FALSE(ReadStationHead(body.data(), body.size(), head));
    EXPECT_EQ(head.bGameStation, 0);

    body = Head(GS_WAIT_NEXT, 34);
    ASSERT_TRUE(ReadStationHead(body.data(), body.size(), head));
    EXPECT_EQ(head.bGameStation, GS_WAIT_NEXT);
    EXPECT_EQ(head.iTotalScore[0].get(), 5);
    EXPECT_EQ(head.iTotalScore[3].get(), -1);

    body = Head(GS_PLAYING, 540);
    ASSERT_TRUE(ReadStationHead(body.data(), body.size(), head));
    EXPECT_EQ(head.bGameStation, GS_PLAYING);
}

TEST(GameStation, StationRecordsNeedTheirExactSize)
{
    const auto deal = Head(GS_SEND_CARD, 108);
    CMD_S_StationSendCard sendCard{};
    EXPECT_FALSE(ReadRecord(deal.data(), 107, sendCard));
    EXPECT_TRUE(ReadRecord(deal.data(), 108, sendCard));

    const auto play = Head(GS_PLAYING, 541);
    CMD_S_StationPlaying playing{};
    EXPECT_FALSE(ReadRecord(play.data(), 541, playing));
    EXPECT_TRUE(ReadRecord(play.data(), 540, playing));
    EXPECT_EQ(playing.iTotalScore[3].get(), -1);
}

TEST(GameStation, SeatFieldsUseTheirLowByte)
{
    EXPECT_EQ(StationSeatByte(0x00000102), 2);
    EXPECT_EQ(StationSeatByte(-1), 255);
}

} // namespace
