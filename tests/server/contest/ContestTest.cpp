/*
 * Plays contests through a server, from sign-up to prize or refund, and checks both the messages
 * that come back and the balances left in the store. A player enters a contest's room first,
 * because sign-ups travel on that room connection, while questions about figures and start times
 * use the platform connection. Fees leave the account at sign-up, so the coins show at each stage
 * whether an entry is still paid for. The tests move the server's clock with server_->advance, but
 * waiting for play to finish uses real time. The last test needs no server and drives the lobby
 * store directly.
 */
#include "server/contest/ContestRoom.h"

#include "room/QMContestMessages.h"
#include "server/db/SqliteLobbyStore.h"
#include "server/db/ServerStore.h"
#include "server/room/RoomServer.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/TablePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace velmora::server::test {
namespace {

namespace C = QM::ContestMsg;

// Sets up two contests that differ in how they start, one when its group is full and one by the
// clock, and holds the helpers that sign players up, read their money and play their tables. The
// order in which the contests are configured matters: the port helpers index the rooms by it, and
// the requests name the same contests as 1 and 2.
class ContestTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        // Every expected balance in the server tests starts from this figure: 5000 less the fee of
        // 1000 leaves 4000, and less the timed fee of 700 leaves 4300.
        c.initialMoney = 5000;
        // Both intervals are far longer than the 30 minutes a test moves the clock, so neither can
        // run out in the middle of a contest.
        c.probeInterval = std::chrono::hours(100);
        c.idleTimeout = std::chrono::hours(200);
        c.services.contestRounds = 1;
        ContestSettings full; // contest 1: three entrants, fee 1000
        full.kind = ContestSettings::Kind::WhenFull;
        full.group = 3;
        full.fee = 1000;
        // Prizes go by rank, counted from zero. The two unset prize types stay at the value that
        // pays coins, so only the 30 of the third rank lands in the lottery balance.
        full.prize[0] = 2000;
        full.prize[1] = 500;
        full.prize[2] = 30;
        full.prizeType[2] = 1; // the third prize in lottery tickets
        ContestSettings timed; // contest 2: a timed contest every 30 minutes, at most three entrants
        timed.kind = ContestSettings::Kind::Timed;
        timed.group = 3;
        timed.fee = 700;
        timed.periodMinutes = 30;
        c.services.contests = {full, timed};
    }

    int fullPort() const { return server_->ports().contestRooms[0]; }
    int timedPort() const { return server_->ports().contestRooms[1]; }

    // The group of 3 matches both configured contests; callers vary only the contest id, including
    // one that does not exist.
    QM::ContestRequest request(const Player& p, std::uint32_t contestId) const
    {
        QM::ContestRequest r{};
        r.userId = p.id;
        r.nameId = 10100104;
        r.contestId = contestId;
        r.contestGroup = 3;
        return r;
    }

    // The sign-up result's code, and the count it carries.
    std::pair<std::int32_t, std::int32_t> apply(Player& p, std::int32_t action, std::int32_t userId = 0)
    {
        // A userId of 0 means the player's own id, so a test passes another id only to sign up in
        // someone else's name. A missing answer, or one that is not exactly two 32-bit values,
        // comes back as {-1, -1}, which matches no count the tests expect.
        QM::ContestApply a{};
        a.userId = userId != 0 ? userId : p.login.userId;
        a.action = action;
        p.room->sendRecord(102, 24, a);
        const std::optional<Message> m = p.room->waitFor(103, 24);
        if (!m || m->body.size() != 8) {
            return {-1, -1};
        }
        return {static_cast<std::int32_t>(u32At(m->body, 0)), static_cast<std::int32_t>(u32At(m->body, 4))};
    }

    std::int64_t coins(std::int32_t id)
    {
        // The store is read inside server_->call, and the result is used as soon as call returns,
        // so this relies on the lambda having finished by then. The same holds for the two helpers
        // below.
        std::int64_t c = -1;
        server_->call([&] { c = server_->store().money().balances(id)->coins; });
        return c;
    }
    Balances balances(std::int32_t id)
    {
        Balances b;
        server_->call([&] { b = *server_->store().money().balances(id); });
        return b;
    }

    // Checks the whole ledger, not one player: no account may disagree with its postings, and no
    // request may be without postings. Tests call it last, after fees, refunds and prizes have all
    // been booked.
    void expectLedgerConsistent()
    {
        MoneyAudit a;
        server_->call([&] { a = server_->store().money().audit(); });
        EXPECT_TRUE(a.mismatched.empty());
        EXPECT_EQ(a.emptyRequests, 0);
    }

    // Steps the players until `done`; false after ten seconds of wall time.
    static bool play(const std::vector<TablePlayer*>& players, const std::function<bool()>& done)
    {
        // The limit is on the steady clock because the server's clock stands still unless a test
        // advances it, and would never end the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            for (TablePlayer* p : players) {
                // Takes what one player has waiting before going on to the next, asking done after
                // every step. Play therefore stops at the first message that satisfies it, and
                // whatever follows stays unread for a later waitFor.
                while (p->step(std::chrono::milliseconds(2))) {
                    if (done()) {
                        return true;
                    }
                }
            }
            if (done()) {
                return true;
            }
        }
        // The condition may have come true during the last pass, so it is asked once more before
        // the timeout counts as a failure.
        return done();
    }

    // Counts over everything the player has seen so far, so a test can tell a message that came
    // once from one that was repeated.
    static int count(const TablePlayer& p, std::uint32_t mainId, std::uint32_t assistantId)
    {
        int n = 0;
        for (const Message& m : p.seen) {
            n += m.is(mainId, assistantId) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(ContestTest, TheFiguresAndTheStartTimeComeOnThePlatformConnection)
{
    Player p = makePlayer("ada");
    p.platform->sendRecord(51, 0, request(p, 1));
    const std::optional<Message> info = p.platform->waitFor(51, 0);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->body.size(), 56u);
    EXPECT_EQ(u32At(info->body, 4), VelmoraServer::kFirstContestRoomId);
    EXPECT_EQ(u32At(info->body, 12), 0u);    // entrants
    EXPECT_EQ(u32At(info->body, 28), 1000u); // fee
    // The three prizes stand at 32, 36 and 40 and their types at 44, 48 and 52, so rank i is at 32
    // + 4 * i and 44 + 4 * i. The last type ends at byte 56, the size checked above.
    EXPECT_EQ(u32At(info->body, 32), 2000u);
    EXPECT_EQ(u32At(info->body, 36), 500u);
    EXPECT_EQ(u32At(info->body, 40), 30u);
    EXPECT_EQ(u32At(info->body, 44), 0u);
    EXPECT_EQ(u32At(info->body, 52), 1u); // tickets

    // The timed contest starts at the next half hour of UTC+8: the manual clock starts at 12:00:00 UTC+8.
    p.platform->sendRecord(52, 1, request(p, 2));
    const std::optional<Message> time = p.platform->waitFor(52, 1);
    ASSERT_TRUE(time.has_value());
    ASSERT_EQ(time->body.size(), 16u);
    // From 12:00 the next half hour is 12:30, which is 1800 seconds after the clock's start.
    EXPECT_EQ(i64At(time->body, 8), config_.manualEpoch + 1800);

    // Refusals arrive under assistant id 1 instead of 0, so waiting for (51, 1) is itself the
    // check that no figures were sent.
    p.platform->sendRecord(51, 0, request(p, 77));
    const std::optional<Message> unknown = p.platform->waitFor(51, 1);
    ASSERT_TRUE(unknown.has_value()) << "no such contest: as if it had begun";
    p.platform->send(51, 0, Bytes(15, 0));
    EXPECT_TRUE(p.platform->waitFor(51, 1).has_value()) << "a request of the wrong size";
}

// Each step: who asks, what, the code and the count it answers, and the asker's coins after it.
TEST_F(ContestTest, SignUpAndWithdrawalAnswerWithTheirCodesAndMoveTheFeeOnce)
{
    Player a = makePlayer("bea");
    Player b = makePlayer("cai");
    Player c = makePlayer("dee");
    Player poor = makePlayer("eve");
    server_->call([&] {
        MoneyRequest r;
        r.key = "test:poor";
        r.reason = reason::kDeposit;
        // Moves 4500 coins to the bank, so the two postings sum to zero and the ledger stays
        // balanced. The 500 coins left are below the fee of 1000, although the player's total
        // wealth is unchanged.
        r.postings = {{poor.id, Asset::Coins, -4500, false}, {poor.id, Asset::Bank, 4500, false}};
        ASSERT_TRUE(server_->store().money().apply(r).ok());
    });
    for (Player* p : {&a, &b, &c, &poor}) {
        enterRoom(*p, fullPort());
    }
    struct Step
    {
        const char* what;
        Player* who;
        std::int32_t action;
        std::int32_t code;
        std::int32_t count;
        std::int64_t coins;
    };
    // The rows share one contest and run in order, so each count and balance builds on the rows
    // before it. The first player goes 5000, 4000, 5000, 4000: a repeated sign-up takes no second
    // fee, and a withdrawal returns the first. The refused player leaves the count at 1, and the
    // third entrant fills the group, after which withdrawing is refused and the fee stays paid.
    const std::vector<Step> steps = {
        {"withdraw before signing up", &a, C::kWithdraw, C::kNotSignedUp, 0, 5000},
        {"sign up", &a, C::kSignUp, C::kSignedUp, 1, 4000},
        {"sign up again", &a, C::kSignUp, C::kAlreadySignedUp, 1, 4000},
        {"withdraw", &a, C::kWithdraw, C::kWithdrawn, 0, 5000},
        {"sign up once more", &a, C::kSignUp, C::kSignedUp, 1, 4000},
        {"without the fee", &poor, C::kSignUp, C::kNotEnoughCoins, 1, 500},
        {"a second entrant", &b, C::kSignUp, C::kSignedUp, 2, 4000},
        {"the group is full", &c, C::kSignUp, C::kSignedUp, 3, 4000},
        {"no withdrawal once full", &a, C::kWithdraw, C::kStartedNoWithdraw, 3, 4000},
    };
    for (const Step& s : steps) {
        const auto [code, n] = apply(*s.who, s.action);
        EXPECT_EQ(code, s.code) << s.what;
        EXPECT_EQ(n, s.count) << s.what;
        EXPECT_EQ(coins(s.who->id), s.coins) << s.what;
    }
    EXPECT_EQ(apply(a, C::kSignUp, b.id).first, 0) << "for another player: no text, no change";
    expectLedgerConsistent();
    MoneyAudit audit;
    server_->call([&] { audit = server_->store().money().audit(); });
    // The first player paid twice and two others once, so 4 * 1000 left the accounts; the single
    // withdrawal brought 1000 back. Refused attempts must not show up in either total.
    EXPECT_EQ(audit.reasonTotal(reason::kContestFee, Asset::Coins), -4000); // four sign-ups
    EXPECT_EQ(audit.reasonTotal(reason::kContestRefund, Asset::Coins), 1000);
}

TEST_F(ContestTest, AFullGroupPlaysItsTableAndTheBestRanksGetTheirPrizes)
{
    std::vector<Player> players;
    for (const char* name : {"fay", "gus", "hal"}) {
        players.push_back(makePlayer(name));
        enterRoom(players.back(), fullPort());
    }
    std::vector<std::unique_ptr<TablePlayer>> tables;
    std::vector<TablePlayer*> all;
    for (Player& p : players) {
        ASSERT_EQ(apply(p, C::kSignUp).first, C::kSignedUp);
        // The table players are held by pointer because all keeps their raw addresses, which must
        // survive the growth of tables. They refer to connections owned by players, which is
        // already complete here.
        tables.push_back(std::make_unique<TablePlayer>(*p.room, p.id));
        all.push_back(tables.back().get());
    }
    server_->advance(std::chrono::milliseconds(1)); // the start delay (0 here) runs from the queue
    ASSERT_TRUE(play(all, [&] {
        for (const TablePlayer* t : all) {
            if (count(*t, 103, 20) == 0) {
                return false;
            }
        }
        return true;
    })) << "every entrant hears the contest's end";
    std::vector<std::int32_t> prizes;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TablePlayer& t = *all[i];
        EXPECT_EQ(count(t, 102, 13), 1) << "the table was formed once";
        const auto notice = std::find_if(t.seen.begin(), t.seen.end(), [](const Message& m) { return m.is(102, 13); });
        ASSERT_NE(notice, t.seen.end());
        ASSERT_EQ(notice->body.size(), 40u);
        std::set<std::int32_t> listed;
        for (int seat = 0; seat < 3; ++seat) {
            // The notice has a 4-byte head and 12 bytes for each of three seats, 40 in all, so the
            // ids stand at 4, 16 and 28. They are compared as a set because the seating order is
            // not part of the check.
            listed.insert(static_cast<std::int32_t>(u32At(notice->body, 4 + 12 * seat)));
        }
        EXPECT_EQ(listed, (std::set<std::int32_t>{players[0].id, players[1].id, players[2].id}));
        EXPECT_EQ(t.roundsEnded, 1);
        EXPECT_TRUE(t.problems.empty()) << t.problems.front();
        const auto over = std::find_if(t.seen.begin(), t.seen.end(), [](const Message& m) { return m.is(103, 20); });
        ASSERT_EQ(over->body.size(), 12u);
        prizes.push_back(static_cast<std::int32_t>(u32At(over->body, 4)));
    }
    // Who wins depends on how the cards are played, so the test sorts the prizes and checks only
    // that each was given out once.
    std::sort(prizes.begin(), prizes.end());
    EXPECT_EQ(prizes, (std::vector<std::int32_t>{30, 500, 2000}));
    std::int64_t coinsTotal = 0;
    std::int64_t tickets = 0;
    for (const Player& p : players) {
        coinsTotal += balances(p.id).coins;
        tickets += balances(p.id).lottery;
    }
    // Three players with 4000 left after the fee, plus 2000 and 500 in prizes, make 14500 coins.
    // The third prize must be missing from this sum and appear as 30 tickets instead.
    EXPECT_EQ(coinsTotal, 3 * 4000 + 2000 + 500);
    EXPECT_EQ(tickets, 30);
    // The figures count the contest now; a new run takes sign-ups again.
    players[0].platform->sendRecord(51, 0, request(players[0], 1));
    const std::optional<Message> info = players[0].platform->waitFor(51, 0);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(u32At(info->body, 24), 1u); // contests played
    EXPECT_GE(u32At(info->body, 20), 1u); // best rank
    EXPECT_EQ(u32At(info->body, 12), 0u); // nobody signed up for the next one yet
    EXPECT_EQ(apply(players[0], C::kSignUp).first, C::kSignedUp);
    expectLedgerConsistent();
}

