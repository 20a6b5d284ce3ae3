/*
 * Checks how QMSettings picks each value: the environment first, then the JSON settings file, then
 * a built-in default. A test sets variables or writes a file, calls reload() and reads the value
 * back through the singleton, while the fixture collects the log. A table of accessors turns each
 * setting into text, so the tables for precedence and for invalid values can treat numbers and
 * strings alike. Further tests cover broken files, where the file is looked for, secrets in the
 * log, reads from other threads during reloads, and the generic getters.
 */
#include "common/config/QMSettings.h"

#include "base/QMLog.h"
#include "tests/support/SettingsEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using QM::QMLog;
using QM::QMSettings;

QMSettings& settings()
{
    return QMSettings::getInstance();
}

// Captures the log lines of a test.
class SettingsTest : public velmora::test::SettingsEnvironment
{
protected:
    void SetUp() override
    {
        SettingsEnvironment::SetUp();
        // Installed after the base has set up, so lines_ holds nothing that was logged during that
        // step.
        QMLog::setSink([this](QMLog::Level level, const std::string& line) { lines_.emplace_back(level, line); });
    }
    void TearDown() override
    {
        // The sink captures `this` and is removed first, so nothing logged while the base tears
        // down is added to lines_.
        QMLog::setSink({});
        SettingsEnvironment::TearDown();
    }
    // Keeps the order of the log and leaves each line whole, with its closing newline, so expected
    // texts have to end in "\n" as well.
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> result;
        for (const auto& [level, line] : lines_) {
            if (level == QMLog::Warning) {
                result.push_back(line);
            }
        }
        return result;
    }
    std::vector<std::pair<QMLog::Level, std::string>> lines_;
};

// One setting as text, whatever its type, so that one table covers them all.
struct Accessor
{
    // Used both to look up the row in accessorFor() and as the first part of the test names, so it
    // has to be unique and free of spaces or punctuation.
    const char* label;
    QMSettings::Name name;
    // Goes to the singleton when it is called, so it returns what the last reload() left, not what
    // held when the table was built.
    std::function<std::string()> read;
    std::string defaultValue;
};

const std::string kToken121(121, 'T');
// 60 + 3 + 58 = 121 characters, the length a token must have. The space and "~" are the first and
// last printable ASCII characters, so both ends of that range have to be accepted.
const std::string kOtherToken121 = std::string(60, 'a') + "~ !" + std::string(58, 'Z');

// A setting added here also needs a row in precedenceCases() to have its sources checked. Numbers
// go through std::to_string, so the expected text must be in plain decimal form: no plus sign, no
// leading zeros.
std::vector<Accessor> accessors()
{
    return {
        {"PlatformHost", QMSettings::kPlatformHost, [] { return settings().platformHost(); }, "127.0.0.1"},
        {"PlatformPort", QMSettings::kPlatformPort, [] { return std::to_string(settings().platformPort()); }, "3016"},
        {"WebHost", QMSettings::kWebHost, [] { return settings().webHost(); }, "127.0.0.1"},
        {"ApiHost", QMSettings::kApiHost, [] { return settings().apiHost(); }, "127.0.0.1"},
        {"HandshakeKey", QMSettings::kHandshakeKey, [] { return std::to_string(settings().handshakeKey()); },
         std::to_string(QMSettings::kDefaultHandshakeKey)},
        {"CheckDivisor", QMSettings::kCheckDivisor, [] { return std::to_string(settings().checkDivisor()); },
         std::to_string(QMSettings::kDefaultCheckDivisor)},
        {"ClientToken", QMSettings::kClientToken, [] { return settings().clientToken(); },
         QMSettings::kDefaultClientToken},
        {"ClientFixed", QMSettings::kClientFixed, [] { return std::to_string(settings().clientFixed()); },
         std::to_string(QMSettings::kDefaultClientFixed)},
        {"ResourceKey", QMSettings::kResourceKey, [] { return settings().resourceKey(); },
         QMSettings::kDefaultResourceKey},
    };
}

Accessor accessorFor(const std::string& label)
{
    for (auto& a : accessors()) {
        if (label == a.label) {
            return a;
        }
    }
    // An unknown label marks the test as failed but does not stop it. The first row is returned
    // only because the function needs a result.
    ADD_FAILURE() << "no accessor " << label;
    return accessors().front();
}

