/*
 * Checks PlatformConfig and the QM functions that hand out connection settings. The instance part
 * is a set of fields in a singleton that keeps its values until destroyInstance(). The address
 * builders are static and combine a configured host with a fixed path, so their tests change the
 * environment, call reload() and then build. The last tests read the connection values by way of
 * the same settings and turn the platform host into a numeric address.
 */
#include "common/config/PlatformConfig.h"

#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "tests/support/SettingsEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QM::PlatformConfig;

// The singleton outlives a test, so it is destroyed after each one; otherwise the values set by
// one test would show up where the next expects defaults.
class PlatformConfigFields : public ::testing::Test
{
protected:
    void TearDown() override { PlatformConfig::destroyInstance(); }
};

TEST_F(PlatformConfigFields, StartWithTheirDefaults)
{
    PlatformConfig* config = PlatformConfig::getInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config, PlatformConfig::getInstance()) << "one instance per process";
    EXPECT_EQ(config->getAppKey(), "");
    EXPECT_EQ(config->getAppId(), 1);
    EXPECT_EQ(config->getGameLogo(), "");
    EXPECT_EQ(config->getSplashLogo(), "");
    EXPECT_EQ(config->getGameDesignSize(), PlatformConfig::Size(1280.0f, 720.0f));
    EXPECT_EQ(config->getPlatformDesignSize(), PlatformConfig::Size(1280.0f, 720.0f));
    EXPECT_EQ(config->getAccountType(), 0);
    EXPECT_EQ(config->getDownloadPlistUrl(), "");
    EXPECT_FALSE(config->getIsStartFromPC());
}

TEST_F(PlatformConfigFields, SettersCopyInAndDestroyInstanceStartsAgain)
{
    PlatformConfig* config = PlatformConfig::getInstance();
    std::string key = "rariruzezi";
    config->setAppKey(key);
    // Changing the source string after the call shows that the setter took a copy: the getter
    // below still has to return the old text.
    key = "changed";
    config->setAppId(7);
    config->setGameLogo("platform/game_logo.png");
    config->setSplashLogo("platform/logo.png");
    config->setGameDesignSize({1280.0f, 800.0f});
    config->setPlatformDesignSize({1024.0f, 768.0f});
    config->setAccountType(static_cast<PlatformConfig::ACCOUNT_TYPE>(2));
    config->setDownloadPlistUrl("https://example.invalid/app.plist");
    config->setIsStartFromPC(true);

    EXPECT_EQ(config->getAppKey(), "rariruzezi");
    EXPECT_EQ(config->getAppId(), 7);
    EXPECT_EQ(config->getGameLogo(), "platform/game_logo.png");
    EXPECT_EQ(config->getSplashLogo(), "platform/logo.png");
    EXPECT_EQ(config->getGameDesignSize(), PlatformConfig::Size(1280.0f, 800.0f));
    EXPECT_EQ(config->getPlatformDesignSize(), PlatformConfig::Size(1024.0f, 768.0f));
    EXPECT_EQ(config->getAccountType(), 2);
    EXPECT_EQ(config->getDownloadPlistUrl(), "https://example.invalid/app.plist");
    EXPECT_TRUE(config->getIsStartFromPC());

    // `config` must not be used after this call. The checks below fetch the instance again and
    // find the defaults, "" and 1, in place of the values set above.
    PlatformConfig::destroyInstance();
    EXPECT_EQ(PlatformConfig::getInstance()->getAppKey(), "");
    EXPECT_EQ(PlatformConfig::getInstance()->getAppId(), 1);
}

class PlatformAddresses : public velmora::test::SettingsEnvironment
{
protected:
    void SetUp() override
    {
        SettingsEnvironment::SetUp();
        // Distinct hosts, so a builder that takes the wrong one shows.
        setEnv("VELMORA_WEB_HOST", "web.example");
        // The mixed case and the port have to come out unchanged in the expected addresses: the
        // host is neither lower-cased nor cut at the colon.
        setEnv("VELMORA_API_HOST", "Api.Example:8080");
        // A change of the hosts is followed by reload() in each test of this fixture, before an
        // address is built.
        reload();
    }
};

// `build` takes no arguments, so builders that need one are wrapped in a lambda that supplies it.
// `name` only labels a failure.
struct BuilderCase
{
    const char* name;
    std::function<std::string()> build;
    std::string expected;
};