TEST_F(ContestTest, AnEntrantWhoLeavesEndsTheContestAndTheOthersGetTheirFeesBack)
{
    std::vector<Player> players;
    for (const char* name : {"ike", "jan", "kim"}) {
        players.push_back(makePlayer(name));
        enterRoom(players.back(), fullPort());
    }
    for (Player& p : players) {
        ASSERT_EQ(apply(p, C::kSignUp).first, C::kSignedUp);
    }
    server_->advance(std::chrono::milliseconds(1));
    TablePlayer quitter(*players[0].room, players[0].id);
    quitter.answers = false;
    // Waits until cards are sent, so that the player leaves a table already in play and not a
    // contest that has yet to start. Only the quitter is stepped here; the others' messages stay
    // on their connections for the loop below.
    ASSERT_TRUE(play({&quitter}, [&] { return count(quitter, 180, Quillmar::ASS_SEND_CARD) > 0; }));
    players[0].room->send(150, 3); // leaves the table
    for (Player& p : players) {
        std::optional<Message> over = p.room->waitFor(103, 20);
        ASSERT_TRUE(over.has_value()) << p.name;
        // This field carries the prize when a contest is played out; -1 marks one that was broken
        // off. The leaver is told as well.
        EXPECT_EQ(static_cast<std::int32_t>(u32At(over->body, 4)), -1) << p.name;
    }
    EXPECT_EQ(coins(players[0].id), 4000) << "the leaver's fee is kept";
    EXPECT_EQ(coins(players[1].id), 5000);
    EXPECT_EQ(coins(players[2].id), 5000);
    expectLedgerConsistent();
}

