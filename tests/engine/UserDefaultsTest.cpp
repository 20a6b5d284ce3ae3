/*
 * Checks a small key-value store that keeps typed settings in a JSON file. Setters change the
 * values in memory, flush writes them out, and reload goes back to what the file holds. Most tests
 * therefore flush one store and open a second on the same path, so the value read must have come
 * from disk. The last two cover the shared store, which depends on the environment and on the
 * current client context.
 */
#include "engine/UserDefaults.h"

#include "engine/ClientContext.h"
#include "engine/FileUtils.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using engine::UserDefaults;
using velmora::test::TempDir;

class UserDefaultsTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string path = dir.file("UserDefault.json");
};

TEST_F(UserDefaultsTest, ValuesOfEachTypeSurviveAFlushAndAReload)
{
    {
        UserDefaults store(path);
        store.setBool("save", true);
        store.setBool("music", false);
        store.setInt("voice", 1);
        store.setInt("Password", 123456); // the private-room number
        store.setInt("beginTime_min", -5);
        store.setText("username", "player01");
        store.setText("nick", "玩家 & \"quoted\"\n");
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.hasUnflushedChanges());
    }
    UserDefaults again(path);
    EXPECT_TRUE(again.getBool("save"));
    // The fallback is the opposite of the stored value, so a lost key would show up as true.
    EXPECT_FALSE(again.getBool("music", true));
    EXPECT_EQ(again.getInt("voice"), 1);
    EXPECT_EQ(again.getInt("Password"), 123456);
    EXPECT_EQ(again.getInt("beginTime_min"), -5);
    EXPECT_EQ(again.getText("username"), "player01");
    EXPECT_EQ(again.getText("nick"), "玩家 & \"quoted\"\n");
}

TEST_F(UserDefaultsTest, MissingKeysAndOtherTypesGiveTheFallback)
{
    UserDefaults store(path);
    EXPECT_TRUE(store.getBool("music", true));
    EXPECT_EQ(store.getInt("gamePageIdx", 7), 7);
    EXPECT_EQ(store.getText("username", "none"), "none");
    store.setInt("flag", 1);
    EXPECT_FALSE(store.getBool("flag", false)) << "an integer is not a bool";
    EXPECT_EQ(store.getText("flag", "x"), "x");
}

TEST_F(UserDefaultsTest, OverwriteReplacesValueAndType)
{
    UserDefaults store(path);
    store.setInt("key", 1);
    store.setInt("key", 2);
    EXPECT_EQ(store.getInt("key"), 2);
    store.setText("key", "text now");
    // A key holds one value of one type: after setText the old integer 2 is gone and the fallback
    // comes back.
    EXPECT_EQ(store.getInt("key", -1), -1);
    EXPECT_EQ(store.getText("key"), "text now");
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(UserDefaults(path).getText("key"), "text now");
}

TEST_F(UserDefaultsTest, ReloadDropsUnflushedChanges)
{
    UserDefaults store(path);
    store.setText("username", "first");
    ASSERT_TRUE(store.flush());
    store.setText("username", "second");
    store.remove("username");
    EXPECT_FALSE(store.contains("username"));
    EXPECT_TRUE(store.reload());
    EXPECT_EQ(store.getText("username"), "first");
}

TEST_F(UserDefaultsTest, SettingTheSameValueWritesNothing)
{
    UserDefaults store(path);
    store.setBool("music", true);
    ASSERT_TRUE(store.flush());
    store.setBool("music", true);
    EXPECT_FALSE(store.hasUnflushedChanges());
}

// Damage is reported by reload returning false, while the constructor just starts empty. The next
// flush replaces the broken file.
TEST_F(UserDefaultsTest, DamagedFileGivesAnEmptyStoreThatCanBeRewritten)
{
    TempDir::write(path, "{ this is not json");
    UserDefaults store(path);
    EXPECT_FALSE(store.contains("username"));
    EXPECT_FALSE(store.reload());
    store.setText("username", "fresh");
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(UserDefaults(path).getText("username"), "fresh");
}

// A write that fails half way (here: the file-size limit of the process, which holds for root too) must leave the
// previous file byte for byte and no temporary file.
TEST_F(UserDefaultsTest, FailedFlushLeavesTheOldFileIntact)
{
    UserDefaults store(path);
    store.setText("username", "kept");
    ASSERT_TRUE(store.flush());
    const std::string before = TempDir::read(path);

    // 64 KiB is far above the 4096-byte limit set below, so the write starts and then fails part
    // way.
    store.setText("big", std::string(64 * 1024, 'x'));
    struct rlimit old
    {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing the process
    // Just the soft limit is lowered. With the hard limit unchanged, the process may raise it
    // again without special rights.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and the limit restored before it is checked, so the checks and their
    // output do not run under the small limit.
    const bool flushed = store.flush();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(flushed);
    EXPECT_EQ(TempDir::read(path), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"UserDefault.json"});
    EXPECT_TRUE(store.hasUnflushedChanges()) << "the values stay pending for the next flush";
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(UserDefaults(path).getText("big").size(), 64u * 1024u);
}

// The folder "gone" does not exist and flush does not create it for a path given by the caller.
TEST_F(UserDefaultsTest, FlushToAMissingFolderFails)
{
    UserDefaults store(dir.file("gone/UserDefault.json"));
    store.setBool("save", true);
    EXPECT_FALSE(store.flush());
}

TEST(UserDefaultsShared, LivesInTheUsersDataFolder)
{
    // The variable must point to the temporary folder before shared() is first used here, because
    // the store's path is derived from it.
    TempDir home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    EXPECT_EQ(UserDefaults::shared().path(), home.path() + "/velmora/UserDefault.json");
    UserDefaults::shared().setText("username", "shared");
    EXPECT_TRUE(UserDefaults::shared().flush());
    EXPECT_EQ(UserDefaults(home.path() + "/velmora/UserDefault.json").getText("username"), "shared");
    UserDefaults::shared().open({}); // detach from the folder that is about to go
    ::unsetenv("XDG_DATA_HOME");
}

TEST(UserDefaultsShared, AClientContextsStoreIsItsOwnAndInMemoryOnly)
{
    // While a Scope is alive, shared() returns that client's store. The inner scope switches to a
    // second client, whose missing key gives the fallback -1 instead of 123456.
    engine::ClientContext client;
    engine::ClientContext::Scope scope(client);
    UserDefaults& store = UserDefaults::shared();
    store.setInt("Password", 123456);
    EXPECT_EQ(store.getInt("Password"), 123456);
    EXPECT_TRUE(store.path().empty());
    EXPECT_FALSE(store.flush()) << "a client of a load driver writes no file";
    {
        engine::ClientContext other;
        engine::ClientContext::Scope otherScope(other);
        EXPECT_EQ(UserDefaults::shared().getInt("Password", -1), -1) << "another client sees none of it";
    }
}

} // namespace
