#pragma once
// RoomUser: one user of a room server: a player on a connection, a player who dropped and keeps a seat, or a robot.
// `record` is what the room's clients see of the user (tagUserInfoStruct): nick name in GBK, money, points, counts,
// desk, seat and state; the room server keeps it current and sends it as it is.
//
// Thread safety: the servers' thread only.

#include "platform/QMComRecords.h"
#include "server/net/ClientLink.h"

#include <cstdint>
#include <memory>

namespace velmora::server {

struct RoomUser
{
    std::int32_t id = 0;
    bool robot = false;
    std::shared_ptr<ClientLink> link; // null for a robot, and for a player cut off who keeps the seat
    QM::tagUserInfoStruct record{};

    bool connected() const { return link != nullptr && link->isOpen(); }
    // A player (not a robot) whose connection has gone: a robot plays the seat until the player returns.
    bool away() const { return !robot && link == nullptr; }
    std::uint8_t desk() const { return record.deskNo; }
    std::uint8_t seat() const { return record.deskStation; }
    std::uint8_t state() const { return record.userState; }
    bool seated() const { return record.deskNo != QM::kInvalidDeskNo; }
};

} // namespace velmora::server
