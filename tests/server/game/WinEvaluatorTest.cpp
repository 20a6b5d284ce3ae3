/*
 * Runs WinEvaluator over table-driven GoogleTest cases and compares the recognised win and its
 * payments with hand-written results. The first table builds a seat and a context from text such
 * as "s6 s6", offers one further card and checks type, scores and the personal flag. The second
 * covers wins that exist straight after the deal, with or without a shown card. Plain tests at the
 * end probe the shown-card rule and the splitting of concealed cards into combinations. No state
 * is shared between cases, so they may run in any order.
 */
#include "server/game/WinEvaluator.h"

#include "tests/server/game/GameTestCards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::server::game {
namespace {

using test::card;
using test::cards;
using test::hand;

// The seat numbers are also the positions in each Scores literal: {-120, 0, 0, 120} means that A
// pays 120 to D. Renumbering the seats would silently change the meaning of the expected payments.
constexpr Seat A = 0; // the banker; B, C and D follow in play order
constexpr Seat B = 1;
constexpr Seat C = 2;
constexpr Seat D = 3;

// The group type matters as well as the cards: when seat B turns s9 from its own wall, a Kan of s9
// gives TiHu at 13 each, whereas an exposed 碰 of s9 gives PaoHu at 9 each.
Group kan(const char* c)
{
    return Group::same(OperateType::Kan, card(c), 3);
}
// Holds the same three cards as a Kan and differs only in its type. It counts towards the four
// groups of the 五福 cases, and in the 跑胡 cases it takes a fourth B3 from a discard or another
// seat's wall.
Group sao(const char* c)
{
    return Group::same(OperateType::Sao, card(c), 3);
}
// A quad uses one card more than a normal group, which is why a pair becomes necessary: of 15
// cards, 15 - 4 = 11 remain, and 11 = 3 x 3 + 2.
Group dealtQuad(const char* c)
{
    return Group::same(OperateType::Ti, card(c), 4);
}
// payer = the discarder of a personal 碰, kNoSeat for a 碰 of a wall card.
Group peng(const char* c, Seat payer = kNoSeat)
{
    // One seat fills both trailing arguments. The payer matters when the 碰 later becomes a quad:
    // for peng("s9", A) and a wall card, the quad's 12 falls on A alone and the 15 is shared at 5
    // each, so A pays 17 and C and D pay 5. With kNoSeat the 12 is shared too, 4 + 5 = 9 each.
    return Group::same(OperateType::Peng, card(c), 3, payer, payer);
}
Group chi(const char* text)
{
    // The text must name exactly three cards, because the count below is fixed at 3 and the copy
    // into g.cards does not enlarge it.
    const std::vector<Card> v = cards(text);
    Group g;
    g.type = OperateType::Chi;
    // The first card named stands for the group, so the order of the text matters here. at()
    // throws on a text without cards instead of reading past the end.
    g.card = v.at(0);
    g.count = 3;
    std::copy(v.begin(), v.end(), g.cards.begin());
    return g;
}

// Rows are filled by position, so the field order is part of every row. Fields with defaults stand
// last so that ordinary rows can leave them out; a new field belongs at the end, with a default.
struct WinCase
{
    const char* name;
    // Only the concealed cards, without the winning one. Together with the cards in groups they
    // make 14 in each row, and the field card is the fifteenth.
    const char* hand;
    // The number of three-of-a-kind groups raises the hu type. With s9 s9 B7 B8 B9 in hand and s9
    // from the own wall, three 吃 give WeiHu, two Kan and a 吃 give WeiSanDa, and three Kan give
    // WeiSiQing.
    std::vector<Group> groups;
    const char* card;
    // The source changes both type and payer for the same cards. For s9 s9 B7 B8 B9 with three 吃,
    // s9 as a discard is PengHu at 18 from the discarder, from another seat's wall PengHu at 6
    // each, and from the own wall WeiHu at 7 each.
    CardSource source;
    // The seat that discarded or turned the card. With CardSource::OwnWall it must equal winner;
    // with CardSource::Discard it is the one seat that pays.
    Seat exposer;
    Seat winner;
    HuType type; // None: no win
    // Indexed by seat and summing to zero, with the winner's gain equal to what the others lose.
    Scores scores;
    // Affects the rows won by the banker; when B wins on A's discard under this default, A still
    // pays the plain 15. A row that needs a later field must spell this one out as well, as the
    // DiHu row does.
    BankerMode mode = BankerMode::ZhongZhuangX2;
    // Banker wins before this one, not counting it. With LianZhong and a public 5 each, streak 0
    // pays 5 x 2 = 10 each and streak 1 pays 5 x 3 = 15 each.
    int streak = 0;
    // Turns a non-banker's win on that discard into DiHu. The last two rows of the table differ in
    // this flag alone: with it A pays 30, without it the same cards are PingHu for 15.
    bool firstDiscard = false;
    // False in the rows where the winner still holds all 14 dealt cards and has no groups.
    bool tookCard = true;
};

// Adds no members, but TEST_P and INSTANTIATE_TEST_SUITE_P both need this class name to tie the
// test body to its rows.
class WinTable : public ::testing::TestWithParam<WinCase>
{};

TEST_P(WinTable, GivesTheHuTypeAndThePayments)
{
    const WinCase& c = GetParam();
    SeatState s;
    s.hand = hand(c.hand);
    s.groups = c.groups;
    s.tookCard = c.tookCard;
    // The context keeps a pointer to these options, not a copy, so they must stay alive until
    // evaluate has returned.
    GameOptions o;
    o.bankerMode = c.mode;
    WinContext ctx;
    ctx.options = &o;
    // A is the banker in every row, so a row tests the banker's rules by choosing A as winner or
    // as discarder.
    ctx.banker = A;
    ctx.bankerPriorStreak = c.streak;
    ctx.bankerFirstDiscard = c.firstDiscard;

    // The winning card is passed separately and must not already be in s.hand, otherwise it would
    // be counted twice.
    const std::optional<Win> w = WinEvaluator::evaluate(s, c.winner, card(c.card), c.source, c.exposer, ctx);
    // A row that expects no win ends here, so its scores are never compared.
    if (c.type == HuType::None) {
        EXPECT_FALSE(w.has_value());
        return;
    }
    // ASSERT rather than EXPECT, because the lines below dereference w and an empty optional has
    // to end the test first.
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->type, c.type);
    EXPECT_EQ(w->scores, c.scores);
    // Once the scores match the row, this also checks the row itself: a mistyped payment that does
    // not balance fails here.
    EXPECT_EQ(Scoring::sum(w->scores), 0);
    // Personal depends on the winning card's source alone. A win on a wall card stays public even
    // when the payer of an earlier 碰 is charged more than the others.
    EXPECT_EQ(w->personal, c.source == CardSource::Discard);
}

