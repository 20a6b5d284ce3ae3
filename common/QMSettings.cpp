/*
 * Resolves the client's settings: an environment variable beats a key of the JSON settings file,
 * which beats the default given in code. A reload reads the file first, then resolves the fixed
 * set of values into a snapshot that the plain getters return, while getString, getInt64 and
 * getBool look up any name at call time. The parsed file, its path and the snapshot share one
 * reader-writer lock, held for copies and swaps but not while parsing or searching. After the
 * environment changes, reload must run before the plain getters show it.
 */
#include "common/QMSettings.h"

#include "common/QMLog.h"

#include <rapidjson/document.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>

namespace QM {

struct QMSettings::File
{
    rapidjson::Document document; // a top-level object
};

namespace {

// The environment value, or null when the variable is not set or empty.
const char* environmentValue(const char* name)
{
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

// Picks one path without looking whether the file exists: with XDG_CONFIG_HOME=/cfg the result is
// /cfg/velmora/settings.json, and HOME is not tried when that file is missing. An empty result
// means no file is read.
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
    // from_chars takes no leading space or plus sign and reports overflow as an error. It stops at
    // the first foreign character, so "60x" parses 60 but leaves end before last and is refused.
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

// The result points into the document, so the caller must keep its shared pointer while using it.
// FindMember needs an object, which reload has checked before publishing the file.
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
    return c >= 0x20 && c <= 0x7E;
}

} // namespace

QMSettings& QMSettings::getInstance()
{
    static QMSettings instance;
    return instance;
}

QMSettings::QMSettings()
{
    // This runs while getInstance is still initialising its static, so nothing called from reload
    // may call getInstance.
    reload();
}

QMSettings::~QMSettings() = default;

void QMSettings::reload()
{
    std::string path = defaultSettingsPath();
    std::shared_ptr<File> file;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string text;
            // One byte more than the limit is requested, so a file that is too large shows itself
            // without being read whole.
            text.resize(kMaxFileBytes + 1);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            if (text.size() > kMaxFileBytes) {
                QMLog::logWarning("settings: the settings file is larger than %zu bytes; it is ignored", kMaxFileBytes);
            } else {
                file = std::make_shared<File>();
                file->document.Parse(text.c_str(), text.size());
                if (file->document.HasParseError() || !file->document.IsObject()) {
                    QMLog::logWarning("settings: the settings file is not a JSON object; it is ignored");
                    file.reset();
                }
            }
        }
        // A missing file is the usual case on a desktop: environment and defaults apply, nothing to report.
    }
    {
        std::unique_lock lock(mutex_);
        path_ = std::move(path);
        // A missing or refused file leaves a null pointer here, so a reload also drops the keys of
        // the file read before.
        file_ = std::move(file);
    }
    // The new file must be in place first because resolve reads it through the getters, and the
    // lock must be free again because those getters take it themselves. Until the swap below, the
    // plain getters still return the old values.
    Values values = resolve();
    std::unique_lock lock(mutex_);
    // The set is swapped whole, but each plain getter locks on its own: a host and a port read in
    // two calls can come from different reloads.
    values_ = std::move(values);
}

QMSettings::Values QMSettings::resolve() const
{
    Values v;
    v.platformHost = getString(kPlatformHost, kDefaultPlatformHost, isValidHost);
    v.platformPort = static_cast<int>(getInt64(kPlatformPort, kDefaultPlatformPort, 1, 65535));
    v.webHost = getString(kWebHost, kDefaultWebHost, isValidHost);
    v.apiHost = getString(kApiHost, kDefaultApiHost, isValidHost);
    v.handshakeKey = getInt64(kHandshakeKey, kDefaultHandshakeKey);
    v.checkDivisor = getInt64(kCheckDivisor, kDefaultCheckDivisor, 1, kCheckDivisorMax);
    v.clientToken = getString(kClientToken, kDefaultClientToken, isValidClientToken);
    v.clientFixed =
        static_cast<std::int32_t>(getInt64(kClientFixed, kDefaultClientFixed, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));
    v.resourceKey = getString(kResourceKey, kDefaultResourceKey, isValidResourceKey);
    return v;
}

