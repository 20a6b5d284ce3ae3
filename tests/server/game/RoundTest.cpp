/*
 * Plays a card game round through the engine's moves and checks the events, scores and seat views
 * that come out. Tests start either from a Position, which complete() fills up to a whole deck, or
 * from a DealSpec when the deal itself matters, and pass the resulting Round to a Driver. start()
 * has to come first, because it carries the round to its first question or its end. run() then
 * feeds in the scripted answers, and settle() gives default answers until a card must be played or
 * the round is over. The refusal cases instead apply their last move directly to the round and
 * compare text snapshots taken before and after it.
 */
#include "server/game/Round.h"

#include "server/game/Random.h"
#include "tests/server/game/RoundDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora::server::game {
namespace {

using test::card;
using test::cards;
using test::chiGroup;
using test::complete;
using test::Driver;
using test::Rest;
using test::roundAt;
using test::sameGroup;
using test::Step;

// The seat numbers also index the hands, groups and score lists, so a Scores literal reads A, B,
// C, D from left to right and its entries add up to zero.
constexpr Seat A = 0; // the banker; B, C and D follow in play order
constexpr Seat B = 1;
constexpr Seat C = 2;
constexpr Seat D = 3;

Action play(const char* c)
{
    return Action::play(card(c));
}

// The result names no cards yet. A test adds hands, groups and wall cards and then calls
// complete(), because Round::fromPosition() rejects a position that is not exactly one deck.
Position at(Position::Next next, Seat seat)
{
    Position p;
    p.next = next;
    p.seat = seat;
    return p;
}

// A deal with the given hands and wall top; the other cards are shuffled with the seed and spread so that no
// filled-in hand gets a third copy of a face (no unplanned 坎).
DealSpec spreadDeal(const std::array<std::string, kSeatCount>& given, const std::string& wallTop,
                    std::uint64_t seed = 7)
{
    // This starts as the full deck and loses every card that the caller names, so whatever remains
    // can be dealt out without creating an extra copy of a face.
    CardSet left;
    for (int f = 0; f < kFaceCount; ++f) {
        left.add(cardOfFace(f), kCopiesPerFace);
    }
    DealSpec d;
    for (std::size_t s = 0; s < kSeatCount; ++s) {
        // An empty string names no cards, and the whole hand is then filled in below.
        d.hands[s] = cards(given[s]);
        // A failure here means that the named hands together ask for more copies of a face than
        // the deck still has.
        EXPECT_TRUE(left.removeAll(CardSet(d.hands[s])));
    }
    const std::vector<Card> top = cards(wallTop);
    // The wall top is taken out before the fill, so a card that a test wants turned first cannot
    // end up in a hand.
    EXPECT_TRUE(left.removeAll(CardSet(top)));
    std::vector<Card> rest = left.cards();
    // The seed makes the filled-in cards repeatable. Another seed gives the other hands different
    // cards, which may open claims that a script does not expect.
    Random rng(seed);
    // A shuffle from the back: each step swaps position i - 1 with a position picked by
    // rng.below(i), and the loop stops at i = 2 because a single card has nothing left to swap
    // with.
    for (std::size_t i = rest.size(); i > 1; --i) {
        std::swap(rest[i - 1], rest[static_cast<std::size_t>(rng.below(i))]);
    }
    std::vector<Card> wallRest;
    // The seat that is offered the next card first. It moves on only when a card is placed, which
    // keeps the hands growing evenly.
    std::size_t next = 0;
    for (Card c : rest) {
        bool placed = false;
        // Tries each seat once, beginning at next. With B's 14 cards given and next at B, the
        // first try fails because B is full, C takes the card at k = 1, and next becomes (1 + 1 +
        // 1) % 4 = 3, which is D.
        for (std::size_t k = 0; k < kSeatCount && !placed; ++k) {
            auto& h = d.hands[(next + k) % kSeatCount];
            // A hand takes a card only while it has room and holds fewer than two copies of it.
            // This limits just the filled-in cards: a hand given as s4x4 keeps its four copies.
            if (h.size() < kDealtCards && std::count(h.begin(), h.end(), c) < 2) {
                h.push_back(c);
                next = (next + k + 1) % kSeatCount;
                placed = true;
            }
        }
        // No seat could take the card, either because the hands are full or because those with
        // room already hold two copies. It goes to the wall, so the deal still accounts for the
        // whole deck.
        if (!placed) {
            wallRest.push_back(c);
        }
    }
    // The named cards come first, since wall[0] is the card shown to the banker and the later ones
    // are turned in order.
    d.wall = top;
    d.wall.insert(d.wall.end(), wallRest.begin(), wallRest.end());
    EXPECT_TRUE(d.valid());
    return d;
}

// Starts a round from the deal, with its he-pai question still ahead, whereas roundAt() enters in
// the middle of play. Under HuMode::Optional a seat is asked about a win, and under HuMode::Forced
// the win is taken without a question.
Round dealtRound(const DealSpec& deal, HuMode mode = HuMode::Optional, Seat banker = A)
{
    RoundSetup setup;
    setup.options.huMode = mode;
    setup.banker = banker;
    setup.deal = deal;
    return Round(setup);
}

// ---------------------------------------------------------------------------------------------------------------------
// Whole situations played through the engine: settlements, priorities, the drawer first, the empty wall
// ---------------------------------------------------------------------------------------------------------------------

TEST(RoundRules, PengSaoAndPaoOfOneHandAreSettledAtOnceAndAddUpToZero)
{
    // B pengs A's discard B5 (level 1, personal: A pays 3) and C's wall card s8 (level 2, public: each pays 1), turns
    // B9 holding B9 B9 (a compulsory 扫 at level 3, 扫三大: each pays 5), and D's wall card B5 turns B's 碰 of A's
    // discard into a 跑 (A pays 12): B +33, A -21, C -6, D -6.
    Position p = at(Position::Next::Play, A);
    // No other seat can claim the junk cards, so the script only has to name B's claims and the
    // plays. An extra claim would be answered by default inside run(), but one after the last step
    // would stop the round before D turns B5.
    p.seats[A].hand = cards("B5 s2 s5 B7");
    p.seats[B].hand = cards("B5 B5 s8 s8 B9 B9 s1 s4 s7 B1 B3 B6 B10");
    p.seats[C].hand = cards("s3 s6 B2");
    p.seats[D].hand = cards("s9 B4 B8");
    // C turns s8; C, D, A turn junk; B turns B9; C turns junk; D turns B5.
    p.wall = cards("s8 s10 s3 s6 B9 B3 B5");
    Driver d(roundAt(complete(p)));
    d.start();
    d.run(
        {{A, play("B5")}, {B, Action::peng()}, {B, play("s1")}, {B, Action::peng()}, {B, play("s4")}, {B, play("s7")}});
    // D has turned B5 onto B's 碰: the 跑 is made and B, at its first quad, must play.
    EXPECT_EQ(d.round().question(B).kind, Question::Kind::Play);

    const auto ops = d.all<OperateResultEvent>();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].second.pengLevel, 1); // A discards B5: personal, A pays 3
    EXPECT_EQ(ops[0].second.scores, (Scores{-3, 3, 0, 0}));
    EXPECT_EQ(ops[1].second.pengLevel, 2); // C turns s8: public, everyone pays 1
    EXPECT_EQ(ops[1].second.scores, (Scores{-1, 3, -1, -1}));
    const auto groups = d.all<SystemGroupEvent>();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].second.type, OperateType::Sao); // B turns B9 holding B9 B9: 扫三大
    EXPECT_EQ(groups[0].second.weiLevel, 3);
    EXPECT_EQ(groups[0].second.scores, (Scores{-5, 15, -5, -5}));
    EXPECT_EQ(groups[1].second.type, OperateType::Pao); // D turns B5: B's 碰 from A's discard, A pays 12
    // The quad replaces B's first group, the 碰 of B5, instead of being added as a new one. The
    // payer was fixed when that 碰 took A's discard, so D pays nothing although D turned the card.
    EXPECT_EQ(groups[1].second.groupIndex, 0);
    EXPECT_EQ(groups[1].second.scores, (Scores{-12, 12, 0, 0}));

    const Round& r = d.round();
    // The four payments add up per seat: B gets 3 + 3 + 15 + 12 = 33, A pays 3 + 1 + 5 + 12 = 21,
    // and C and D pay 1 + 5 = 6 each.
    EXPECT_EQ(r.seatState(B).score, 33);
    EXPECT_EQ(r.seatState(A).score, -21);
    EXPECT_EQ(r.seatState(C).score, -6);
    EXPECT_EQ(r.seatState(D).score, -6);
    // The wall card B took into its 扫 was turned face down.
    for (const auto& [to, e] : d.all<SendOneCardEvent>()) {
        EXPECT_EQ(e.showMode, e.card == card("B9") ? 1 : 0) << test::name(e.card);
    }
}

