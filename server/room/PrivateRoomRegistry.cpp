#include "server/room/PrivateRoomRegistry.h"

#include "server/core/ServerLimits.h"

#include <algorithm>

namespace velmora::server {

PrivateRoomRegistry::PrivateRoomRegistry(int desks, std::uint64_t seed)
    : desks_(desks), rng_(seed), deskUsed_(static_cast<std::size_t>(desks), false)
{}

std::optional<PrivateRoom> PrivateRoomRegistry::reserve()
{
    const auto free = std::find(deskUsed_.begin(), deskUsed_.end(), false);
    if (free == deskUsed_.end()) {
        return std::nullopt;
    }
    PrivateRoom r;
    r.desk = static_cast<std::uint8_t>(free - deskUsed_.begin());
    std::uniform_int_distribution<std::uint32_t> digits(limits::kMinRoomNumber, limits::kMaxRoomNumber);
    do {
        r.number = digits(rng_);
    } while (byNumber(r.number) != nullptr);
    r.roomKey = static_cast<std::uint32_t>(rng_());
    return r;
}

void PrivateRoomRegistry::add(const PrivateRoom& room)
{
    if (room.desk < deskUsed_.size()) {
        deskUsed_[room.desk] = true;
    }
    rooms_[room.id] = room;
}

void PrivateRoomRegistry::remove(std::uint32_t id)
{
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) {
        return;
    }
    if (it->second.desk < deskUsed_.size()) {
        deskUsed_[it->second.desk] = false;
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

PrivateRoom* PrivateRoomRegistry::byDesk(std::uint8_t desk)
{
    for (auto& [id, r] : rooms_) {
        if (r.desk == desk) {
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
