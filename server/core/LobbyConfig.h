#pragma once
// LobbyConfig: what the reference servers are told for the lobby's own screens (the services have ServiceConfig), from
// the same settings file and environment as the rest (QMSettings; file key / environment variable):
//
//   social_test_code / VELMORA_SOCIAL_TEST_CODE   the authorisation code the web API's social login ("WeLogin")
//                                                 accepts for the test identity (default: the desktop channel's
//                                                 default code); empty: no social login is accepted
//   social_test_name / VELMORA_SOCIAL_TEST_NAME   the account of that identity (made on its first social login)
//   client_version / VELMORA_CLIENT_VERSION       the client version the version check publishes (default: this
//                                                 build's, so an up-to-date client sees nothing new)
//   client_package / VELMORA_CLIENT_PACKAGE       the package file of that version, served under /download/ with its
//                                                 SHA-256 and size (default: none)
//   client_update_forced / ..._FORCED             whether the update is forced (default false)
//   client_manifest / VELMORA_CLIENT_MANIFEST     the install manifest address published with it
//   feature_transfer / VELMORA_FEATURE_TRANSFER   the "transfer" feature switch (the bank's transfer; default on)
//   news_push / VELMORA_NEWS_PUSH                 platform news pushed to every logged-in player ...
//   news_push_interval_ms / ..._INTERVAL_MS       ... this often (0: never)
//
// Thread safety: a plain value.

#include <chrono>
#include <cstdint>
#include <string>

namespace QM {
class QMSettings;
}

namespace velmora::server {

struct LobbyConfig
{
    std::string socialCode = "velmora-desktop-login";
    std::string socialName = "wxplayer01";
    std::string clientVersion;
    std::string packagePath;
    bool updateForced = false;
    std::string manifestUrl;
    bool transferSwitch = true;
    std::string newsPush;
    std::chrono::milliseconds newsPushInterval{0};

    // The published version: clientVersion, or this build's version when it is empty.
    std::string publishedVersion() const;

    static LobbyConfig fromSettings(const QM::QMSettings& settings);
};

} // namespace velmora::server