// Priority on a discard: A discards s7; B could 吃 it, C holds s7 s7 for a 碰, D can win on it.
Position example8(bool bWins, bool dWins)
{
    // The flags choose who can win on s7. With bWins, B has four finished groups and s6 s8, which
    // s7 completes. With dWins, D has s8 s9, which s7 completes, while s8 s10 would need s9
    // instead. C's pair and the discard are the same in each variant.
    Position p = at(Position::Next::Play, A);
    p.seats[A].hand = cards("s7 B1 B4 B8 B10");
    if (bWins) {
        p.seats[B].groups = {chiGroup("B1 B2 B3"), chiGroup("B4 B5 B6"), chiGroup("s2 s7 s10"), chiGroup("s3 s4 s5")};
        p.seats[B].hand = cards("s6 s8");
    } else {
        p.seats[B].hand = cards("s6 s8 B2 B3");
    }
    p.seats[C].hand = cards("s7 s7 B5 B6 B9");
    p.seats[D].groups = {chiGroup("s1 s2 s3"), chiGroup("s4 s5 s6"), chiGroup("B7 B8 B9"), chiGroup("s1 s5 s10")};
    p.seats[D].hand = cards(dWins ? "s8 s9" : "s8 s10");
    return complete(p);
}

TEST(RoundRules, AWinBeatsPengAndChiOnADiscard)
{
    Driver d(roundAt(example8(false, true)));
    d.start();
    d.run({{A, play("s7")}});
    // Everyone with a claim is asked at once, each with only its own flags.
    const auto offers = d.all<NotifyOperateEvent>();
    // The three offers come in table order after the discarder: B, C, D. Each is addressed to one
    // seat, so no seat learns from it what another could claim.
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[0].first, Audience::only(B));
    EXPECT_EQ(offers[0].second.canChi, 1);
    EXPECT_EQ(offers[1].first, Audience::only(C));
    EXPECT_EQ(offers[1].second.canPeng, 1);
    EXPECT_EQ(offers[2].first, Audience::only(D));
    EXPECT_EQ(offers[2].second.canHu, 1);

    // The winner answers last on purpose. The earlier answers of B and C must be held back until D
    // has spoken, which is why no OperateResultEvent may appear at the end.
    d.run({{B, d.round().legalActions(B).back()}, {C, Action::peng()}, {D, Action::hu()}});
    const std::optional<RoundEndEvent> end = d.last<RoundEndEvent>();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->winSeat, D);
    EXPECT_EQ(end->huType, HuType::PingHu);
    EXPECT_EQ(end->ziMo, 0);
    EXPECT_EQ(end->provideSeat, A);
    // A win on a discard is paid by the discarder alone, so A pays the whole 15 and B and C pay
    // nothing.
    EXPECT_EQ(end->scores, (Scores{-15, 0, 0, 15}));
    EXPECT_TRUE(d.all<OperateResultEvent>().empty());
}

TEST(RoundRules, ADeclinedPengMakesTheFaceDeadAndLetsTheChiThrough)
{
    Driver d(roundAt(example8(false, false)));
    d.start();
    // C's 碰 outranks B's 吃, so the 吃 can go ahead only once C has passed. In a run combination the
    // last field holds the middle card: s7 here stands for s6 s7 s8.
    d.run({{A, play("s7")}, {C, Action::pass()}, {B, Action::chi(card("s7"), {EatCombo{0, 0, 0, card("s7")}}, 1)}});
    const std::optional<OperateResultEvent> chi = d.last<OperateResultEvent>();
    ASSERT_TRUE(chi.has_value());
    EXPECT_EQ(chi->type, OperateType::Chi);
    EXPECT_EQ(chi->seat, B);
    EXPECT_EQ(chi->provideSeat, A);
    // Only the cards leaving B's hand are counted, s6 and s8. The claimed s7 comes from A's
    // discard.
    EXPECT_EQ(chi->removeCount, 2);
    // Passing a 碰 has a lasting effect: C can no longer claim this face, even when another copy
    // turns up later.
    EXPECT_TRUE(d.round().seatState(C).isDead(card("s7")));
    EXPECT_EQ(d.round().question(B).kind, Question::Kind::Play);
}

TEST(RoundRules, OfTwoWinnersTheSeatNearerTheDiscarderWins)
{
    Driver d(roundAt(example8(true, true)));
    d.start();
    // D answers before B, so the result shows that seat order decides and not the order of the
    // answers. Counting from the discarder A, B comes before D.
    d.run({{A, play("s7")}, {D, Action::hu()}, {B, Action::hu()}});
    d.settle(); // C passes its 碰
    const std::optional<RoundEndEvent> end = d.last<RoundEndEvent>();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->winSeat, B);
    EXPECT_EQ(end->scores, (Scores{-15, 15, 0, 0}));
}

// One row of the priority table. The shared test body builds the position, plays the script, lets
// settle() answer what is left and then calls check.
struct PriorityCase
{
    const char* name;
    // A function and not a ready Position, so the deck is put together when the case runs and not
    // while the table of cases is being initialised.
    std::function<Position()> position;
    std::vector<Step> script;
    // An ASSERT that fails in here returns from this function only. That is enough, because the
    // test body does nothing after calling it.
    std::function<void(const Driver&)> check;
};