// Fills the scores position in rows that expect no win.
const Scores kNone{};

// Neighbouring rows often repeat a hand and change one input, so a failure points to the rule
// behind that input. An exposed 碰 of s9, for example, becomes PaoHu with s9 from either wall but
// gives no win with s9 as a discard. When adding a row, keep hand and groups at 14 cards and the
// payments balanced.
INSTANTIATE_TEST_SUITE_P(Hands, WinTable,
                         ::testing::Values(
                             // 五福: D has four three-of-a-kind groups and s6 s6 in hand; the fifth group on a
                             // discard (碰五福, personal: 120), another seat's wall card (public: 40 each) or its
                             // own (a compulsory 扫: 煨五福, 40 each). No 碰 or win payment besides.
                             WinCase{"PengWuFuOnADiscardPays120",
                                     "s6 s6",
                                     {kan("s1"), kan("B2"), peng("s3", B), sao("B4")},
                                     "s6",
                                     CardSource::Discard,
                                     A,
                                     D,
                                     HuType::PengWuFu,
                                     {-120, 0, 0, 120}},
                             WinCase{"PengWuFuOnAnotherSeatsWallCardPays40Each",
                                     "s6 s6",
                                     {kan("s1"), kan("B2"), peng("s3", B), sao("B4")},
                                     "s6",
                                     CardSource::OtherWall,
                                     C,
                                     D,
                                     HuType::PengWuFu,
                                     {-40, -40, -40, 120}},
                             WinCase{"WeiWuFuOnTheOwnWallCardPays40Each",
                                     "s6 s6",
                                     {kan("s1"), kan("B2"), peng("s3", B), sao("B4")},
                                     "s6",
                                     CardSource::OwnWall,
                                     D,
                                     D,
                                     HuType::WeiWuFu,
                                     {-40, -40, -40, 120}},
                             // 跑胡: C has 扫 B3 x3, 吃 s4 s5 s6, 碰 s9 x3 and B6 B7 B8 s10 s10 in hand; it makes 跑
                             // on B3 and wins (15 hu, one quad, one pair): 12 + 15 from the discarder, or 9 each.
                             WinCase{"PaoHuOnADiscardPays27",
                                     "B6 B7 B8 s10 s10",
                                     {sao("B3"), chi("s4 s5 s6"), peng("s9", A)},
                                     "B3",
                                     CardSource::Discard,
                                     B,
                                     C,
                                     HuType::PaoHu,
                                     {0, -27, 27, 0}},
                             WinCase{"PaoHuOnAWallCardPays9Each",
                                     "B6 B7 B8 s10 s10",
                                     {sao("B3"), chi("s4 s5 s6"), peng("s9", A)},
                                     "B3",
                                     CardSource::OtherWall,
                                     A,
                                     C,
                                     HuType::PaoHu,
                                     {-9, -9, 27, -9}},
                             // A seat with a quad needs a pair: s1 s2 s3 B5 and the winning B6 make none.
                             WinCase{"WithAQuadAndNoPairThereIsNoWin",
                                     "s1 s2 s3 B5",
                                     {dealtQuad("s7"), chi("B1 B2 B3"), chi("s8 s9 s10")},
                                     "B6",
                                     CardSource::OtherWall,
                                     A,
                                     B,
                                     HuType::None,
                                     kNone},
                             // The banker's options: A's 平胡 on its own wall card (s3 s4 s5 and B6 B6 s6), public:
                             // 中庄X2 doubles it (10 each); 连中 pays x2 for a first win, x3 for the second in a row.
                             WinCase{"BankerPingHuIsZhongZhuangAndDoublesWithX2",
                                     "s3 s4 B6 B6 s6",
                                     {peng("s2"), chi("B7 B8 B9"), chi("s1 s5 s10")},
                                     "s5",
                                     CardSource::OwnWall,
                                     A,
                                     A,
                                     HuType::ZhongZhuang,
                                     {30, -10, -10, -10}},
                             WinCase{"BankersSecondWinInARowPaysTimesThreeWithLianZhong",
                                     "s3 s4 B6 B6 s6",
                                     {peng("s2"), chi("B7 B8 B9"), chi("s1 s5 s10")},
                                     "s5",
                                     CardSource::OwnWall,
                                     A,
                                     A,
                                     HuType::ZhongZhuang,
                                     {45, -15, -15, -15},
                                     BankerMode::LianZhong,
                                     1},
                             WinCase{"BankersFirstWinPaysTimesTwoWithLianZhong",
                                     "s3 s4 B6 B6 s6",
                                     {peng("s2"), chi("B7 B8 B9"), chi("s1 s5 s10")},
                                     "s5",
                                     CardSource::OwnWall,
                                     A,
                                     A,
                                     HuType::ZhongZhuang,
                                     {30, -10, -10, -10},
                                     BankerMode::LianZhong,
                                     0},
                             // The ready totals per opponent of each hu type (public / personal, base 1).
                             WinCase{"PingHuOnADiscardPays15",
                                     "s7 s8",
                                     {chi("s1 s2 s3"), chi("B1 B2 B3"), chi("s4 s5 s6"), chi("B4 B5 B6")},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::PingHu,
                                     {-15, 15, 0, 0}},
                             WinCase{"PingHuOnAWallCardPays5Each",
                                     "s7 s8",
                                     {chi("s1 s2 s3"), chi("B1 B2 B3"), chi("s4 s5 s6"), chi("B4 B5 B6")},
                                     "s9",
                                     CardSource::OtherWall,
                                     D,
                                     B,
                                     HuType::PingHu,
                                     {-5, 15, -5, -5}},
                             WinCase{"PengHuOnADiscardPays18",
                                     "s9 s9 B7 B8 B9",
                                     {chi("s1 s2 s3"), chi("B1 B2 B3"), chi("s4 s5 s6")},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::PengHu,
                                     {-18, 18, 0, 0}},
                             WinCase{"PengHuOnAWallCardPays6Each",
                                     "s9 s9 B7 B8 B9",
                                     {chi("s1 s2 s3"), chi("B1 B2 B3"), chi("s4 s5 s6")},
                                     "s9",
                                     CardSource::OtherWall,
                                     C,
                                     B,
                                     HuType::PengHu,
                                     {-6, 18, -6, -6}},
                             WinCase{"WeiHuPays7Each",
                                     "s9 s9 B7 B8 B9",
                                     {chi("s1 s2 s3"), chi("B1 B2 B3"), chi("s4 s5 s6")},
                                     "s9",
                                     CardSource::OwnWall,
                                     B,
                                     B,
                                     HuType::WeiHu,
                                     {-7, 21, -7, -7}},
                             WinCase{"PengSanDaHuPays30",
                                     "s9 s9 B7 B8 B9",
                                     {kan("s1"), kan("B2"), chi("s4 s5 s6")},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::PengSanDa,
                                     {-30, 30, 0, 0}},
                             WinCase{"WeiSanHuPays10Each",
                                     "s9 s9 B7 B8 B9",
                                     {kan("s1"), kan("B2"), chi("s4 s5 s6")},
                                     "s9",
                                     CardSource::OwnWall,
                                     B,
                                     B,
                                     HuType::WeiSanDa,
                                     {-10, 30, -10, -10}},
                             WinCase{"PengSiQingHuPays30",
                                     "s9 s9 B7 B8 B9",
                                     {kan("s1"), kan("B2"), kan("s3")},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::PengSiQing,
                                     {-30, 30, 0, 0}},
                             WinCase{"WeiSiQingHuPays10Each",
                                     "s9 s9 B7 B8 B9",
                                     {kan("s1"), kan("B2"), kan("s3")},
                                     "s9",
                                     CardSource::OwnWall,
                                     B,
                                     B,
                                     HuType::WeiSiQing,
                                     {-10, 30, -10, -10}},
                             WinCase{"TiHuPays13Each",
                                     "B7 B8 B9 s5 s5",
                                     {kan("s9"), chi("s1 s2 s3"), chi("B1 B2 B3")},
                                     "s9",
                                     CardSource::OwnWall,
                                     B,
                                     B,
                                     HuType::TiHu,
                                     {-13, 39, -13, -13}},
                             WinCase{"PaoHuOnAPublicPengPays9Each",
                                     "B7 B8 B9 s5 s5",
                                     {peng("s9"), chi("s1 s2 s3"), chi("B1 B2 B3")},
                                     "s9",
                                     CardSource::OtherWall,
                                     C,
                                     B,
                                     HuType::PaoHu,
                                     {-9, 27, -9, -9}},
                             WinCase{"PaoHuOnAPersonalPengChargesItsDiscarderTwelve",
                                     "B7 B8 B9 s5 s5",
                                     {peng("s9", A), chi("s1 s2 s3"), chi("B1 B2 B3")},
                                     "s9",
                                     CardSource::OtherWall,
                                     C,
                                     B,
                                     HuType::PaoHu,
                                     {-17, 27, -5, -5}},
                             WinCase{"PaoHuOnTheOwnWallCardOntoAnExposedPeng",
                                     "B7 B8 B9 s5 s5",
                                     {peng("s9"), chi("s1 s2 s3"), chi("B1 B2 B3")},
                                     "s9",
                                     CardSource::OwnWall,
                                     B,
                                     B,
                                     HuType::PaoHu,
                                     {-9, 27, -9, -9}},
                             WinCase{"AnExposedPengTakesNoDiscard",
                                     "B7 B8 B9 s5 s5",
                                     {peng("s9"), chi("s1 s2 s3"), chi("B1 B2 B3")},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::None,
                                     kNone},
                             WinCase{"DiHuOnTheBankersFirstDiscardPays30",
                                     "s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s7 s8",
                                     {},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::DiHu,
                                     {-30, 30, 0, 0},
                                     BankerMode::ZhongZhuangX2,
                                     0,
                                     true,
                                     false},
                             WinCase{"ALaterDiscardOfTheBankerIsAPlainWin",
                                     "s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s7 s8",
                                     {},
                                     "s9",
                                     CardSource::Discard,
                                     A,
                                     B,
                                     HuType::PingHu,
                                     {-15, 15, 0, 0},
                                     BankerMode::ZhongZhuangX2,
                                     0,
                                     false,
                                     false}),
                         test::CaseName());

