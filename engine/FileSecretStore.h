#pragma once
// Protected storage on desktop: secrets in a JSON file of their own, mode 0600, in the user's data folder (which is
// itself 0700). Every change rewrites the file atomically; the file is read on each lookup, so no copy of a secret
// stays in memory between calls.
//
// This is the protection the desktop offers without a key store (the same as an SSH key or a credentials file): no
// other user can read the file. A file found with looser permissions is tightened to 0600 before it is read.
//
// Thread safety: one lock per store; safe from any thread.

#include "engine/SecretStore.h"

#include <map>
#include <mutex>
#include <string>

namespace engine {

class FileSecretStore final : public SecretStore
{
public:
    explicit FileSecretStore(std::string path);

    std::optional<std::string> readSecret(std::string_view key) override;
    bool writeSecret(std::string_view key, std::string_view secret) override;
    bool eraseSecret(std::string_view key) override;

    const std::string& path() const { return path_; }

private:
    using Secrets = std::map<std::string, std::string, std::less<>>;
    bool loadLocked(Secrets& out);
    bool storeLocked(const Secrets& secrets);

    std::mutex mutex_;
    std::string path_;
};

} // namespace engine