TEST_F(ContestTest, ATimedContestStartsAtItsTimeWithTheEntrantsThatAreThere)
{
    Player a = makePlayer("lou");
    Player b = makePlayer("max");
    Player c = makePlayer("ned");
    Player d = makePlayer("oli");
    for (Player* p : {&a, &b, &c, &d}) {
        enterRoom(*p, timedPort());
    }
    EXPECT_EQ(apply(a, C::kSignUp).first, C::kSignedUp);
    EXPECT_EQ(apply(b, C::kSignUp).first, C::kSignedUp);
    EXPECT_EQ(apply(c, C::kSignUp).first, C::kSignedUp);
    // The group size caps a timed contest too: the fourth player is turned away while the three
    // entrants wait for the start.
    EXPECT_EQ(apply(d, C::kSignUp).first, C::kFull);
    // c leaves the room: a timed contest keeps the entry until the start ...
    c.room->close();
    server_->advance(std::chrono::minutes(29));
    // One minute before the start the absent player's 700 is still held: 5000 - 700 = 4300.
    EXPECT_EQ(coins(c.id), 4300);
    TablePlayer ta(*a.room, a.id);
    TablePlayer tb(*b.room, b.id);
    server_->advance(std::chrono::minutes(1));
    ASSERT_TRUE(play({&ta, &tb}, [&] { return count(ta, 103, 20) > 0 && count(tb, 103, 20) > 0; }));
    // ... and gives it back when the player is not there at the start.
    EXPECT_EQ(coins(c.id), 5000);
    const auto notice = std::find_if(ta.seen.begin(), ta.seen.end(), [](const Message& m) { return m.is(102, 13); });
    ASSERT_NE(notice, ta.seen.end());
    int humans = 0;
    for (int seat = 0; seat < 3; ++seat) {
        const auto id = static_cast<std::int32_t>(u32At(notice->body, 4 + 12 * seat));
        // Counts only the two players still present, so a seat given to the one who left would not
        // be mistaken for theirs.
        humans += id == a.id || id == b.id ? 1 : 0;
    }
    EXPECT_EQ(humans, 2) << "the third seat is a robot's";
    expectLedgerConsistent();
    // The next run starts half an hour later.
    a.platform->sendRecord(52, 1, request(a, 2));
    // The run at 12:30 is over, so the next start is 13:00, which is 3600 seconds after the
    // clock's start.
    EXPECT_EQ(i64At(a.platform->waitFor(52, 1)->body, 8), config_.manualEpoch + 3600);
}

