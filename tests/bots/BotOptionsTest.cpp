/*
 * Checks how the bot's command line becomes options: accepted lines, refused lines with their
 * messages, the sources of a password, addresses and the help text. Lines are written as one
 * string and cut into words by a helper. Parsing and reading a password file are two steps: the
 * parser accepts the file's name, and loadPasswordFile then fills in the password. Tests of
 * failures also make sure that no message shows a password.
 */
#include "bots/BotOptions.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velmora::bot::BotOptions;
using velmora::bot::parseBotOptions;

// Cuts at spaces, and a run of spaces gives no empty word. There is no quoting, so a value in
// these tests, the path of a temporary file included, must not contain a space.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it to push it out.
    if (!word.empty()) {
        out.push_back(word);
    }
    return out;
}

TEST(BotOptions, ReadsEveryOptionOfAPrivateRoomCreator)
{
    // Mixes both ways to give a value, "--platform X" and "--web=X". The web address loses its
    // scheme and its closing slash.
    const auto r = parseBotOptions(split("--platform 127.0.0.1:4000 --web=http://127.0.0.1:8016/ --user anna "
                                         "--password s3cret --create-private 2 --rounds 5 --timeout 60 --json"));
    ASSERT_TRUE(r.options) << r.error;
    const BotOptions& o = *r.options;
    EXPECT_EQ(o.platformHost, "127.0.0.1");
    EXPECT_EQ(o.platformPort, 4000);
    EXPECT_EQ(o.webHost, "127.0.0.1:8016");
    EXPECT_EQ(o.account, BotOptions::Account::User);
    EXPECT_EQ(o.name, "anna");
    EXPECT_EQ(o.password, "s3cret");
    EXPECT_EQ(o.target, BotOptions::Target::Create);
    EXPECT_EQ(o.createOption, 2);
    EXPECT_EQ(o.rounds, 5);
    EXPECT_EQ(o.timeoutSeconds, 60);
    EXPECT_TRUE(o.json);
}

TEST(BotOptions, DefaultsLeaveTheSettingsInCharge)
{
    const auto r = parseBotOptions(split("--guest --join 012345"));
    ASSERT_TRUE(r.options) << r.error;
    // Options not given stay empty instead of taking a default, so the caller can tell them from
    // given ones and fall back on its settings. The timeout is different: it gets its default
    // here.
    EXPECT_FALSE(r.options->platformHost);
    EXPECT_FALSE(r.options->webHost);
    EXPECT_FALSE(r.options->rounds);
    // The number must be read as decimal; read as octal, 012345 would be 5349.
    EXPECT_EQ(r.options->joinNumber, 12345) << "a room number may start with 0";
    EXPECT_EQ(r.options->timeoutSeconds, BotOptions::kDefaultTimeoutSeconds);
    EXPECT_FALSE(r.options->json);
}

struct BadLine
{
    const char* line;
    const char* error; // a part of the message
};

class BotOptionsRefuse : public ::testing::TestWithParam<BadLine>
{};

// The expected text is a part of the message, so its wording may change around it. The lines that
// carry a password use "hunter2", which the last check looks for in the message.
TEST_P(BotOptionsRefuse, RefusesWithAReadableReasonThatNeverShowsThePassword)
{
    const auto r = parseBotOptions(split(GetParam().line));
    EXPECT_FALSE(r.options);
    EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("hunter2"), std::string::npos) << r.error;
}

