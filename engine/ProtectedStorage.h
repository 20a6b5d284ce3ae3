#pragma once
// The process-wide protected storage: where the login screen keeps the remembered password (key "Password").
//
// By default a FileSecretStore on FileUtils::writablePath() + "/ProtectedStorage.json"; a host with a platform key
// store installs its own SecretStore once at start, before any screen reads a secret.
//
// Thread safety: safe from any thread. install() replaces the store; a reference obtained from shared() before an
// install() must not be kept across it (callers fetch it for each use).

#include "engine/SecretStore.h"

#include <memory>

namespace engine {

class ProtectedStorage
{
public:
    static SecretStore& shared();
    // Replaces the shared store (a null pointer restores the default file store).
    static void install(std::unique_ptr<SecretStore> store);
    // The file of the default store (empty when there is no data folder).
    static std::string defaultPath();
};

} // namespace engine