// One deal-time case, again filled by position. It has no payments, since dealWin reports just the
// type and whether the win is automatic.
struct DealCase
{
    const char* name;
    // The 14 dealt cards, where s1x4 stands for four copies of s1. The banker's shown card is the
    // fifteenth and is not included here.
    const char* dealt;
    const char* shown; // "" for a non-banker
    HuType type;
    // Not implied by the type, hence a field of its own: TianHu is automatic with five
    // three-of-a-kind groups (B2x2 and the shown B2 make the fifth) but not when the 15 cards form
    // runs.
    bool automatic;
};

class DealWinTable : public ::testing::TestWithParam<DealCase>
{};

TEST_P(DealWinTable, RecognisesTheDealTimeWins)
{
    const DealCase& c = GetParam();
    // A case without a shown card must reach dealWin as kNoCard, so the text is tested before
    // card() would parse it.
    const Card shown = std::string(c.shown).empty() ? kNoCard : card(c.shown);
    // dealWin combines the two arguments itself: B7x3 in the hand and a shown B7 make the second
    // quad of ShuangLong.
    const DealWin w = WinEvaluator::dealWin(hand(c.dealt), shown);
    EXPECT_EQ(w.type, c.type);
    EXPECT_EQ(w.automatic, c.automatic);
}