// GoogleTest finds this overload through the namespace of the type and uses it to describe the
// parameter. Without it the messages would show the raw bytes of the struct.
void PrintTo(const PriorityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClaimPriority : public ::testing::TestWithParam<PriorityCase>
{};

TEST_P(ClaimPriority, GrantsTheHighestClaimInTableOrder)
{
    Driver d(roundAt(GetParam().position()));
    d.start();
    d.run(GetParam().script);
    // Needed so that a claim is resolved even when the script leaves some asked seats out. It
    // stops at a pending play, so the group just made is still the last event of its kind.
    d.settle();
    GetParam().check(d);
}

// A wall card s5 turned by B: B's own 吃 comes before C's; both B and C could also win in other cases.
Position bTurnsS5(bool bothWin)
{
    // B is the one who turns, so s5 counts as B's own wall card and C is only the next seat. With
    // bothWin, s5 completes s4 s5 s6 for B and s5 s6 s7 for C. Otherwise B can 吃 it with s4 s6 and
    // C with s3 s4.
    Position p = at(Position::Next::Turn, B);
    p.wall = cards("s5");
    if (bothWin) {
        p.seats[B].groups = {chiGroup("B1 B2 B3"), chiGroup("B4 B5 B6"), chiGroup("B7 B8 B9"), chiGroup("s1 s2 s3")};
        p.seats[B].hand = cards("s4 s6");
        p.seats[C].groups = {chiGroup("B1 B2 B3"), chiGroup("B4 B5 B6"), chiGroup("B7 B8 B9"), chiGroup("s1 s2 s3")};
        p.seats[C].hand = cards("s6 s7");
    } else {
        p.seats[B].hand = cards("s4 s6 B1 B9 s10");
        p.seats[C].hand = cards("s3 s4 B2 B3");
    }
    return complete(p);
}

// Where two seats claim the same card, the script lets the lower claim answer first, so a round
// that simply granted the first answer would fail. The two 跑 cases cover a move that no seat
// chooses: it comes before any 吃, but a seat that can win is asked first.
const std::vector<PriorityCase> kPriority = {
    {"PengBeatsChi",
     [] { return example8(false, false); },
     {{A, play("s7")}, {B, Action::chi(card("s7"), {EatCombo{0, 0, 0, card("s7")}}, 1)}, {C, Action::peng()}},
     [](const Driver& d) {
         const OperateResultEvent e = *d.last<OperateResultEvent>();
         EXPECT_EQ(e.type, OperateType::Peng);
         EXPECT_EQ(e.seat, C);
         // Exactly one result means that B's 吃, though answered first, was dropped and not carried
         // out before the 碰.
         EXPECT_EQ(d.all<OperateResultEvent>().size(), 1u);
     }},
    {"OnAWallCardTheTurnersChiBeatsTheNextSeats",
     [] { return bTurnsS5(false); },
     {{C, Action::chi(card("s5"), {EatCombo{0, 0, 0, card("s4")}}, 1)},
      {B, Action::chi(card("s5"), {EatCombo{0, 0, 0, card("s5")}}, 1)}},
     [](const Driver& d) {
         const OperateResultEvent e = *d.last<OperateResultEvent>();
         EXPECT_EQ(e.type, OperateType::Chi);
         EXPECT_EQ(e.seat, B);
         // The turner took its own wall card, so it is named as both the taker and the provider.
         EXPECT_EQ(e.provideSeat, B);
     }},
    {"OnAWallCardTheTurnersWinBeatsTheNextSeats",
     [] { return bTurnsS5(true); },
     {{C, Action::hu()}, {B, Action::hu()}},
     [](const Driver& d) {
         const RoundEndEvent e = *d.last<RoundEndEvent>();
         EXPECT_EQ(e.winSeat, B);
         EXPECT_EQ(e.ziMo, 1);
         // Winning on a card one turned oneself is paid by all the others, 5 each for a total of
         // 15. On a discard the discarder pays 15 alone.
         EXPECT_EQ(e.scores, (Scores{-5, 15, -5, -5}));
     }},
    {"ACompulsoryPaoTakesTheCardBeforeAnyChi",
     [] {
         Position p = at(Position::Next::Play, A);
         p.seats[A].hand = cards("s5 B2 B9 s1");
         p.seats[B].hand = cards("s4 s6 B9 B10");
         p.seats[C].groups = {sameGroup(OperateType::Kan, "s5")};
         p.seats[C].hand = cards("B3 B6 B8 s10");
         return complete(p);
     },
     {{A, play("s5")}},
     [](const Driver& d) {
         // B holds s4 s6 and could 吃 the s5, yet is never asked, because C's three copies take the
         // card without any question.
         EXPECT_TRUE(d.all<NotifyOperateEvent>().empty());
         EXPECT_EQ(d.last<SystemGroupEvent>()->seat, C);
     }},
    {"APassedWinLetsTheCompulsoryPaoThrough",
     [] {
         Position p = at(Position::Next::Play, A);
         p.seats[A].hand = cards("s5 B2 B9 s1");
         p.seats[B].groups = {chiGroup("B1 B2 B3"), chiGroup("B4 B5 B6"), chiGroup("B7 B8 B9"), chiGroup("s1 s2 s3")};
         p.seats[B].hand = cards("s4 s6");
         p.seats[C].groups = {sameGroup(OperateType::Kan, "s5")};
         p.seats[C].hand = cards("B3 B6 B8 s10");
         return complete(p);
     },
     {{A, play("s5")}, {B, Action::pass()}},
     [](const Driver& d) {
         ASSERT_EQ(d.all<NotifyOperateEvent>().size(), 1u);
         // The single question was about the win. Once B passes, the 跑 goes through and the round
         // continues.
         EXPECT_EQ(d.all<NotifyOperateEvent>()[0].second.canHu, 1);
         EXPECT_FALSE(d.last<RoundEndEvent>().has_value());
         EXPECT_EQ(d.last<SystemGroupEvent>()->type, OperateType::Pao);
         EXPECT_EQ(d.last<SystemGroupEvent>()->seat, C);
     }},
};

INSTANTIATE_TEST_SUITE_P(Rules, ClaimPriority, ::testing::ValuesIn(kPriority), test::CaseName());

TEST(RoundRules, TheDrawersOwnSaoComesBeforeAnotherSeatsWin)
{
    // C turns B4 holding B4 B4: its compulsory 扫 comes first, though D's hand waits on B4 (and B7).
    Position p = at(Position::Next::Turn, C);
    p.seats[C].hand = cards("B4 B4 B7 s1 s3 s9 B10");
    p.seats[D].groups = {chiGroup("s4 s5 s6"), chiGroup("s7 s8 s9"), chiGroup("B1 B2 B3"), chiGroup("s2 s7 s10")};
    p.seats[D].hand = cards("B5 B6");
    p.wall = cards("B4");
    Driver d(roundAt(complete(p)));
    d.start();
    // Nobody is asked about B4: the 扫 is made at once and C must play.
    EXPECT_TRUE(d.all<NotifyOperateEvent>().empty());
    // Exactly three events come out of start(): the turned card, the group laid down and the call
    // to play. A question to D would show up as a fourth.
    EXPECT_EQ(d.ids(), (std::vector<std::uint8_t>{59, 58, 60}));
    // B7 is the other card that completes D's B5 B6, so D still gets its win, now from C's
    // discard.
    d.run({{C, play("B7")}, {D, Action::hu()}});
    const std::optional<RoundEndEvent> end = d.last<RoundEndEvent>();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->winSeat, D);
    EXPECT_EQ(end->provideSeat, C);
    // The 扫 first leaves C at +6 and the others at -2. The win then moves 15 from C to D, which
    // gives 6 - 15 = -9 and -2 + 15 = 13.
    EXPECT_EQ(end->scores, (Scores{-2, -2, -9, 13})); // C's 扫 (2 each) stands; C pays D's personal 15
}

