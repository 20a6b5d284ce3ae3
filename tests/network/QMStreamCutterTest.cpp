/*
 * Feeds framed byte streams to a QMStreamCutter and checks which messages come out, after which
 * chunk, and with what contents. Bytes go in through append, then cut is called until it stops
 * answering Message, so an incomplete message waits in the cutter for the next append. The table
 * cases go through feed, which keeps one cutter for the whole stream. The other tests drive a
 * cutter directly to check header fields, the lasting bad-length state and a constant buffer
 * capacity.
 */
#include "network/QMStreamCutter.h"

#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using QM::QMStreamCutter;
using Bytes = std::vector<std::uint8_t>;
using velmora::test::ScriptedPeer;

// The numbers of one message, copied out because the same Frame object is filled again by the next
// cut.
struct Cut
{
    std::uint32_t mainId;
    std::uint32_t assistantId;
    std::uint32_t bodySize;
};

Bytes body(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The sum wraps at 256, so a long body repeats its pattern: seed 7 gives 7, 8, up to 255,
        // then 0, 1 and so on.
        b[i] = static_cast<std::uint8_t>(seed + i);
    }
    return b;
}

Bytes concat(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Feeds `stream` in chunks of the given sizes and returns, per chunk, what was cut after it.
std::vector<std::vector<Cut>> feed(const Bytes& stream, const std::vector<std::size_t>& chunks)
{
    QMStreamCutter cutter;
    std::vector<std::vector<Cut>> out;
    std::size_t offset = 0;
    for (std::size_t size : chunks) {
        cutter.append(stream.data() + offset, size);
        offset += size;
        std::vector<Cut> cuts;
        QMStreamCutter::Frame frame;
        // Any result but Message ends the loop, so a bad length looks the same here as missing
        // bytes; StreamCutterBadSize tells them apart.
        while (cutter.cut(frame) == QMStreamCutter::Result::Message) {
            cuts.push_back({frame.head.bMainID, frame.head.bAssistantID, frame.bodySize});
        }
        out.push_back(cuts);
    }
    return out;
}

struct ChunkCase
{
    std::string name;
    Bytes stream;
    std::vector<std::size_t> chunks;
    // What each chunk yields, chunk by chunk.
    std::vector<std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>> expected;
};

class StreamCutterChunks : public ::testing::TestWithParam<ChunkCase>
{};

TEST_P(StreamCutterChunks, CutsWhatTheChunksComplete)
{
    const ChunkCase& c = GetParam();
    // feed does no bounds check: chunk sizes that add up to more than the stream would make it
    // read past the end.
    ASSERT_EQ(std::accumulate(c.chunks.begin(), c.chunks.end(), std::size_t{0}), c.stream.size());
    auto got = feed(c.stream, c.chunks);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Stops the test on a count mismatch, which keeps the index j inside the expected list
        // below.
        ASSERT_EQ(got[i].size(), c.expected[i].size()) << "after chunk " << i;
        for (std::size_t j = 0; j < got[i].size(); ++j) {
            auto [m, a, s] = c.expected[i][j];
            EXPECT_EQ(got[i][j].mainId, m) << "chunk " << i << " record " << j;
            EXPECT_EQ(got[i][j].assistantId, a) << "chunk " << i << " record " << j;
            EXPECT_EQ(got[i][j].bodySize, s) << "chunk " << i << " record " << j;
        }
    }
}

// 28 and 50 bytes, 78 in all. A first chunk of 40 therefore holds the whole first message and 12
// bytes of the second one's header.
const Bytes kTwo = concat({ScriptedPeer::frame(100, 5, 1, body(8, 1)), ScriptedPeer::frame(101, 2, 0, body(30, 9))});
// 120 bytes with the header. Chunks of 7, 50 and 63 end inside the header, inside the body and at
// the end of the message.
const Bytes kOne = ScriptedPeer::frame(180, 61, 0, body(100, 3));
// 4116 bytes in total, the largest length accepted; StreamCutterBadSize tries 4117.
const Bytes kFull = ScriptedPeer::frame(2, 3, 0, body(4096, 7));

// Each expected value has one inner list per chunk, empty where the chunk completes nothing. Byte
// by byte, a 3-byte body takes 23 chunks, and only the last yields a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamCutterChunks,
    ::testing::Values(
        ChunkCase{"TwoMessagesInOneChunk", kTwo, {kTwo.size()}, {{{100, 5, 8}, {101, 2, 30}}}},
        ChunkCase{"OneMessageOverThreeChunks", kOne, {7, 50, kOne.size() - 57}, {{}, {}, {{180, 61, 100}}}},
        ChunkCase{"HeaderSplitInsideItsLengthField", kOne, {2, kOne.size() - 2}, {{}, {{180, 61, 100}}}},
        ChunkCase{"NineteenBytesYieldNothing", Bytes(kOne.begin(), kOne.begin() + 19), {19}, {{}}},
        ChunkCase{"TotalSizeTwentyYieldsEmptyBody", ScriptedPeer::frame(1, 2), {20}, {{{1, 2, 0}}}},
        ChunkCase{"SecondMessageCompletedByNextChunk", kTwo, {40, kTwo.size() - 40}, {{{100, 5, 8}}, {{101, 2, 30}}}},
        ChunkCase{"LargestBodyFits", kFull, {4000, kFull.size() - 4000}, {{}, {{2, 3, 4096}}}},
        ChunkCase{
            "ByteByByte",
            ScriptedPeer::frame(7, 8, 0, body(3, 0)),
            std::vector<std::size_t>(23, 1),
            {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {{7, 8, 3}}}}),
    [](const auto& tp) { return tp.param.name; });

