/*
 * Keeps platform sessions and rooms in two separate maps keyed by user, so ending one leaves the
 * other in place. Removal takes effect only when the caller names the link or room currently
 * stored.
 */
#include "server/core/UserDirectory.h"

namespace velmora::server {

bool UserDirectory::loginPlatform(std::int32_t user, std::uint64_t linkId, const std::string& address,
                                  const std::string& webToken)
{
    const auto it = platform_.find(user);
    // The same link may log in again, which replaces its address and token.
    if (it != platform_.end() && it->second.linkId != linkId) {
        return false;
    }
    platform_[user] = Presence{linkId, address, webToken};
    return true;
}

bool UserDirectory::webTokenValid(std::int32_t user, std::string_view token) const
{
    const auto it = platform_.find(user);
    // A login without a token stores an empty one, which an empty `token` would otherwise match.
    if (it == platform_.end() || it->second.webToken.empty()) {
        return false;
    }
    const std::string& want = it->second.webToken;
    // A length mismatch starts at 1 and OR never clears it: "ab" against "abc" fails though the
    // shared bytes agree.
    std::uint8_t difference = want.size() == token.size() ? 0 : 1;
    for (std::size_t i = 0; i < want.size() && i < token.size(); ++i) {
        difference = static_cast<std::uint8_t>(difference | (want[i] ^ token[i]));
    }
    return difference == 0;
}

void UserDirectory::logoutPlatform(std::int32_t user, std::uint64_t linkId)
{
    const auto it = platform_.find(user);
    if (it != platform_.end() && it->second.linkId == linkId) {
        platform_.erase(it);
    }
}

std::optional<std::string> UserDirectory::platformAddress(std::int32_t user) const
{
    const auto it = platform_.find(user);
    if (it == platform_.end()) {
        return std::nullopt;
    }
    return it->second.address;
}

std::optional<std::uint32_t> UserDirectory::room(std::int32_t user) const
{
    const auto it = rooms_.find(user);
    if (it == rooms_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void UserDirectory::leaveRoom(std::int32_t user, std::uint32_t roomId)
{
    const auto it = rooms_.find(user);
    // After entering room 7 and then 9, a late leave for 7 keeps 9.
    if (it != rooms_.end() && it->second == roomId) {
        rooms_.erase(it);
    }
}

} // namespace velmora::server
