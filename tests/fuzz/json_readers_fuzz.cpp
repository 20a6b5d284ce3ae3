// Every JSON reader of the library on the same bytes: the private-room web answers, the settings file, config.json,
// scene files, atlases, bitmap fonts, animations, particle files, the user defaults and the protected storage. No
// byte sequence may crash one, however deep it nests.
//
// Deep nesting: an input whose first byte is 0xFF is read as its second byte times 1,000 levels of "[" around the
// rest (up to 255,000 levels, far past any thread's stack for a recursive parser), so that the fuzzer reaches such
// texts without a corpus of megabytes.
#include "common/config/AppConfig.h"
#include "common/config/QMSettings.h"
#include "engine/AnimatedSprite.h"
#include "engine/BitmapFont.h"
#include "engine/FileSecretStore.h"
#include "engine/FileUtils.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneReader.h"
#include "engine/SpriteFrameCache.h"
#include "engine/UserDefaults.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "room/QMPrivateRoomFlow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Folder
{
    Folder()
    {
        char pattern[] = "/tmp/velmora-json-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        path = pattern;
        ::setenv(QM::QMSettings::kSettingsFileEnv, (path + "/settings.json").c_str(), 1);
        engine::FileUtils::shared().setResourceRoot(path);
    }
    std::string file(const char* name) const { return path + "/" + name; }
    void write(const char* name, const std::string& bytes) const
    {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static engine::HeadlessApp app; // the scene readers make nodes
    static const Folder folder;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size >= 2 && data[0] == 0xFF) {
        const std::size_t depth = static_cast<std::size_t>(data[1]) * 1000;
        bytes = std::string(depth, '[') + bytes.substr(2) + std::string(depth, ']');
    }

    (void)QM::QMPrivateRoomFlow::parseAnswer(bytes);
    (void)engine::SceneReader::loadFromString(bytes, "fuzz");

    folder.write("settings.json", bytes);
    QM::QMSettings::getInstance().reload();
    (void)QM::QMSettings::getInstance().platformPort();

    folder.write(QM::AppConfig::kConfigFile, bytes);
    (void)QM::AppConfig::getConfigSize();
    (void)QM::AppConfig::isCustomer();
    (void)QM::AppConfig::getSlogan(7);

    folder.write("fuzz.json", bytes);
    engine::SpriteFrameCache& frames = *engine::Director::getInstance()->getSpriteFrameCache();
    frames.addSpriteFramesWithFile("fuzz.json");
    frames.removeAll();
    (void)engine::BitmapFont::load("fuzz.json");
    engine::BitmapFont::purge();
    (void)engine::AnimatedSprite::loadFile("fuzz.json");
    engine::AnimatedSprite::unloadAll();
    (void)engine::ParticleSystem::create("fuzz.json");

    folder.write("defaults.json", bytes);
    {
        engine::UserDefaults defaults(folder.file("defaults.json"));
        (void)defaults.getInt("x", 0);
    }
    folder.write("secrets.json", bytes);
    {
        engine::FileSecretStore secrets(folder.file("secrets.json"));
        (void)secrets.readSecret("x");
    }
    return 0;
}