TEST_F(PlatformAddresses, EveryBuilderGivesItsExactAddress)
{
    // The comparison is exact, and the rows differ in small ways that matter:
    // "/Public/XmlHttpUser.aspx?" and "/public/xmlhttpuser.aspx?" differ in letter case, and some
    // addresses end in "?" while others do not. Bringing them into one style would break rows of
    // this table.
    const std::vector<BuilderCase> cases = {
        {"getAppInfoUrl", PlatformConfig::getAppInfoUrl, "http://web.example/Public/AppInfo.ashx"},
        {"getPromoterUrl", PlatformConfig::getPromoterUrl, "http://Api.Example:8080/api/tuiguang/Tuigung.ashx"},
        {"getNoticeUrl", PlatformConfig::getNoticeUrl, "http://Api.Example:8080/Public/XmlHttpUser.aspx?"},
        {"getGoodsListUrl", [] { return PlatformConfig::getGoodsListUrl("rariruzezi-android"); },
         "http://Api.Example:8080/public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=rariruzezi-android"},
        {"getOrderUrl", PlatformConfig::getOrderUrl, "http://Api.Example:8080/public/xmlhttpuser.aspx?"},
        {"getUserProps", PlatformConfig::getUserProps, "http://Api.Example:8080/public/xmlhttpuser.aspx?"},
        {"getWXUserOpenRoom", PlatformConfig::getWXUserOpenRoom, "http://Api.Example:8080/public/xmlhttpuser.aspx?"},
        {"getWXUserEnterOpenRoom", PlatformConfig::getWXUserEnterOpenRoom,
         "http://Api.Example:8080/public/xmlhttpuser.aspx?"},
        {"getWXIsUserInRoom", PlatformConfig::getWXIsUserInRoom, "http://Api.Example:8080/public/xmlhttpuser.aspx?"},
        {"getPrizeUrl", PlatformConfig::getPrizeUrl, "http://Api.Example:8080/public/prizedata.ashx?"},
        {"getPayCallbackUrl_iOS", PlatformConfig::getPayCallbackUrl_iOS,
         "http://Api.Example:8080/public/xmlhttpuser.aspx"},
        {"getRecordUrl", PlatformConfig::getRecordUrl, "http://Api.Example:8080/Public/xmlhttpuser.aspx"},
        {"getProtocolUrl", PlatformConfig::getProtocolUrl, "http://web.example/xy/Protocol.aspx"},
        {"getEditUrl", PlatformConfig::getEditUrl, "http://Api.Example:8080/public/auditconfig.ashx"},
        {"getShareUrl", [] { return PlatformConfig::getShareUrl(10086); },
         "http://web.example/download/download2.aspx?id=10086"},
        {"getOnlineInstallUrl_iOS", [] { return PlatformConfig::getOnlineInstallUrl_iOS("https://x.example/a.plist"); },
         "itms-services://?action=download-manifest&url=https://x.example/a.plist"},
        {"buildHttp", [] { return PlatformConfig::buildHttp("h", "/p?q"); }, "http://h/p?q"},
        {"buildHttps", [] { return PlatformConfig::buildHttps("h", "/p?q"); }, "https://h/p?q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.build(), c.expected) << c.name;
    }
}

TEST_F(PlatformAddresses, EdgesOfTheShareAndInstallAddresses)
{
    const std::string share = PlatformConfig::getShareUrl(0);
    // Looks at the last four characters only: an id of 0 is written out as a digit and not left
    // off as if it were missing.
    EXPECT_EQ(share.substr(share.size() - 4), "id=0");
    EXPECT_EQ(PlatformConfig::getShareUrl(-3), "http://web.example/download/download2.aspx?id=-3");
    // An empty address is no error here; the fixed part is returned with nothing after "url=".
    EXPECT_EQ(PlatformConfig::getOnlineInstallUrl_iOS(""), "itms-services://?action=download-manifest&url=");
}

TEST_F(PlatformAddresses, ProductNameCannotAddQueryParameters)
{
    // "&" becomes %26, "=" becomes %3d and the space becomes "+", so the whole text stays the
    // value of GameType. Unencoded, GameType would end at "a" and a second parameter named b would
    // follow.
    EXPECT_EQ(PlatformConfig::getGoodsListUrl("a&b=c d"),
              "http://Api.Example:8080/public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=a%26b%3dc+d");
}

TEST_F(PlatformAddresses, BuildersFollowAReloadOfTheSettings)
{
    // Only the web host changes; the API host keeps the value from SetUp, which the last check
    // confirms.
    setEnv("VELMORA_WEB_HOST", "10.0.0.9:81");
    reload();
    EXPECT_EQ(PlatformConfig::getProtocolUrl(), "http://10.0.0.9:81/xy/Protocol.aspx");
    EXPECT_EQ(QM::getWebServerUrl(), "10.0.0.9:81");
    EXPECT_EQ(QM::getAPIServerUrl(), "Api.Example:8080");
}

TEST_F(PlatformAddresses, DefaultHostsAreTheLoopback)
{
    ::unsetenv("VELMORA_WEB_HOST");
    ::unsetenv("VELMORA_API_HOST");
    reload();
    EXPECT_EQ(PlatformConfig::getAppInfoUrl(), "http://127.0.0.1/Public/AppInfo.ashx");
    EXPECT_EQ(PlatformConfig::getEditUrl(), "http://127.0.0.1/public/auditconfig.ashx");
}

// Adds nothing to the base; it gives the tests a suite name of their own.
class ConnectionSettings : public velmora::test::SettingsEnvironment
{};

TEST_F(ConnectionSettings, ComeFromTheDeploymentSettings)
{
    // Nothing has been set yet, so this first block sees the defaults.
    EXPECT_EQ(QM::getPlatformServerPort(), 3016);
    EXPECT_EQ(QM::getSecrectKey(), QM::QMSettings::kDefaultHandshakeKey);
    EXPECT_EQ(QM::getCheckDivisor(), QM::QMSettings::kDefaultCheckDivisor);
    EXPECT_EQ(QM::getClientToken().size(), 121u);
    EXPECT_EQ(QM::getClientFixed(), QM::QMSettings::kDefaultClientFixed);
    EXPECT_LE(QM::getXXTEA_KEY().size(), 19u);

    // The handshake key lies far outside the 32-bit range, so it would not survive a narrowing on
    // its way through. The resource key is five groups of three characters and four dashes, 19 in
    // all, which is the longest length accepted.
    writeSettingsFile(R"({"platform_port": 13016, "handshake_key": -1234567890123, "check_divisor": 29,
                          "client_fixed": 77, "resource_key": "k19-k19-k19-k19-k19"})");
    // The token comes from the environment and the other values from the file, so one reload() has
    // to merge both sources.
    setEnv("VELMORA_CLIENT_TOKEN", std::string(121, 'z'));
    reload();
    EXPECT_EQ(QM::getPlatformServerPort(), 13016);
    EXPECT_EQ(QM::getSecrectKey(), -1234567890123);
    EXPECT_EQ(QM::getCheckDivisor(), 29);
    EXPECT_EQ(QM::getClientToken(), std::string(121, 'z'));
    EXPECT_EQ(QM::getClientFixed(), 77);
    EXPECT_EQ(QM::getXXTEA_KEY(), "k19-k19-k19-k19-k19");
}

