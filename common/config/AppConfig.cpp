/*
 * Reads the design size, the customer flag and the slogans out of the optional config.json, with a
 * built-in answer for whatever is absent or of the wrong type. Each reader parses into a document
 * of its own through loadConfigFile, so nothing parsed outlives a call. The one state kept between
 * calls is the random generator of the argument-free getSlogan, which hands its number to the
 * other overload.
 */
#include "common/config/AppConfig.h"

#include "base/QMJson.h"

#include "engine/FileUtils.h"

#include <rapidjson/document.h>

#include <limits>
#include <mutex>
#include <random>

namespace QM {

namespace {

// The parsed config.json, or false when it is missing, unreadable, not JSON or not an object.
bool loadConfigFile(rapidjson::Document& document)
{
    const auto text = engine::FileUtils::shared().getStringFromFile(AppConfig::kConfigFile);
    if (!text) {
        return false;
    }
    // The readers call FindMember, which requires an object, so an array or a bare number is
    // refused here.
    return QM::parseJson(document, *text) && document.IsObject();
}

// A positive integer member, or `fallback`.
float dimension(const rapidjson::Document& document, const char* key, float fallback)
{
    const auto it = document.FindMember(key);
    // IsInt also refuses 1920.5 and integers beyond 32 bits.
    if (it == document.MemberEnd() || !it->value.IsInt() || it->value.GetInt() <= 0) {
        return fallback;
    }
    return static_cast<float>(it->value.GetInt());
}

} // namespace

PlatformConfig::Size AppConfig::getConfigSize()
{
    PlatformConfig::Size size{kDesignWidth, kDesignHeight};
    rapidjson::Document document;
    if (!loadConfigFile(document)) {
        return size;
    }
    // The sides are judged separately: a width of 1920 with a height of 0 gives 1920 x 800.
    size.width = dimension(document, "width", size.width);
    size.height = dimension(document, "height", size.height);
    return size;
}

bool AppConfig::isCustomer()
{
    rapidjson::Document document;
    if (!loadConfigFile(document)) {
        return false;
    }
    const auto it = document.FindMember("isCustomer");
    return it != document.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

std::string AppConfig::getSlogan(std::uint32_t randomNumber)
{
    rapidjson::Document document;
    if (!loadConfigFile(document)) {
        return {};
    }
    const auto it = document.FindMember("slogans");
    if (it == document.MemberEnd() || !it->value.IsArray()) {
        return {};
    }
    const auto& slogans = it->value;
    // An empty list has no element to choose (and the modulo would divide by zero).
    if (slogans.Empty()) {
        return {};
    }
    // With 3 slogans the number 7 picks index 1.
    const auto& chosen = slogans[randomNumber % slogans.Size()];
    if (!chosen.IsObject()) {
        return {};
    }
    const auto ad = chosen.FindMember("ad");
    if (ad == chosen.MemberEnd() || !ad->value.IsString()) {
        return {};
    }
    return std::string(ad->value.GetString(), ad->value.GetStringLength());
}

std::string AppConfig::getSlogan()
{
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::uint32_t number = 0;
    {
        // Drawing a number changes the generator, so callers take turns; the lock ends before the
        // file is read.
        std::lock_guard lock(mutex);
        number = static_cast<std::uint32_t>(generator());
    }
    return getSlogan(number);
}

} // namespace QM