TEST(RoundRules, AnEmptyWallDrawsTheHandAndTheGroupPaymentsStand)
{
    // D turns the wall's last card, nobody claims it, and A, whose turn comes, has nothing to turn: 荒庄.
    Position p = at(Position::Next::Turn, D);
    p.seats[A].hand = cards("s1");
    p.seats[B].hand = cards("s2");
    p.seats[C].hand = cards("s3");
    p.seats[D].hand = cards("s4");
    // These scores stand in for group payments made earlier in the hand. A drawn round must keep
    // them as they are.
    p.seats[A].score = -5;
    p.seats[B].score = 5;
    p.wall = cards("B10");
    // Rest::Discards puts the unnamed cards into the discard rows, so B10 is really the last wall
    // card. With the default they would lie behind it and the round would go on.
    Driver d(roundAt(complete(p, Rest::Discards)));
    d.start();
    ASSERT_TRUE(d.round().over());
    EXPECT_EQ(d.ids(), (std::vector<std::uint8_t>{59, 67}));
    const RoundEndEvent end = *d.last<RoundEndEvent>();
    EXPECT_EQ(end.winSeat, kNoWinnerSeat);
    EXPECT_EQ(end.scores, (Scores{-5, 5, 0, 0}));
    EXPECT_TRUE(d.round().result().drawn);
    // complete() had already put other cards in D's row. B10 is at the back because an unclaimed
    // card joins the row of the seat that turned it.
    EXPECT_EQ(d.round().seatState(D).discards.back(), card("B10"));
}

// ---------------------------------------------------------------------------------------------------------------------
// The deal: privacy, the he-pai and fan-pai questions, deal-time wins (小七对, 双龙胡), 地胡 on the shown card
// ---------------------------------------------------------------------------------------------------------------------

TEST(RoundDeal, EachSeatReceivesOnlyItsOwnCards)
{
    Driver d(dealtRound(DealSpec::shuffled(42)));
    d.start();
    // Some deals can end at once through a deal-time win. The checks below need a round that is
    // still waiting for the banker's answer.
    ASSERT_FALSE(d.round().over());
    const auto deals = d.all<SendCardEvent>();
    ASSERT_EQ(deals.size(), 4u);
    for (const auto& [to, deal] : deals) {
        ASSERT_EQ(to.kind, Audience::Kind::OneSeat);
        const Seat s = to.seat;
        // Compares only the dealt part of the list, and in the order that the hand itself reports,
        // so the event has to list the cards in that same order.
        EXPECT_EQ(std::vector<Card>(deal.hands[s].begin(), deal.hands[s].begin() + kDealtCards),
                  d.round().seatState(s).hand.cards());
        for (Seat t = 0; t < kSeatCount; ++t) {
            // The number of cards is public for every seat, while the list of another seat's cards
            // must stay empty.
            EXPECT_EQ(deal.counts[t], kDealtCards);
            if (t != s) {
                EXPECT_EQ(deal.hands[t], HandList{}) << "seat " << int(s) << " sees seat " << int(t);
            }
        }
    }
    // The station of the deal: the banker's he-pai answer is pending; every seat sees only its own cards.
    for (Seat s = 0; s < kSeatCount; ++s) {
        const StationView v = d.round().station(s);
        EXPECT_EQ(v.station, GameStation::SendCard);
        EXPECT_EQ(v.nextStep, s == A ? 52 : 0);
        EXPECT_EQ(v.leftCount, kWallAfterDeal);
        for (Seat t = 0; t < kSeatCount; ++t) {
            EXPECT_EQ(v.handCount[t], kDealtCards);
            // Checks both directions in one line: a seat's own hand must be filled in and every
            // other hand must be empty.
            EXPECT_EQ(v.hands[t] == HandList{}, t != s);
        }
    }
}

TEST(RoundDeal, ADeclinedHePaiShowsTheBankersCardAndPlayBegins)
{
    const DealSpec deal = DealSpec::shuffled(42);
    Driver d(dealtRound(deal));
    d.start();
    d.run({{A, Action::hePai(false)}});
    // The seed may give some seat a claim on the shown card. The default answers clear such
    // questions, so the card ends up with the banker.
    d.settle();
    const std::vector<std::uint8_t> ids = d.ids();
    ASSERT_GE(ids.size(), 9u);
    EXPECT_EQ(ids[5], 52);
    EXPECT_EQ(ids[6], 54);
    const ShowCardEvent shown = d.all<ShowCardEvent>().at(0).second;
    EXPECT_EQ(shown.card, deal.wall[0]);
    EXPECT_EQ(shown.leftCount, kWallAfterShow);
    EXPECT_EQ(d.last<HePaiEvent>()->flag, 0);
    EXPECT_TRUE(d.all<FanPaiEvent>().empty());
    EXPECT_EQ(d.round().question(A).kind, Question::Kind::Play); // the banker plays first
    // The banker's 14 dealt cards and the shown card make 15. Cards in groups are counted too,
    // because compulsory groups may already have left the hand.
    EXPECT_EQ(d.round().seatState(A).hand.size() + d.round().seatState(A).groupCards(), 15);
}

TEST(RoundDeal, XiaoQiDuiIsDeclaredThroughTheFanPaiQuestion)
{
    // B is dealt seven pairs (小七对: each other seat pays 10); the banker's he-pai (here a false one) opens the
    // fan-pai question.
    const DealSpec deal = spreadDeal({"", "s1 s1 s3 s3 B5 B5 s6 s6 s8 s8 B10 B10 s2 s2", "", ""}, "");
    Driver d(dealtRound(deal));
    d.start();
    ASSERT_EQ(d.round().question(A).kind, Question::Kind::HePai);
    d.run({{A, Action::hePai(true)}, {B, Action::fanPai(true)}});
    d.settle();
    EXPECT_EQ(d.all<FanPaiEvent>().size(), 1u);
    EXPECT_EQ(d.all<FanPaiEvent>()[0].second.seat, B);
    const std::optional<RoundEndEvent> end = d.last<RoundEndEvent>();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->winSeat, B);
    EXPECT_EQ(end->huType, HuType::XiaoQiDui);
    EXPECT_EQ(end->ziMo, 1);
    EXPECT_EQ(end->scores, (Scores{-10, 30, -10, -10}));
    // The win is settled before the first wall card is shown, so there must be no ShowCardEvent.
    EXPECT_TRUE(d.all<ShowCardEvent>().empty());
}

