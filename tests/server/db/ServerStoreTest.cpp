/*
 * Checks the account database: creation and lookup of accounts and guests, password verifiers,
 * round results, private rooms and the upgrade of older files. Most tests use a fresh database in
 * memory. Those about restarts, file permissions or old tables use a real file and close one store
 * before opening the next, since open() is where old data is brought up to date. Some read the
 * tables with SQL directly, to see what is really stored and not what the store reports.
 */
#include "server/db/ServerStore.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace velmora::server {
namespace {

const std::string kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";
constexpr PasswordCost kCost{1, 8 * 1024};

// Opens the store with a first notice, which the notice test expects to find; the other tests
// ignore it.
class ServerStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(store.open(":memory:", "welcome", error)) << error;
    }
    ServerStore store{kCost};
};

TEST_F(ServerStoreTest, AccountsStartAtTheFirstUserIdAndKeepTheirFields)
{
    std::int32_t id = 0;
    ASSERT_EQ(store.createAccount("alice", kDigest, 0, 500, 3, id), ServerStore::Created::Ok);
    // Ids start at 10000, and the first account created gets that number.
    EXPECT_EQ(id, 10000);
    const std::optional<Account> a = store.accountById(id);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->name, "alice");
    EXPECT_EQ(a->nick, "alice");
    EXPECT_EQ(a->money, 500);
    EXPECT_EQ(a->roomCards, 3);
    EXPECT_FALSE(a->guest);
    std::int32_t again = 0;
    // The name alone decides, even though password and balances are the same as before.
    EXPECT_EQ(store.createAccount("alice", kDigest, 0, 500, 3, again), ServerStore::Created::NameTaken);
}

TEST_F(ServerStoreTest, TheDigestIsNotStoredOnlyAVerifierIs)
{
    std::int32_t id = 0;
    ASSERT_EQ(store.createAccount("bob", kDigest, 0, 0, 0, id), ServerStore::Created::Ok);
    EXPECT_TRUE(store.checkPassword(id, kDigest));
    EXPECT_FALSE(store.checkPassword(id, "5f4b8f6bd4e0a74acfc348f41d3545ef"));
    // The parameter ?1 appears three times but is bound once. instr() finds the digest anywhere
    // inside a column, so a digest stored with something around it would be counted as well.
    Statement s = store.database().prepare("SELECT COUNT(*) FROM accounts WHERE instr(pass_hash, ?1) > 0 OR "
                                           "instr(pass_salt, ?1) > 0 OR instr(name, ?1) > 0");
    s.bind(1, std::string_view(kDigest));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), 0);
}

TEST_F(ServerStoreTest, AGuestIsFoundAgainByItsSerialWhichIsNotStored)
{
    const std::string serial = "4f1c9a0e27b3d85c6a1e0f92b7c4d3a8";
    const auto first = store.guest(serial, 100, 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->first.guest);
    // A guest's name contains its own id, which makes it different for each guest.
    EXPECT_EQ(first->first.name, "游客" + std::to_string(first->first.id));
    const auto again = store.guest(serial, 100, 1);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->first.id, first->first.id);
    EXPECT_NE(again->second, first->second) << "a new secret each time";
    // Asking for the guest again replaced its password, so the secret handed out before no longer
    // works and only the latest does.
    EXPECT_FALSE(store.checkPassword(first->first.id, first->second));
    EXPECT_TRUE(store.checkPassword(first->first.id, again->second));
    const auto other = store.guest("another-installation", 100, 1);
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(other->first.id, first->first.id);
    // The serial is the guest's credential: the database keeps only its hash.
    Statement s = store.database().prepare("SELECT COUNT(*) FROM accounts WHERE instr(guest_serial, ?1) > 0");
    s.bind(1, std::string_view(serial));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), 0);
}

TEST_F(ServerStoreTest, QuotesAndSqlInTextsAreValuesNotStatements)
{
    // Would end a quoted text and start a second statement if it were pasted into the SQL. It has
    // to come back unchanged as a name.
    const std::string name = "x'); DELETE FROM accounts; --\"";
    std::int32_t id = 0;
    ASSERT_EQ(store.createAccount("keep", kDigest, 0, 0, 0, id), ServerStore::Created::Ok);
    ASSERT_EQ(store.createAccount(name, kDigest, 0, 0, 0, id), ServerStore::Created::Ok);
    ASSERT_TRUE(store.accountByName(name).has_value());
    EXPECT_EQ(store.accountByName(name)->name, name);
    // The other account is still there, so the DELETE inside the name did not run.
    EXPECT_TRUE(store.accountByName("keep").has_value());
    // Finding an "x" would mean that the name had been cut off at its quote.
    EXPECT_FALSE(store.accountByName("x").has_value());
}

