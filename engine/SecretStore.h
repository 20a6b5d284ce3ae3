#pragma once
// The interface of protected storage: a few named secrets (the remembered login password), kept apart from the
// user-default store.
//
// Desktop: FileSecretStore, a file of its own that only the user can read. Android: the host installs a store backed
// by the platform's key store (ProtectedStorage::install), so secrets are encrypted at rest there.
//
// Implementations never write a secret (or the fact of its value) to a log line.
//
// Thread safety: implementations are safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The secret under `key`, or nothing.
    virtual std::optional<std::string> readSecret(std::string_view key) = 0;
    // Stores (replaces) the secret and makes it durable before returning. False when it could not be stored.
    virtual bool writeSecret(std::string_view key, std::string_view secret) = 0;
    // Removes the secret. True when it is gone (also when there was none).
    virtual bool eraseSecret(std::string_view key) = 0;
};

} // namespace engine
