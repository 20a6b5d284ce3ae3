#pragma once
// ContestService: the contests' figures on the platform connection. The contest room is found by the request's
// contest id:
//
//   51/0 ContestRequest (16) -> 51/0 ContestInfoReply (56): the room to log into, the entrants so far, the player's
//        wins, best rank and contests played, the fee and the three prizes with their kinds; 51/1 (no body) when
//        the contest has begun (its sign-up is closed) or there is no such contest
//   52/1 ContestRequest (16) -> 52/1 ContestBeginTime (16): the start of a timed contest (0 for one that starts when
//        full)
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/platform/PlatformService.h"

#include <vector>

namespace velmora::server {

class RoomServer;

class ContestService final : public PlatformService
{
public:
    explicit ContestService(ServerContext& context) : context_(context) {}

    // The contest rooms (not owned).
    void setRooms(std::vector<RoomServer*> rooms) { rooms_ = std::move(rooms); }

    bool handles(std::uint32_t mainId, std::uint32_t assistantId) const override;
    void onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;

private:
    RoomServer* roomOf(std::uint32_t contestId) const;

    ServerContext& context_;
    std::vector<RoomServer*> rooms_;
};

} // namespace velmora::server
