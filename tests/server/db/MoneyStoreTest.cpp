/*
 * Checks that balances change only together with ledger rows that explain them. A request carries
 * a unique key, a reason and a list of postings; apply() carries out the whole list or nothing,
 * and stores the key so that a repeat has no second effect. Accounts are created through
 * ServerStore, which books their starting balances as a request too. Most tests end with the
 * audit, which compares the balances with the sums of the ledger.
 */
#include "server/db/SqliteMoneyStore.h"

#include "server/db/ServerStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace velmora::server {
namespace {

const std::string kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";
constexpr PasswordCost kCost{1, 8 * 1024};
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Gives each test a fresh database in memory with two accounts: alice holds 1000 coins and 5 room
// cards, bob holds nothing. The worked numbers in the tests start from there.
class MoneyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(store.open(":memory:", "", error)) << error;
        ASSERT_EQ(store.createAccount("alice", kDigest, 0, 1000, 5, alice), ServerStore::Created::Ok);
        ASSERT_EQ(store.createAccount("bob", kDigest, 0, 0, 0, bob), ServerStore::Created::Ok);
    }

    // Builds a request that is valid apart from what the test passes in. Alice is the actor even
    // when the postings touch bob, which the counting test relies on. A posting with a negative
    // amount takes from the account, and its last field allows taking less when the balance is too
    // small.
    MoneyRequest request(std::string key, std::vector<Posting> postings, std::string_view why = reason::kDeposit)
    {
        MoneyRequest r;
        r.key = std::move(key);
        r.reason = why;
        r.actor = alice;
        r.time = 1700000000;
        r.postings = std::move(postings);
        r.note = "{\"answer\":1}";
        return r;
    }

    // Coins come first, bank second and room cards third. A missing account gives -1 throughout,
    // so it fails the comparison instead of ending the test with an exception.
    Balances of(std::int32_t id) { return store.money().balances(id).value_or(Balances{-1, -1, -1, -1}); }

    // The rule behind the whole store: for each account, and for each asset in total, the balance
    // equals the sum of its ledger rows. Call it after any change, refused ones included.
    void expectConsistent()
    {
        const MoneyAudit a = store.money().audit();
        EXPECT_TRUE(a.mismatched.empty()) << "accounts whose balance is not their ledger";
        EXPECT_EQ(a.emptyRequests, 0);
        EXPECT_EQ(a.orphanRows, 0);
        for (std::size_t asset = 0; asset < kAssetCount; ++asset) {
            EXPECT_EQ(a.balanceTotal[asset], a.ledgerTotal[asset]) << assetName(static_cast<Asset>(asset));
        }
    }

    ServerStore store{kCost};
    std::int32_t alice = 0;
    std::int32_t bob = 0;
};

TEST_F(MoneyStoreTest, ANewAccountsStartBalancesAreItsOpeningRequest)
{
    EXPECT_EQ(of(alice), (Balances{1000, 0, 5, 0}));
    // The key is built from the account id, so an account can have one opening request at most.
    const std::optional<StoredRequest> opening = store.money().request("opening:" + std::to_string(alice));
    ASSERT_TRUE(opening.has_value());
    EXPECT_EQ(opening->reason, "opening");
    EXPECT_FALSE(store.money().request("opening:" + std::to_string(bob)).has_value()) << "nothing to open with";
    expectConsistent();
}