// Most lines are complete except for one mistake, so that the message can be tied to it. The
// misspelt --passwrod=hunter2 is the subtle one: the message has to name the unknown option
// without the value attached to it. Port 70000 is past 65535, the highest there is, and "1234567"
// is one digit too long for a room number.
INSTANTIATE_TEST_SUITE_P(
    Lines, BotOptionsRefuse,
    ::testing::Values(BadLine{"--room 1", "--user NAME"}, BadLine{"--user a --password hunter2", "--room ID"},
                      BadLine{"--user a --room 1", "need --password"},
                      BadLine{"--guest --password hunter2 --room 1", "not with --guest"},
                      BadLine{"--guest --user a --password hunter2 --room 1", "only one of --user"},
                      BadLine{"--guest --room 1 --join 5", "only one of --room"},
                      BadLine{"--guest --login-only --room 1", "--login-only stops"},
                      BadLine{"--guest --create-private 3", "1 or 2"}, BadLine{"--guest --join 1234567", "six digits"},
                      BadLine{"--guest --room x1", "not a room id"}, BadLine{"--guest --room 1 --rounds 0", "--rounds"},
                      BadLine{"--guest --room 1 --timeout 0", "--timeout"},
                      BadLine{"--guest --room 1 --platform localhost", "HOST:PORT"},
                      BadLine{"--guest --room 1 --platform h:70000", "HOST:PORT"},
                      BadLine{"--guest --room 1 --web https://h:1", "http://"},
                      BadLine{"--guest --room 1 --web http://h/api", "http://"},
                      BadLine{"--guest --room 1 --passwrod=hunter2", "unknown option: --passwrod"},
                      BadLine{"--user a --password", "--password needs"},
                      BadLine{"--user a --password hunter2 --password-file p --room 1", "give the password once"},
                      BadLine{"--user a --room 1 --password-file", "--password-file needs"},
                      BadLine{"--guest --json=1 --room 1", "takes no value"}));

// The password need not be on the command line, where every local user sees it: the environment or a file (or
// standard input) give it too, and the command line beats the environment.
TEST(BotOptions, ThePasswordComesFromTheEnvironmentAFileOrStandardInput)
{
    // The environment's value is passed in as an argument, so the test does not depend on the
    // variables of the process that runs it.
    const auto fromEnvironment = parseBotOptions(split("--user anna --login-only"), std::string("env-pw"));
    ASSERT_TRUE(fromEnvironment.options) << fromEnvironment.error;
    EXPECT_EQ(fromEnvironment.options->password, "env-pw");

    const auto lineBeatsEnvironment =
        parseBotOptions(split("--user anna --password line-pw --login-only"), std::string("env-pw"));
    ASSERT_TRUE(lineBeatsEnvironment.options);
    EXPECT_EQ(lineBeatsEnvironment.options->password, "line-pw");
    EXPECT_FALSE(parseBotOptions(split("--user anna --login-only"), std::string()).options)
        << "an empty variable is no password";

    velmora::test::TempDir dir;
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before it is read. The carriage return and the second line check that neither gets into
        // the password.
        std::ofstream(dir.file("pw")) << "file-pw\r\nsecond line\n";
    }
    // An environment password is given as well, to show that the file named on the command line
    // wins over it.
    auto fromFile = parseBotOptions(split("--register anna --password-file " + dir.file("pw") + " --login-only"),
                                    std::string("env-pw"));
    ASSERT_TRUE(fromFile.options) << fromFile.error;
    // loadPasswordFile takes a stream for standard input, needed just when the file is "-"; for a
    // real file an empty one will do.
    std::istringstream unused;
    std::string error;
    ASSERT_TRUE(velmora::bot::loadPasswordFile(*fromFile.options, unused, error)) << error;
    EXPECT_EQ(fromFile.options->password, "file-pw") << "the first line, without its line end";

    auto fromInput = parseBotOptions(split("--user anna --password-file - --login-only"));
    ASSERT_TRUE(fromInput.options) << fromInput.error;
    std::istringstream input("stdin-pw\n");
    ASSERT_TRUE(velmora::bot::loadPasswordFile(*fromInput.options, input, error)) << error;
    EXPECT_EQ(fromInput.options->password, "stdin-pw");
}