// A refused value is replaced by the default, so the defaults themselves have to pass the
// validators, and the divisor has to be above zero.
TEST(QMSettingsDefaults, AreUsableValues)
{
    EXPECT_TRUE(QMSettings::isValidClientToken(QMSettings::kDefaultClientToken));
    EXPECT_TRUE(QMSettings::isValidResourceKey(QMSettings::kDefaultResourceKey));
    EXPECT_GT(QMSettings::kDefaultCheckDivisor, 0);
}

// Where each setting comes from: environment over file over default.
struct PrecedenceCase
{
    const char* label;
    std::string fileJson;                // the JSON value in the file, empty: key absent
    std::string envValue;                // empty: variable not set
    std::optional<std::string> expected; // none: the default
};

class Precedence : public SettingsTest, public ::testing::WithParamInterface<PrecedenceCase>
{};

TEST_P(Precedence, EnvironmentBeatsFileBeatsDefault)
{
    const auto& c = GetParam();
    const Accessor a = accessorFor(c.label);
    if (!c.fileJson.empty()) {
        // For PlatformPort with 4016 this writes {"platform_port": 4016, "unrelated": [1, 2]}. The
        // second key shows that an unknown entry is passed over without a warning.
        writeSettingsFile(std::string("{\"") + a.name.fileKey + "\": " + c.fileJson + ", \"unrelated\": [1, 2]}");
    }
    if (!c.envValue.empty()) {
        setEnv(a.name.envName, c.envValue);
    }
    reload();
    // A case without an expected value means the default, which is taken from the accessor, so the
    // table does not have to repeat it.
    EXPECT_EQ(a.read(), c.expected.value_or(a.defaultValue));
    EXPECT_TRUE(warnings().empty());
}

// Turns the nine rows into 36 cases, four for each setting. precedenceName() derives the source
// from the position, so the order of the four push_back calls and that of its names have to match.
std::vector<PrecedenceCase> precedenceCases()
{
    struct Values
    {
        const char* label;
        // fileJson is the value as it stands in the file, with quotes where it is a JSON string;
        // fileValue is the text expected back. CheckDivisor has "7" in quotes, so a number written
        // as a string has to be accepted too.
        std::string fileJson, fileValue, envValue;
    };
    // The environment column also tests upper limits: 9223372036854775807 is the largest signed
    // 64-bit number, 2147483647 the largest signed 32-bit number, and key-of-19-chars-xyz has the
    // full 19 characters.
    const std::vector<Values> values = {
        {"PlatformHost", "\"platform.example\"", "platform.example", "10.1.2.3"},
        {"PlatformPort", "4016", "4016", "5016"},
        {"WebHost", "\"web.example:8080\"", "web.example:8080", "[::1]:9090"},
        {"ApiHost", "\"api.example\"", "api.example", "api2.example"},
        {"HandshakeKey", "-42", "-42", "9223372036854775807"},
        {"CheckDivisor", "\"7\"", "7", "2147483647"},
        {"ClientToken", "\"" + kToken121 + "\"", kToken121, kOtherToken121},
        {"ClientFixed", "-5", "-5", "2147483647"},
        {"ResourceKey", "\"file-key\"", "file-key", "key-of-19-chars-xyz"},
    };
    std::vector<PrecedenceCase> cases;
    for (const auto& v : values) {
        cases.push_back({v.label, "", "", std::nullopt});        // default
        cases.push_back({v.label, v.fileJson, "", v.fileValue}); // file
        cases.push_back({v.label, "", v.envValue, v.envValue});  // environment
        // The two sources hold different values here, so the result shows which of them won.
        cases.push_back({v.label, v.fileJson, v.envValue, v.envValue});
    }
    return cases;
}

std::string precedenceName(const ::testing::TestParamInfo<PrecedenceCase>& p)
{
    static const char* const kSources[] = {"Default", "File", "Environment", "EnvironmentOverFile"};
    // Index 5, for example, is the second case of the second setting: 5 % 4 = 1 picks "File", and
    // the name becomes PlatformPortFile.
    return std::string(p.param.label) + kSources[p.index % 4];
}

INSTANTIATE_TEST_SUITE_P(Settings, Precedence, ::testing::ValuesIn(precedenceCases()), precedenceName);

TEST_F(SettingsTest, EmptyFileValueOfTheResourceKeyIsKept)
{
    // The one setting whose empty text is a value (no key); that row of the table above would read as "default".
    writeSettingsFile(R"({"resource_key": ""})");
    reload();
    EXPECT_EQ(settings().resourceKey(), "");
}

