// The desktop client in a real window: `velmora --quick-play --autoplay --script FILE` (the login screen, then straight
// to a private room) under the display this test runs
// under (scripts/with-xvfb gives it a private Xvfb with Mesa's software GL), against the reference servers in this
// process. The script waits for the table, the player's turn and the first round's result, and captures the window
// there; the test then reads the picture: the window's size, the felt at the table's edge, the result dialog over it.

#include "tests/e2e/BotProcess.h"

#include "engine/PngCodec.h"
#include "server/VelmoraServer.h"
#include "server/core/ServerConfig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef VELMORA_CLIENT_PROGRAM
#error "VELMORA_CLIENT_PROGRAM must name the velmora executable"
#endif

namespace {

using namespace std::chrono_literals;

// The share of the picture's pixels that are felt-green (green well above red and blue).
double greenShare(const engine::Image& image)
{
    int green = 0;
    int n = 0;
    for (int y = 0; y < image.height; y += 2) {
        for (int x = 0; x < image.width; x += 2) {
            const engine::Color4B c = image.pixel(x, y);
            green += c.g > c.r + 12 && c.g > c.b + 4 ? 1 : 0;
            ++n;
        }
    }
    return static_cast<double>(green) / n;
}

class VelmoraWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display: this suite runs under scripts/with-xvfb";
        }
        folder = std::filesystem::temp_directory_path() / ("velmora-window-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "home");
        velmora::server::ServerConfig config = velmora::server::ServerConfig::forTests();
        config.privateRobotWait = velmora::server::ServerConfig::Millis(0);
        config.movePause = velmora::server::ServerConfig::Millis(25);
        server = std::make_unique<velmora::server::VelmoraServer>(config);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
    }
    void TearDown() override
    {
        if (client && !client->ended()) {
            client->kill(SIGKILL);
            client->wait(30s);
        }
        if (HasFailure() && client) {
            std::cout << client->log();
        }
        client.reset();
        if (server) {
            server->stop();
        }
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    velmora::test::LogCapture serverLog;
    std::unique_ptr<velmora::server::VelmoraServer> server;
    std::unique_ptr<velmora::test::e2e::BotProcess> client;
};

TEST_F(VelmoraWindow, QuickPlayReachesARoundResultInTheWindow)
{
    const std::filesystem::path script = folder / "round.json";
    std::ofstream(script) << R"([
  {"wait": "GameMenu"},
  {"wait": "GameTableUI", "timeout": 60},
  {"wait": "OutCardAnimate", "timeout": 90},
  {"shot": "turn.png"},
  {"wait": "GameResultRound", "timeout": 180},
  {"shot": "round-result.png"},
  {"contains": ["btnConfirm", "确定"]}
])";
    const auto& ports = server->ports();
    std::map<std::string, std::string> env{
        {"PATH", "/usr/bin:/bin"},
        {"HOME", (folder / "home").string()},
        {"XDG_DATA_HOME", (folder / "home" / "data").string()},
        {"XDG_CONFIG_HOME", (folder / "home" / "config").string()},
        {"DISPLAY", std::getenv("DISPLAY")},
        {"VELMORA_AUDIO", "headless"},
        // Mesa's driver keeps allocations to the end of the process; the client's own code is leak-checked elsewhere.
        {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"},
    };
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) {
        env["UBSAN_OPTIONS"] = ubsan;
    }
    client = std::make_unique<velmora::test::e2e::BotProcess>(
        "velmora", VELMORA_CLIENT_PROGRAM,
        std::vector<std::string>{
            "--quick-play", "--autoplay", "--platform", "127.0.0.1:" + std::to_string(ports.platform), "--web",
            "127.0.0.1:" + std::to_string(ports.web), "--script", script.string(), "--shots", folder.string()},
        env);
    std::string error;
    ASSERT_TRUE(client->start(error)) << error;
    const velmora::test::e2e::BotProcess::Exit exit = client->wait(300s);
    ASSERT_TRUE(exit.exited) << "velmora died by signal " << exit.signal;
    ASSERT_EQ(exit.code, 0) << "the script's steps all passed";

    for (const char* name : {"turn.png", "round-result.png"}) {
        SCOPED_TRACE(name);
        std::ifstream in(folder / name, std::ios::binary);
        ASSERT_TRUE(in) << "the window was captured";
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto image = engine::PngCodec().decode(bytes.data(), bytes.size());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 1280);
        EXPECT_EQ(image->height, 800);
        std::set<std::uint32_t> colours;
        for (int y = 0; y < image->height; y += 4) {
            for (int x = 0; x < image->width; x += 4) {
                const engine::Color4B c = image->pixel(x, y);
                colours.insert(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
            }
        }
        EXPECT_GT(colours.size(), 2000u) << "a drawn table, not a blank window";
        // The table: felt over most of the window; the round's result: its dialog covers nearly all of it.
        const double felt = greenShare(*image);
        if (std::string(name) == "turn.png") {
            EXPECT_GT(felt, 0.4) << "the felt shows";
        } else {
            EXPECT_LT(felt, 0.3) << "the result dialog covers the table";
        }
    }
}

} // namespace
