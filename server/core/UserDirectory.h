#pragma once
// UserDirectory: who is where across the servers of one process. The platform server notes who is logged in (from
// which address, and the session token of the login's web requests), the room servers note which room each user is in
// (logged in, or holding a seat while cut off), and the platform's room password check leaves a grant that the room's
// login asks for.
//
// Thread safety: the servers' thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmora::server {

class UserDirectory
{
public:
    // ---- Platform ----
    // True when the user has no other platform session; then `linkId` becomes its session, with `webToken` the
    // credential of its web requests until the session ends.
    bool loginPlatform(std::int32_t user, std::uint64_t linkId, const std::string& address,
                       const std::string& webToken = {});
    void logoutPlatform(std::int32_t user, std::uint64_t linkId);
    bool platformOnline(std::int32_t user) const { return platform_.count(user) != 0; }
    // The address the user's platform session comes from.
    std::optional<std::string> platformAddress(std::int32_t user) const;
    std::size_t onlineCount() const { return platform_.size(); }
    // True when `token` is the web token of the user's current platform session (compared in constant time).
    bool webTokenValid(std::int32_t user, std::string_view token) const;

    // ---- Rooms ----
    // The room (its room id) the user is in, if any.
    std::optional<std::uint32_t> room(std::int32_t user) const;
    void enterRoom(std::int32_t user, std::uint32_t roomId) { rooms_[user] = roomId; }
    void leaveRoom(std::int32_t user, std::uint32_t roomId);

    // ---- Room password grants ----
    void grant(std::int32_t user, std::uint32_t roomId) { grants_.insert({user, roomId}); }
    bool granted(std::int32_t user, std::uint32_t roomId) const { return grants_.count({user, roomId}) != 0; }

private:
    struct Presence
    {
        std::uint64_t linkId = 0;
        std::string address;
        std::string webToken; // never logged
    };
    std::unordered_map<std::int32_t, Presence> platform_;
    std::unordered_map<std::int32_t, std::uint32_t> rooms_;
    std::set<std::pair<std::int32_t, std::uint32_t>> grants_;
};

} // namespace velmora::server