TEST(BotOptions, APasswordFileThatGivesNoPasswordIsAnErrorThatDoesNotShowIt)
{
    velmora::test::TempDir dir;
    {
        // The first line is blank and the password stands on the second: the loader must fail
        // instead of searching further down.
        std::ofstream(dir.file("empty")) << "\nhunter2\n";
        // One line of 2007 characters, too long for a password. The message must quote neither its
        // start nor its end, hence the checks for "xxxx" and "hunter2".
        std::ofstream(dir.file("long")) << std::string(2000, 'x') << "hunter2\n";
    }
    for (const std::string& file : {dir.file("empty"), dir.file("long"), dir.file("missing")}) {
        auto parsed = parseBotOptions(split("--user anna --password-file " + file + " --login-only"));
        // Parsing succeeds even for the missing file, since the name is all it needs; the failure
        // belongs to the load below.
        ASSERT_TRUE(parsed.options) << parsed.error;
        std::istringstream unused;
        std::string error;
        EXPECT_FALSE(velmora::bot::loadPasswordFile(*parsed.options, unused, error)) << file;
        EXPECT_NE(error.find("--password-file"), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
        EXPECT_EQ(error.find("xxxx"), std::string::npos) << error;
    }
}

TEST(BotOptions, TheHelpSaysTheCommandLinePasswordIsSeenByOthers)
{
    const std::string usage = velmora::bot::botUsage();
    EXPECT_NE(usage.find("--password-file FILE"), std::string::npos);
    EXPECT_NE(usage.find("VELMORA_BOT_PASSWORD"), std::string::npos);
    EXPECT_NE(usage.find("every user of this machine can see it"), std::string::npos);
}

// For a text that must be refused, host and port are not compared, and the table fills them with
// "" and 0.
struct AddressCase
{
    const char* text;
    bool valid;
    const char* host;
    int port;
};

class BotHostPort : public ::testing::TestWithParam<AddressCase>
{};

TEST_P(BotHostPort, SplitsHostAndPort)
{
    const auto parsed = velmora::bot::parseHostPort(GetParam().text);
    // An assertion on both outcomes: a refused text that parses fails here, as does a valid one
    // that does not.
    ASSERT_EQ(parsed.has_value(), GetParam().valid) << GetParam().text;
    if (parsed) {
        EXPECT_EQ(parsed->first, GetParam().host);
        EXPECT_EQ(parsed->second, GetParam().port);
    }
}

// An IPv6 host needs its brackets, which are removed from the result. Without them the port cannot
// be told from the address, so "::1:3016" is refused. Port 1 is the lowest accepted, and "12ab"
// shows that digits followed by letters are not read as 12.
INSTANTIATE_TEST_SUITE_P(Addresses, BotHostPort,
                         ::testing::Values(AddressCase{"127.0.0.1:3016", true, "127.0.0.1", 3016},
                                           AddressCase{"game.example:1", true, "game.example", 1},
                                           AddressCase{"[::1]:3016", true, "::1", 3016},
                                           AddressCase{"::1:3016", false, "", 0}, AddressCase{":3016", false, "", 0},
                                           AddressCase{"host:", false, "", 0}, AddressCase{"host:0", false, "", 0},
                                           AddressCase{"ho st:1", false, "", 0},
                                           AddressCase{"host:12ab", false, "", 0}));

// Unlike parseHostPort, this keeps the brackets of an IPv6 host, accepts an address without a port
// and returns one text. Scheme and closing slash may be there or not; a user name, a query, an
// empty host or port 0 is refused.
TEST(BotOptions, WebAddressesKeepOnlyHostAndPort)
{
    EXPECT_EQ(velmora::bot::parseWebUrl("http://127.0.0.1:8016"), "127.0.0.1:8016");
    EXPECT_EQ(velmora::bot::parseWebUrl("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(velmora::bot::parseWebUrl("http://[::1]:8016/"), "[::1]:8016");
    EXPECT_FALSE(velmora::bot::parseWebUrl("http://user@host"));
    EXPECT_FALSE(velmora::bot::parseWebUrl("http://host?x=1"));
    EXPECT_FALSE(velmora::bot::parseWebUrl("http://"));
    EXPECT_FALSE(velmora::bot::parseWebUrl("http://host:0"));
}

// Help is accepted without an account or a room, which a normal line must have. The loop then
// looks for the name of each listed option in the usage text, so an option added to the parser
// should be added to this list too.
TEST(BotOptions, HelpNeedsNothingElse)
{
    const auto r = parseBotOptions(split("--help"));
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->help);
    const std::string usage = velmora::bot::botUsage();
    for (const char* option : {"--platform", "--web", "--user", "--register", "--guest", "--room", "--create-private",
                               "--join", "--login-only", "--rounds", "--timeout", "--json", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

} // namespace
