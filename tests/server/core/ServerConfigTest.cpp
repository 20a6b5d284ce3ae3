/*
 * Checks how text becomes server configuration: the room list format, the order in which settings
 * sources win, and the fallback for values that cannot be used. The settings tests write a JSON
 * file, point the environment at it, reload the shared QMSettings instance and build a
 * ServerConfig from it. That instance and the environment belong to the whole process, so the
 * fixture has to restore both after each test. A refused value falls back to its own default and
 * leaves the other settings alone.
 */
#include "server/core/ServerConfig.h"

#include "common/config/QMSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cstdlib>
#include <fstream>
#include <string>

namespace velmora::server {
namespace {

struct RoomsCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    const char* text;
    bool valid;
};

class RoomsText : public ::testing::TestWithParam<RoomsCase>
{};

TEST_P(RoomsText, ParsesOnlyWholeValidLists)
{
    // Starts from a filled list, so that a parser which cleared or partly filled it before finding
    // the error would be noticed.
    std::vector<RoomSettings> rooms = ServerConfig::defaultRooms();
    EXPECT_EQ(ServerConfig::parseRooms(GetParam().text, rooms), GetParam().valid);
    if (!GetParam().valid) {
        EXPECT_EQ(rooms, ServerConfig::defaultRooms()) << "a refused list leaves the rooms as they were";
    }
}

// A room is minimum money, maximum money, base and number of desks, then an optional bare password
// or key=value options; semicolons separate rooms. "0,0,1,8" is thus a room with base 1 and eight
// desks. The refusals sit at the edges: 0 and 256 desks, locked=5 in a room of four desks, and
// desk0 where numbering starts at 1. A maximum of 50 under a minimum of 100 is refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomsText,
    ::testing::Values(RoomsCase{"OneRoom", "0,0,1,8", true},
                      RoomsCase{"TwoRoomsWithPassword", "0,0,1,8;500,900,5,2,door", true},
                      RoomsCase{"TooFewFields", "0,0,1", false}, RoomsCase{"TooManyFields", "0,0,1,8,pw,extra", false},
                      RoomsCase{"KeyedOptions", "0,0,1,8,kind=queue;10,0,1,4,password=pw,locked=1|4,desk2=168", true},
                      RoomsCase{"UnknownKind", "0,0,1,8,kind=fast", false},
                      RoomsCase{"LockedDeskOutsideTheRoom", "0,0,1,4,locked=5", false},
                      RoomsCase{"DeskPasswordOutsideTheRoom", "0,0,1,4,desk0=x", false},
                      RoomsCase{"EmptyDeskPassword", "0,0,1,4,desk1=", false},
                      RoomsCase{"UnknownKey", "0,0,1,4,colour=red", false}, RoomsCase{"NoDesks", "0,0,1,0", false},
                      RoomsCase{"TooManyDesks", "0,0,1,256", false},
                      RoomsCase{"MaximumBelowMinimum", "100,50,1,4", false}, RoomsCase{"NotANumber", "x,0,1,4", false},
                      RoomsCase{"Negative", "-1,0,1,4", false}, RoomsCase{"PasswordWithASpace", "0,0,1,4,a b", false},
                      RoomsCase{"Empty", "", false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(RoomsText, FieldsLandInTheirPlaces)
{
    std::vector<RoomSettings> rooms;
    ASSERT_TRUE(ServerConfig::parseRooms("500,900,5,2,door", rooms));
    // Fatal on failure, because the lines below index into the list.
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].minMoney, 500u);
    EXPECT_EQ(rooms[0].maxMoney, 900u);
    EXPECT_EQ(rooms[0].base, 5);
    EXPECT_EQ(rooms[0].desks, 2);
    EXPECT_EQ(rooms[0].password, "door");

    // Parses into the list that already holds a room: two rooms afterwards, not three, show that a
    // valid list replaces the old content.
    ASSERT_TRUE(ServerConfig::parseRooms("0,0,2,16,kind=auto;10,0,1,6,password=pw,locked=1|4,desk2=168", rooms));
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].kind, RoomSettings::Kind::AutoDesk);
    EXPECT_EQ(rooms[1].password, "pw");
    // locked=1|4 is kept as 0 and 3, and desk2=168 lands under key 1 by the same shift.
    EXPECT_EQ(rooms[1].lockedDesks, (std::vector<int>{0, 3})) << "desk numbers from 1, kept from 0";
    EXPECT_EQ(rooms[1].deskPasswords, (std::map<int, std::string>{{1, "168"}}));
}

