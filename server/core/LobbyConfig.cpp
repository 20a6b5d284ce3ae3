/*
 * Fills a plain LobbyConfig from the settings, passing a fallback with each key and a check with
 * each text. A key pairs the setting's name in the file with its environment variable. An empty
 * client version stays empty in the value and is resolved when publishedVersion() is asked.
 */
#include "server/core/LobbyConfig.h"

#include "common/config/QMSettings.h"
#include "server/core/ServerLimits.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

namespace velmora::server {

namespace {

using Key = QM::QMSettings::Name;
constexpr Key kSocialCode{"social_test_code", "VELMORA_SOCIAL_TEST_CODE"};
constexpr Key kSocialName{"social_test_name", "VELMORA_SOCIAL_TEST_NAME"};
constexpr Key kClientVersion{"client_version", "VELMORA_CLIENT_VERSION"};
constexpr Key kClientPackage{"client_package", "VELMORA_CLIENT_PACKAGE"};
constexpr Key kUpdateForced{"client_update_forced", "VELMORA_CLIENT_UPDATE_FORCED"};
constexpr Key kManifest{"client_manifest", "VELMORA_CLIENT_MANIFEST"};
constexpr Key kTransfer{"feature_transfer", "VELMORA_FEATURE_TRANSFER"};
constexpr Key kNewsPush{"news_push", "VELMORA_NEWS_PUSH"};
constexpr Key kNewsPushInterval{"news_push_interval_ms", "VELMORA_NEWS_PUSH_INTERVAL_MS"};

// An empty text passes, so these settings may be left blank. A string_view can hold a NUL, at
// which code reading the text as a C string would stop, so one is refused.
bool plainText(std::string_view text, std::size_t maxBytes)
{
    return text.size() <= maxBytes && text.find('\0') == std::string_view::npos;
}

} // namespace

std::string LobbyConfig::publishedVersion() const
{
    return clientVersion.empty() ? std::string(VELMORA_VERSION) : clientVersion;
}

LobbyConfig LobbyConfig::fromSettings(const QM::QMSettings& s)
{
    LobbyConfig c;
    auto text = [](std::size_t max) { return [max](std::string_view t) { return plainText(t, max); }; };
    c.socialCode = s.getString(kSocialCode, c.socialCode, text(128));
    // Stricter than the plain texts: 1 to 12 ASCII letters or digits. "wxplayer01" (10) passes; an
    // empty name or "wx_player" does not.
    c.socialName = s.getString(kSocialName, c.socialName, [](std::string_view t) {
        return !t.empty() && t.size() <= 12 &&
               t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") ==
                   std::string_view::npos;
    });
    c.clientVersion = s.getString(kClientVersion, "", text(64));
    c.packagePath = s.getString(kClientPackage, "", text(4096));
    c.updateForced = s.getBool(kUpdateForced, c.updateForced);
    c.manifestUrl = s.getString(kManifest, "", text(1024));
    c.transferSwitch = s.getBool(kTransfer, c.transferSwitch);
    // The same bound as ServerConfig's own news text: at most kChatTextBytes - 1 bytes.
    c.newsPush = s.getString(kNewsPush, "", text(limits::kChatTextBytes - 1));
    c.newsPushInterval = std::chrono::milliseconds(s.getInt64(kNewsPushInterval, 0, 0, 24LL * 3600 * 1000));
    return c;
}

} // namespace velmora::server