TEST_F(MoneyStoreTest, ADepositMovesCoinsIntoTheBankInOneRequest)
{
    const MoneyResult r =
        store.money().apply(request("bank:1", {{alice, Asset::Coins, -300, false}, {alice, Asset::Bank, 300, false}}));
    ASSERT_EQ(r.outcome, MoneyOutcome::Applied);
    // Holds one entry per posting, in the order of the request.
    EXPECT_EQ(r.applied, (std::vector<std::int64_t>{-300, 300}));
    ASSERT_EQ(r.after.size(), 2u);
    EXPECT_EQ(r.after.back(), (Balances{700, 300, 5, 0}));
    EXPECT_EQ(of(alice), (Balances{700, 300, 5, 0}));
    const std::vector<LedgerRow> rows = store.money().ledger(0, -1);
    ASSERT_GE(rows.size(), 2u);
    // Alice's opening was booked first, so the two rows of this request are the last ones. Each
    // row keeps the balance of its own asset after the posting: 1000 - 300 = 700 coins, then 0 +
    // 300 = 300 in the bank.
    EXPECT_EQ(rows[rows.size() - 2].request, "bank:1");
    EXPECT_EQ(rows[rows.size() - 2].reason, "deposit");
    EXPECT_EQ(rows[rows.size() - 2].balance, 700);
    EXPECT_EQ(rows.back().balance, 300);
    expectConsistent();
}

// Each refusal leaves every balance, the ledger and the stored requests as they were.
TEST_F(MoneyStoreTest, RefusedRequestsChangeNothing)
{
    struct Case
    {
        const char* what;
        std::vector<Posting> postings;
        MoneyOutcome outcome;
    };
    const std::int32_t nobody = 99999;
    // Each case breaks one rule. -1001 is one more than the 1000 coins there are, and the largest
    // 64-bit number added to 1000 no longer fits. The smallest has no positive counterpart, so it
    // cannot be negated and is refused as invalid. Two cases start with a posting that would
    // succeed alone, to show that it is undone when the next one fails.
    const std::vector<Case> cases = {
        {"more than there is", {{alice, Asset::Coins, -1001, false}}, MoneyOutcome::Insufficient},
        {"the second posting fails, the first is undone",
         {{alice, Asset::Bank, 50, false}, {alice, Asset::Coins, -5000, false}},
         MoneyOutcome::Insufficient},
        {"past the largest balance", {{alice, Asset::Coins, kMax, false}}, MoneyOutcome::Overflow},
        {"the smallest number", {{alice, Asset::Coins, kMin, false}}, MoneyOutcome::Invalid},
        {"zero", {{alice, Asset::Coins, 0, false}}, MoneyOutcome::Invalid},
        {"a credit that says up to the balance", {{alice, Asset::Coins, 5, true}}, MoneyOutcome::Invalid},
        {"an unknown asset", {{alice, static_cast<Asset>(7), 5, false}}, MoneyOutcome::Invalid},
        {"account 0", {{0, Asset::Coins, 5, false}}, MoneyOutcome::Invalid},
        {"nobody", {{alice, Asset::Coins, -5, false}, {nobody, Asset::Coins, 5, false}}, MoneyOutcome::NoAccount},
        {"no postings", {}, MoneyOutcome::Invalid},
    };
    // The counts taken here catch a ledger row or request left behind, which the balances alone
    // would not reveal.
    const MoneyAudit before = store.money().audit();
    for (const Case& c : cases) {
        const MoneyResult r = store.money().apply(request(std::string("refused:") + c.what, c.postings));
        EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << outcomeName(r.outcome);
        EXPECT_EQ(of(alice), (Balances{1000, 0, 5, 0})) << c.what;
        // A refused request does not use up its key, so the same key is still free afterwards.
        EXPECT_FALSE(store.money().request(std::string("refused:") + c.what).has_value()) << c.what;
    }
    const MoneyAudit after = store.money().audit();
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.requests, before.requests);
    // Keys and notes out of bounds.
    EXPECT_EQ(store.money().apply(request("", {{alice, Asset::Coins, 1, false}})).outcome, MoneyOutcome::Invalid);
    // One byte over the limit is already refused, as is an empty key above; the note below is
    // tested at the same edge.
    EXPECT_EQ(store.money()
                  .apply(request(std::string(MoneyStore::kMaxKeyBytes + 1, 'k'), {{alice, Asset::Coins, 1, false}}))
                  .outcome,
              MoneyOutcome::Invalid);
    MoneyRequest longNote = request("note", {{alice, Asset::Coins, 1, false}});
    longNote.note.assign(MoneyStore::kMaxNoteBytes + 1, 'n');
    EXPECT_EQ(store.money().apply(longNote).outcome, MoneyOutcome::Invalid);
    expectConsistent();
}