// A set environment variable decides alone: if its text fails the check, the result is the
// fallback and the file is not consulted. The fallback itself is returned unchecked.
std::string QMSettings::getString(Name name, std::string fallback, const TextCheck& valid) const
{
    const auto accept = [&](std::string_view text) { return !valid || valid(text); };
    if (const char* env = environmentValue(name.envName)) {
        if (accept(env)) {
            return env;
        }
        warnInvalid(true, name);
        return fallback;
    }
    std::shared_ptr<const File> file;
    {
        std::shared_lock lock(mutex_);
        file = file_;
    }
    if (const rapidjson::Value* value = fileValue(file, name.fileKey)) {
        if (value->IsString()) {
            std::string text(value->GetString(), value->GetStringLength());
            if (accept(text)) {
                return text;
            }
        }
        warnInvalid(false, name);
    }
    return fallback;
}

// A value outside the range is replaced by the fallback, not moved to the nearest bound: with a
// range of 10 to 1000 and a fallback of 60, an environment value of 5 gives 60.
std::int64_t QMSettings::getInt64(Name name, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum) const
{
    const auto inRange = [&](std::int64_t v) { return v >= minimum && v <= maximum; };
    if (const char* env = environmentValue(name.envName)) {
        std::int64_t v = 0;
        if (parseDecimal(env, v) && inRange(v)) {
            return v;
        }
        warnInvalid(true, name);
        return fallback;
    }
    std::shared_ptr<const File> file;
    {
        std::shared_lock lock(mutex_);
        file = file_;
    }
    if (const rapidjson::Value* value = fileValue(file, name.fileKey)) {
        std::int64_t v = 0;
        bool ok = false;
        // The file may hold 60 or "60"; a fraction, or a number too large for 64 signed bits,
        // leaves ok false.
        if (value->IsInt64()) {
            v = value->GetInt64();
            ok = true;
        } else if (value->IsString()) {
            ok = parseDecimal(std::string_view(value->GetString(), value->GetStringLength()), v);
        }
        if (ok && inRange(v)) {
            return v;
        }
        warnInvalid(false, name);
    }
    return fallback;
}

// The environment spellings are case-sensitive, so "TRUE" yields a warning and the fallback. In
// the file only a JSON boolean counts, not 1 or "true".
bool QMSettings::getBool(Name name, bool fallback) const
{
    if (const char* env = environmentValue(name.envName)) {
        const std::string_view text(env);
        if (text == "1" || text == "true") {
            return true;
        }
        if (text == "0" || text == "false") {
            return false;
        }
        warnInvalid(true, name);
        return fallback;
    }
    std::shared_ptr<const File> file;
    {
        std::shared_lock lock(mutex_);
        file = file_;
    }
    if (const rapidjson::Value* value = fileValue(file, name.fileKey)) {
        if (value->IsBool()) {
            return value->GetBool();
        }
        warnInvalid(false, name);
    }
    return fallback;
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

bool QMSettings::isValidResourceKey(std::string_view key)
{
    // An empty key passes. It can come from the file, but not from the environment, where an empty
    // variable counts as unset.
    return key.size() <= kResourceKeyMaxLength && key.find('\0') == std::string_view::npos;
}

// Each name stands for both the method and the field of the snapshot, so a new value needs that
// field, a line in resolve and a use here. The return value is copied before the lock is released.
#define QM_SETTINGS_GETTER(type, name)                                                                                 \
    type QMSettings::name() const                                                                                      \
    {                                                                                                                  \
        std::shared_lock lock(mutex_);                                                                                 \
        return values_.name;                                                                                           \
    }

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
    std::shared_lock lock(mutex_);
    return path_;
}

} // namespace QM
