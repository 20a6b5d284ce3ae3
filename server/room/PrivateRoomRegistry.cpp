/*
 * Hands out desks and numbers for private rooms and keeps the open rooms by id. reserve() only
 * proposes a room; add() stores it and marks its desk as used, and remove() reverses both. The
 * lookups other than byId() walk the rooms in id order. A returned pointer leads into the map and
 * stays good until that room is removed; null means no match.
 */
#include "server/room/PrivateRoomRegistry.h"

#include "server/core/ServerLimits.h"

#include <algorithm>

namespace velmora::server {

PrivateRoomRegistry::PrivateRoomRegistry(int desks, std::uint64_t seed, int servers)
    : desks_(desks), servers_(std::max(1, servers)), rng_(seed),
      deskUsed_(static_cast<std::size_t>(desks) * static_cast<std::size_t>(std::max(1, servers)), false)
{}

std::optional<PrivateRoom> PrivateRoomRegistry::reserve()
{
    int best = -1;
    std::ptrdiff_t bestFree = 0;
    for (int s = 0; s < servers_; ++s) {
        const auto first = deskUsed_.begin() + static_cast<std::ptrdiff_t>(s) * desks_;
        const std::ptrdiff_t free = std::count(first, first + desks_, false);
        // A later server wins only with strictly more free desks: with 2, 5 and 5 free the second
        // is chosen. With none free anywhere, best stays -1.
        if (free > bestFree) {
            best = s;
            bestFree = free;
        }
    }
    if (best < 0) {
        return std::nullopt;
    }
    const auto first = deskUsed_.begin() + static_cast<std::ptrdiff_t>(best) * desks_;
    PrivateRoom r;
    r.server = static_cast<std::uint8_t>(best);
    // The desk is not marked here, so a second reserve() before add() returns the same desk.
    r.desk = static_cast<std::uint8_t>(std::find(first, first + desks_, false) - first);
    std::uniform_int_distribution<std::uint32_t> digits(limits::kMinRoomNumber, limits::kMaxRoomNumber);
    // Draws again while an open room holds the number, because byNumber() returns just the first
    // match.
    do {
        r.number = digits(rng_);
    } while (byNumber(r.number) != nullptr);
    r.roomKey = static_cast<std::uint32_t>(rng_());
    return r;
}

void PrivateRoomRegistry::add(const PrivateRoom& room)
{
    if (room.desk < desks_ && slot(room) < deskUsed_.size()) {
        deskUsed_[slot(room)] = true;
    }
    rooms_[room.id] = room;
}

void PrivateRoomRegistry::remove(std::uint32_t id)
{
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) {
        return;
    }
    // The same bounds as in add(), so a room whose desk was never marked frees nothing.
    if (it->second.desk < desks_ && slot(it->second) < deskUsed_.size()) {
        deskUsed_[slot(it->second)] = false;
    }
    rooms_.erase(it);
}

PrivateRoom* PrivateRoomRegistry::byId(std::uint32_t id)
{
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

PrivateRoom* PrivateRoomRegistry::byNumber(std::uint32_t number)
{
    for (auto& [id, r] : rooms_) {
        if (r.number == number) {
            return &r;
        }
    }
    return nullptr;
}

PrivateRoom* PrivateRoomRegistry::byDesk(std::uint8_t desk, std::uint8_t server)
{
    for (auto& [id, r] : rooms_) {
        if (r.desk == desk && r.server == server) {
            return &r;
        }
    }
    return nullptr;
}

PrivateRoom* PrivateRoomRegistry::ofMember(std::int32_t user)
{
    for (auto& [id, r] : rooms_) {
        if (std::find(r.members.begin(), r.members.end(), user) != r.members.end()) {
            return &r;
        }
    }
    return nullptr;
}

PrivateRoom* PrivateRoomRegistry::unstartedOf(std::int32_t owner)
{
    for (auto& [id, r] : rooms_) {
        if (r.owner == owner && !r.started) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace velmora::server