TEST_F(ServerStoreTest, RoundsAndRoomCardsUpdateTheAccount)
{
    std::int32_t id = 0;
    ASSERT_EQ(store.createAccount("carol", kDigest, 0, 100, 2, id), ServerStore::Created::Ok);
    RoundOutcome o;
    o.moneyDelta = -30;
    o.pointsDelta = -3;
    o.loss = true;
    // Returns the change actually made to the money: 100 coins cover the loss of 30 in full, which
    // leaves 70.
    ASSERT_EQ(store.applyRound(id, o, "round:1"), -30);
    EXPECT_EQ(store.spendRoomCards(id, 5, "room_cards:1"), 2); // never below zero
    const std::optional<Account> a = store.accountById(id);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->money, 70);
    EXPECT_EQ(a->points, -3);
    EXPECT_EQ(a->losses, 1u);
    EXPECT_EQ(a->roomCards, 0);
}

TEST_F(ServerStoreTest, PrivateRoomsLeftOpenAreAbortedAtTheNextStart)
{
    const std::string path = ::testing::TempDir() + "/velmora-store-test.sqlite3";
    // The path is the same on each run, so a file left by a run that broke off must go first.
    std::remove(path.c_str());
    std::int64_t room = 0;
    {
        // This store goes away with the room still open, as when a server stops in the middle of a
        // game.
        ServerStore first(kCost);
        std::string error;
        ASSERT_TRUE(first.open(path, "", error)) << error;
        room = first.createPrivateRoom(123456, 10000, 8, 0, 1);
        ASSERT_GT(room, 0);
        ASSERT_TRUE(first.addRoundRecord(room, 1, 2, 0x0001, {-5, -5, 15, -5}));
        EXPECT_EQ(first.roundRecordCount(room), 1);
    }
    ServerStore second(kCost);
    std::string error;
    ASSERT_TRUE(second.open(path, "", error)) << error;
    Statement s = second.database().prepare("SELECT state FROM private_rooms WHERE id = ?1");
    s.bind(1, room);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "aborted");
    // Aborting changes the state of the room but keeps the rounds already played.
    EXPECT_EQ(second.roundRecordCount(room), 1);
    std::remove(path.c_str());
}

TEST_F(ServerStoreTest, TheFirstNoticeIsSeededOnce)
{
    const std::vector<Notice> all = store.notices(-1);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].content, "welcome");
    EXPECT_EQ(all[0].added.size(), 19u);
}

// A PBKDF2 verifier of an earlier version, as its columns hold it: "password" with the salt "salt", 4096 rounds.
void storeLegacyVerifier(ServerStore& store, std::int32_t id)
{
    // Overwrites the columns directly, because the store itself creates only the current form. The
    // salt is cast to a BLOB to match how the column is otherwise filled.
    Statement s = store.database().prepare(
        "UPDATE accounts SET pass_salt = CAST('salt' AS BLOB), pass_rounds = 4096, "
        "pass_hash = x'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a' WHERE id = ?1");
    s.bind(1, static_cast<std::int64_t>(id));
    // A failed ASSERT leaves only this helper and not the calling test, which would then stop at
    // its own check for a legacy verifier.
    ASSERT_TRUE(s.run());
}

TEST_F(ServerStoreTest, AnOldVerifierIsCheckedAndReplacedOnlyWhileItIsStillTheStoredOne)
{
    std::int32_t id = 0;
    ASSERT_EQ(store.createAccount("carol", kDigest, 0, 0, 0, id), ServerStore::Created::Ok);
    const std::optional<PasswordVerifier> fresh = store.verifierOf(id);
    ASSERT_TRUE(fresh && !fresh->legacy());
    // Looking for the prefix at position 0 only is a test for "starts with".
    EXPECT_EQ(fresh->encoded.rfind("$argon2id$", 0), 0u);

    storeLegacyVerifier(store, id);
    const std::optional<PasswordVerifier> old = store.verifierOf(id);
    ASSERT_TRUE(old && old->legacy());
    EXPECT_EQ(old->legacyIterations, 4096);
    // The old verifier was made from the word itself, so the word is passed here in place of a
    // digest.
    EXPECT_TRUE(store.checkPassword(id, "password"));

    const PasswordVerifier made = PasswordHash::make("password", kCost);
    // The replacement names the verifier it expects to find. The stored one has changed since
    // "fresh" was read, so the call is refused; otherwise a hash worked out from outdated data
    // could overwrite a newer password.
    EXPECT_FALSE(store.replaceVerifier(id, *fresh, made)) << "not the stored verifier: nothing changes";
    EXPECT_TRUE(store.verifierOf(id)->legacy());
    EXPECT_TRUE(store.replaceVerifier(id, *old, made));
    EXPECT_EQ(store.verifierOf(id), made);
    EXPECT_TRUE(store.checkPassword(id, "password"));
    // "old" was the stored verifier until the replacement above, so using it a second time fails.
    EXPECT_FALSE(store.replaceVerifier(id, *old, PasswordHash::make("other", kCost))) << "replaced once only";
}

