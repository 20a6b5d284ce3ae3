#pragma once
// DeskAccess: who may sit at the desks of an ordinary room, and the desk status block the room sends at its login.
//
//   locked desks      closed by the operator (the settings' "locked=" or lock()): nobody sits there; the desk lock
//                     bits of the status block, and the manage message (115) when it changes
//   desk passwords    a desk of the settings' "deskN=" keeps its password; a desk the first player sits at with a
//                     password takes that password until it is empty again. The players who follow must give the
//                     same password, compared as typed (the client sends it as typed); the desk password bits
//                     of the status block and the lock flag of the sit and stand-up answers say which desks have one
//
// Thread safety: the servers' thread only.

#include "room/QMRoomMessages.h"
#include "server/core/ServerConfig.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace velmora::server {

class DeskAccess
{
public:
    enum class Verdict
    {
        Allowed,
        Locked,        // the desk is closed
        WrongPassword, // the desk has a password and it was not given
    };

    explicit DeskAccess(const RoomSettings& settings);

    // May a player sit at `desk` having typed `password` (empty when none)?
    Verdict check(std::uint8_t desk, const std::string& password) const;
    // A player sat at `desk` with `password`; `first` when the desk was empty (it may take the password then).
    void seated(std::uint8_t desk, const std::string& password, bool first);
    // The desk has no player any more: a password a player gave it goes (a configured one stays).
    void emptied(std::uint8_t desk);

    bool hasPassword(std::uint8_t desk) const;
    bool isLocked(std::uint8_t desk) const { return locked_.count(desk) != 0; }
    // Locks or unlocks a desk (an operator's command). True when it changed.
    bool lock(std::uint8_t desk, bool locked);

    QM::MSG_GR_DeskStatus status() const;

private:
    std::map<std::uint8_t, std::string> configured_;
    std::map<std::uint8_t, std::string> given_;
    std::set<std::uint8_t> locked_;
};

} // namespace velmora::server
