/*
 * Keeps typed values in a map guarded by one mutex and mirrors them to a JSON file. Public members
 * take the lock and leave the shared work to the helpers ending in Locked, which must not lock
 * again because std::mutex is not recursive. Opening or reloading refills the map from the file
 * and clears the dirty flag. Setters and remove() raise that flag only on a real change, and
 * flush() writes only while it is raised. An empty path marks a store that lives in memory only.
 */
#include "engine/UserDefaults.h"

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/AtomicFile.h"
#include "engine/ClientContext.h"
#include "engine/FileUtils.h"
#include "engine/ServiceLimits.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace engine {

namespace {

constexpr const char* kFileName = "UserDefault.json";

// Gives an empty string, not a path at the filesystem root, when there is no writable folder;
// loadLocked() and flush() test for that.
std::string sharedPath()
{
    std::string folder = FileUtils::shared().writablePath();
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

} // namespace

UserDefaults& UserDefaults::shared()
{
    // Checked on each call, before the static below, so a caller inside a client context neither
    // gets nor creates the process-wide store.
    if (ClientContext* client = ClientContext::current()) {
        // One of many clients in a load driver: its remembered choices live in memory with it.
        return client->instance<UserDefaults>([] { return new UserDefaults(std::string()); },
                                              [](UserDefaults* store) { delete store; });
    }
    // Never destroyed: screens and singletons may still write a value while the process ends.
    static UserDefaults* instance = [] {
        std::string path = sharedPath();
        if (path.empty()) {
            QM::QMLog::logWarning("user defaults: no data folder, values are kept in memory only");
        }
        return new UserDefaults(std::move(path));
    }();
    return *instance;
}

UserDefaults::UserDefaults(std::string path)
{
    open(std::move(path));
}

void UserDefaults::open(std::string path)
{
    // Path and contents change under one lock, so no other thread can see the new path with the
    // old file's values.
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    loadLocked();
}

std::string UserDefaults::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

bool UserDefaults::reload()
{
    std::lock_guard lock(mutex_);
    return loadLocked();
}

// The caller holds mutex_. The map is emptied first, so each early return leaves an empty store
// with nothing pending.
bool UserDefaults::loadLocked()
{
    values_.clear();
    dirty_ = false;
    if (path_.empty()) {
        return true;
    }
    std::string text;
    if (!readSmallFile(path_, limits::kStoreMaxFileBytes, text)) {
        // A missing file is an empty store (first start); anything else is reported.
        if (FileUtils::shared().isFileExist(path_)) {
            QM::QMLog::logWarning("user defaults: cannot read %s, starting empty", path_.c_str());
            return false;
        }
        return true;
    }
    rapidjson::Document doc;
    if (!QM::parseJson(doc, text) || !doc.IsObject()) {
        QM::QMLog::logWarning("user defaults: %s is not a JSON object, starting empty", path_.c_str());
        return false;
    }
    // By index: RapidJSON's iterator comparison is ambiguous under C++20's rewritten operators (clang warns).
    const auto members = doc.MemberBegin();
    for (rapidjson::SizeType i = 0; i < doc.MemberCount(); ++i) {
        const auto* it = &members[i];
        // Built with the explicit length, so a key containing a NUL character is not cut short.
        // When a key occurs twice in the file, the later usable value wins.
        std::string key(it->name.GetString(), it->name.GetStringLength());
        const auto& v = it->value;
        // IsInt() accepts only numbers that fit an int: 7 is kept, while 1.5 or 2147483648 matches
        // no branch and is skipped.
        if (v.IsBool()) {
            values_[key] = v.GetBool();
        } else if (v.IsInt()) {
            values_[key] = v.GetInt();
        } else if (v.IsString()) {
            values_[key] = std::string(v.GetString(), v.GetStringLength());
        }
        // Other JSON types are not ours; they are dropped at the next flush.
    }
    return true;
}

// The caller holds mutex_. The map iterates in key order, so equal contents give identical text.
std::string UserDefaults::serializeLocked() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : values_) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        if (const bool* b = std::get_if<bool>(&value)) {
            writer.Bool(*b);
        } else if (const int* i = std::get_if<int>(&value)) {
            writer.Int(*i);
        } else {
            // Relies on Value having exactly three alternatives. A fourth type needs its own
            // branch here and in loadLocked(), or std::get throws.
            const auto& s = std::get<std::string>(value);
            writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        }
    }
    writer.EndObject();
    std::string out(buffer.GetString(), buffer.GetSize());
    out += '\n';
    return out;
}

bool UserDefaults::flush()
{
    std::lock_guard lock(mutex_);
    // With nothing pending no write is attempted; the result only tells whether a file backs the
    // store.
    if (!dirty_) {
        return !path_.empty();
    }
    if (path_.empty()) {
        return false;
    }
    std::string error;
    // Mode 0600 lets only the owner read and write the file. The lock is held during the write, so
    // no setter can slip in a change that clearing dirty_ below would hide.
    if (!writeFileAtomically(path_, serializeLocked(), 0600, &error)) {
        QM::QMLog::logWarning("user defaults: cannot write %s (%s)", path_.c_str(), error.c_str());
        return false;
    }
    dirty_ = false;
    return true;
}

bool UserDefaults::hasUnflushedChanges() const
{
    std::lock_guard lock(mutex_);
    return dirty_;
}

bool UserDefaults::getBool(std::string_view key, bool fallback) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
        return fallback;
    }
    // get_if gives null when the key holds another type: after setInt(key, 1), getBool(key, false)
    // returns false.
    const bool* b = std::get_if<bool>(&it->second);
    return b != nullptr ? *b : fallback;
}

int UserDefaults::getInt(std::string_view key, int fallback) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
        return fallback;
    }
    const int* i = std::get_if<int>(&it->second);
    return i != nullptr ? *i : fallback;
}

std::string UserDefaults::getText(std::string_view key, std::string_view fallback) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::string(fallback);
    }
    // The text is copied while the lock is held, so the result stays valid after the key is
    // changed or removed.
    const std::string* s = std::get_if<std::string>(&it->second);
    return s != nullptr ? *s : std::string(fallback);
}

bool UserDefaults::contains(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

// The caller holds mutex_, and T must be exactly one of the alternatives of Value. Storing 1 over
// an int 1 changes nothing and leaves dirty_ alone; storing true over it finds no bool, replaces
// the value and marks the store dirty.
template <typename T>
void UserDefaults::setLocked(std::string_view key, T value)
{
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), Value(std::move(value)));
        dirty_ = true;
        return;
    }
    const T* current = std::get_if<T>(&it->second);
    if (current == nullptr || !(*current == value)) {
        it->second = Value(std::move(value));
        dirty_ = true;
    }
}

void UserDefaults::setBool(std::string_view key, bool value)
{
    std::lock_guard lock(mutex_);
    setLocked(key, value);
}

void UserDefaults::setInt(std::string_view key, int value)
{
    std::lock_guard lock(mutex_);
    setLocked(key, value);
}

void UserDefaults::setText(std::string_view key, std::string_view value)
{
    std::lock_guard lock(mutex_);
    // Converted first because Value holds std::string; a string_view is not one of its
    // alternatives.
    setLocked(key, std::string(value));
}

void UserDefaults::remove(std::string_view key)
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Removing an absent key does not cause a write at the next flush.
    if (it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

} // namespace engine
