// The web API's calls of the lobby's screens against a real server: the social login of the test identity, the
// version check with its package (SHA-256 and size, the file served), the feature switches and the generated head
// pictures.

#include "server/web/LobbyWeb.h"

#include "server/core/PasswordHash.h"
#include "server/web/HeadPicture.h"

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velmora::server::test {
namespace {

namespace fs = std::filesystem;

// Gives every test its own package file and lobby settings with known values, which the tests then
// expect back from the web API. Two kinds of client are offered: web() parses answers as JSON,
// raw() leaves the bytes as they came.
class LobbyWebTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("velmora-lobbyweb-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        package_ = folder_ / "velmora-2.0.0.apk";
        // Writes 70003 bytes, 70000 times the same letter and then three others. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before its
        // path goes into the settings.
        std::ofstream(package_, std::ios::binary) << std::string(70000, 'p') << "end";
        c.lobby.clientVersion = "2.0.0";
        c.lobby.packagePath = package_.string();
        // Expected back as AutoLaunch in the version check.
        c.lobby.updateForced = true;
        c.lobby.manifestUrl = "https://example.invalid/manifest.plist";
        c.lobby.socialCode = "code-of-the-test-identity";
        c.lobby.socialName = "wxtester01";
        c.lobby.transferSwitch = false;
    }
    void TearDown() override
    {
        // The base class goes first, so the package is still on disk while the fixture is being
        // taken down.
        ServerFixture::TearDown();
        fs::remove_all(folder_);
    }
    WebTestClient web() { return WebTestClient(server_->ports().web); }
    httplib::Client raw() { return httplib::Client("127.0.0.1", server_->ports().web); }

    fs::path folder_;
    fs::path package_;
};

// Follows the secret from the web API to the platform: a wrong code yields no account, the right
// one yields a digest that logs in, and a repeated social login replaces that digest.
TEST_F(LobbyWebTest, TheTestIdentitysCodeLogsInAndAnyOtherIsRefused)
{
    WebTestClient w = web();
    const WebAnswer wrong = w.get("/public/xmlhttpuser.aspx?type=WeLogin&code=guess&orderNum=dy06714290");
    // A refusal is still a 200 answer with a JSON object; the code member tells success from
    // failure. This has to be an ASSERT, because the next line reads a member that exists only in
    // an object.
    ASSERT_TRUE(wrong.ok());
    EXPECT_EQ(wrong.json["code"].GetInt(), 0);
    EXPECT_FALSE(wrong.text("msg").empty());
    EXPECT_FALSE(wrong.json.HasMember("username"));

    const WebAnswer first =
        w.get("/public/xmlhttpuser.aspx?type=WeLogin&code=code-of-the-test-identity&orderNum=dy06714290");
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.json["code"].GetInt(), 1);
    EXPECT_EQ(first.text("username"), "wxtester01");
    // Kept to the end of the test, where it serves as the outdated secret.
    const std::string pwd = first.text("pwd");
    EXPECT_TRUE(PasswordHash::isDigestText(pwd)) << "the client logs in with it as a digest";

    // The account logs in on the platform with the name and the digest the web API gave.
    auto platform = platformClient();
    ASSERT_TRUE(platform->handshaken());
    platform->sendRecord(100, 1, loginRequest("wxtester01", pwd));
    const std::optional<Message> login = platform->waitFor(100, 5);
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->handleCode(), 1u);

    // A second social login gives a new secret; the old one no longer opens the account.
    const WebAnswer second =
        w.get("/public/xmlhttpuser.aspx?type=WeLogin&code=code-of-the-test-identity&orderNum=dy06714290");
    ASSERT_EQ(second.json["code"].GetInt(), 1);
    EXPECT_NE(second.text("pwd"), pwd);
    // A fresh connection is used, so the earlier successful login on the first one cannot
    // influence this result.
    auto again = platformClient();
    again->sendRecord(100, 1, loginRequest("wxtester01", pwd));
    const std::optional<Message> refused = again->waitFor(100, 5);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->handleCode(), 1u);
}

