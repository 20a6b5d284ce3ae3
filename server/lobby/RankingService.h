#pragma once
// RankingService: the ranking list on the platform connection, 133/0. The request names how many rows it wants (at
// most 20; 0 counts as 20); the answer (handle code 1) holds that many MSG_GP_MoneyPaiHangBang_Item rows of the
// richest accounts by coins in hand, richest first, nick names in GBK. A request of the wrong size is answered with
// handle code 0.
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/platform/PlatformService.h"

namespace velmora::server {

class RankingService final : public PlatformService
{
public:
    explicit RankingService(ServerContext& context) : context_(context) {}

    bool handles(std::uint32_t mainId, std::uint32_t assistantId) const override;
    void onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head, const std::uint8_t* body,
                   std::size_t size) override;

private:
    ServerContext& context_;
};

} // namespace velmora::server