// The TianHu and non-banker rows share the same 14 cards: with s9 shown, s7 s8 s9 completes the
// fifth combination, and without it s7 s8 is left over. Seven pairs may include a quad, as s1x4
// counts for two and five more pairs bring the total to seven.
INSTANTIATE_TEST_SUITE_P(
    DealtHands, DealWinTable,
    ::testing::Values(
        DealCase{"SevenPairsAreXiaoQiDui", "s1 s1 s3 s3 B5 B5 s6 s6 s8 s8 B10 B10 s2 s2", "", HuType::XiaoQiDui, false},
        DealCase{"FourOfAKindCountsAsTwoPairs", "s1x4 s3 s3 B5 B5 s6 s6 s8 s8 B10 B10", "", HuType::XiaoQiDui, false},
        DealCase{"TwoDealtQuadsAreShuangLongWithoutAQuestion", "s4x4 B7x4 s1 s2 s3 B1 B2 B5", "", HuType::ShuangLong,
                 true},
        DealCase{"TheShownCardMayCompleteTheBankersSecondQuad", "s4x4 B7x3 s1 s2 s3 B1 B2 B5 s9", "B7",
                 HuType::ShuangLong, true},
        DealCase{"BankersFifteenCardsInGroupsAreTianHu", "s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s7 s8", "s9",
                 HuType::TianHu, false},
        DealCase{"BankerWithFiveKanWinsTianHuWithoutAQuestion", "s1x3 s2x3 s3x3 B1x3 B2x2", "B2", HuType::TianHu, true},
        DealCase{"ANonBankerHasNoTianHu", "s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s7 s8", "", HuType::None, false},
        DealCase{"AnOrdinaryHandHasNoDealTimeWin", "s1 s3 s5 s7 s9 B2 B4 B6 B8 B10 s2 s2 B1 B1", "", HuType::None,
                 false}),
    test::CaseName());