TEST(RoundDeal, UnderForcedHuTheDealTimeWinIsTakenWithoutQuestions)
{
    const DealSpec deal = spreadDeal({"", "s1 s1 s3 s3 B5 B5 s6 s6 s8 s8 B10 B10 s2 s2", "", ""}, "");
    // The same deal as in the question test, so only the mode differs. No script is needed:
    // start() must already carry the round to its end.
    Driver d(dealtRound(deal, HuMode::Forced));
    d.start();
    ASSERT_TRUE(d.round().over());
    EXPECT_TRUE(d.all<HePaiEvent>().empty());
    EXPECT_EQ(d.last<RoundEndEvent>()->huType, HuType::XiaoQiDui);
}

TEST(RoundDeal, ADeclinedHePaiLeavesANonBankersSevenPairsUndeclared)
{
    const DealSpec deal = spreadDeal({"", "s1 s1 s3 s3 B5 B5 s6 s6 s8 s8 B10 B10 s2 s2", "", ""}, "");
    Driver d(dealtRound(deal));
    d.start();
    // With a false flag the fan-pai question is not opened, so B gets no chance to declare its
    // pairs. The deal goes straight on to the shown card.
    d.run({{A, Action::hePai(false)}});
    EXPECT_FALSE(d.last<RoundEndEvent>().has_value());
    EXPECT_EQ(d.all<ShowCardEvent>().size(), 1u);
}

TEST(RoundDeal, ShuangLongWinsAutomaticallyAndPaysBothTiLong)
{
    // C is dealt s4 x4 and B7 x4: each 提龙 is settled as it is laid down (8 each, twice), then C wins 双龙胡 at once
    // (10 each): each opponent pays 8 + 8 + 10.
    const DealSpec deal = spreadDeal({"", "", "s4x4 B7x4 s1 s2 s3 B1 B2 B5", ""}, "");
    Driver d(dealtRound(deal));
    d.start();
    // The script holds only the banker's answer. C is never asked, even though wins are optional
    // in this round, so the end must be there as soon as run() returns.
    d.run({{A, Action::hePai(false)}});
    const std::optional<RoundEndEvent> end = d.last<RoundEndEvent>();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->winSeat, C);
    EXPECT_EQ(end->huType, HuType::ShuangLong);
    EXPECT_EQ(end->scores, (Scores{-26, -26, 78, -26}));
}

TEST(RoundDeal, ANonBankerMayWinDiHuOnTheShownCard)
{
    // B has four finished runs and s7 s8, so the shown s9 completes its hand. s9 is given as the
    // wall top because the first wall card is the one shown.
    const DealSpec deal = spreadDeal({"", "s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s7 s8", "", ""}, "s9");
    Driver d(dealtRound(deal));
    d.start();
    d.run({{A, Action::hePai(false)}});
    const auto asked = d.all<NotifyWinEvent>();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, Audience::only(B));
    // The win question went to B alone, so the last message differs by seat: B has seen the
    // question, while C has seen only the shown card.
    EXPECT_EQ(d.round().station(B).lastMessage, 66);
    EXPECT_EQ(d.round().station(B).canHu, 1);
    EXPECT_EQ(d.round().station(C).lastMessage, 54);
    d.run({{B, Action::hu()}});
    const std::optional<RoundEndEvent> end = d.last<RoundEndEvent>();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->huType, HuType::DiHu);
    EXPECT_EQ(end->huCard, card("s9"));
    // The shown card is no one's discard, so all three other seats pay 10 each.
    EXPECT_EQ(end->scores, (Scores{-10, 30, -10, -10}));
    // This event hands the shown card to the banker. It must not come when another seat has won
    // with that card.
    EXPECT_TRUE(d.all<ShowCardOverEvent>().empty());
}

TEST(RoundDeal, APassedDiHuGivesTheCardToTheBanker)
{
    const DealSpec deal = spreadDeal({"", "s1 s2 s3 B1 B2 B3 s4 s5 s6 B4 B5 B6 s7 s8", "", ""}, "s9");
    Driver d(dealtRound(deal));
    d.start();
    d.run({{A, Action::hePai(false)}, {B, Action::pass()}});
    const std::optional<ShowCardOverEvent> over = d.last<ShowCardOverEvent>();
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(over->card, card("s9"));
    // The card goes to the banker after the pass, and not to B, which could have used it. The
    // banker then has one card more than the others and plays first.
    EXPECT_EQ(over->seat, A);
    EXPECT_EQ(d.round().question(A).kind, Question::Kind::Play);
}

// ---------------------------------------------------------------------------------------------------------------------
// Compulsory moves
// ---------------------------------------------------------------------------------------------------------------------

struct CompulsoryCase
{
    const char* name;
    std::function<Position()> position;
    std::vector<Step> script;
    std::function<void(const Driver&)> check;
};