// Compares what the version check announces with what the download really delivers, then makes
// sure that nothing else can be fetched or offered.
TEST_F(LobbyWebTest, TheVersionCheckPublishesThePackageWithItsDigestAndSizeAndServesIt)
{
    WebTestClient w = web();
    const WebAnswer info = w.post("/Public/AppInfo.ashx", "action=GetInfoByKey&key=rariruzezi");
    ASSERT_TRUE(info.ok());
    ASSERT_TRUE(info.json["content"].IsArray());
    ASSERT_EQ(info.json["content"].Size(), 1u);
    const auto& c = info.json["content"][0];
    EXPECT_EQ(std::string(c["AndroidVersion"].GetString()), "2.0.0");
    EXPECT_TRUE(c["AutoLaunch"].IsTrue());
    EXPECT_EQ(std::string(c["PlistUrl"].GetString()), "https://example.invalid/manifest.plist");
    EXPECT_EQ(c["id"].GetInt(), 1);
    const std::string address = c["AndroidName"].GetString();
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server_->ports().web) + "/download/";
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the address begins with the prefix and npos otherwise.
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    EXPECT_EQ(address.substr(prefix.size()), "velmora-2.0.0.apk");

    auto client = raw();
    const auto got = client.Get("/download/velmora-2.0.0.apk");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    // Both sides should be 70003, the length written in configure().
    EXPECT_EQ(got->body.size(), c["Size"].GetUint64());
    // The digest is computed again from the received bytes, so a file damaged on its way would
    // fail even with the right size.
    EXPECT_EQ(PasswordHash::sha256Hex(got->body), c["Sha256"].GetString());

    // Only the published file: no other name, no path outside.
    for (const char* other : {"/download/other.apk", "/download/../server.sqlite3", "/download/"}) {
        const auto refused = client.Get(other);
        // Checks that an answer came at all; a dropped connection does not count as a refusal.
        ASSERT_TRUE(refused) << other;
        EXPECT_EQ(refused->status, 404) << other;
    }
    // Another application's key gets nothing to install.
    const WebAnswer otherKey = w.post("/Public/AppInfo.ashx", "action=GetInfoByKey&key=someone-else");
    ASSERT_TRUE(otherKey.ok());
    // The answer keeps its shape: content is still there, but as an empty list.
    EXPECT_EQ(otherKey.json["content"].Size(), 0u);
}

TEST_F(LobbyWebTest, FeatureSwitchesCarryTheTransferSwitch)
{
    const WebAnswer module = web().post("/public/auditconfig.ashx", "action=GetConfigByKey");
    ASSERT_TRUE(module.ok());
    // Without this flag the test would also pass if the list had no transfer entry, since the
    // check inside the loop would never run.
    bool found = false;
    for (const auto& m : module.json["content"].GetArray()) {
        if (std::string(m["AttrKey"].GetString()) == "transfer") {
            found = true;
            EXPECT_TRUE(m["AdrOpen"].IsFalse()) << "the settings turned it off";
        }
    }
    EXPECT_TRUE(found);
}

// Takes the address from the API, fetches the picture from it and compares the bytes with a direct
// call of the generator.
TEST_F(LobbyWebTest, EveryPlayerHasAHeadPictureTheWebServerServes)
{
    Player p = makePlayer("headed");
    const WebAnswer head = web().post("/public/xmlhttpuser.aspx?", "type=GetHeadImg&uid=" + std::to_string(p.id));
    ASSERT_TRUE(head.ok());
    // The result code is a string here, not a number as in the login answer.
    EXPECT_EQ(head.text("rs"), "1");
    const std::string address = head.text("HeadImg");
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server_->ports().web);
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;

    auto client = raw();
    // Cutting off the prefix leaves the path, which is what the client expects, as it already
    // holds host and port.
    const auto picture = client.Get(address.substr(prefix.size()).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // These eight bytes are the signature that opens every PNG file.
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Byte equality holds only while the generator depends on nothing but its arguments; a time
    // stamp or random value in the picture would break it.
    EXPECT_EQ(picture->body, HeadPicture::png(p.id, true)) << "the same head every time";
    EXPECT_NE(HeadPicture::png(p.id, true), HeadPicture::png(p.id + 1, true)) << "heads differ from player to player";

    // Covers a large number, a name that is not a number, a missing extension and a negative
    // number; all of them must end in 404.
    for (const char* bad : {"/head/999999.png", "/head/abc.png", "/head/7", "/head/-3.png"}) {
        const auto refused = client.Get(bad);
        ASSERT_TRUE(refused) << bad;
        EXPECT_EQ(refused->status, 404) << bad;
    }
}

} // namespace
} // namespace velmora::server::test
