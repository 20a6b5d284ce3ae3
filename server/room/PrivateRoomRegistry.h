#pragma once
// PrivateRoomRegistry: the private rooms that are open, shared by the web API (which opens them and finds them by
// number) and the private-room server (which plays them, one desk each).
//
// A private room lives from its creation by the web API until its last round, its dissolution, or the moment it has
// been empty for good; its desk and its six-digit number are free again afterwards.
//
// Thread safety: the servers' thread only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace velmora::server {

struct PrivateRoom
{
    std::uint32_t id = 0;     // its database row: the "ID" of the web answers and of room message 121/4
    std::uint32_t number = 0; // the six digits players type
    std::int32_t owner = 0;
    int option = 1;                        // the create dialog's rounds option (1 or 2)
    int rounds = 8;                        // rounds to play
    int gameSet = 0;                       // 0x10 = 连中 scoring, 0x01 = 强制胡牌
    int cardCost = 0;                      // room cards the owner pays when the first round begins
    std::uint32_t roomKey = 0;             // echoed by every dissolve vote
    std::uint8_t server = 0;               // its private-room server (0: the first)
    std::uint8_t desk = 0;                 // its desk on that private-room server
    bool started = false;                  // a round has begun
    std::array<std::int32_t, 4> members{}; // the user of each seat, 0 = free
    // The users the web API has named this room to (its owner, and whoever typed its number): only they, and its
    // members, may enter it by its id, which is a plain row number that anyone could count through.
    std::set<std::int32_t> admitted;
    // The timer that closes the room if nobody enters it (the web API's; 0 = none).
    std::uint64_t idleTimer = 0;

    bool mayEnter(std::int32_t user) const
    {
        return admitted.count(user) != 0 || std::find(members.begin(), members.end(), user) != members.end();
    }
};

class PrivateRoomRegistry
{
public:
    // `desks` on each of `servers` private-room servers.
    PrivateRoomRegistry(int desks, std::uint64_t seed, int servers = 1);

    // Reserves a desk and a number; nothing when every desk is taken. The desk is on the server with the most free
    // desks (the first of those), so that the rooms spread over the servers. The caller sets the rest and calls add().
    std::optional<PrivateRoom> reserve();
    void add(const PrivateRoom& room);
    void remove(std::uint32_t id);

    PrivateRoom* byId(std::uint32_t id);
    PrivateRoom* byNumber(std::uint32_t number);
    PrivateRoom* byDesk(std::uint8_t desk, std::uint8_t server = 0);
    // The room in which the user holds a seat.
    PrivateRoom* ofMember(std::int32_t user);
    // A room of this owner in which no round has begun yet.
    PrivateRoom* unstartedOf(std::int32_t owner);

    std::size_t size() const { return rooms_.size(); }

private:
    std::size_t slot(const PrivateRoom& room) const
    {
        return room.server * static_cast<std::size_t>(desks_) + room.desk;
    }

    int desks_;
    int servers_;
    std::mt19937_64 rng_;
    std::map<std::uint32_t, PrivateRoom> rooms_; // by id
    std::vector<bool> deskUsed_;                 // server by server, desk by desk
};

} // namespace velmora::server