// `name` becomes the last part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct AddressCase
{
    const char* name;
    std::string host;
    std::string expected;
};

// WithParamInterface is used because SettingsEnvironment already brings in ::testing::Test;
// TestWithParam would add that base a second time.
class PlatformServerAddress : public velmora::test::SettingsEnvironment,
                              public ::testing::WithParamInterface<AddressCase>
{};

TEST_P(PlatformServerAddress, ResolvesTheConfiguredHost)
{
    std::vector<std::string> lines;
    QM::QMLog::setSink([&](QM::QMLog::Level, const std::string& line) { lines.push_back(line); });
    setEnv("VELMORA_PLATFORM_HOST", GetParam().host);
    reload();
    // A numeric address comes back as it was given, IPv6 included. A name that cannot be resolved
    // gives an empty string, which a caller has to check for.
    const std::string address = QM::getPlatformServerAddress();
    // The sink writes into a local vector, so it is removed before the function can return.
    QM::QMLog::setSink({});
    EXPECT_EQ(address, GetParam().expected);
    // This holds for the failed lookup too: whatever is logged about it must not name the host.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(GetParam().host), std::string::npos) << "the host stays out of the log: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, PlatformServerAddress,
                         ::testing::Values(AddressCase{"NumericIPv4Unchanged", "127.0.0.1", "127.0.0.1"},
                                           AddressCase{"OtherNumericIPv4Unchanged", "10.20.30.40", "10.20.30.40"},
                                           AddressCase{"NumericIPv6Unchanged", "::1", "::1"},
                                           // The ".invalid" top-level domain never resolves.
                                           AddressCase{"UnresolvableNameGivesEmpty", "velmora-no-such-host.invalid",
                                                       ""}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