void PrintTo(const CompulsoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompulsoryMoves : public ::testing::TestWithParam<CompulsoryCase>
{};

TEST_P(CompulsoryMoves, AreMadeAsTheRulesSay)
{
    Driver d(roundAt(GetParam().position()));
    d.start();
    // No settle() follows, so check sees the round just as start() and the script left it.
    d.run(GetParam().script);
    GetParam().check(d);
}

// fill must run before complete(): cards named afterwards would already have been given out as
// wall cards, and the deck would hold too many of them. The named wall cards stay in front, so the
// turner gets the first of them.
Position turnWith(Seat turner, const char* wall, std::function<void(Position&)> fill)
{
    Position p = at(Position::Next::Turn, turner);
    p.wall = cards(wall);
    fill(p);
    return complete(p);
}

// Payments follow where the card came from. A 跑 is worth 12 in all: a discarder pays it alone,
// while for a wall card each other seat pays 4. If the 碰 that grows had taken a discard, the seat
// that gave that discard pays all 12. Making a quad of one's own three with a card one turned
// costs each other seat 8.
const std::vector<CompulsoryCase> kCompulsory = {
    {"TurnerWithAPairMakesSaoFaceDownAndPlays",
     [] { return turnWith(B, "s5", [](Position& p) { p.seats[B].hand = cards("s5 s5 s1 s9 B3"); }); },
     {},
     [](const Driver& d) {
         EXPECT_EQ(d.ids(), (std::vector<std::uint8_t>{59, 58, 60}));
         // The turned card is shown face down, because the 扫 is laid down hidden from the other
         // seats.
         EXPECT_EQ(d.all<SendOneCardEvent>()[0].second.showMode, 1);
         const SystemGroupEvent g = *d.last<SystemGroupEvent>();
         EXPECT_EQ(g.type, OperateType::Sao);
         // Two cards leave the hand, the pair of s5, and the third is the turned card. The index
         // -1 below marks a new group and not one that grew.
         EXPECT_EQ(g.cardCount, 2);
         EXPECT_EQ(g.groupIndex, -1);
         EXPECT_EQ(g.weiLevel, 1);
         EXPECT_EQ(g.scores, (Scores{-2, 6, -2, -2}));
         EXPECT_EQ(d.last<OutCardNotifyEvent>()->seat, B);
     }},
    {"TurnerWithAKanMakesTiAndPlaysAfterItsFirstQuad",
     [] {
         return turnWith(B, "s5", [](Position& p) {
             p.seats[B].groups = {sameGroup(OperateType::Kan, "s5")};
             p.seats[B].hand = cards("s1 s9 B3 B8");
         });
     },
     {},
     [](const Driver& d) {
         EXPECT_EQ(d.ids(), (std::vector<std::uint8_t>{59, 58, 60}));
         EXPECT_EQ(d.all<SendOneCardEvent>()[0].second.showMode, 0);
         const SystemGroupEvent g = *d.last<SystemGroupEvent>();
         EXPECT_EQ(g.type, OperateType::TiLong);
         // No card leaves the hand: the three s5 already lay as a group, which is why the index
         // names that group.
         EXPECT_EQ(g.cardCount, 0);
         EXPECT_EQ(g.groupIndex, 0);
         EXPECT_EQ(g.scores, (Scores{-8, 24, -8, -8}));
     }},
    {"ASecondQuadDoesNotPlayAndTheNextSeatTurns",
     [] {
         return turnWith(B, "s5 s10", [](Position& p) {
             p.seats[B].groups = {sameGroup(OperateType::Ti, "B1"), sameGroup(OperateType::Kan, "s5")};
             p.seats[B].hand = cards("s1 s9 B3 B8");
         });
     },
     {},
     [](const Driver& d) {
         // The quad of B1 counts as B's first, so the one made with s5 is the second. No seat is
         // told to play, and C turns the next card.
         EXPECT_TRUE(d.all<OutCardNotifyEvent>().empty());
         EXPECT_EQ(d.last<SystemGroupEvent>()->groupIndex, 1);
         const auto turns = d.all<SendOneCardEvent>();
         // There may be more than two turns, since the round goes on with the filled-in wall until
         // a seat has to answer something.
         ASSERT_GE(turns.size(), 2u);
         EXPECT_EQ(turns[1].second.seat, C);
         EXPECT_EQ(turns[1].second.discardCard, kNoCard); // the taken card lies in no discard row
     }},
    {"AKanTakesADiscardAsPaoPaidByTheDiscarder",
     [] {
         Position p = at(Position::Next::Play, A);
         p.seats[A].hand = cards("s5 B2 B9 s1");
         p.seats[C].groups = {sameGroup(OperateType::Kan, "s5")};
         p.seats[C].hand = cards("B3 B6 B8 s10");
         return complete(p);
     },
     {{A, play("s5")}},
     [](const Driver& d) {
         const SystemGroupEvent g = *d.last<SystemGroupEvent>();
         EXPECT_EQ(g.seat, C);
         EXPECT_EQ(g.type, OperateType::Pao);
         EXPECT_EQ(g.scores, (Scores{-12, 0, 12, 0}));
         EXPECT_EQ(d.last<OutCardNotifyEvent>()->seat, C);
     }},
    {"AKanTakesAnotherSeatsWallCardAsPaoPaidByEveryone",
     [] {
         return turnWith(A, "s5", [](Position& p) {
             p.seats[A].hand = cards("B2 B9 s1");
             p.seats[C].groups = {sameGroup(OperateType::Kan, "s5")};
             p.seats[C].hand = cards("B3 B6 B8 s10");
         });
     },
     {},
     [](const Driver& d) {
         EXPECT_EQ(d.last<SystemGroupEvent>()->scores, (Scores{-4, -4, 12, -4}));
     }},
    {"AnExposedPengGrowsWithAnySeatsWallCard",
     [] {
         return turnWith(D, "B6", [](Position& p) {
             p.seats[B].groups = {sameGroup(OperateType::Peng, "B6", C)};
             p.seats[B].hand = cards("s1 s9 B3 B8");
         });
     },
     {},
     [](const Driver& d) {
         const SystemGroupEvent g = *d.last<SystemGroupEvent>();
         EXPECT_EQ(g.seat, B);
         EXPECT_EQ(g.type, OperateType::Pao);
         EXPECT_EQ(g.scores, (Scores{0, 12, -12, 0})); // the 碰 took C's discard: C pays 12
     }},
    {"AnExposedPengGrowsWithItsOwnersWallCard",
     [] {
         return turnWith(B, "B6", [](Position& p) {
             p.seats[B].groups = {sameGroup(OperateType::Peng, "B6")};
             p.seats[B].hand = cards("s1 s9 B3 B8");
         });
     },
     {},
     [](const Driver& d) {
         EXPECT_EQ(d.last<SystemGroupEvent>()->scores, (Scores{-4, 12, -4, -4}));
     }},
    {"AnExposedPengNeverTakesADiscard",
     [] {
         Position p = at(Position::Next::Play, A);
         p.seats[A].hand = cards("B6 B2 B9 s1");
         p.seats[B].groups = {sameGroup(OperateType::Peng, "B6")};
         p.seats[B].hand = cards("s1 s9");
         return complete(p);
     },
     {{A, play("B6")}},
     [](const Driver& d) {
         EXPECT_TRUE(d.all<SystemGroupEvent>().empty());
         const SendOneCardEvent next = d.all<SendOneCardEvent>().at(0).second;
         // An unclaimed discard is reported together with the next turn: this event carries both
         // A's B6, on its way to A's row, and the card that B turns.
         EXPECT_EQ(next.discardCard, card("B6"));
         EXPECT_EQ(next.discardSeat, A);
         EXPECT_EQ(next.seat, B);
     }},
    {"ADeclinedWinStillMakesTheCompulsoryTi",
     [] {
         return turnWith(B, "s9", [](Position& p) {
             p.seats[B].groups = {sameGroup(OperateType::Kan, "s9"), chiGroup("s1 s2 s3"), chiGroup("B1 B2 B3")};
             p.seats[B].hand = cards("B7 B8 B9 s5 s5");
         });
     },
     {{B, Action::pass()}},
     [](const Driver& d) {
         const auto asked = d.all<NotifyOperateEvent>();
         ASSERT_EQ(asked.size(), 1u);
         EXPECT_EQ(asked[0].first, Audience::only(B));
         // The win is offered before the quad is made. Passing gives up only the win: s9 still
         // joins the three s9, and B must then play.
         EXPECT_EQ(asked[0].second.canHu, 1);
         EXPECT_EQ(d.last<SystemGroupEvent>()->type, OperateType::TiLong);
         EXPECT_FALSE(d.last<RoundEndEvent>().has_value());
         EXPECT_EQ(d.last<OutCardNotifyEvent>()->seat, B);
     }},
    {"UnderForcedHuTheWinIsTakenWithoutAsking",
     [] {
         return turnWith(B, "s9", [](Position& p) {
             // The mode is part of the position here, because roundAt() takes no options of its
             // own.
             p.options.huMode = HuMode::Forced;
             p.seats[B].groups = {sameGroup(OperateType::Kan, "s9"), chiGroup("s1 s2 s3"), chiGroup("B1 B2 B3")};
             p.seats[B].hand = cards("B7 B8 B9 s5 s5");
         });
     },
     {},
     [](const Driver& d) {
         EXPECT_TRUE(d.all<NotifyOperateEvent>().empty());
         const RoundEndEvent end = *d.last<RoundEndEvent>();
         EXPECT_EQ(end.huType, HuType::TiHu);
         EXPECT_EQ(end.scores, (Scores{-13, 39, -13, -13}));
     }},
    {"ASaoThatLeavesNoCardToPlayIsAWinEvenWhenWinsAreOptional",
     [] {
         // With the turned s6 the pair becomes a fifth group of three and the hand is empty. B
         // could not play a card afterwards, so the round ends as a win without asking B.
         return turnWith(B, "s6", [](Position& p) {
             p.seats[B].groups = {sameGroup(OperateType::Kan, "s1"), sameGroup(OperateType::Kan, "B2"),
                                  sameGroup(OperateType::Peng, "s3"), sameGroup(OperateType::Sao, "B4")};
             p.seats[B].hand = cards("s6 s6");
         });
     },
     {},
     [](const Driver& d) {
         const RoundEndEvent end = *d.last<RoundEndEvent>();
         EXPECT_EQ(end.huType, HuType::WeiWuFu);
         EXPECT_EQ(end.scores, (Scores{-40, 120, -40, -40}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Rules, CompulsoryMoves, ::testing::ValuesIn(kCompulsory), test::CaseName());

// ---------------------------------------------------------------------------------------------------------------------
// Chi with bi, dead faces, 报警, the station record of play
// ---------------------------------------------------------------------------------------------------------------------

TEST(RoundChi, AChiWithItsBiCombinationLaysDownBothAndEmptiesTheFace)
{
    // The 比 rule through the engine: A discards s10; B, holding s2 s7 s8 s9 s10, may 吃 it with s2 s7 only by
    // laying down s8 s9 s10 as well, so that no s10 is left in its hand.
    Position p = at(Position::Next::Play, A);
    p.seats[A].hand = cards("s10 B3 B8 B9");
    p.seats[B].hand = cards("s2 s7 s8 s9 s10 B1 B1 B6");
    Driver d(roundAt(complete(p)));
    d.start();
    const Card ten = card("s10");
    // The first combination is s2 s7 with the claimed s10. The second is the run around s9, made
    // wholly from B's hand: s8 s9 s10. The final 2 is the number of combinations.
    d.run({{A, play("s10")}, {B, Action::chi(ten, {EatCombo{1, 0, 0, ten}, EatCombo{0, 0, 0, card("s9")}}, 2)}});
    const OperateResultEvent e = *d.last<OperateResultEvent>();
    EXPECT_EQ(e.type, OperateType::Chi);
    EXPECT_EQ(e.eatCount, 2);
    // Two cards go with the claimed s10 and three more form the second group. The claimed card
    // itself is not among the five.
    EXPECT_EQ(e.removeCount, 5);
    EXPECT_EQ(std::vector<Card>(e.removed.begin(), e.removed.begin() + 5), cards("s2 s7 s8 s9 s10"));
    const SeatState& b = d.round().seatState(B);
    EXPECT_EQ(b.hand, test::hand("B1 B1 B6"));
    ASSERT_EQ(b.groups.size(), 2u);
    EXPECT_EQ(b.groups[0].type, OperateType::Chi);
    EXPECT_EQ(d.round().question(B).kind, Question::Kind::Play);
}

TEST(RoundChi, APassedChiMakesTheFaceDeadForTheRestOfTheHand)
{
    Position p = at(Position::Next::Play, A);
    p.seats[A].hand = cards("s5 B3 B8 B9");
    p.seats[B].hand = cards("s4 s6 B1 B6 B10");
    // Wall cards are turned from the front, and B follows A, so this second s5 is the card that B
    // turns.
    p.wall = cards("s5");
    Driver d(roundAt(complete(p)));
    d.start();
    d.run({{A, play("s5")}, {B, Action::pass()}});
    EXPECT_TRUE(d.round().seatState(B).isDead(card("s5")));
    EXPECT_TRUE(d.round().seatState(A).isDead(card("s5"))); // discarded by A itself
    // B turns the next s5: its own wall card, but the face is dead for it, so nobody is asked and the card goes to
    // B's row as the next seat turns.
    const std::vector<Event>& ev = d.events();
    // Holds positions in the event list and not turn numbers, so that the gap between two turns
    // can be checked.
    std::vector<std::size_t> turns;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].as<SendOneCardEvent>() != nullptr) {
            turns.push_back(i);
        }
    }
    ASSERT_GE(turns.size(), 2u);
    EXPECT_EQ(ev[turns[0]].as<SendOneCardEvent>()->seat, B);
    EXPECT_EQ(ev[turns[0]].as<SendOneCardEvent>()->card, card("s5"));
    // Neighbouring positions prove that no question or group came between the two turns.
    EXPECT_EQ(turns[1], turns[0] + 1);
    EXPECT_EQ(ev[turns[1]].as<SendOneCardEvent>()->discardCard, card("s5"));
    EXPECT_EQ(ev[turns[1]].as<SendOneCardEvent>()->discardSeat, B);
}

TEST(RoundBaoJing, ASeatDownToTwoCardsIsAskedOnceAndEveryoneHearsTheAnswer)
{
    Position p = at(Position::Next::Play, A);
    // Three cards, so that A is down to two after its play. The other seats hold one card each,
    // which cannot form a claim.
    p.seats[A].hand = cards("s1 s2 s9");
    p.seats[B].hand = cards("B1");
    p.seats[C].hand = cards("B2");
    p.seats[D].hand = cards("B3");
    Driver d(roundAt(complete(p)));
    d.start();
    d.run({{A, play("s9")}});
    EXPECT_EQ(d.round().question(A).kind, Question::Kind::BaoJing);
    EXPECT_EQ(d.round().station(A).lastMessage, 64);
    d.run({{A, Action::baoJing(true)}});
    const std::vector<std::uint8_t> ids = d.ids();
    ASSERT_GE(ids.size(), 5u);
    // The whole exchange in order: the call to play, the discard, the question to A, the answer
    // for everyone, and only then the next turn. The question thus holds up the round until A has
    // answered.
    EXPECT_EQ(std::vector<std::uint8_t>(ids.begin(), ids.begin() + 5), (std::vector<std::uint8_t>{60, 61, 64, 65, 59}));
    EXPECT_EQ(d.all<NotifyBaoJingEvent>()[0].first, Audience::only(A));
    EXPECT_EQ(d.all<BaoJingEvent>()[0].first, Audience::everyone());
    EXPECT_EQ(d.all<BaoJingEvent>()[0].second.flag, 1);
    // Declaring 报警 moves no points by itself.
    EXPECT_EQ(d.round().seatState(A).score, 0);
}

TEST(RoundStation, AClaimingSeatSeesItsOffersAndOnlyItsOwnCards)
{
    Driver d(roundAt(example8(false, true)));
    d.start();
    d.run({{A, play("s7")}});
    const Round& r = d.round();
    // One row per seat in the order 吃, 碰, 胡: nothing for the discarder A, then one claim each for
    // B, C and D.
    const std::array<std::array<int, 3>, kSeatCount> offers{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (Seat s = 0; s < kSeatCount; ++s) {
        const StationView v = r.station(s);
        EXPECT_EQ(v.station, GameStation::Playing);
        EXPECT_EQ(v.lastMessage, 61);
        EXPECT_EQ(v.currentSeat, A);
        EXPECT_EQ(v.currentCard, card("s7"));
        EXPECT_EQ((std::array<int, 3>{v.canChi, v.canPeng, v.canHu}), offers[s]) << "seat " << int(s);
        for (Seat t = 0; t < kSeatCount; ++t) {
            EXPECT_EQ(v.handCount[t], r.seatState(t).hand.size());
            EXPECT_EQ(v.hands[t] == HandList{}, t != s);
        }
        // Groups on the table are public, so every seat sees D's four.
        EXPECT_EQ(v.groups[D].size(), 4u);
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Illegal moves are refused and change nothing
// ---------------------------------------------------------------------------------------------------------------------

// A plays s7; B may 吃 only with a 比 combination (it holds an s7), C may 碰.
Position refusalBase()
{
    // The 比 rule comes from B's own s7: a 吃 with s6 s8 would leave it in hand, so B must lay down
    // s2 s7 s10 as well.
    Position p = at(Position::Next::Play, A);
    p.seats[A].hand = cards("s7 s1 B10 B2 B3");
    p.seats[B].hand = cards("s6 s8 s7 s2 s10 B5 B6");
    p.seats[C].hand = cards("s7 s7 s9 B1");
    p.seats[D].hand = cards("B7 B8 B9");
    return complete(p);
}

// A plays s7; B holds s6 s8 s7 B7 B7: one chi keeps cards, another would take them all.
Position lastCardBase()
{
    // B's hand is exactly five cards. Taking s7 with B7 B7 and laying down s6 s7 s8 as the second
    // combination uses 2 + 3 = 5, which leaves nothing to play.
    Position p = at(Position::Next::Play, A);
    p.seats[A].hand = cards("s7 s1 B10 B2");
    p.seats[B].hand = cards("s6 s8 s7 B7 B7");
    return complete(p);
}

// before brings the round to the moment of the bad move. seat and action are that move, and
// refusal is the exact reason expected, so a refusal for another reason fails the case.
struct RefusalCase
{
    const char* name;
    std::function<Position()> position;
    std::vector<Step> before;
    Seat seat;
    Action action;
    Refusal refusal;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class IllegalMoves : public ::testing::TestWithParam<RefusalCase>
{};

TEST_P(IllegalMoves, AreRefusedWithAReasonAndChangeNothing)
{
    const RefusalCase& c = GetParam();
    Driver d(roundAt(c.position()));
    d.start();
    // No settle() here: the claims must stay open, or the default answers would close the question
    // that the bad move is aimed at.
    d.run(c.before);
    const std::string before = test::snapshot(d.round());
    // The snapshot shows only how many wall cards are left. Comparing the count of each face as
    // well catches a card that was lost or doubled where the seats cannot see it.
    const std::array<int, kFaceCount> census = d.round().census();
    // Goes to the round directly, because Driver::apply() expects success and would report the
    // refusal as a failure.
    const ApplyResult r = d.round().apply(c.seat, c.action);
    EXPECT_EQ(r.refusal, c.refusal) << refusalText(r.refusal);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(test::snapshot(d.round()), before);
    EXPECT_EQ(d.round().census(), census);
}

// The tables use raw card values: 0x01 is s1, 0x07 is s7 and 0x17 is B7.
const Card s7 = 0x07;
// Must be defined before kRefusals, which copies it. Objects in one source file are initialised in
// the order of their definitions, so the other way round the cases would copy a vector that is not
// built yet.
const std::vector<Step> kAPlaysS7 = {{A, Action::play(s7)}};

// Each move is meant to break one rule only. B does hold the s6 it plays out of turn, and A does
// hold the s1 it plays after the end. In the 吃 with missing cards, the run around s6 needs an s5
// that B lacks. B can answer twice because C's open 碰 keeps the question alive.
const std::vector<RefusalCase> kRefusals = {
    {"PlayingACardNotInTheHand", refusalBase, {}, A, Action::play(0x05), Refusal::CardNotInHand},
    {"PlayingANonCard", refusalBase, {}, A, Action::play(0x0B), Refusal::CardNotInHand},
    {"PlayingOutOfTurn", refusalBase, {}, B, Action::play(0x06), Refusal::NotAsked},
    {"PassingWhenACardIsDue", refusalBase, {}, A, Action::pass(), Refusal::WrongAnswer},
    {"AnsweringHePaiDuringPlay", refusalBase, {}, A, Action::hePai(true), Refusal::WrongAnswer},
    {"ASeatThatIsNotAtTheTable", refusalBase, {}, 7, Action::play(s7), Refusal::BadSeat},
    {"AChiWithoutItsBiCombination", refusalBase, kAPlaysS7, B, Action::chi(s7, {EatCombo{0, 0, 0, s7}}, 1),
     Refusal::IllegalChi},
    {"AChiWithCardsNotInTheHand", refusalBase, kAPlaysS7, B,
     Action::chi(s7, {EatCombo{0, 0, 0, 0x06}, EatCombo{1, 0, 0, s7}}, 2), Refusal::IllegalChi},
    {"AChiOfAnotherCard", refusalBase, kAPlaysS7, B, Action::chi(0x08, {EatCombo{0, 0, 0, s7}}, 1), Refusal::WrongCard},
    {"APengNotOffered", refusalBase, kAPlaysS7, B, Action::peng(), Refusal::NotOffered},
    {"AHuNotOffered", refusalBase, kAPlaysS7, C, Action::hu(), Refusal::NotOffered},
    {"AChiNotOffered", refusalBase, kAPlaysS7, C, Action::chi(s7, {EatCombo{0, 0, 0, s7}}, 1), Refusal::NotOffered},
    {"AnAnswerFromASeatNotAsked", refusalBase, kAPlaysS7, D, Action::pass(), Refusal::NotAsked},
    {"AnsweringTwice",
     refusalBase,
     {{A, Action::play(s7)}, {B, Action::pass()}},
     B,
     Action::pass(),
     Refusal::AlreadyAnswered},
    {"AChiThatWouldLeaveNoCard", lastCardBase, kAPlaysS7, B,
     Action::chi(s7, {EatCombo{0, 0, 1, 0x17}, EatCombo{0, 0, 0, s7}}, 2), Refusal::NoCardLeft},
    {"AMoveAfterTheRoundEnded",
     [] {
         // The single wall card is turned and goes unclaimed inside start(), so the round is
         // already over when A tries to play.
         Position p = at(Position::Next::Turn, D);
         p.seats[A].hand = cards("s1");
         p.wall = cards("B10");
         return complete(p, Rest::Discards);
     },
     {},
     A,
     Action::play(0x01),
     Refusal::RoundOver},
};

INSTANTIATE_TEST_SUITE_P(Rules, IllegalMoves, ::testing::ValuesIn(kRefusals), test::CaseName());

TEST(RoundPosition, APositionThatIsNotOneDeckIsRejected)
{
    Position p = at(Position::Next::Play, A);
    p.seats[A].hand = cards("s1 s1");
    Position whole = complete(p);
    // One card short: the first way in which a position can fail to be a whole deck.
    whole.wall.pop_back();
    EXPECT_FALSE(Round::fromPosition(whole).has_value());
    // The number of cards is right again, so only a check of the copies of each face can reject
    // this one.
    whole.wall.push_back(card("s1"));
    EXPECT_FALSE(Round::fromPosition(whole).has_value()); // now the face s1 has five copies
}

} // namespace
} // namespace velmora::server::game
