/*
 * Checks the MD5 class against known digests, both through the one-call MD5String and through
 * MD5Update followed by MD5Final. Parameterised suites cover standard texts and lengths around the
 * padding limits, while single tests look at reuse of a context, long input in uneven pieces and
 * non-ASCII text. Several checks read the context's public state and count fields directly, so
 * they depend on its layout as well as on its results.
 */
#include "common/util/MD5_CTX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using QM::MD5_CTX;

struct DigestCase
{
    std::string text;
    std::string hex;
};

// The test suite of RFC 1321, appendix A.5.
class Rfc1321Suite : public ::testing::TestWithParam<DigestCase>
{};

TEST_P(Rfc1321Suite, MD5StringGivesTheLowerCaseHexDigest)
{
    EXPECT_EQ(MD5_CTX::MD5String(GetParam().text), GetParam().hex);
}

TEST_P(Rfc1321Suite, ByteByByteUpdatesGiveTheSameDigest)
{
    MD5_CTX context;
    // For the empty text this loop never runs, so MD5Final alone must produce the digest of an
    // empty message.
    for (const char c : GetParam().text) {
        const auto byte = static_cast<unsigned char>(c);
        context.MD5Update(&byte, 1);
    }
    unsigned char digest[16];
    context.MD5Final(digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        // Each call writes two digits and a terminator, which the next call overwrites. The last
        // terminator lands at hex[32], which is why the buffer has 33 characters.
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    EXPECT_EQ(std::string(hex), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc, Rfc1321Suite,
    ::testing::Values(DigestCase{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      DigestCase{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      DigestCase{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      DigestCase{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      DigestCase{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      DigestCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                 "d174ab98d277d9f5a5611c2c9f419d9f"},
                      DigestCase{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                                 "0",
                                 "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(MD5_CTX, FinalResetsTheContextForReuse)
{
    MD5_CTX context;
    const unsigned char abc[] = {'a', 'b', 'c'};
    context.MD5Update(abc, 3);
    unsigned char first[16];
    context.MD5Final(first);

    // These are MD5's standard starting words. MD5Final must restore them and clear the bit count,
    // so that the context can take a new message without being constructed again.
    EXPECT_EQ(context.state[0], 0x67452301u);
    EXPECT_EQ(context.state[1], 0xefcdab89u);
    EXPECT_EQ(context.state[2], 0x98badcfeu);
    EXPECT_EQ(context.state[3], 0x10325476u);
    EXPECT_EQ(context.count[0], 0u);
    EXPECT_EQ(context.count[1], 0u);

    context.MD5Update(abc, 3);
    unsigned char second[16];
    context.MD5Final(second);
    // Equal digests show that nothing of the first message leaked into the second.
    EXPECT_EQ(std::memcmp(first, second, 16), 0);
}

TEST(MD5_CTX, LongInputInUnevenChunksMatchesTheKnownDigest)
{
    // One million "a": crosses many blocks, and chunks of 1 to 130 bytes cross block edges at every offset.
    const std::string text(1000000, 'a');
    MD5_CTX context;
    std::size_t pos = 0;
    // The chunk size runs 1, 2, ... 130 and then starts at 1 again. Sizes above 128 make one
    // update span more than two 64-byte blocks.
    for (std::size_t chunk = 1; pos < text.size(); chunk = chunk % 130 + 1) {
        // The last chunk is cut to what is left, so the update never reads past the text.
        const std::size_t n = std::min(chunk, text.size() - pos);
        context.MD5Update(reinterpret_cast<const unsigned char*>(text.data() + pos), n);
        pos += n;
    }
    // One million bytes are 8,000,000 bits, which still fits the low word. This must be read
    // before MD5Final, which resets the count.
    EXPECT_EQ(context.count[0], 8000000u) << "the bit count, low word first";
    unsigned char digest[16];
    context.MD5Final(digest);
    const unsigned char expected[16] = {0x77, 0x07, 0xd6, 0xae, 0x4e, 0x02, 0x7c, 0x70,
                                        0xee, 0xa2, 0xa9, 0x35, 0xc2, 0x29, 0x6f, 0x21};
    EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
    EXPECT_EQ(MD5_CTX::MD5String(text), "7707d6ae4e027c70eea2a935c2296f21");
}

// Texts whose padding falls on either side of the 56-byte mark, and on block edges.
class PaddingEdges : public ::testing::TestWithParam<std::pair<std::size_t, std::string>>
{};

TEST_P(PaddingEdges, DigestIsRight)
{
    EXPECT_EQ(MD5_CTX::MD5String(std::string(GetParam().first, 'x')), GetParam().second);
}

// Padding adds one marker byte and an 8-byte length. 55 bytes just fit one block, 55 + 1 + 8 = 64,
// while 56 bytes need a second. 119 and 120 are the same two cases one block later, 64 + 55 and 64
// + 56.
INSTANTIATE_TEST_SUITE_P(Lengths, PaddingEdges,
                         ::testing::Values(std::make_pair(55u, "04364420e25c512fd958a70738aa8f72"),
                                           std::make_pair(56u, "668a72d5ba17f08e62dabcafad6db14b"),
                                           std::make_pair(57u, "693037871c4a9d3d8685018905cb530a"),
                                           std::make_pair(63u, "7dc2ca208106a2f703567bdff99d8981"),
                                           std::make_pair(64u, "c1bb4f81d892b2d57947682aeb252456"),
                                           std::make_pair(65u, "1bc932052302d074bdec39795fe00cf6"),
                                           std::make_pair(119u, "ab347a5f68c8a443cfcddc633f12c24f"),
                                           std::make_pair(120u, "fb98667f98096de92620b64f46e1c5b5")));

TEST(MD5_CTX, DigestsTheUtf8BytesOfTheText)
{
    // "密码" as typed (UTF-8): the digest is of those bytes.
    EXPECT_EQ(MD5_CTX::MD5String("\xE5\xAF\x86\xE7\xA0\x81"), "a8105204604a0b11e916f3879aae3b0b");
}

} // namespace