TEST(ServerStoreFile, TheFolderAndTheFileAreTheOwnersOnly)
{
    velmora::test::TempDir dir;
    // Neither of the two folders exists yet, so open() has to create both, each with access for
    // its owner only.
    const std::string path = dir.file("data/velmora/server.sqlite3");
    {
        ServerStore store(kCost);
        std::string error;
        ASSERT_TRUE(store.open(path, "", error)) << error;
    }
    struct stat st
    {};
    ASSERT_EQ(::stat(dir.file("data").c_str(), &st), 0);
    // The mask drops the file type bits, which stat() returns in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(dir.file("data/velmora").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file of an earlier version that others could read is closed to them at the next start.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        // Opening is enough to narrow the 0644 set above to 0600; nothing has to be written by the
        // test.
        ServerStore store(kCost);
        std::string error;
        ASSERT_TRUE(store.open(path, "", error)) << error;
    }
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A database of an earlier version, without name keys, where two look-alike names were both registered: both keep
// their accounts (each found by its name as typed), and no new look-alike can be added.
TEST(ServerStoreFile, AnOldDatabaseGetsNameKeysAndKeepsBothLookAlikes)
{
    velmora::test::TempDir dir;
    const std::string path = dir.file("old.sqlite3");
    {
        // Uses the bare Database, because ServerStore would create the current tables and there
        // would be nothing left to upgrade.
        Database old;
        std::string error;
        ASSERT_TRUE(old.open(path, error)) << error;
        ASSERT_TRUE(old.exec("CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
                             "pass_salt BLOB NOT NULL, pass_rounds INTEGER NOT NULL, pass_hash BLOB NOT NULL, "
                             "guest_serial TEXT UNIQUE, nick TEXT NOT NULL, male INTEGER NOT NULL DEFAULT 1, "
                             "money INTEGER NOT NULL DEFAULT 0, bank INTEGER NOT NULL DEFAULT 0, "
                             "points INTEGER NOT NULL DEFAULT 0, room_cards INTEGER NOT NULL DEFAULT 0, "
                             "wins INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0, "
                             "draws INTEGER NOT NULL DEFAULT 0, cuts INTEGER NOT NULL DEFAULT 0, "
                             "agent INTEGER NOT NULL DEFAULT 0, head_image TEXT NOT NULL DEFAULT '', "
                             "created INTEGER NOT NULL)"));
        // The second name is written in full-width letters. The UNIQUE column sees two different
        // texts, although both lead to the same name key.
        ASSERT_TRUE(old.exec("INSERT INTO accounts (id, name, pass_salt, pass_rounds, pass_hash, nick, created) "
                             "VALUES (10000, 'dup', x'00', 1, x'00', 'dup', 0), "
                             "(10001, 'ｄｕｐ', x'00', 1, x'00', 'ｄｕｐ', 0)"));
    }
    ServerStore store(kCost);
    std::string error;
    ASSERT_TRUE(store.open(path, "", error)) << error;
    EXPECT_EQ(store.accountByName("dup")->id, 10000);
    // Only one account can hold the shared key, and 10000 has it. The exact name must therefore be
    // tried before the key, or 10001 could not be reached any more.
    EXPECT_EQ(store.accountByName("ｄｕｐ")->id, 10001) << "the older look-alike is still found as typed";
    EXPECT_EQ(store.accountByName(" dup")->id, 10000) << "a new form finds the account that has the key";
    std::int32_t id = 0;
    // The trailing space disappears in the key, so this name collides with "dup".
    EXPECT_EQ(store.createAccount("dup ", kDigest, 0, 0, 0, id), ServerStore::Created::NameTaken);
    EXPECT_EQ(store.createAccount("ｄｕｐ2", kDigest, 0, 0, 0, id), ServerStore::Created::Ok);
    // The full-width form came first this time and holds the key, so the plain form is refused:
    // the rule works in both directions.
    EXPECT_EQ(store.createAccount("dup2", kDigest, 0, 0, 0, id), ServerStore::Created::NameTaken);
}

} // namespace
} // namespace velmora::server
