/*
 * Writes real config.json files into a temporary folder and checks what AppConfig makes of them.
 * The calls take no path, so the fixture points the process-wide engine::FileUtils at that folder
 * and restores the old settings afterwards. Tables pair a file text, or no file, with the expected
 * design size, customer flag or slogan; unusable input gives 1280 by 800, false or an empty text.
 * The last cases cover the built-in random source and the order of the search paths.
 */
#include "common/config/AppConfig.h"

#include "engine/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QM::AppConfig;
using Size = QM::PlatformConfig::Size;

// config.json in a private resource folder reached through the search paths, as the start sequence sets them up
// ("Games" after the default path).
class AppConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test) {
            // Names of parameterised tests contain a slash, as in
            // "OverridesTheDesignSizeKeyByKey/Both", which would otherwise create a nested folder.
            c = (c == '/') ? '_' : c;
        }
        // The process id keeps test runs going on at the same time out of each other's folders.
        root_ = fs::temp_directory_path() / ("velmora-appconfig-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(root_);
        fs::create_directories(root_ / "Games");
        auto& files = engine::FileUtils::shared();
        // Both settings are read before they are changed, since TearDown puts these copies back.
        savedPaths_ = files.searchPaths();
        savedRoot_ = files.resourceRoot();
        files.setResourceRoot(root_.string());
        // The empty entry is the resource root itself, so it is searched before "Games".
        files.setSearchPaths({""});
        files.addSearchPath("Games");
    }
    void TearDown() override
    {
        auto& files = engine::FileUtils::shared();
        files.setSearchPaths(savedPaths_);
        files.setResourceRoot(savedRoot_);
        fs::remove_all(root_);
    }
    // Writes config.json into the "Games" search path.
    void writeConfig(const std::string& text) { std::ofstream(root_ / "Games" / "config.json") << text; }

    fs::path root_;
    std::vector<std::string> savedPaths_;
    std::string savedRoot_;
};

struct SizeCase
{
    const char* name;
    std::optional<std::string> file; // none: no config.json
    Size expected;
};

class ConfigSize : public AppConfigTest, public ::testing::WithParamInterface<SizeCase>
{};

