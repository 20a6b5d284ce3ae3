#pragma once
// Deployment settings: the server hosts and port, the handshake secret and check-code divisor, the client token and
// fixed number of the login, and the resource key. The client, the reference server and the bots read them from the
// same places, so they agree without a rebuild.
//
// Where a value comes from, strongest first:
//   1. the environment variable (VELMORA_PLATFORM_HOST, ...); an empty variable counts as not set;
//   2. the key of the JSON settings file (one top-level object, lower_snake keys: "platform_host", ...), at the path
//      in VELMORA_SETTINGS, else $XDG_CONFIG_HOME/velmora/settings.json, else ~/.config/velmora/settings.json;
//      a missing file is fine;
//   3. the built-in default.
// An invalid value (not a number, out of range, a token of the wrong length, a key too long, a wrong JSON type) is
// not used: the setting takes its default and one warning names the setting. No log line ever carries a value of
// these settings, nor the path of the file: several of them are secrets.
//
// The values are read once, on first use, and again on reload(). The generic getters let other programs (the
// reference server, the bots) read further keys of the same file and environment with the same rules; they read the
// environment at the call and the file as of the last load.
//
// Thread safety: every member is safe from any thread.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace QM {

class QMSettings
{
public:
    // A setting's two names: its key in the settings file and its environment variable.
    // Either may be null for a setting that has only the other.
    struct Name
    {
        const char* fileKey;
        const char* envName;
    };

    static constexpr Name kPlatformHost{"platform_host", "VELMORA_PLATFORM_HOST"};
    static constexpr Name kPlatformPort{"platform_port", "VELMORA_PLATFORM_PORT"};
    static constexpr Name kWebHost{"web_host", "VELMORA_WEB_HOST"};
    static constexpr Name kApiHost{"api_host", "VELMORA_API_HOST"};
    static constexpr Name kHandshakeKey{"handshake_key", "VELMORA_HANDSHAKE_KEY"};
    static constexpr Name kCheckDivisor{"check_divisor", "VELMORA_CHECK_DIVISOR"};
    static constexpr Name kClientToken{"client_token", "VELMORA_CLIENT_TOKEN"};
    static constexpr Name kClientFixed{"client_fixed", "VELMORA_CLIENT_FIXED"};
    static constexpr Name kResourceKey{"resource_key", "VELMORA_RESOURCE_KEY"};
    // The environment variable that names the settings file.
    static constexpr const char* kSettingsFileEnv = "VELMORA_SETTINGS";

    // Defaults. The secrets are the values the reference server ships with; a deployment sets its own.
    static constexpr const char* kDefaultPlatformHost = "127.0.0.1";
    static constexpr int kDefaultPlatformPort = 3016;
    static constexpr const char* kDefaultWebHost = "127.0.0.1";
    static constexpr const char* kDefaultApiHost = "127.0.0.1";
    static constexpr std::int64_t kDefaultHandshakeKey = 5872041396;
    static constexpr std::int64_t kDefaultCheckDivisor = 13;
    static constexpr const char* kDefaultClientToken =
        "VLMTWGDw9x6A9WwBcyFTtl7pIPVyHLYCUJsEAMdGlTzn9QcFkJ0PF64Ypq5TSdCZumX2wZqDr2RASSg00IYdPHooxVTrLVnBUMrA2xrohRaOnB"
        "qlVxUaHjCsC";
    static constexpr std::int32_t kDefaultClientFixed = 30001;
    static constexpr const char* kDefaultResourceKey = "velmora-resources";

    // Limits of the values.
    static constexpr std::size_t kClientTokenLength = 121;   // bytes, printable ASCII; the login field holds 128
    static constexpr std::size_t kResourceKeyMaxLength = 19; // bytes; the engine keeps the key in 20 bytes
    static constexpr std::size_t kHostMaxLength = 255;       // bytes, an optional ":port" included
    // The divisor must suit every width the sessions divide in (signed 64-bit, unsigned 32-bit, signed 32-bit).
    static constexpr std::int64_t kCheckDivisorMax = 2147483647;
    // A settings file larger than this is not read at all.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    // The process-wide settings, loaded on first use.
    static QMSettings& getInstance();

    // Reads the settings file and the environment again (tests change the environment, then reload).
    void reload();

    // The resolved settings.
    std::string platformHost() const;
    int platformPort() const;
    std::string webHost() const;
    std::string apiHost() const;
    std::int64_t handshakeKey() const;
    std::int64_t checkDivisor() const;
    std::string clientToken() const;
    std::int32_t clientFixed() const;
    std::string resourceKey() const;

    // Generic getters (environment, then file, then `fallback`), for keys beyond the ones above.
    // A text: in the file a JSON string; accepted when `valid` is empty or returns true.
    using TextCheck = std::function<bool(std::string_view)>;
    std::string getString(Name name, std::string fallback, const TextCheck& valid = {}) const;
    // A decimal integer in [minimum, maximum]: in the file a JSON integer, or a JSON string of decimal digits (tools
    // written in JavaScript lose precision on large numbers, so a quoted form is accepted).
    std::int64_t getInt64(Name name, std::int64_t fallback,
                          std::int64_t minimum = std::numeric_limits<std::int64_t>::min(),
                          std::int64_t maximum = std::numeric_limits<std::int64_t>::max()) const;
    // A switch: in the file a JSON boolean; in the environment "1" or "true", "0" or "false".
    bool getBool(Name name, bool fallback) const;

    // The checks applied to the settings above, for programs that read related values.
    static bool isValidHost(std::string_view host);
    static bool isValidClientToken(std::string_view token);
    static bool isValidResourceKey(std::string_view key);

    // The path the settings file is read from (it may not exist). Not for logs.
    std::string settingsPath() const;

    // The parsed settings file (opaque).
    struct File;

    QMSettings(const QMSettings&) = delete;
    QMSettings& operator=(const QMSettings&) = delete;
    ~QMSettings();

private:
    QMSettings();

    struct Values
    {
        std::string platformHost;
        int platformPort = 0;
        std::string webHost;
        std::string apiHost;
        std::int64_t handshakeKey = 0;
        std::int64_t checkDivisor = 1;
        std::string clientToken;
        std::int32_t clientFixed = 0;
        std::string resourceKey;
    };

    Values resolve() const;
    // The parsed file as of the last load (null when none was read).
    std::shared_ptr<const File> fileSnapshot() const;

    mutable std::shared_mutex mutex_;
    std::string path_;
    std::shared_ptr<const File> file_; // the parsed file; null when missing or unusable
    Values values_;
};

} // namespace QM
