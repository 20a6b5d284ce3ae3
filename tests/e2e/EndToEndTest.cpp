// End to end: the reference servers in this process on free loopback ports, velmora-bot processes playing against
// them. The servers run with no pauses, so a whole private room takes about a second; every wait has a generous
// limit and a failing case prints the servers' log and every bot's command, exit and output.

#include "tests/e2e/BotProcess.h"

#include "common/config/QMSettings.h"
#include "server/VelmoraServer.h"
#include "server/core/ServerConfig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef VELMORA_BOT_PROGRAM
#error "VELMORA_BOT_PROGRAM must name the velmora-bot executable"
#endif

namespace {

using velmora::test::e2e::BotProcess;
using namespace std::chrono_literals;

// Passed to BotProcess::wait(), which kills the bot when it runs out, so the case then fails on
// the signal.
constexpr auto kRunLimit = 180s; // one bot's whole run (sanitizer builds are slow)
constexpr auto kStepLimit = 60s; // one awaited event
// Given to every bot as --timeout. It stays below kRunLimit so that a stuck bot's own limit comes
// first and the test still gets an exit code and an error text.
constexpr int kBotTimeoutSeconds = 150;

// ---- Events -----------------------------------------------------------------------------------------------------

using Event = std::shared_ptr<rapidjson::Document>;

// Parses everything the bot has printed so far and returns the events of one type in order. It
// reads all lines on each call, so any line that is not a JSON object with a string "event" fails
// the test, whatever type was asked for.
std::vector<Event> events(const BotProcess& bot, const std::string& type)
{
    std::vector<Event> out;
    for (const std::string& line : bot.outLines()) {
        // Held by shared_ptr because a rapidjson document cannot be copied. The values belong to
        // their document, so keep the Event alive while you use them.
        auto doc = std::make_shared<rapidjson::Document>();
        doc->Parse(line.c_str(), line.size());
        if (doc->HasParseError() || !doc->IsObject() || !doc->HasMember("event") || !(*doc)["event"].IsString()) {
            ADD_FAILURE() << bot.name() << ": not an event line: " << line;
            continue;
        }
        if (type == (*doc)["event"].GetString()) {
            out.push_back(doc);
        }
    }
    return out;
}

// A plain text search for use as a wait condition, which may run many times. Unlike events() it
// reports no failure, but it relies on the bot writing no space after the colon.
bool hasEvent(const BotProcess& bot, const std::string& type)
{
    for (const std::string& line : bot.outLines()) {
        if (line.find("\"event\":\"" + type + "\"") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Reads one number for each seat. EXPECT does not stop the function, so the loop checks type and
// length again. Missing entries stay 0.
std::array<std::int64_t, 4> four(const rapidjson::Value& list)
{
    std::array<std::int64_t, 4> out{};
    EXPECT_TRUE(list.IsArray() && list.Size() == 4);
    for (rapidjson::SizeType i = 0; i < 4 && list.IsArray() && i < list.Size(); ++i) {
        out[i] = list[i].GetInt64();
    }
    return out;
}

// The result of one round as one bot reported it. The defaulted comparison lets the tests check
// that the seats agree on every field.
struct RoundEnd
{
    int round = 0;
    int winSeat = 0;
    int huType = 0;
    std::array<std::int64_t, 4> scores{};
    bool operator==(const RoundEnd&) const = default;
};

std::vector<RoundEnd> roundEnds(const BotProcess& bot)
{
    std::vector<RoundEnd> out;
    for (const Event& e : events(bot, "round_end")) {
        out.push_back(
            {(*e)["round"].GetInt(), (*e)["win_seat"].GetInt(), (*e)["hu_type"].GetInt(), four((*e)["scores"])});
    }
    return out;
}

std::int64_t sum(const std::array<std::int64_t, 4>& values)
{
    // The type of the start value is the type of the sum, so a plain 0 would add in int.
    return std::accumulate(values.begin(), values.end(), std::int64_t{0});
}

// Adds up each seat over the rounds: {3,-1,-1,-1} and {-2,6,-2,-2} give {1,5,-3,-3}. The tests
// compare this with the totals in the "finished" event.
std::array<std::int64_t, 4> columnSums(const std::vector<RoundEnd>& rounds)
{
    std::array<std::int64_t, 4> totals{};
    for (const RoundEnd& r : rounds) {
        for (std::size_t i = 0; i < 4; ++i) {
            totals[i] += r.scores[i];
        }
    }
    return totals;
}

// ---- The fixture ------------------------------------------------------------------------------------------------

class EndToEnd : public ::testing::Test
{
protected:
    // Prepares an empty folder and running servers before each case. The order counts: customize()
    // runs after the shared settings are filled in and before the server gets the configuration.
    void SetUp() override
    {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test) {
            // Names of parameterized tests contain a slash, which would make a nested folder.
            // "TheBotEndsWithAnErrorNotASignal/ResetAtOnce" gets an underscore instead.
            c = c == '/' ? '_' : c;
        }
        folder_ = std::filesystem::temp_directory_path() / ("velmora-e2e-" + std::to_string(::getpid()) + "-" + test);
        // A run that did not reach TearDown() may have left a folder with the same process id. Old
        // guest ids in it would change who the bots are.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);

        velmora::server::ServerConfig config = velmora::server::ServerConfig::forTests();
        // The bots run on the built-in settings (their environment is clean): the server shares them.
        config.handshakeKey = QM::QMSettings::kDefaultHandshakeKey;
        config.checkDivisor = QM::QMSettings::kDefaultCheckDivisor;
        config.clientToken = QM::QMSettings::kDefaultClientToken;
        config.clientFixed = QM::QMSettings::kDefaultClientFixed;
        customize(config);
        // Read after customize(), so the expected round counts follow the configuration that the
        // servers really use.
        rounds_[0] = config.privateRounds[0];
        rounds_[1] = config.privateRounds[1];
        server_ = std::make_unique<velmora::server::VelmoraServer>(config);
        std::string error;
        // A failed assertion here skips the test body, but TearDown() still runs.
        ASSERT_TRUE(server_->start(error)) << error;
    }

    // Ends the bots first, then prints, then stops the servers. Waiting for each bot completes its
    // lines and exit before log() reads them, and the folder goes last because the bots' homes are
    // in it.
    void TearDown() override
    {
        for (auto& bot : bots_) {
            if (!bot->ended()) {
                bot->kill(SIGKILL);
            }
            // Returns the stored result at once for a bot the case already waited for, and a
            // default one for a bot that never started.
            bot->wait(30s);
        }
        // HasFailure() also counts failures that did not stop the case, so the output appears for
        // a failed EXPECT too.
        if (HasFailure()) {
            std::cout << "==== servers' log\n";
            for (const std::string& line : serverLog_.lines()) {
                std::cout << "  " << line;
            }
            for (const auto& bot : bots_) {
                std::cout << bot->log();
            }
        }
        bots_.clear();
        // Still null when SetUp() ended before it made the server.
        if (server_) {
            server_->stop();
        }
        std::filesystem::remove_all(folder_);
    }

    // A case may change the servers' settings.
    virtual void customize(velmora::server::ServerConfig& config) { (void)config; }

    // Starts a bot against the servers: `arguments` after the addresses and --json; `name` also names its private
    // home (a guest's id lives there, so the same name is the same guest). `addresses` false: no --platform and
    // --web, the bot takes them from its settings; `extraEnv` adds to its environment.
    BotProcess& startBot(const std::string& name, std::vector<std::string> arguments, const char* logLevel = "info",
                         int platformPort = 0, bool addresses = true,
                         const std::map<std::string, std::string>& extraEnv = {})
    {
        const auto home = folder_ / name;
        std::filesystem::create_directories(home / "config");
        // This is the whole environment of the child. Nothing is inherited, so a developer's own
        // settings cannot change a result.
        std::map<std::string, std::string> env{
            {"PATH", "/usr/bin:/bin"},
            {"HOME", home.string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"VELMORA_BOT_FRAME_RATE", "500"},
            {"VELMORA_BOT_LOG_LEVEL", logLevel},
        };
        // The sanitizers read their options from the environment, so a clean one would drop them.
        // They are copied only when set.
        for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(pass)) {
                env[pass] = value;
            }
        }
        // Applied last, so a case can replace any of the defaults above.
        for (const auto& [key, value] : extraEnv) {
            env[key] = value;
        }
        const auto& ports = server_->ports();
        std::vector<std::string> args;
        if (addresses) {
            // A platformPort of 0 means the port of the fixture's own server. Another value sends
            // the bot elsewhere for the platform connection only, and the web address stays the
            // same.
            args = {"--platform", "127.0.0.1:" + std::to_string(platformPort ? platformPort : ports.platform), "--web",
                    "http://127.0.0.1:" + std::to_string(ports.web)};
        }
        args.insert(args.end(), {"--json", "--timeout", std::to_string(kBotTimeoutSeconds)});
        args.insert(args.end(), arguments.begin(), arguments.end());
        // Stored before it is started, so TearDown() handles it even when the start fails. The
        // vector holds pointers, so the returned reference stays good when more bots are added.
        bots_.push_back(std::make_unique<BotProcess>(name, VELMORA_BOT_PROGRAM, args, env));
        std::string error;
        EXPECT_TRUE(bots_.back()->start(error)) << error;
        return *bots_.back();
    }

    // The room number the creator reports.
    int roomNumberOf(BotProcess& creator)
    {
        // Waits first because the number exists only after the bot has logged in and made the
        // room. A failed wait does not stop here: the caller gets -1 when no event came.
        EXPECT_TRUE(creator.waitFor([](const BotProcess& b) { return hasEvent(b, "private_room"); }, kStepLimit))
            << "no private room number";
        const auto numbers = events(creator, "private_room");
        return numbers.empty() ? -1 : (*numbers[0])["number"].GetInt();
    }

    static void expectFinished(BotProcess& bot)
    {
        // Checks the signal apart from the code: a bot killed by a signal, or by this wait's
        // limit, has code -1, which alone would not say why.
        const BotProcess::Exit exit = bot.wait(kRunLimit);
        EXPECT_TRUE(exit.exited) << bot.name() << " died by signal " << exit.signal;
        EXPECT_EQ(exit.code, 0) << bot.name();
    }

    std::filesystem::path folder_;
    velmora::test::LogCapture serverLog_;
    std::unique_ptr<velmora::server::VelmoraServer> server_;
    std::vector<std::unique_ptr<BotProcess>> bots_;
    // The round counts of the two private room options, index 0 for option 1. SetUp() replaces
    // these values.
    int rounds_[2] = {8, 16};
};

// ---- Private room -----------------------------------------------------------------------------------------------

TEST_F(EndToEnd, FourBotsPlayAPrivateRoomToItsFinalTally)
{
    BotProcess& owner =
        startBot("owner", {"--register", "e2e_owner", "--password", "owner-pw", "--create-private", "1"});
    // The other three need this number on their command lines, so they can start only after the
    // owner has its room.
    const int number = roomNumberOf(owner);
    ASSERT_GE(number, 0);
    BotProcess& second = startBot("guest1", {"--guest", "--join", std::to_string(number)});
    BotProcess& third = startBot("guest2", {"--guest", "--join", std::to_string(number)});
    BotProcess& fourth =
        startBot("friend", {"--register", "e2e_friend", "--password", "friend-pw", "--join", std::to_string(number)});
    const std::vector<BotProcess*> table{&owner, &second, &third, &fourth};
    // All four must end before any output is read. The comparisons below need complete lists from
    // every seat.
    for (BotProcess* bot : table) {
        expectFinished(*bot);
    }

    std::set<int> seats;
    std::set<int> desks;
    std::vector<RoundEnd> reference;
    std::array<std::int64_t, 4> totals{};
    for (BotProcess* bot : table) {
        // Names the bot in each failure of this pass, since the same checks run for all four.
        SCOPED_TRACE(bot->name());
        const auto login = events(*bot, "login");
        ASSERT_EQ(login.size(), 1u);
        EXPECT_TRUE((*login[0])["ok"].GetBool());
        EXPECT_STREQ((*login[0])["message"].GetString(), "登录成功");
        // The bots that joined must report the room too, with the number the owner was given.
        const auto numberEvents = events(*bot, "private_room");
        ASSERT_FALSE(numberEvents.empty());
        EXPECT_EQ((*numberEvents.back())["number"].GetInt(), number);
        const auto roomLogin = events(*bot, "room_login");
        ASSERT_EQ(roomLogin.size(), 1u);
        EXPECT_TRUE((*roomLogin[0])["ok"].GetBool());
        const auto seated = events(*bot, "seated");
        ASSERT_EQ(seated.size(), 1u);
        seats.insert((*seated[0])["seat"].GetInt());
        desks.insert((*seated[0])["desk"].GetInt());

        const auto rounds = roundEnds(*bot);
        ASSERT_EQ(rounds.size(), static_cast<std::size_t>(rounds_[0])) << "option 1 plays its rounds";
        // Rounds count from 1 and must come without a gap or a repeat: index 0 holds round 1.
        for (std::size_t i = 0; i < rounds.size(); ++i) {
            EXPECT_EQ(rounds[i].round, static_cast<int>(i) + 1);
            EXPECT_EQ(sum(rounds[i].scores), 0) << "round " << rounds[i].round << ": every payment is between seats";
        }
        // The owner is first in the table, so its list becomes the reference and the other three
        // are compared with it.
        if (reference.empty()) {
            reference = rounds;
        } else {
            EXPECT_EQ(rounds, reference) << "every seat sees the same results";
        }
        const auto finished = events(*bot, "finished");
        ASSERT_EQ(finished.size(), 1u);
        const auto botTotals = four((*finished[0])["totals"]);
        EXPECT_EQ(botTotals, columnSums(rounds)) << "the final tally adds up the rounds";
        EXPECT_EQ(sum(botTotals), 0);
        // The same idea for the totals: stored in the owner's pass, compared in the later ones.
        if (bot == &owner) {
            totals = botTotals;
        } else {
            EXPECT_EQ(botTotals, totals);
        }
    }
    // Four bots each inserted one seat, so this set is complete only if no two bots sat on the
    // same one.
    EXPECT_EQ(seats, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(desks.size(), 1u) << "one desk, one private room";
}

// The robot that stands in for a dropped player moves after this pause, so the round the victim comes back to is
// still running when it returns.
class EndToEndWithPacedRobots : public EndToEnd
{
protected:
    void customize(velmora::server::ServerConfig& config) override { config.movePause = 500ms; }
};

TEST_F(EndToEndWithPacedRobots, ABotKilledMidRoundIsReplacedByARobotAndPlaysOnFromTheStationRecord)
{
    BotProcess& owner = startBot("owner", {"--register", "e2e_owner2", "--password", "pw-1", "--create-private", "1"});
    const std::string number = std::to_string(roomNumberOf(owner));
    BotProcess& a = startBot("a", {"--guest", "--join", number});
    BotProcess& b = startBot("b", {"--guest", "--join", number});
    // The victim logs its moves (debug), so the test sees it play inside a round.
    BotProcess& victim =
        startBot("victim", {"--register", "e2e_victim", "--password", "pw-v", "--join", number}, "debug");

    // Killed right after one of its moves in round 2: the round is running and waits for nobody but the seat.
    const bool inRound2 = victim.waitFor(
        [](const BotProcess& bot) {
            bool roundOneOver = false;
            for (const std::string& line : bot.errLines()) {
                // A line with this text is taken as the end of round 1. Only a move logged on that
                // line or later counts, so moves of round 1 cannot trigger the kill.
                roundOneOver = roundOneOver || line.find("assistid:67=") != std::string::npos;
                if (roundOneOver && line.find("bot: play") != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        kStepLimit);
    ASSERT_TRUE(inRound2) << "the victim never played in round 2";
    victim.kill(SIGKILL);
    const BotProcess::Exit killed = victim.wait(kStepLimit);
    // If the victim had ended by itself before the signal, the rest of the case would prove
    // nothing.
    ASSERT_FALSE(killed.exited);
    // The lines read before the kill remain available. The seat and desk are compared with those
    // of the new process further down.
    const auto seatBefore = events(victim, "seated");
    ASSERT_EQ(seatBefore.size(), 1u);

    // The others finish round 2 without it: the play time-out is off in these servers, so only the robot that took
    // the seat can have played for it.
    for (BotProcess* bot : {&owner, &a, &b}) {
        // Waits for all three before the victim returns, so round 2 is certain to have been
        // finished without it. The condition accepts a later round as well, since the game goes on
        // while the test looks.
        ASSERT_TRUE(bot->waitFor(
            [](const BotProcess& p) {
                for (const RoundEnd& r : roundEnds(p)) {
                    if (r.round >= 2) {
                        return true;
                    }
                }
                return false;
            },
            kStepLimit))
            << bot->name() << " never finished round 2";
    }

    // Back with the same account: the web API still names its private room, the room keeps its seat, and the game
    // state restores the running round.
    BotProcess& back = startBot("victim-back", {"--user", "e2e_victim", "--password", "pw-v", "--join", number});
    // Four processes finish the game here. The killed one is left out because its exit was checked
    // above.
    for (BotProcess* bot : {&owner, &a, &b, &back}) {
        expectFinished(*bot);
    }

    const auto roomLogin = events(back, "room_login");
    ASSERT_EQ(roomLogin.size(), 1u);
    EXPECT_TRUE((*roomLogin[0])["ok"].GetBool());
    // A text of its own: the ordinary room case below expects "连接成功" in the same field.
    EXPECT_STREQ((*roomLogin[0])["message"].GetString(), "坐下成功") << "the seat was kept";
    const auto seatAfter = events(back, "seated");
    ASSERT_EQ(seatAfter.size(), 1u);
    EXPECT_EQ((*seatAfter[0])["seat"].GetInt(), (*seatBefore[0])["seat"].GetInt());
    EXPECT_EQ((*seatAfter[0])["desk"].GetInt(), (*seatBefore[0])["desk"].GetInt());
    const auto stations = events(back, "station");
    ASSERT_FALSE(stations.empty());
    const int station = (*stations[0])["station"].GetInt();
    // Either of these two station values counts as the middle of a round. Any other means the bot
    // was not restored into a running game.
    EXPECT_TRUE(station == 20 || station == 21) << "restored in the middle of a round, station " << station;

    const auto ownerRounds = roundEnds(owner);
    const auto backRounds = roundEnds(back);
    ASSERT_EQ(ownerRounds.size(), static_cast<std::size_t>(rounds_[0]));
    ASSERT_FALSE(backRounds.empty()) << "it played on";
    // The others had finished round 2 before this bot started, so the first round end it can see
    // is that of round 3 or a later one.
    EXPECT_GE(backRounds.front().round, 3);
    EXPECT_EQ(backRounds.back().round, rounds_[0]);
    for (const RoundEnd& r : backRounds) {
        // The returned bot has a shorter list, so rounds are matched by number and not by
        // position: round 3 is ownerRounds[2].
        EXPECT_EQ(r, ownerRounds[static_cast<std::size_t>(r.round - 1)]) << "round " << r.round;
    }
    for (const RoundEnd& r : ownerRounds) {
        EXPECT_EQ(sum(r.scores), 0) << "round " << r.round;
    }
    // at(0) throws when the event is missing, which gtest reports as a failure, while [0] on an
    // empty vector would be undefined.
    const auto ownerTotals = four((*events(owner, "finished").at(0))["totals"]);
    // The returned bot did not see every round, so its own rounds cannot be added up to check its
    // totals. The owner's totals serve as the measure, and the next line checks those against all
    // rounds.
    EXPECT_EQ(four((*events(back, "finished").at(0))["totals"]), ownerTotals) << "the tally counts the robot's play";
    EXPECT_EQ(ownerTotals, columnSums(ownerRounds));
}

// ---- Ordinary room ----------------------------------------------------------------------------------------------

TEST_F(EndToEnd, ABotPlaysItsRoundsInAnOrdinaryRoomWithRobots)
{
    // Needs no other bots: one process plays two rounds and must then end by itself with exit code
    // 0.
    BotProcess& bot = startBot("solo", {"--guest", "--room", "1", "--rounds", "2"});
    expectFinished(bot);
    const auto roomLogin = events(bot, "room_login");
    ASSERT_EQ(roomLogin.size(), 1u);
    EXPECT_TRUE((*roomLogin[0])["ok"].GetBool());
    EXPECT_STREQ((*roomLogin[0])["message"].GetString(), "连接成功");
    EXPECT_EQ(events(bot, "seated").size(), 1u);
    const auto rounds = roundEnds(bot);
    // Exactly two, which shows that --rounds ends the run and that no further round was reported.
    ASSERT_EQ(rounds.size(), 2u);
    for (const RoundEnd& r : rounds) {
        EXPECT_EQ(sum(r.scores), 0);
    }
    const auto finished = events(bot, "finished");
    ASSERT_EQ(finished.size(), 1u);
    // Here the totals cover just the rounds this bot played, so its own list is enough to check
    // them.
    EXPECT_EQ(four((*finished[0])["totals"]), columnSums(rounds));
}

// ---- Logins -----------------------------------------------------------------------------------------------------

TEST_F(EndToEnd, LoginOnlyWithAWrongPasswordGivesTheRefusalTextAndFails)
{
    // Creates the account first. The second login then fails because of the password and not
    // because the name is unknown.
    BotProcess& first = startBot("register", {"--register", "e2e_carol", "--password", "right-pw-1", "--login-only"});
    expectFinished(first);
    const auto registered = events(first, "login");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_TRUE((*registered[0])["ok"].GetBool());
    EXPECT_GT((*registered[0])["user_id"].GetInt(), 0);

    BotProcess& wrong = startBot("wrong", {"--user", "e2e_carol", "--password", "wrong-pw-2", "--login-only"});
    // expectFinished() does not fit, as this run must fail. It still has to end by exit(), with
    // code 1.
    const BotProcess::Exit exit = wrong.wait(kRunLimit);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 1);
    const auto login = events(wrong, "login");
    ASSERT_EQ(login.size(), 1u);
    // The refused login is still reported as an event, with the server's text, and a separate
    // "error" event follows from the failed run.
    EXPECT_FALSE((*login[0])["ok"].GetBool());
    EXPECT_STREQ((*login[0])["message"].GetString(), "用户密码错误(3)");
    EXPECT_EQ(events(wrong, "error").size(), 1u);
    bool explained = false;
    for (const std::string& line : wrong.errLines()) {
        explained = explained || line.find("用户密码错误(3)") != std::string::npos;
    }
    EXPECT_TRUE(explained) << "standard error says why";
    // Both passwords were on the command lines, so this looks through everything that both bots
    // wrote, on either stream, for a copy of them. The successful run is checked as well as the
    // refused one.
    for (BotProcess* bot : {&first, &wrong}) {
        for (const auto& lines : {bot->outLines(), bot->errLines()}) {
            for (const std::string& line : lines) {
                EXPECT_EQ(line.find("right-pw-1"), std::string::npos) << line;
                EXPECT_EQ(line.find("wrong-pw-2"), std::string::npos) << line;
            }
        }
    }
}

// ---- Settings ---------------------------------------------------------------------------------------------------

TEST_F(EndToEnd, TheSettingsFileAndTheEnvironmentApplyAndTheCommandLineOverridesThem)
{
    const int platform = server_->ports().platform;
    // The ports are free ones chosen at run time, so the settings file has to be written by the
    // test. The one web port serves as both api_host and web_host.
    const int web = server_->ports().web;
    // A settings file that names the servers: the bot finds them without --platform and --web.
    const auto file = folder_ / "settings.json";
    {
        std::ofstream out(file);
        out << "{\"platform_host\": \"127.0.0.1\", \"platform_port\": " << platform
            << ", \"api_host\": \"127.0.0.1:" << web << "\", \"web_host\": \"127.0.0.1:" << web << "\"}\n";
    }
    BotProcess& fromFile =
        startBot("from-file", {"--guest", "--login-only"}, "info", 0, false, {{"VELMORA_SETTINGS", file.string()}});
    // With no addresses on the command line, a successful login shows that the file was read.
    expectFinished(fromFile);
    ASSERT_EQ(events(fromFile, "login").size(), 1u);
    EXPECT_TRUE((*events(fromFile, "login")[0])["ok"].GetBool());

    // The environment beats the file: a port where nothing listens, so the bot cannot log in.
    BotProcess& fromEnv = startBot("from-env", {"--guest", "--login-only"}, "info", 0, false,
                                   {{"VELMORA_SETTINGS", file.string()}, {"VELMORA_PLATFORM_PORT", "1"}});
    // Only a non-zero exit is asked for, and kRunLimit leaves time for the bot to give up by
    // itself.
    const BotProcess::Exit refused = fromEnv.wait(kRunLimit);
    EXPECT_TRUE(refused.exited);
    EXPECT_NE(refused.code, 0);
    // A failed connection may give no login event at all, and then the loop checks nothing. If
    // there is one, it must not report success.
    for (const Event& login : events(fromEnv, "login")) {
        EXPECT_FALSE((*login)["ok"].GetBool());
    }
    EXPECT_EQ(events(fromEnv, "error").size(), 1u);

    // The command line beats both.
    BotProcess& fromLine = startBot("from-line", {"--guest", "--login-only"}, "info", 0, true,
                                    {{"VELMORA_SETTINGS", file.string()}, {"VELMORA_PLATFORM_PORT", "1"}});
    // The same bad port is still in the environment, so success is possible only if --platform
    // wins over it.
    expectFinished(fromLine);
    ASSERT_EQ(events(fromLine, "login").size(), 1u);
    EXPECT_TRUE((*events(fromLine, "login")[0])["ok"].GetBool());
}

// ---- A broken server --------------------------------------------------------------------------------------------

struct BrokenServer
{
    // Used as the test's name and, through it, in the folder name.
    const char* name;
    std::vector<std::uint8_t> bytes; // written after the accept; then the connection is reset
};

// Joins the fixture, with its servers and bots, to a parameter, so every broken input gets fresh
// servers and a fresh folder.
class EndToEndBrokenServer : public EndToEnd, public ::testing::WithParamInterface<BrokenServer>
{};

TEST_P(EndToEndBrokenServer, TheBotEndsWithAnErrorNotASignal)
{
    // Takes the place of the platform server: the bot gets this peer's port, while its web address
    // is that of the fixture's real server.
    velmora::test::ScriptedPeer peer;
    ASSERT_TRUE(peer.listening());
    BotProcess& bot = startBot("victim", {"--guest", "--login-only"}, "info", peer.port());
    // The bot has to connect before anything can be sent, so a failure here means it never reached
    // the peer.
    ASSERT_TRUE(peer.accept(kStepLimit));
    // With no bytes the connection is reset right after the accept, which is a case of its own.
    if (!GetParam().bytes.empty()) {
        peer.sendRaw(GetParam().bytes);
    }
    peer.reset();
    const BotProcess::Exit exit = bot.wait(kRunLimit);
    // The main point of the case: bad input may end the run but must not crash the bot. An exit
    // with code 1 and one "error" event show that the failure was handled.
    EXPECT_TRUE(exit.exited) << "killed by signal " << exit.signal;
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(events(bot, "error").size(), 1u);
}

// Puts one well-formed frame in front of `more`, so the bad bytes meet a bot that has already
// received a first message. Both go out as a single block.
std::vector<std::uint8_t> connectThen(std::vector<std::uint8_t> more)
{
    auto bytes = velmora::test::ScriptedPeer::frame(1, 2, 0, {0, 0, 0, 0, 9, 9, 9, 9});
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// The first three cases break the very first message: nothing at all, a length that cannot be
// right, and a header cut off after three bytes. The last two begin with the frame from
// connectThen() and then send a three-byte body that does not fit, or 200 equal bytes that form no
// sensible message.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EndToEndBrokenServer,
    ::testing::Values(BrokenServer{"ResetAtOnce", {}},
                      BrokenServer{"ImpossibleLength", velmora::test::ScriptedPeer::rawHead(0xFFFFFFF0u, 1, 2)},
                      BrokenServer{"ShortHeader", {0x05, 0x00, 0x00}},
                      BrokenServer{"LoginAnswerOfTheWrongSize",
                                   connectThen(velmora::test::ScriptedPeer::frame(100, 2, 1, {1, 2, 3}))},
                      BrokenServer{"GarbageAfterTheConnect", connectThen(std::vector<std::uint8_t>(200, 0xAB))}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