// In the second hand s9x3 stays together and the shown s9 joins s7 s8, giving five combinations.
// In the third, a quad, three runs and the pair s4 s4 would use all 15 cards, but without a quad
// s4 s4 s9 is left over.
TEST(WinEvaluator, TheShownCardMayJoinAPairButMakesNoPao)
{
    // A pair and the shown card form three of a kind.
    EXPECT_TRUE(WinEvaluator::winsOnShownCard(hand("s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s9 s9"), card("s9")));
    // With a 坎 of the card, the card must fit into a combination.
    EXPECT_TRUE(WinEvaluator::winsOnShownCard(hand("s9x3 s1 s2 s3 B1 B2 B3 B4 B5 B6 s7 s8"), card("s9")));
    // It would be a win only as a 跑 with the pair s4 s4, which the shown card does not allow.
    EXPECT_FALSE(WinEvaluator::winsOnShownCard(hand("s9x3 s1 s2 s3 B1 B2 B3 B4 B5 B6 s4 s4"), card("s9")));
}

TEST(WinEvaluator, SplitsNeedsExactlyOnePairWhenAsked)
{
    // The flag demands a pair, it does not merely permit one: one run and B5 B5 pass here, and the
    // same cards fail on the next line because the pair is left over.
    EXPECT_TRUE(WinEvaluator::splits(hand("s1 s2 s3 B5 B5"), true));
    EXPECT_FALSE(WinEvaluator::splits(hand("s1 s2 s3 B5 B5"), false));
    // B5 B6 are the two cards left after the run, but they differ, so the required pair is
    // missing.
    EXPECT_FALSE(WinEvaluator::splits(hand("s1 s2 s3 B5 B6"), true));
    // Combinations need not be runs: s2 s7 s10 is one, and B9 B9 s9 is another that mixes s and B
    // cards of one number. B9 B9 belongs to that combination and is not a separate pair.
    EXPECT_TRUE(WinEvaluator::splits(hand("s2 s7 s10 B9 B9 s9"), false));
    // No cards means nothing is left over, so the split succeeds. A winner can reach this state,
    // as in the 五福 rows, where s6 s6 and the winning s6 use up the hand.
    EXPECT_TRUE(WinEvaluator::splits(CardSet{}, false));
    EXPECT_FALSE(WinEvaluator::splits(hand("s4 s4 s4"), false)); // three identical concealed cards are no combination
}

} // namespace
} // namespace velmora::server::game
