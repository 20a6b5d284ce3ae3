/*
 * Answers the lobby's questions about contests by reading live state from the matching ContestRoom
 * and adding the player's stored statistics. onMessage checks the size, finds the room through
 * roomOf and then branches on the main id. It changes no contest state, and setRooms must have
 * supplied the rooms before any contest can be found.
 */
#include "server/contest/ContestService.h"

#include "room/QMContestMessages.h"
#include "server/contest/ContestRoom.h"
#include "server/db/LobbyStore.h"
#include "server/net/ClientLink.h"
#include "server/room/RoomServer.h"

#include <cstring>

namespace velmora::server {

namespace C = QM::ContestMsg;

bool ContestService::handles(std::uint32_t mainId, std::uint32_t assistantId) const
{
    return (mainId == C::kMainContestInfo && assistantId == C::kAssContestInfo) ||
           (mainId == C::kMainContestTime && assistantId == C::kAssContestTime);
}

// Rooms without a contest are skipped, so a room returned here has a non-null contest(), which
// onMessage dereferences without another check.
RoomServer* ContestService::roomOf(std::uint32_t contestId) const
{
    for (RoomServer* r : rooms_) {
        if (r->contest() != nullptr && r->contest()->contestId() == contestId) {
            return r;
        }
    }
    return nullptr;
}

void ContestService::onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head,
                               const std::uint8_t* body, std::size_t size)
{
    const auto started = [&link] { link.send(C::kMainContestInfo, C::kAssContestStarted, 0); };
    // The size is checked before the copy, which reads a whole ContestRequest from the body.
    if (size != sizeof(QM::ContestRequest)) {
        link.refuse("a contest request of the wrong size");
        started();
        return;
    }
    QM::ContestRequest request{};
    std::memcpy(&request, body, sizeof request);
    RoomServer* room = roomOf(request.contestId);
    if (room == nullptr) {
        started();
        return;
    }
    const ContestRoom& contest = *room->contest();
    // The begin time is answered in every state, before the sign-up check below.
    if (head.bMainID == C::kMainContestTime) {
        QM::ContestBeginTime time{};
        time.contestId = contest.contestId();
        time.roomId = room->roomId();
        time.beginTime = contest.beginTime();
        link.sendRecord(C::kMainContestTime, C::kAssContestTime, 0, time);
        return;
    }
    // Entrants still get the figures after sign-up closes; everyone else is told it has started.
    if (contest.state() != ContestRoom::State::SignUp && !contest.entrant(user)) {
        started();
        return;
    }
    const ContestStats stats = context_.lobby.contestStats(user);
    const ContestSettings& s = contest.settings();
    QM::ContestInfoReply reply{};
    reply.userId = user;
    reply.roomId = room->roomId();
    reply.contestId = contest.contestId();
    reply.signedUp = contest.signedUp();
    reply.championCount = stats.champion;
    reply.bestRank = stats.bestRank;
    reply.joinCount = stats.joined;
    // The reply's amounts are 32 bits wide, so fees and prizes must fit that range.
    reply.entryFee = static_cast<std::int32_t>(s.fee);
    for (int i = 0; i < 3; ++i) {
        reply.rankAward[i] = static_cast<std::int32_t>(s.prize[i]);
        reply.awardType[i] = s.prizeType[i];
    }
    link.sendRecord(C::kMainContestInfo, C::kAssContestInfo, 0, reply);
}

} // namespace velmora::server
