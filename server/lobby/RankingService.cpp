/*
 * Answers a ranking request in one pass: check the body size, settle the row count, query the
 * lobby store, convert each row to its wire record and send them together. No state is kept
 * between requests.
 */
#include "server/lobby/RankingService.h"

#include "platform/QMComRecords.h"
#include "platform/QMServiceMessages.h"
#include "server/core/TextCodec.h"
#include "server/db/LobbyStore.h"
#include "server/net/ClientLink.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::server {

namespace S = QM::ServiceMsg;

bool RankingService::handles(std::uint32_t mainId, std::uint32_t assistantId) const
{
    return mainId == S::kMainRanking && assistantId == S::kAssRanking;
}

void RankingService::onMessage(ClientLink& link, std::int32_t, const QM::tagNetMessageHead&, const std::uint8_t* body,
                               std::size_t size)
{
    // This must precede the copy below, which reads a full record from body.
    if (size != sizeof(QM::MSG_GP_S_MoneyPaiHangBang)) {
        link.refuse("a ranking request of the wrong size");
        link.send(S::kMainRanking, S::kAssRanking, S::kHandleFailed);
        return;
    }
    QM::MSG_GP_S_MoneyPaiHangBang request{};
    std::memcpy(&request, body, sizeof request);
    // Zero selects the full list and larger requests are capped: with a limit of 20, 50 becomes 20
    // and 5 stays 5.
    const std::uint32_t wanted = request.count == 0 ? S::kRankingRows : std::min(request.count, S::kRankingRows);
    const auto rows = context_.lobby.richest(static_cast<int>(wanted));
    std::vector<QM::MSG_GP_MoneyPaiHangBang_Item> items;
    for (const auto& [nick, money] : rows) {
        QM::MSG_GP_MoneyPaiHangBang_Item item{};
        QM::setRecordText(item.nickName, TextCodec::gbkForField(nick, sizeof item.nickName));
        item.money = money;
        items.push_back(item);
    }
    // With no rows this still reports success with zero bytes; sizeof does not evaluate front(),
    // so an empty vector is fine here.
    link.send(S::kMainRanking, S::kAssRanking, S::kHandleOk, items.data(), items.size() * sizeof(items.front()));
}

} // namespace velmora::server