TEST(ServerConfig, TheDefaultRoomsHaveEveryKindTheRoomListShows)
{
    const std::vector<RoomSettings> rooms = ServerConfig::defaultRooms();
    // Tells whether at least one default room passes the test, so rooms can be reordered or added
    // without touching these checks.
    auto any = [&](auto&& test) { return std::any_of(rooms.begin(), rooms.end(), test); };
    EXPECT_GE(rooms.size(), 5u) << "more than one page of the room list";
    EXPECT_TRUE(any([](const RoomSettings& r) { return !r.password.empty(); }));
    EXPECT_TRUE(any([](const RoomSettings& r) { return r.kind == RoomSettings::Kind::Queue; }));
    EXPECT_TRUE(any([](const RoomSettings& r) { return r.kind == RoomSettings::Kind::AutoDesk; }));
    // Both conditions must hold for one and the same room, not for two different ones.
    EXPECT_TRUE(any([](const RoomSettings& r) { return !r.lockedDesks.empty() && !r.deskPasswords.empty(); }));
    EXPECT_TRUE(any([](const RoomSettings& r) { return r.minMoney > 0 && r.maxMoney > 0; }));
    // A maximum of 0 next to a positive minimum is a valid combination, so 0 cannot be read as an
    // ordinary upper limit.
    EXPECT_TRUE(any([](const RoomSettings& r) { return r.minMoney > 0 && r.maxMoney == 0; }));
}

// Restores what the tests change outside themselves. A test that sets a further variable must add
// its name to the list in TearDown(), or the value leaks into the tests that run after it.
class ConfigFromSettings : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const char* name :
             {"VELMORA_SETTINGS", "VELMORA_ROOM_PORT", "VELMORA_WEB_PORT", "VELMORA_API_HOST", "VELMORA_ROOMS",
              "VELMORA_ROBOT_WAIT_MS", "VELMORA_PLATFORM_PORT", "VELMORA_PRIVATE_ROUNDS_2"}) {
            ::unsetenv(name);
        }
        // Has to follow the unsetting, otherwise the shared instance would load the settings file
        // of the finished test again.
        QM::QMSettings::getInstance().reload();
    }
};

TEST_F(ConfigFromSettings, TheEnvironmentBeatsTheFileAndTheFileBeatsTheDefault)
{
    const std::string path = ::testing::TempDir() + "/velmora-server-settings.json";
    {
        std::ofstream f(path);
        // room_port is also set in the environment, where 4200 must win over 4100. The other three
        // keys come from the file alone.
        f << R"({"room_port": 4100, "robot_wait_ms": 250, "private_rounds_2": 12, "rooms": "0,0,2,3"})";
    }
    ::setenv("VELMORA_SETTINGS", path.c_str(), 1);
    ::setenv("VELMORA_ROOM_PORT", "4200", 1);
    ::setenv("VELMORA_PLATFORM_PORT", "4300", 1);
    QM::QMSettings::getInstance().reload();
    const ServerConfig c = ServerConfig::fromSettings(QM::QMSettings::getInstance());
    EXPECT_EQ(c.roomPort, 4200);
    EXPECT_EQ(c.platformPort, 4300);
    EXPECT_EQ(c.robotWait.count(), 250);
    // The setting's name counts from 1 and the array from 0: private_rounds_2 fills index 1, while
    // index 0 keeps its default of 8.
    EXPECT_EQ(c.privateRounds[1], 12);
    EXPECT_EQ(c.privateRounds[0], 8);
    ASSERT_EQ(c.rooms.size(), 1u);
    EXPECT_EQ(c.rooms[0].base, 2);
    EXPECT_EQ(c.rooms[0].desks, 3);
}

TEST_F(ConfigFromSettings, TheWebPortFollowsTheClientsApiHostUnlessSet)
{
    ::setenv("VELMORA_API_HOST", "127.0.0.1:8123", 1);
    QM::QMSettings::getInstance().reload();
    // Only the part after the colon of the API host is used, as long as no web port is set.
    EXPECT_EQ(ServerConfig::fromSettings(QM::QMSettings::getInstance()).webPort, 8123);
    ::setenv("VELMORA_WEB_PORT", "8200", 1);
    // There is no reload() after the second setenv(), so this also expects environment values to
    // be looked up at the time of the call.
    EXPECT_EQ(ServerConfig::fromSettings(QM::QMSettings::getInstance()).webPort, 8200);
}

