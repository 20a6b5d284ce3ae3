/*
 * Resolves each setting from its environment variable, the JSON settings file or a built-in
 * default, and keeps the results for the getters. reload finds and parses the file, publishes it
 * under mutex_, lets resolve read the settings through getString and getInt64, and then publishes
 * the finished values under a second lock. The getters only copy from values_ under a shared lock
 * and touch neither the file nor the environment. Called directly, getString, getInt64 and getBool
 * consult the environment each time and the file as the last reload left it.
 */
#include "common/config/QMSettings.h"

#include "base/QMJson.h"
#include "base/QMLog.h"

#include <rapidjson/document.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>

namespace QM {

// Filled completely before reload publishes it and reached only through pointers to const
// afterwards, so several readers can use one without a lock on its content.
struct QMSettings::File
{
    rapidjson::Document document; // a top-level object
};

namespace {

// The environment value, or null when the variable is not set or empty.
const char* environmentValue(const char* name)
{
    // A setting may have no environment variable; its null name must not reach getenv.
    if (name == nullptr) {
        return nullptr;
    }
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// The first usable source decides, whether or not a file exists there. With XDG_CONFIG_HOME=conf
// and HOME=/home/u the relative value is skipped and the path lies under /home/u/.config.
std::string defaultSettingsPath()
{
    if (const char* env = environmentValue(QMSettings::kSettingsFileEnv)) {
        return env;
    }
    // The base-directory rules ignore a relative XDG_CONFIG_HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); isAbsolute(xdg)) {
        return std::string(xdg) + "/velmora/settings.json";
    }
    if (const char* home = std::getenv("HOME"); isAbsolute(home)) {
        return std::string(home) + "/.config/velmora/settings.json";
    }
    // With an empty path reload reads no file.
    return {};
}

// Strict decimal: an optional "-", then digits, nothing else.
bool parseDecimal(std::string_view text, std::int64_t& value)
{
    if (text.empty()) {
        return false;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes no leading space and no "+", and reports overflow as an error. It stops at
    // the first character that is no digit, so "80a" is caught only by comparing end with last.
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// What reading one value found.
enum class Found
{
    Missing,
    Valid,
    Invalid
};

void warnInvalid(bool fromEnvironment, QMSettings::Name name)
{
    // The setting is named, its value never shown.
    if (fromEnvironment && name.envName != nullptr) {
        QMLog::logWarning("settings: the environment variable %s is not valid; the default is used", name.envName);
    } else if (name.fileKey != nullptr) {
        QMLog::logWarning("settings: the key \"%s\" of the settings file is not valid; the default is used",
                          name.fileKey);
    }
}

// The result points into the document, so the caller must keep `file` alive while using it. A key
// that holds JSON null is present and gives a pointer, not null; the readers in this file then
// treat it as invalid.
const rapidjson::Value* fileValue(const std::shared_ptr<const QMSettings::File>& file, const char* key)
{
    if (!file || key == nullptr) {
        return nullptr;
    }
    const auto& object = file->document;
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool isPrintableAscii(char c)
{
    // Holds for signed and unsigned char alike: a byte from 0x80 up is either negative or above
    // 0x7E.
    return c >= 0x20 && c <= 0x7E;
}

// One setting by the order of the sources: a set environment variable decides alone (`fromText` reads it); else the
// file's key, when present (`fromJson` reads it); else `fallback`. A reader returns nothing for an invalid value: the
// setting then takes `fallback` and one warning names it. `file` is the snapshot the value is read from; it is held
// for the call, so a reload meanwhile cannot free the value.
template <class T, class FromText, class FromJson>
T readSetting(const std::shared_ptr<const QMSettings::File>& file, QMSettings::Name name, T fallback,
              const FromText& fromText, const FromJson& fromJson)
{
    if (const char* env = environmentValue(name.envName)) {
        if (std::optional<T> value = fromText(std::string_view(env))) {
            return std::move(*value);
        }
        warnInvalid(true, name);
        // The file is not asked after a bad variable: "abc" in the environment and 4000 in the
        // file give the default, not 4000.
        return fallback;
    }
    if (const rapidjson::Value* value = fileValue(file, name.fileKey)) {
        if (std::optional<T> read = fromJson(*value)) {
            return std::move(*read);
        }
        warnInvalid(false, name);
    }
    return fallback;
}

} // namespace

QMSettings& QMSettings::getInstance()
{
    static QMSettings instance;
    return instance;
}

QMSettings::QMSettings()
{
    // The first getInstance call therefore does the file reading, on its caller's thread.
    reload();
}

QMSettings::~QMSettings() = default;

// The file is read and parsed before any lock is taken, so getters do not wait for the disk. If it
// is gone or rejected, file_ becomes null and the settings of the earlier file no longer apply.
void QMSettings::reload()
{
    std::string path = defaultSettingsPath();
    std::shared_ptr<File> file;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string text;
            // One byte more than the limit tells a file of exactly kMaxFileBytes, which is
            // accepted, from a larger one, without reading the rest of it.
            text.resize(kMaxFileBytes + 1);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            // A file shorter than the buffer ends the read early and sets the stream's fail state,
            // which is normal here; gcount gives the real length.
            text.resize(static_cast<std::size_t>(in.gcount()));
            if (text.size() > kMaxFileBytes) {
                QMLog::logWarning("settings: the settings file is larger than %zu bytes; it is ignored", kMaxFileBytes);
            } else {
                file = std::make_shared<File>();
                if (!QM::parseJson(file->document, text) || !file->document.IsObject()) {
                    QMLog::logWarning("settings: the settings file is not a JSON object; it is ignored");
                    // A null file makes fileValue report every key as missing; FindMember on a
                    // document that is no object would break its precondition.
                    file.reset();
                }
            }
        }
        // A missing file is the usual case on a desktop: environment and defaults apply, nothing to report.
    }
    {
        // file_ must be in place before resolve, which reads it through fileSnapshot. The lock
        // must also end before that, because fileSnapshot locks the same mutex. A reader that
        // still holds the old file keeps it alive.
        std::unique_lock lock(mutex_);
        path_ = std::move(path);
        file_ = std::move(file);
    }
    Values values = resolve();
    std::unique_lock lock(mutex_);
    // Until this point getters return the previous values; the whole set is then replaced at once.
    values_ = std::move(values);
}

QMSettings::Values QMSettings::resolve() const
{
    Values v;
    // The checks apply to configured values only. A default is returned unchecked, so a changed
    // default must meet the same rules by itself.
    v.platformHost = getString(kPlatformHost, kDefaultPlatformHost, isValidHost);
    // The range makes the cast lossless: 65536 is refused and gives the default.
    v.platformPort = static_cast<int>(getInt64(kPlatformPort, kDefaultPlatformPort, 1, 65535));
    v.webHost = getString(kWebHost, kDefaultWebHost, isValidHost);
    v.apiHost = getString(kApiHost, kDefaultApiHost, isValidHost);
    v.handshakeKey = getInt64(kHandshakeKey, kDefaultHandshakeKey);
    // The lower bound of 1 refuses a configured 0, which cannot be a divisor.
    v.checkDivisor = getInt64(kCheckDivisor, kDefaultCheckDivisor, 1, kCheckDivisorMax);
    v.clientToken = getString(kClientToken, kDefaultClientToken, isValidClientToken);
    // Without these bounds the cast could change the number: 2147483648 does not fit 32 bits and
    // gives the default instead.
    v.clientFixed =
        static_cast<std::int32_t>(getInt64(kClientFixed, kDefaultClientFixed, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));
    v.resourceKey = getString(kResourceKey, kDefaultResourceKey, isValidResourceKey);
    return v;
}

// Only the pointer is copied under the lock; the document is then read without it.
std::shared_ptr<const QMSettings::File> QMSettings::fileSnapshot() const
{
    std::shared_lock lock(mutex_);
    return file_;
}

std::string QMSettings::getString(Name name, std::string fallback, const TextCheck& valid) const
{
    const auto accepted = [&](std::string text) -> std::optional<std::string> {
        // Without a check, any text is accepted. An empty text can come only from the file, since
        // an empty variable counts as not set.
        if (valid && !valid(text)) {
            return std::nullopt;
        }
        return text;
    };
    return readSetting(
        fileSnapshot(), name, std::move(fallback), [&](std::string_view env) { return accepted(std::string(env)); },
        [&](const rapidjson::Value& value) -> std::optional<std::string> {
            if (!value.IsString()) {
                return std::nullopt;
            }
            // The explicit length keeps embedded zero characters, so that a check such as
            // isValidResourceKey can see them.
            return accepted(std::string(value.GetString(), value.GetStringLength()));
        });
}

// Both bounds are inclusive. A value outside them is treated as invalid, not clamped.
std::int64_t QMSettings::getInt64(Name name, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum) const
{
    const auto inRange = [&](std::int64_t v) -> std::optional<std::int64_t> {
        if (v < minimum || v > maximum) {
            return std::nullopt;
        }
        return v;
    };
    const auto decimal = [&](std::string_view text) -> std::optional<std::int64_t> {
        std::int64_t v = 0;
        if (!parseDecimal(text, v)) {
            return std::nullopt;
        }
        return inRange(v);
    };
    return readSetting(fileSnapshot(), name, fallback, decimal,
                       [&](const rapidjson::Value& value) -> std::optional<std::int64_t> {
                           // False for 80.0 and for integers beyond 64 bits.
                           if (value.IsInt64()) {
                               return inRange(value.GetInt64());
                           }
                           // A number in quotes follows the same strict rules as the environment.
                           // This form survives tools that keep JSON numbers as doubles and round
                           // integers above 2^53.
                           if (value.IsString()) {
                               return decimal(std::string_view(value.GetString(), value.GetStringLength()));
                           }
                           return std::nullopt;
                       });
}

// The environment words are matched exactly, so "TRUE" and "yes" are invalid. The file needs a
// real JSON boolean: 1 or "true" there gives the fallback.
bool QMSettings::getBool(Name name, bool fallback) const
{
    return readSetting(
        fileSnapshot(), name, fallback,
        [](std::string_view text) -> std::optional<bool> {
            if (text == "1" || text == "true") {
                return true;
            }
            if (text == "0" || text == "false") {
                return false;
            }
            return std::nullopt;
        },
        [](const rapidjson::Value& value) -> std::optional<bool> {
            if (!value.IsBool()) {
                return std::nullopt;
            }
            return value.GetBool();
        });
}

bool QMSettings::isValidHost(std::string_view host)
{
    if (host.empty() || host.size() > kHostMaxLength) {
        return false;
    }
    // A name, an IPv4 or IPv6 address, optionally in brackets and with ":port". Nothing that could end the host part
    // of an address ("/", "?", "#", "@", spaces).
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool QMSettings::isValidClientToken(std::string_view token)
{
    // The length must match exactly; a shorter token is not padded.
    if (token.size() != kClientTokenLength) {
        return false;
    }
    for (const char c : token) {
        if (!isPrintableAscii(c)) {
            return false;
        }
    }
    return true;
}

// An empty key passes. A zero character is refused because code that reads the key as a C string
// would stop there.
bool QMSettings::isValidResourceKey(std::string_view key)
{
    return key.size() <= kResourceKeyMaxLength && key.find('\0') == std::string_view::npos;
}

// The name serves as both the method and the member of Values, so the two must match. The copy is
// made before the lock is released.
#define QM_SETTINGS_GETTER(type, name)                                                                                 \
    type QMSettings::name() const                                                                                      \
    {                                                                                                                  \
        std::shared_lock lock(mutex_);                                                                                 \
        return values_.name;                                                                                           \
    }

// Each call locks by itself: results of two getters belong to the same set only if no reload falls
// between them.
QM_SETTINGS_GETTER(std::string, platformHost)
QM_SETTINGS_GETTER(int, platformPort)
QM_SETTINGS_GETTER(std::string, webHost)
QM_SETTINGS_GETTER(std::string, apiHost)
QM_SETTINGS_GETTER(std::int64_t, handshakeKey)
QM_SETTINGS_GETTER(std::int64_t, checkDivisor)
QM_SETTINGS_GETTER(std::string, clientToken)
QM_SETTINGS_GETTER(std::int32_t, clientFixed)
QM_SETTINGS_GETTER(std::string, resourceKey)

#undef QM_SETTINGS_GETTER

std::string QMSettings::settingsPath() const
{
    // The path is the one reload chose, even when no file was found there.
    std::shared_lock lock(mutex_);
    return path_;
}

} // namespace QM
