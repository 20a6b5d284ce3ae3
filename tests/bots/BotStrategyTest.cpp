#include "bots/BotStrategy.h"

#include "games/quillmar/GameLogic.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using velmora::bot::BotStrategy;

// A hand in columns, the way the table logic keeps it.
Quillmar::HandCardData handOf(std::vector<std::uint8_t> cards)
{
    Quillmar::HandCardData hand;
    Quillmar::GameLogic::Change1ArrayTo2Array(cards.data(), static_cast<int>(cards.size()), hand);
    return hand;
}

TEST(BotStrategy, AnswersHuFirstThenPengThenChiElsePass)
{
    EXPECT_EQ(BotStrategy::answerOffer(true, true, true), BotStrategy::Answer::Hu);
    EXPECT_EQ(BotStrategy::answerOffer(true, true, false), BotStrategy::Answer::Peng);
    EXPECT_EQ(BotStrategy::answerOffer(true, false, false), BotStrategy::Answer::Chi);
    EXPECT_EQ(BotStrategy::answerOffer(false, false, false), BotStrategy::Answer::Pass);
}

struct PlayCase
{
    const char* name;
    std::vector<std::uint8_t> hand;
    std::uint8_t played;
};

class BotStrategyPlay : public ::testing::TestWithParam<PlayCase>
{};

TEST_P(BotStrategyPlay, PlaysTheCardWorthLeastToKeep)
{
    EXPECT_EQ(BotStrategy::chooseCardToPlay(handOf(GetParam().hand)), GetParam().played);
}

INSTANTIATE_TEST_SUITE_P(Hands, BotStrategyPlay,
                         ::testing::Values(
                             // 一二三 is a run, 五五 a pair; 玖 stands alone.
                             PlayCase{"TheLoneCard", {0x01, 0x02, 0x03, 0x05, 0x05, 0x19}, 0x19},
                             // 二七十 hold together, 八八 and 捌 make a mixed triple; 四 has only a gap neighbour (二).
                             PlayCase{"NotAPartOfErQiShi", {0x02, 0x07, 0x0A, 0x04, 0x08, 0x08, 0x18}, 0x04},
                             // Every card alone: ties go to the lowest byte.
                             PlayCase{"TiesToTheLowestByte", {0x13, 0x05, 0x19}, 0x05},
                             // A pair is kept over a card with one neighbour.
                             PlayCase{"KeepsThePair", {0x06, 0x06, 0x13, 0x14}, 0x13}, PlayCase{"EmptyHand", {}, 0x00}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(BotStrategy, ChoosesTheChiRowThatCostsTheHandLeast)
{
    // The hand 二三 六六陆: the run 二三四 spends two cards with one neighbour each, the mixed triple 六六陆 a pair
    // and its other form; rows are compared by what their cards are worth in the hand.
    const auto hand = handOf({0x02, 0x03, 0x06, 0x06, 0x16});
    const std::uint8_t rows[3][3] = {{0x06, 0x06, 0x16}, {0x02, 0x03, 0x04}, {0xFF, 0xFF, 0xFF}};
    EXPECT_EQ(BotStrategy::chooseRow(hand, rows, 2), 1) << "the mixed triple of the pair is worth more";
    EXPECT_EQ(BotStrategy::chooseRow(hand, rows, 1), 0);
    EXPECT_EQ(BotStrategy::chooseRow(hand, rows, 0), -1);
    EXPECT_EQ(BotStrategy::chooseRow(hand, nullptr, 2), -1);
}

TEST(BotStrategy, KeepValueCountsWhatACardMayBecome)
{
    const auto hand = handOf({0x05, 0x05, 0x15, 0x04});
    EXPECT_GT(BotStrategy::keepValue(hand, 0x05), BotStrategy::keepValue(hand, 0x04));
    EXPECT_GT(BotStrategy::keepValue(hand, 0x04), BotStrategy::keepValue(hand, 0x19));
    EXPECT_EQ(BotStrategy::keepValue(hand, 0x00), 0);
    EXPECT_EQ(BotStrategy::keepValue(hand, 0xFF), 0);
}

} // namespace