TEST_F(SettingsTest, EmptyEnvironmentVariableCountsAsNotSet)
{
    writeSettingsFile(R"({"platform_port": 4444})");
    // Were the empty text treated as an invalid value, the result would be the default 3016;
    // instead the search goes on to the file and finds 4444.
    setEnv("VELMORA_PLATFORM_PORT", "");
    reload();
    EXPECT_EQ(settings().platformPort(), 4444);
}

// An invalid value falls back to the default, with a warning that names the setting and never shows the value.
struct InvalidCase
{
    const char* label;
    bool fromEnvironment;
    std::string raw; // the environment text, or the JSON value in the file
};

class InvalidValue : public SettingsTest, public ::testing::WithParamInterface<InvalidCase>
{};

TEST_P(InvalidValue, FallsBackToTheDefaultWithAWarningNamingTheSetting)
{
    const auto& c = GetParam();
    const Accessor a = accessorFor(c.label);
    if (c.fromEnvironment) {
        setEnv(a.name.envName, c.raw);
    } else {
        // c.raw goes in unquoted, so a row that means a JSON string has to bring its own escaped
        // quotes.
        writeSettingsFile(std::string("{\"") + a.name.fileKey + "\": " + c.raw + "}");
    }
    reload();
    EXPECT_EQ(a.read(), a.defaultValue);
    // The whole line is fixed text around the setting's name, so no part of the value can be in it.
    const std::string expected = c.fromEnvironment ? std::string("settings: the environment variable ") +
                                                         a.name.envName + " is not valid; the default is used\n"
                                                   : std::string("settings: the key \"") + a.name.fileKey +
                                                         "\" of the settings file is not valid; the default is used\n";
    // Comparing the whole list also catches a second warning for the same setting.
    EXPECT_EQ(warnings(), std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InvalidValue,
    ::testing::Values(InvalidCase{"PlatformPort", true, "30x6"}, InvalidCase{"PlatformPort", true, "0"},
                      InvalidCase{"PlatformPort", true, "65536"}, InvalidCase{"PlatformPort", false, "70000"},
                      InvalidCase{"PlatformPort", false, "true"}, InvalidCase{"PlatformPort", false, "3016.5"},
                      InvalidCase{"PlatformHost", true, "evil.example/path"},
                      InvalidCase{"PlatformHost", false, "\"two words\""},
                      InvalidCase{"WebHost", true, "web.example?x=1"}, InvalidCase{"ApiHost", false, "42"},
                      InvalidCase{"HandshakeKey", true, "12345abc"}, InvalidCase{"HandshakeKey", true, " 123456"},
                      InvalidCase{"HandshakeKey", true, "9223372036854775808"},
                      InvalidCase{"HandshakeKey", false, "18446744073709551615"},
                      InvalidCase{"HandshakeKey", false, "1.5e3"}, InvalidCase{"CheckDivisor", true, "0"},
                      InvalidCase{"CheckDivisor", true, "-7"}, InvalidCase{"CheckDivisor", false, "2147483648"},
                      InvalidCase{"CheckDivisor", false, "\"seven\""},
                      InvalidCase{"ClientToken", true, std::string(120, 'Q')},
                      InvalidCase{"ClientToken", true, std::string(122, 'Q')},
                      InvalidCase{"ClientToken", true, std::string(120, 'Q') + "\t"},
                      InvalidCase{"ClientToken", false, "\"" + std::string(119, 'Q') + "\\u00e9\""},
                      InvalidCase{"ClientFixed", true, "2147483648"}, InvalidCase{"ClientFixed", false, "-2147483649"},
                      InvalidCase{"ResourceKey", true, "twenty-characters-xx"},
                      InvalidCase{"ResourceKey", false, "\"key\\u0000hidden\""}),
    [](const auto& p) {
        // Several rows share a setting and a source, so the index keeps the names apart: the first
        // three are PlatformPortEnvironment0, 1 and 2.
        return std::string(p.param.label) + (p.param.fromEnvironment ? "Environment" : "File") +
               std::to_string(p.index);
    });

TEST_F(SettingsTest, InvalidEnvironmentValueDoesNotFallBackToTheFile)
{
    writeSettingsFile(R"({"check_divisor": 7})");
    // The file holds a valid 7, yet the default is expected: once a variable has text, that text
    // decides, and the file is not asked when it is invalid.
    setEnv("VELMORA_CHECK_DIVISOR", "zero");
    reload();
    EXPECT_EQ(settings().checkDivisor(), QMSettings::kDefaultCheckDivisor);
}

struct BadFileCase
{
    const char* name;
    std::string text;
    bool warns;
};

// Each case puts one unusable file in place and then reads settings that the file could have
// supplied.
class BadSettingsFile : public SettingsTest, public ::testing::WithParamInterface<BadFileCase>
{};

TEST_P(BadSettingsFile, IsIgnoredAsAWhole)
{
    writeSettingsFile(GetParam().text);
    // Tells a file that is ignored from a reload that gives up: the variable still has to take
    // effect in each case.
    setEnv("VELMORA_API_HOST", "api.example");
    reload();
    // Most of these texts contain a platform_port of 4016, so the default shows that nothing is
    // picked out of a file that was refused.
    EXPECT_EQ(settings().platformPort(), QMSettings::kDefaultPlatformPort);
    EXPECT_EQ(settings().handshakeKey(), QMSettings::kDefaultHandshakeKey);
    EXPECT_EQ(settings().apiHost(), "api.example") << "the environment still applies";
    EXPECT_EQ(warnings().size(), GetParam().warns ? 1u : 0u);
}

// The last two rows are well-formed JSON, so only the limits can refuse them. In
// NestedPastTheDepthLimit the 64 arrays stand inside the outer object, which makes 65 levels. In
// TooLarge the padding alone is kMaxFileBytes long, and the text around it takes the file over the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsFile,
    ::testing::Values(
        BadFileCase{"NotJson", R"({"platform_port": 4016,)", true},
        BadFileCase{"NotAnObject", R"([{"platform_port": 4016}])", true}, BadFileCase{"Empty", "", true},
        // Half a megabyte of "[": no stack overflow, a warning and the defaults.
        BadFileCase{"DeeplyNested", std::string(500000, '['), true},
        BadFileCase{"NestedPastTheDepthLimit",
                    R"({"platform_port": 4016, "x": )" + std::string(64, '[') + std::string(64, ']') + "}", true},
        BadFileCase{"TooLarge",
                    R"({"platform_port": 4016, "pad": ")" + std::string(QMSettings::kMaxFileBytes, ' ') + "\"}", true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsTest, MissingFileIsFineAndSilent)
{
    reload(); // VELMORA_SETTINGS names a file that does not exist
    EXPECT_EQ(settings().platformPort(), QMSettings::kDefaultPlatformPort);
    // Looks at lines_ and not at warnings(): a missing file is logged at no level at all.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(SettingsTest, FileIsFoundUnderTheConfigurationHome)
{
    ::unsetenv("VELMORA_SETTINGS");
    // The two files differ in their port, so the number read tells which one was found: 1111 under
    // XDG_CONFIG_HOME, 2222 under .config.
    writeFile(folder_ / "xdg" / "velmora" / "settings.json", R"({"platform_port": 1111})");
    writeFile(folder_ / ".config" / "velmora" / "settings.json", R"({"platform_port": 2222})");

    setEnv("XDG_CONFIG_HOME", (folder_ / "xdg").string());
    reload();
    EXPECT_EQ(settings().platformPort(), 1111);
    EXPECT_EQ(settings().settingsPath(), (folder_ / "xdg" / "velmora" / "settings.json").string());

    // A relative XDG_CONFIG_HOME is ignored: the home folder's .config applies.
    setEnv("XDG_CONFIG_HOME", "relative/xdg");
    reload();
    EXPECT_EQ(settings().platformPort(), 2222);

    ::unsetenv("XDG_CONFIG_HOME");
    reload();
    EXPECT_EQ(settings().platformPort(), 2222);
}

TEST_F(SettingsTest, SecretsNeverReachTheLog)
{
    // Distinctive secrets, first valid (no warning may mention them), then broken (the warnings name the settings).
    const std::string token = "S3CRET" + std::string(115, 'k');
    setEnv("VELMORA_HANDSHAKE_KEY", "777000777000777");
    setEnv("VELMORA_CHECK_DIVISOR", "98765");
    setEnv("VELMORA_CLIENT_TOKEN", token);
    setEnv("VELMORA_CLIENT_FIXED", "424242");
    setEnv("VELMORA_RESOURCE_KEY", "xx-resource-secret");
    // The lines of this round stay in lines_ and are searched at the end together with those of
    // the second.
    reload();
    EXPECT_EQ(settings().handshakeKey(), 777000777000777);
    EXPECT_EQ(settings().checkDivisor(), 98765);
    EXPECT_EQ(settings().clientToken(), token);
    EXPECT_EQ(settings().clientFixed(), 424242);
    EXPECT_EQ(settings().resourceKey(), "xx-resource-secret");

    // Five settings fail now: the handshake and resource keys through the file, since their
    // variables are unset below, and the token, divisor and client_fixed through the environment.
    // The short token in the file adds no sixth warning, because the variable for it is looked at
    // first.
    writeSettingsFile(R"({"handshake_key": "777000777000777x", "client_token": "S3CRET-short",
                          "resource_key": "xx-resource-secret-too-long"})");
    ::unsetenv("VELMORA_HANDSHAKE_KEY");
    ::unsetenv("VELMORA_RESOURCE_KEY");
    setEnv("VELMORA_CLIENT_TOKEN", "S3CRET-also-short");
    setEnv("VELMORA_CHECK_DIVISOR", "-98765");
    setEnv("VELMORA_CLIENT_FIXED", "424242424242");
    reload();
    EXPECT_EQ(warnings().size(), 5u);

    for (const auto& [level, line] : lines_) {
        // Fragments of the values, so a shortened or partly quoted secret is found too. "424242"
        // matches the valid client_fixed as well as the overlong one.
        for (const char* secret : {"777000777", "98765", "S3CRET", "424242", "resource-secret"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        EXPECT_EQ(line.find(settingsFile().string()), std::string::npos) << "nor the file's path: " << line;
    }
}

TEST_F(SettingsTest, ReadersOnOtherThreadsSeeWholeValuesDuringReloads)
{
    // The reference server reads the settings from its worker threads; a reload must never show a torn value.
    const std::string tokenA(121, 'a');
    const std::string tokenB(121, 'b');
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string token = settings().clientToken();
                // Three whole values are possible: the two tokens, and the default that holds
                // until the first file has been loaded. Anything else would be a mix of two
                // values.
                if (token != tokenA && token != tokenB && token != QMSettings::kDefaultClientToken) {
                    ++torn;
                }
                (void)settings().getInt64(QMSettings::kPlatformPort, 1);
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // Odd rounds write tokenA and even rounds tokenB, so each reload after the first replaces
        // the value while the readers are copying it.
        writeSettingsFile(R"({"client_token": ")" + (i % 2 ? tokenA : tokenB) + R"("})");
        reload();
    }
    // The readers loop until this is set, so it has to come before the joins, which would
    // otherwise wait for ever.
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(SettingsTest, GenericGettersReadFurtherKeys)
{
    const QMSettings::Name extra{"database_file", "VELMORA_TEST_EXTRA"};
    const QMSettings::Name flag{"robots", "VELMORA_TEST_SWITCH"};
    // With a null variable name the environment is left out, and only the file or the caller's
    // default can supply the value.
    const QMSettings::Name number{"robot_wait_ms", nullptr};
    writeSettingsFile(R"({"database_file": "/var/lib/velmora.db", "robots": false, "robot_wait_ms": 1500})");
    reload();
    EXPECT_EQ(settings().getString(extra, "velmora.db"), "/var/lib/velmora.db");
    EXPECT_FALSE(settings().getBool(flag, true));
    EXPECT_EQ(settings().getInt64(number, 3000, 0, 60000), 1500);
    // The stored 1500 fits 0 to 60000 but not 0 to 1000. The 3000 that comes back is outside that
    // range as well: the caller's default is returned as given, without a range check.
    EXPECT_EQ(settings().getInt64(number, 3000, 0, 1000), 3000) << "out of the caller's range";

    setEnv("VELMORA_TEST_EXTRA", "/tmp/other.db");
    setEnv("VELMORA_TEST_SWITCH", "1");
    EXPECT_EQ(settings().getString(extra, "velmora.db"), "/tmp/other.db") << "the environment is read at the call";
    EXPECT_TRUE(settings().getBool(flag, false));
    // The check accepts fewer than five characters and "/tmp/other.db" has 13, so the default is
    // returned. The default is longer than that too and is not put through the check.
    EXPECT_EQ(settings().getString(extra, "velmora.db", [](std::string_view v) { return v.size() < 5; }), "velmora.db");

    setEnv("VELMORA_TEST_SWITCH", "yes");
    EXPECT_FALSE(settings().getBool(flag, false)) << "only 1/true/0/false";
    EXPECT_EQ(settings().getString({"absent", nullptr}, "fallback"), "fallback");
}

} // namespace
