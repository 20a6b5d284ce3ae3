#pragma once
// A test fixture base for code that reads the deployment settings: it clears every VELMORA_* setting variable,
// points VELMORA_SETTINGS at a file in a private temporary folder (absent until writeSettingsFile), and restores the
// environment and reloads the settings afterwards, so no test sees the developer's own settings or another test's.

#include "common/config/QMSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace velmora::test {

class SettingsEnvironment : public ::testing::Test
{
protected:
    static constexpr const char* kVariables[] = {
        "VELMORA_SETTINGS",     "VELMORA_PLATFORM_HOST", "VELMORA_PLATFORM_PORT", "VELMORA_WEB_HOST",
        "VELMORA_API_HOST",     "VELMORA_HANDSHAKE_KEY", "VELMORA_CHECK_DIVISOR", "VELMORA_CLIENT_TOKEN",
        "VELMORA_CLIENT_FIXED", "VELMORA_RESOURCE_KEY",  "XDG_CONFIG_HOME",       "HOME",
        "VELMORA_TEST_EXTRA",   "VELMORA_TEST_SWITCH"};

    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test) {
            c = (c == '/') ? '_' : c; // parameterised tests are named "Case/3"
        }
        folder_ =
            std::filesystem::temp_directory_path() / ("velmora-settings-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        ::setenv("HOME", folder_.c_str(), 1);
        setEnv("VELMORA_SETTINGS", settingsFile().string());
        reload();
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        QM::QMSettings::getInstance().reload();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path settingsFile() const { return folder_ / "settings.json"; }

    void writeSettingsFile(const std::string& text) { writeFile(settingsFile(), text); }

    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    static void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    static void reload() { QM::QMSettings::getInstance().reload(); }

    std::filesystem::path folder_;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace velmora::test