TEST(StreamCutter, HandsOutHeaderAndBodyBytesAsSent)
{
    const Bytes b = body(37, 200);
    // Every header field gets a different value with four different bytes, so swapped fields or a
    // wrong byte order show up. The total is 20 + 37 = 57.
    const Bytes stream = ScriptedPeer::frame(0x01020304u, 0xA0B0C0D0u, 0x11223344u, b, 0x55667788u);
    QMStreamCutter cutter;
    cutter.append(stream.data(), stream.size());
    QMStreamCutter::Frame frame;
    ASSERT_EQ(cutter.cut(frame), QMStreamCutter::Result::Message);
    EXPECT_EQ(frame.head.uTotalSize, 57u);
    EXPECT_EQ(frame.head.bMainID, 0x01020304u);
    EXPECT_EQ(frame.head.bAssistantID, 0xA0B0C0D0u);
    EXPECT_EQ(frame.head.bHandleCode, 0x11223344u);
    EXPECT_EQ(frame.head.bCheckCode, 0x55667788u);
    ASSERT_EQ(frame.bodySize, b.size());
    EXPECT_EQ(Bytes(frame.body, frame.body + frame.bodySize), b);
    EXPECT_EQ(cutter.cut(frame), QMStreamCutter::Result::NeedMore);
    EXPECT_EQ(cutter.buffered(), 0u);
}

class StreamCutterBadSize : public ::testing::TestWithParam<std::uint32_t>
{};

TEST_P(StreamCutterBadSize, ReportsTheBrokenStreamUntilCleared)
{
    QMStreamCutter cutter;
    const Bytes good = ScriptedPeer::frame(1, 2, 0, body(4, 0));
    const Bytes bad = ScriptedPeer::rawHead(GetParam(), 180, 1);
    cutter.append(good.data(), good.size());
    cutter.append(bad.data(), bad.size());
    QMStreamCutter::Frame frame;
    ASSERT_EQ(cutter.cut(frame), QMStreamCutter::Result::Message); // what came before is still whole
    // Reported as soon as the header is in: a length over the limit is not waited for.
    EXPECT_EQ(cutter.cut(frame), QMStreamCutter::Result::BadSize);
    cutter.append(good.data(), good.size());
    EXPECT_EQ(cutter.cut(frame), QMStreamCutter::Result::BadSize) << "no boundary can be found after a bad length";

    cutter.clear();
    cutter.append(good.data(), good.size());
    EXPECT_EQ(cutter.cut(frame), QMStreamCutter::Result::Message);
}

// 0, 1 and 19 are shorter than the 20-byte header; 4117 is one byte over the limit, and the rest
// are far beyond it.
INSTANTIATE_TEST_SUITE_P(Lengths, StreamCutterBadSize, ::testing::Values(0u, 1u, 19u, 4117u, 65536u, 0xFFFFFFFFu));

TEST(StreamCutter, SteadyTrafficNeverGrowsTheBuffer)
{
    // Reads of up to 16400 bytes that end mid-message, many times over: the buffer keeps its first size.
    Bytes stream;
    for (int i = 0; i < 2000; ++i) {
        Bytes m =
            ScriptedPeer::frame(180, static_cast<std::uint32_t>(i), 0, body(static_cast<std::size_t>(i % 600), 1));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    QMStreamCutter cutter;
    // Taken before the first append, so the initial buffer must hold a full read plus the
    // unfinished message left from the previous one.
    const std::size_t capacity = cutter.capacity();
    std::size_t offset = 0;
    int cut = 0;
    QMStreamCutter::Frame frame;
    while (offset < stream.size()) {
        // The read size varies with the offset, 16400 and then 16393 for the first two, so reads
        // end at shifting places within messages.
        const std::size_t n = std::min<std::size_t>(16400 - (offset % 97), stream.size() - offset);
        cutter.append(stream.data() + offset, n);
        offset += n;
        while (cutter.cut(frame) == QMStreamCutter::Result::Message) {
            // The assistant id is the message's index, so a lost, repeated or reordered message
            // fails here.
            EXPECT_EQ(frame.head.bAssistantID, static_cast<std::uint32_t>(cut));
            ++cut;
        }
    }
    EXPECT_EQ(cut, 2000);
    EXPECT_EQ(cutter.capacity(), capacity);
}

} // namespace
