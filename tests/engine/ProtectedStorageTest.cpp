/*
 * Checks a store that keeps secrets in a file, and the process-wide store that a host can replace
 * with its own. Tests work in temporary folders: they write, read and erase through the store,
 * then look at the file itself for its mode and its text. The last test changes state shared by
 * the whole process, the installed store and XDG_DATA_HOME, so it resets both at its end.
 */
#include "engine/ProtectedStorage.h"

#include "base/QMLog.h"
#include "engine/FileSecretStore.h"
#include "engine/UserDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using engine::FileSecretStore;
using engine::ProtectedStorage;
using engine::SecretStore;
using engine::UserDefaults;
using velmora::test::LogCapture;
using velmora::test::TempDir;

constexpr const char* kSecret = "Sesame-9931-passw0rd";

mode_t modeOf(const std::string& path)
{
    struct stat st
    {};
    ::stat(path.c_str(), &st);
    // The mask drops the file-type bits: a regular file's 0100600 becomes 0600 and can be compared
    // directly.
    return st.st_mode & 0777;
}

TEST(FileSecretStore, StoresSecretsInAFileOnlyTheUserCanRead)
{
    TempDir dir;
    FileSecretStore store(dir.file("ProtectedStorage.json"));
    EXPECT_FALSE(store.readSecret("Password"));
    ASSERT_TRUE(store.writeSecret("Password", kSecret));
    EXPECT_EQ(modeOf(store.path()), 0600u);
    EXPECT_EQ(store.readSecret("Password").value_or(""), kSecret);
    ASSERT_TRUE(store.writeSecret("Password", "changed"));
    // A second store on the same path has to get the value from the file, so this shows that the
    // change reached the disk.
    EXPECT_EQ(FileSecretStore(store.path()).readSecret("Password").value_or(""), "changed");
    ASSERT_TRUE(store.eraseSecret("Password"));
    EXPECT_FALSE(store.readSecret("Password"));
    EXPECT_TRUE(store.eraseSecret("Password")) << "erasing what is not there succeeds";
}

TEST(FileSecretStore, LooseFileModeIsTightenedBeforeReading)
{
    TempDir dir;
    FileSecretStore store(dir.file("ProtectedStorage.json"));
    ASSERT_TRUE(store.writeSecret("Password", kSecret));
    // 0644 lets group and others read. The read below must still return the secret and also bring
    // the mode back to 0600.
    ASSERT_EQ(::chmod(store.path().c_str(), 0644), 0);
    EXPECT_EQ(store.readSecret("Password").value_or(""), kSecret);
    EXPECT_EQ(modeOf(store.path()), 0600u);
}

TEST(FileSecretStore, SecretStaysOutOfTheUserDefaultsAndOutOfTheLog)
{
    TempDir dir;
    LogCapture log;
    UserDefaults defaults(dir.file("UserDefault.json"));
    FileSecretStore secrets(dir.file("ProtectedStorage.json"));

    // What the login screen does on success: the account in the user defaults, the password in protected storage;
    // the user-default "Password" is the private-room number.
    defaults.setText("username", "player01");
    defaults.setBool("save", true);
    defaults.setInt("Password", 654321);
    ASSERT_TRUE(defaults.flush());
    ASSERT_TRUE(secrets.writeSecret("Password", kSecret));
    // Failures log too; they must not show the secret either.
    FileSecretStore nowhere(dir.file("missing/ProtectedStorage.json"));
    // Nothing creates the folder "missing", so the write has no place to put its file and must
    // report false.
    EXPECT_FALSE(nowhere.writeSecret("Password", kSecret));
    // The text lacks its closing quote and brace, so parsing fails while the secret stands in the
    // input, where an error message could quote it.
    TempDir::write(dir.file("damaged.json"), std::string("{\"Password\":\"") + kSecret); // cut short
    FileSecretStore damaged(dir.file("damaged.json"));
    EXPECT_FALSE(damaged.readSecret("Password"));

    EXPECT_EQ(TempDir::read(defaults.path()).find(kSecret), std::string::npos);
    // The same key holds a number here and the secret in the other file; neither may overwrite the
    // other.
    EXPECT_EQ(UserDefaults(defaults.path()).getInt("Password"), 654321);
    EXPECT_EQ(secrets.readSecret("Password").value_or(""), kSecret);
    const std::string secretFile = TempDir::read(secrets.path());
    EXPECT_EQ(secretFile.find("player01"), std::string::npos);
    EXPECT_EQ(secretFile.find("654321"), std::string::npos);
    const auto lines = log.lines();
    // With an empty log the loop below would check nothing and still pass.
    EXPECT_FALSE(lines.empty()) << "the failures above are logged";
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    }
}

// Answers one key with a text that the tests put in no file, so reading it back proves that the
// installed store was asked.
struct MemoryStore final : SecretStore
{
    std::optional<std::string> readSecret(std::string_view key) override
    {
        return key == "Password" ? std::optional<std::string>("from keystore") : std::nullopt;
    }
    bool writeSecret(std::string_view, std::string_view) override { return true; }
    bool eraseSecret(std::string_view) override { return true; }
};

TEST(ProtectedStorage, HostCanInstallItsKeyStoreAndTheDefaultIsAFileOfItsOwn)
{
    TempDir home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    EXPECT_EQ(ProtectedStorage::defaultPath(), home.path() + "/velmora/ProtectedStorage.json");

    ProtectedStorage::install(std::make_unique<MemoryStore>());
    EXPECT_EQ(ProtectedStorage::shared().readSecret("Password").value_or(""), "from keystore");

    ProtectedStorage::install(nullptr); // back to the file store on the data folder
    ASSERT_TRUE(ProtectedStorage::shared().writeSecret("Password", kSecret));
    EXPECT_EQ(modeOf(ProtectedStorage::defaultPath()), 0600u);
    // The test does not make this folder itself; it must come with the store, closed to other
    // users.
    EXPECT_EQ(modeOf(home.path() + "/velmora"), 0700u);
    ProtectedStorage::install(nullptr);
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