TEST_F(MoneyStoreTest, ARepeatedKeyTakesEffectOnceAndAnswersWithTheFirstNote)
{
    MoneyRequest order = request("order:A1", {{bob, Asset::Coins, 60000, false}}, reason::kOrder);
    order.note = "first";
    ASSERT_TRUE(store.money().apply(order).ok());
    order.note = "second";
    order.postings.front().amount = 999; // whatever the repeat carries
    const MoneyResult again = store.money().apply(order);
    // The key alone decides: neither the changed amount nor the changed note is applied. The
    // caller gets the stored first note back and can give the same answer again.
    EXPECT_EQ(again.outcome, MoneyOutcome::Repeated);
    EXPECT_EQ(again.note, "first");
    EXPECT_EQ(of(bob).coins, 60000);
    // A second effect would show up here as 60999.
    EXPECT_EQ(store.money().audit().reasonTotal(reason::kOrder, Asset::Coins), 60000);
    expectConsistent();
}

TEST_F(MoneyStoreTest, AnUpToBalanceDebitTakesWhatIsThere)
{
    const MoneyResult r = store.money().apply(request("round:1", {{alice, Asset::Coins, -4000, true}}, reason::kRound));
    ASSERT_TRUE(r.ok());
    // 4000 is asked for, 1000 is there, so -1000 is booked. The caller has to use this number and
    // not the one it sent.
    EXPECT_EQ(r.applied.front(), -1000);
    EXPECT_EQ(of(alice).coins, 0);
    // Nothing left to take: no change, and no request without a row.
    const MoneyResult empty =
        store.money().apply(request("round:2", {{alice, Asset::Coins, -10, true}}, reason::kRound));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.applied.front(), 0);
    // The request succeeds with an amount of 0 but writes nothing, so its key is not stored
    // either.
    EXPECT_FALSE(store.money().request("round:2").has_value());
    expectConsistent();
}

TEST_F(MoneyStoreTest, InsideTheCallersTransactionItCommitsAndRollsBackWithIt)
{
    {
        // SQLite does not allow a second BEGIN inside an open transaction, so apply() has to nest
        // in the caller's. Leaving the scope without commit() then takes its changes back too, key
        // included.
        Database::Transaction tx(store.database());
        ASSERT_TRUE(store.money().apply(request("inner:1", {{alice, Asset::Coins, -100, false}})).ok());
        // no commit: rolled back with the caller's transaction
    }
    EXPECT_EQ(of(alice).coins, 1000);
    EXPECT_FALSE(store.money().request("inner:1").has_value());
    {
        Database::Transaction tx(store.database());
        ASSERT_TRUE(store.money().apply(request("inner:2", {{alice, Asset::Coins, -100, false}})).ok());
        // A refused request inside the transaction undoes only itself.
        EXPECT_EQ(store.money().apply(request("inner:3", {{alice, Asset::Coins, -5000, false}})).outcome,
                  MoneyOutcome::Insufficient);
        ASSERT_TRUE(tx.commit());
    }
    // Only inner:2 counts, 1000 - 100; the refused inner:3 neither changed the balance nor spoiled
    // the commit.
    EXPECT_EQ(of(alice).coins, 900);
    expectConsistent();
}