TEST_F(ConfigFromSettings, InvalidValuesTakeTheirDefaults)
{
    ::setenv("VELMORA_ROOMS", "not a room list", 1);
    ::setenv("VELMORA_ROBOT_WAIT_MS", "-7", 1);
    // Both variables are present but unusable: the text is no room list and the wait is negative.
    // Each is replaced by its default, as if it had not been set.
    QM::QMSettings::getInstance().reload();
    const ServerConfig c = ServerConfig::fromSettings(QM::QMSettings::getInstance());
    EXPECT_EQ(c.rooms, ServerConfig::defaultRooms());
    EXPECT_EQ(c.robotWait.count(), 3000);
}

// The limits against hostile peers are settings like the others: a file sets them, the defaults stand otherwise,
// sizes are given in KiB and a value out of range takes the default.
TEST_F(ConfigFromSettings, TheLimitsAgainstHostilePeersAreSettings)
{
    // Untouched defaults to compare with, so the checks for absent or refused keys do not repeat
    // numbers that may change.
    const ServerConfig defaults;
    const std::string path = ::testing::TempDir() + "/velmora-server-limits.json";
    {
        std::ofstream f(path);
        // Leaves out the voice budget and the private agree timeout on purpose, to see them keep
        // their defaults beside changed neighbours. max_connections is present but too small.
        f << R"({"links_per_address": 12, "login_deadline_ms": 5000, "messages_per_minute": 0,
                 "chat_per_minute": 7, "send_queue_kib": 512, "relay_drop_kib": 16, "agree_timeout_ms": 0,
                 "login_lockout_after": 3, "guests_per_address_per_hour": 2, "room_number_failures": 4,
                 "web_links_per_address": 3, "web_request_deadline_ms": 2500, "password_passes": 2,
                 "password_memory_kib": 4096, "max_connections": 5})";
    }
    ::setenv("VELMORA_SETTINGS", path.c_str(), 1);
    QM::QMSettings::getInstance().reload();
    const ServerConfig c = ServerConfig::fromSettings(QM::QMSettings::getInstance());
    EXPECT_EQ(c.linksPerAddress, 12);
    EXPECT_EQ(c.loginDeadline.count(), 5000);
    EXPECT_EQ(c.messagesPerMinute, 0) << "0 turns the budget off";
    EXPECT_EQ(c.chatPerMinute, 7);
    EXPECT_EQ(c.voicePerMinute, defaults.voicePerMinute);
    // 512 KiB becomes 524288 bytes; the relay limit of 16 KiB becomes 16384 in the same way.
    EXPECT_EQ(c.sendQueueBytes, 512u * 1024);
    EXPECT_EQ(c.relayDropBytes, 16u * 1024);
    // Zero is a value of its own here and is kept, unlike the too small max_connections below,
    // which is replaced.
    EXPECT_EQ(c.agreeTimeout.count(), 0);
    EXPECT_EQ(c.privateAgreeTimeout, defaults.privateAgreeTimeout);
    EXPECT_EQ(c.loginLockoutAfter, 3);
    EXPECT_EQ(c.guestsPerAddressPerHour, 2);
    EXPECT_EQ(c.roomNumberFailures, 4);
    EXPECT_EQ(c.webLinksPerAddress, 3);
    EXPECT_EQ(c.webRequestDeadline.count(), 2500);
    // The two password settings are joined into one cost: two passes, and 4096 KiB turned into
    // 4194304 bytes.
    EXPECT_EQ(c.passwordCost, (PasswordCost{2, 4096u * 1024}));
    EXPECT_EQ(c.maxConnections, defaults.maxConnections) << "below 16 connections is a typing error";
}

TEST(ServerConfig, ThePublicHostIsTheBindAddressUnlessThatIsEveryAddress)
{
    ServerConfig c;
    c.bindAddress = "10.1.2.3";
    EXPECT_EQ(c.publicHost(), "10.1.2.3");
    c.bindAddress = "0.0.0.0";
    EXPECT_EQ(c.publicHost(), "127.0.0.1");
    c.advertiseHost = "game.example";
    EXPECT_EQ(c.publicHost(), "game.example");
}

} // namespace
} // namespace velmora::server