TEST(ContestStoreTest, ARunTheServerWasKilledInGivesEveryActiveFeeBack)
{
    constexpr PasswordCost kCost{1, 8 * 1024};
    ServerStore store{kCost};
    std::string error;
    ASSERT_TRUE(store.open(":memory:", "", error)) << error;
    // The lobby store works on the ledger of the server store, so the store must be open first and
    // outlive it.
    SqliteLobbyStore lobby{store};
    ASSERT_TRUE(lobby.open(0));
    std::int32_t a = 0;
    std::int32_t b = 0;
    ASSERT_EQ(store.createAccount("pia", "5f4dcc3b5aa765d61d8327deb882cf99", 0, 3000, 0, a), ServerStore::Created::Ok);
    ASSERT_EQ(store.createAccount("quin", "5f4dcc3b5aa765d61d8327deb882cf99", 0, 3000, 0, b), ServerStore::Created::Ok);
    const std::int64_t run = lobby.newContestRun(1, 201, 0, 100);
    ASSERT_TRUE(lobby.contestSignUp(run, a, 1000, 101).ok());
    ASSERT_TRUE(lobby.contestSignUp(run, b, 1000, 102).ok());
    ASSERT_TRUE(lobby.contestWithdraw(run, b, 103).ok());
    ASSERT_TRUE(lobby.contestSignUp(run, b, 1000, 104).ok()) << "a second sign-up is a request of its own";
    // One fee is out after sign-up, withdrawal and sign-up: 3000 - 1000 + 1000 - 1000 = 2000. Had
    // the second sign-up been taken for a repeat of the first, the balance would still be 3000.
    EXPECT_EQ(store.money().balances(b)->coins, 2000);
    // The result counts active entries, not sign-ups: three were made, but the withdrawn one
    // already has its fee back. The second call must find nothing left, or restarting twice would
    // pay the refunds twice.
    EXPECT_EQ(lobby.abortOpenContests(200), 2);
    EXPECT_EQ(lobby.abortOpenContests(300), 0) << "once";
    EXPECT_EQ(store.money().balances(a)->coins, 3000);
    EXPECT_EQ(store.money().balances(b)->coins, 3000);
    EXPECT_TRUE(store.money().audit().mismatched.empty());
}

} // namespace
} // namespace velmora::server::test
