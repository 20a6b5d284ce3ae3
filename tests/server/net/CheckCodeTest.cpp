#include "server/net/CheckCode.h"

#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora::server {
namespace {

// The server derives the code it expects by the same rule as the client's sessions; compared here with the
// client's own functions over keys and divisors that make every width of the arithmetic matter.
struct KeyCase
{
    const char* label;
    std::int64_t key;
    std::int64_t divisor;
};

class CheckCodeRules : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(CheckCodeRules, MatchTheClientsSessions)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const auto seed = static_cast<std::uint32_t>(i < 4 ? std::uint32_t{0} - static_cast<std::uint32_t>(i) : rng());
        EXPECT_EQ(
            CheckCode::platformCode(seed, GetParam().key, GetParam().divisor),
            static_cast<std::uint32_t>(QM::QMPlatformLogic::checkCodeOf(seed, GetParam().key, GetParam().divisor)))
            << "seed " << seed;
        EXPECT_EQ(CheckCode::roomCode(seed, GetParam().key, GetParam().divisor),
                  static_cast<std::uint32_t>(QM::QMRoomLogic::checkCodeOf(seed, GetParam().key, GetParam().divisor)))
            << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, CheckCodeRules,
                         ::testing::Values(KeyCase{"Default", 5872041396, 13}, KeyCase{"Zero", 0, 1},
                                           KeyCase{"Negative", -987654321012LL, 7},
                                           KeyCase{"LargestDivisor", INT64_MAX, 2147483647},
                                           KeyCase{"SmallestKey", INT64_MIN, 3}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(CheckCode, ChosenSeedsNeverGiveTheClientsNoHandshakeValue)
{
    std::mt19937_64 rng(1);
    for (int i = 0; i < 1000; ++i) {
        // Divisor 1 and key 0 make the platform code the seed itself, so 0xFFFFFFFF would come up by chance.
        const std::uint32_t seed = CheckCode::chooseSeed(rng, CheckRule::Room, 0, 1);
        EXPECT_NE(CheckCode::roomCode(seed, 0, 1), 0xFFFFFFFFu);
    }
}

} // namespace
} // namespace velmora::server