// Width and height are judged separately: a bad width of true still lets a height of 700 through,
// while text that does not parse loses both.
TEST_P(ConfigSize, OverridesTheDesignSizeKeyByKey)
{
    if (GetParam().file) {
        writeConfig(*GetParam().file);
    }
    EXPECT_EQ(AppConfig::getConfigSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigSize,
    ::testing::Values(SizeCase{"NoFile", std::nullopt, {1280, 800}},
                      SizeCase{"OnlyHeight", R"({"height": 720})", {1280, 720}},
                      SizeCase{"OnlyWidth", R"({"width": 1024})", {1024, 800}},
                      SizeCase{"Both", R"({"width": 960, "height": 640, "isCustomer": true})", {960, 640}},
                      SizeCase{"InvalidJson", R"({"width": 960,)", {1280, 800}},
                      SizeCase{"NotAnObject", R"([{"width": 960}])", {1280, 800}},
                      SizeCase{"WrongTypes", R"({"width": "960", "height": 640.5})", {1280, 800}},
                      SizeCase{"BooleanWidth", R"({"width": true, "height": 700})", {1280, 700}},
                      SizeCase{"NonPositiveValues", R"({"width": 0, "height": -800})", {1280, 800}},
                      SizeCase{"TooLargeForAnInt", R"({"width": 4294967296})", {1280, 800}}),
    [](const auto& p) { return std::string(p.param.name); });

struct CustomerCase
{
    const char* name;
    std::optional<std::string> file;
    bool expected;
};

class IsCustomer : public AppConfigTest, public ::testing::WithParamInterface<CustomerCase>
{};

// Values that merely look true, such as the text "true" or the number 1, count as false.
TEST_P(IsCustomer, IsTrueOnlyForTheLiteralTrue)
{
    if (GetParam().file) {
        writeConfig(*GetParam().file);
    }
    EXPECT_EQ(AppConfig::isCustomer(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, IsCustomer,
                         ::testing::Values(CustomerCase{"NoFile", std::nullopt, false},
                                           CustomerCase{"True", R"({"isCustomer": true})", true},
                                           CustomerCase{"False", R"({"isCustomer": false})", false},
                                           CustomerCase{"Missing", R"({"width": 1})", false},
                                           CustomerCase{"TextTrue", R"({"isCustomer": "true"})", false},
                                           CustomerCase{"NumberOne", R"({"isCustomer": 1})", false},
                                           CustomerCase{"NotJson", R"({"isCustomer": true)", false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct SloganCase
{
    const char* name;
    std::optional<std::string> file;
    // Passed in instead of drawn, so the chosen element is known beforehand.
    std::uint32_t random;
    std::string expected;
};

class Slogans : public AppConfigTest, public ::testing::WithParamInterface<SloganCase>
{};

// The index is the random number modulo the length of the list; an element without a text under
// "ad" gives an empty slogan.
TEST_P(Slogans, PicksTheRandomElementsAd)
{
    if (GetParam().file) {
        writeConfig(*GetParam().file);
    }
    EXPECT_EQ(AppConfig::getSlogan(GetParam().random), GetParam().expected);
}

const std::string kThree = R"({"slogans": [{"ad": "one"}, {"ad": "two"}, {"ad": "three"}]})";

// With three slogans, 4 modulo 3 is 1 and picks "two", and 4294967295 divides evenly and picks
// "one". An empty list has to be caught first, since a modulo by its length would divide by zero.
INSTANTIATE_TEST_SUITE_P(Files, Slogans,
                         ::testing::Values(SloganCase{"MissingFile", std::nullopt, 0, ""},
                                           SloganCase{"MissingKey", R"({"width": 1280})", 0, ""},
                                           SloganCase{"EmptyArray", R"({"slogans": []})", 12345, ""},
                                           SloganCase{"OneElement", R"({"slogans": [{"ad": "欢迎来到碰胡"}]})", 98765,
                                                      "欢迎来到碰胡"},
                                           SloganCase{"ElementWithoutAd", R"({"slogans": [{"text": "x"}]})", 0, ""},
                                           SloganCase{"AdNotAString", R"({"slogans": [{"ad": 5}]})", 0, ""},
                                           SloganCase{"ElementNotAnObject", R"({"slogans": ["plain"]})", 0, ""},
                                           SloganCase{"NotAnArray", R"({"slogans": {"ad": "x"}})", 0, ""},
                                           SloganCase{"NotJson", R"({"slogans": [{"ad": "x"}])", 0, ""},
                                           SloganCase{"RandomModuloLength", kThree, 4, "two"},
                                           SloganCase{"LargestRandom", kThree, 4294967295u, "one"},
                                           SloganCase{"LastElement", kThree, 2, "three"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppConfigTest, SloganFromTheProcessRandomSourceIsOneOfTheList)
{
    writeConfig(kThree);
    // Twenty draws check only that the index stays in range, not that the choice is even.
    for (int i = 0; i < 20; ++i) {
        const std::string slogan = AppConfig::getSlogan();
        EXPECT_TRUE(slogan == "one" || slogan == "two" || slogan == "three") << slogan;
    }
    // The new text must count at once, so the result of an earlier read may not be kept.
    writeConfig(R"({"slogans": []})");
    EXPECT_EQ(AppConfig::getSlogan(), "");
}

TEST_F(AppConfigTest, FirstSearchPathWithTheFileWins)
{
    // This copy lies in the root, which comes before "Games", so its height of 600 beats 700.
    // Neither file sets a width, which stays at 1280.
    std::ofstream(root_ / "config.json") << R"({"height": 600})";
    writeConfig(R"({"height": 700})");
    EXPECT_EQ(AppConfig::getConfigSize(), Size(1280, 600));
}

} // namespace
