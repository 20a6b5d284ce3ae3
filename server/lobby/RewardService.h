#pragma once
// RewardService: the reward states and their claims on the platform connection.
//
//   135/1 online reward state   1 + MSG_GP_OnlineRewardState: seconds of online time still needed and the amount;
//                               0 seconds and amount 0 once the day's rewards are claimed
//   135/2 online reward claim   1 + MSG_GP_OnlineRewardClaim: coins received, the next reward's wait and amount;
//                               0 when nothing can be claimed yet
//   88/3  rebate state          1 + MSG_GP_RebateState: yuan recharged in all, coins of rebate that can be claimed
//   88/2  rebate claim          1 + MSG_GP_RebateClaim; 0 when there is nothing to claim
//   134/1 sign-in state         1 + MSG_GP_SignInState
//   134/2 sign-in               1 + MSG_GP_SignInState; 0 when today's is done
//
// Online time is counted while the player's platform session lasts (from the login to the close), per UTC+8 day,
// and kept in the store at every claim and logout; a reward needs `onlineRewardSeconds` of it since the last claim,
// at most `onlineRewardDaily` a day. The rebate is `rebatePerYuan` coins for each yuan of credited orders, less
// what has been claimed. Each claim is one money request whose key makes a second claim of the same reward (two
// connections, a repeated message) change nothing.
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/platform/PlatformService.h"

#include <unordered_map>

namespace velmora::server {

class RewardService final : public PlatformService
{
public:
    explicit RewardService(ServerContext& context) : context_(context) {}

    bool handles(std::uint32_t mainId, std::uint32_t assistantId) const override;
    void onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;
    void onLogin(ClientLink& link, std::int32_t user) override;
    void onLogout(ClientLink& link, std::int32_t user) override;

    // The UTC+8 day of `seconds` (seconds since 1970, UTC).
    static std::int64_t dayOf(std::int64_t seconds);

private:
    struct Session
    {
        std::uint64_t linkId = 0;
        std::int64_t since = 0; // wall seconds counted from
    };

    // Writes the session's online time since it was last written.
    void flush(std::int32_t user);
    void onlineState(ClientLink& link, std::int32_t user);
    void onlineClaim(ClientLink& link, std::int32_t user);
    void rebateState(ClientLink& link, std::int32_t user);
    void rebateClaim(ClientLink& link, std::int32_t user);
    void signInState(ClientLink& link, std::int32_t user, std::uint32_t assistant);
    void signIn(ClientLink& link, std::int32_t user);
    // Coins of rebate the account may claim now.
    std::int64_t rebateAvailable(std::int32_t user, std::int64_t* recharged);

    ServerContext& context_;
    std::unordered_map<std::int32_t, Session> sessions_;
};

} // namespace velmora::server
