#include "engine/ProtectedStorage.h"

#include "engine/FileSecretStore.h"
#include "engine/FileUtils.h"

#include <mutex>

namespace engine {

namespace {

std::mutex& storeMutex()
{
    static std::mutex m;
    return m;
}

std::unique_ptr<SecretStore>& storeSlot()
{
    // Never destroyed (a leaked holder): a screen may still erase a secret while the process ends.
    static auto* slot = new std::unique_ptr<SecretStore>();
    return *slot;
}

} // namespace

std::string ProtectedStorage::defaultPath()
{
    std::string folder = FileUtils::shared().writablePath();
    return folder.empty() ? std::string() : folder + "/ProtectedStorage.json";
}

SecretStore& ProtectedStorage::shared()
{
    std::lock_guard lock(storeMutex());
    auto& slot = storeSlot();
    if (!slot) {
        slot = std::make_unique<FileSecretStore>(defaultPath());
    }
    return *slot;
}

void ProtectedStorage::install(std::unique_ptr<SecretStore> store)
{
    std::lock_guard lock(storeMutex());
    storeSlot() = std::move(store);
}

} // namespace engine