TEST_F(MoneyStoreTest, CountsAndSumsByActorAndReason)
{
    for (int i = 0; i < 3; ++i) {
        MoneyRequest t =
            request("transfer:" + std::to_string(i),
                    {{alice, Asset::Coins, -10, false}, {bob, Asset::Coins, 10, false}}, reason::kTransfer);
        t.time = 1700000000 + i * 100;
        ASSERT_TRUE(store.money().apply(t).ok());
    }
    // The transfers are 100 seconds apart, and the start time is included: the second and the
    // third count, the first does not.
    EXPECT_EQ(store.money().countRequests(alice, reason::kTransfer, 1700000100), 2);
    EXPECT_EQ(store.money().countRequests(bob, reason::kTransfer, 0), 0) << "bob asked for none";
    // Bob received three times 10. Sums go by the account of the posting, while requests are
    // counted by their actor.
    EXPECT_EQ(store.money().ledgerSum(bob, Asset::Coins, reason::kTransfer), 30);
    const std::vector<StoredRequest> newest = store.money().requests(alice, reason::kTransfer, 0, 2);
    ASSERT_EQ(newest.size(), 2u);
    // Newest first, so the limit of two leaves out transfer:0.
    EXPECT_EQ(newest.front().key, "transfer:2");
    expectConsistent();
}

TEST_F(MoneyStoreTest, RoundsAndRoomCardsGoThroughTheLedger)
{
    RoundOutcome loss;
    loss.moneyDelta = -5000;
    loss.pointsDelta = -5;
    loss.loss = true;
    EXPECT_EQ(store.applyRound(alice, loss, store.newKey("round")), -1000) << "a loser pays what there is";
    // The points drop by the full 5 and may go below zero, unlike the coins, which stop at 0.
    EXPECT_EQ(store.accountById(alice)->points, -5);
    EXPECT_EQ(store.spendRoomCards(alice, 2, "room_cards:7"), 2);
    EXPECT_EQ(store.spendRoomCards(alice, 2, "room_cards:7"), 0) << "one room's cards are taken once";
    // Of five cards two are gone, so a wish for nine takes the remaining three. The repeat above
    // took none because its key was already stored.
    EXPECT_EQ(store.spendRoomCards(alice, 9, "room_cards:8"), 3);
    EXPECT_EQ(of(alice), (Balances{0, 0, 0, 0}));
    expectConsistent();
}

TEST(MoneyStoreFileTest, CommittedRequestsSurviveReopeningAndOldAccountsAreCarriedOver)
{
    velmora::test::TempDir dir;
    const std::string path = dir.path() + "/money.sqlite3";
    std::int32_t id = 0;
    {
        // The inner scope closes the database before it is opened again, so what is read
        // afterwards comes from the file.
        ServerStore store{kCost};
        std::string error;
        ASSERT_TRUE(store.open(path, "", error)) << error;
        ASSERT_EQ(store.createAccount("carol", kDigest, 0, 500, 1, id), ServerStore::Created::Ok);
        MoneyRequest r;
        r.key = "order:X";
        r.reason = reason::kOrder;
        r.postings = {{id, Asset::Coins, 70, false}};
        ASSERT_TRUE(store.money().apply(r).ok());
        // An account as an earlier version left it: balances without ledger rows.
        ASSERT_TRUE(store.database().exec("INSERT INTO accounts (name, pass_salt, pass_rounds, pass_hash, nick, money, "
                                          "bank, created) VALUES ('old', x'', 0, x'', 'old', 40, 2, 0)"));
    }
    ServerStore store{kCost};
    std::string error;
    ASSERT_TRUE(store.open(path, "", error)) << error;
    // The opening 500 and the order of 70, both read back from the file.
    EXPECT_EQ(store.money().balances(id)->coins, 570);
    const std::optional<Account> old = store.accountByName("old");
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->money, 40);
    EXPECT_EQ(old->bank, 2);
    const MoneyAudit a = store.money().audit();
    EXPECT_TRUE(a.mismatched.empty());
    // 500 from carol and 40 booked for the old account when the store was reopened. The order of
    // 70 has a reason of its own and is not part of this sum.
    EXPECT_EQ(a.reasonTotal(reason::kOpening, Asset::Coins), 540);
}

} // namespace
} // namespace velmora::server
