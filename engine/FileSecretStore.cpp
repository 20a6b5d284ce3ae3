/*
 * Keeps named secrets as one flat JSON object in a single file. The three public methods take
 * mutex_ and then work through loadLocked and storeLocked, which expect the lock to be held. A
 * lookup parses the whole file into a local map; a write or an erase changes that map and saves
 * all of it again. One lock spans load and store, so two threads changing different keys cannot
 * overwrite each other's result.
 */
#include "engine/FileSecretStore.h"

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/AtomicFile.h"
#include "engine/ServiceLimits.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <sys/stat.h>

namespace engine {

FileSecretStore::FileSecretStore(std::string path) : path_(std::move(path)) {}

// Returns true for a missing file, with `out` empty, and false when the path is empty or the file
// cannot be examined, restricted, read or parsed. Each false return comes before the first
// insertion, so `out` is empty then too.
bool FileSecretStore::loadLocked(Secrets& out)
{
    out.clear();
    if (path_.empty()) {
        return false;
    }
    struct stat st
    {};
    if (::stat(path_.c_str(), &st) != 0) {
        return errno == ENOENT; // no file yet: no secrets
    }
    // The mask 077 covers the group and other bits: 0640 leaves 040 and is tightened, while 0600
    // leaves 0 and passes.
    if ((st.st_mode & 077) != 0) {
        // Someone widened the mode; close it before reading so the secret is never readable through us.
        QM::QMLog::logWarning("protected storage: file mode was %03o, set to 600", st.st_mode & 0777);
        if (::chmod(path_.c_str(), 0600) != 0) {
            QM::QMLog::logError("protected storage: cannot restrict the file mode, not reading it");
            return false;
        }
    }
    std::string text;
    if (!readSmallFile(path_, limits::kStoreMaxFileBytes, text)) {
        QM::QMLog::logWarning("protected storage: cannot read the file");
        return false;
    }
    rapidjson::Document doc;
    if (!QM::parseJson(doc, text) || !doc.IsObject()) {
        QM::QMLog::logWarning("protected storage: the file is damaged, ignoring it");
        return false;
    }
    // By index: RapidJSON's iterator comparison is ambiguous under C++20's rewritten operators (clang warns).
    const auto members = doc.MemberBegin();
    // Members that are not strings are skipped, so the next store drops them from the file. For a
    // repeated name emplace keeps the first value.
    for (rapidjson::SizeType i = 0; i < doc.MemberCount(); ++i) {
        const auto* it = &members[i];
        if (it->value.IsString()) {
            out.emplace(std::string(it->name.GetString(), it->name.GetStringLength()),
                        std::string(it->value.GetString(), it->value.GetStringLength()));
        }
    }
    return true;
}

bool FileSecretStore::storeLocked(const Secrets& secrets)
{
    if (path_.empty()) {
        QM::QMLog::logWarning("protected storage: no data folder, secret not stored");
        return false;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, secret] : secrets) {
        // Lengths are passed explicitly, so a key or secret containing a NUL byte is written
        // whole.
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(secret.data(), static_cast<rapidjson::SizeType>(secret.size()));
    }
    writer.EndObject();
    std::string error;
    bool ok = writeFileAtomically(path_, std::string_view(buffer.GetString(), buffer.GetSize()), 0600, &error);
    if (!ok) {
        // The reason names the file operation only, never the content.
        QM::QMLog::logWarning("protected storage: cannot write the file (%s)", error.c_str());
    }
    return ok;
}

std::optional<std::string> FileSecretStore::readSecret(std::string_view key)
{
    std::lock_guard lock(mutex_);
    Secrets secrets;
    loadLocked(secrets);
    auto it = secrets.find(key);
    if (it == secrets.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool FileSecretStore::writeSecret(std::string_view key, std::string_view secret)
{
    std::lock_guard lock(mutex_);
    Secrets secrets;
    // After a failed load the map is empty, so the file written below holds only the new pair.
    if (!loadLocked(secrets) && !path_.empty()) {
        struct stat st
        {};
        if (::stat(path_.c_str(), &st) == 0) {
            // An unreadable or damaged file is replaced rather than kept: the new secret is what the user just gave.
            QM::QMLog::logWarning("protected storage: replacing an unreadable file");
        }
    }
    secrets[std::string(key)] = std::string(secret);
    return storeLocked(secrets);
}

bool FileSecretStore::eraseSecret(std::string_view key)
{
    std::lock_guard lock(mutex_);
    Secrets secrets;
    loadLocked(secrets);
    auto it = secrets.find(key);
    // Nothing to remove counts as success, and the file is not rewritten.
    if (it == secrets.end()) {
        return true;
    }
    secrets.erase(it);
    return storeLocked(secrets);
}

} // namespace engine
