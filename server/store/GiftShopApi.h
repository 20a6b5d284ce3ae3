#pragma once
// GiftShopApi: the gift shop's web API (the prize endpoint) and its pictures.
//
//   POST /public/prizedata.ashx action=PrizeList
//        {"status": 1, "content": [{"Award_ID", "Award_Name", "Award_Info", "Award_Pic", "Award_Num",
//        "Award_MoneyCost", "Award_Type", "Award_AddDate"}]}; "Award_Pic" is this server's address of the picture
//   POST /public/prizedata.ashx action=ExchangeGift&userid=&awardid=&address=&name=&mobile=&remark=
//        {"status": 1, "content": [{"WalletMoney", "Lotteries", "OrderNo"}]}; {"status": -1} too few tickets (or
//        coins); {"status": 0, "msg"} anything else refused
//   POST /public/prizedata.ashx action=ExchangeRecord&userid=
//        {"status": 1, "content": [{"OrderNo", "Award_Name", "AwardTime", "IsCash"}]}
//   GET  /prize/<name>.png       the picture (image/png), from the setting "prize_pictures"
//
// An exchange takes the prize's cost and records the exchange in one transaction (LobbyStore::exchange). The same
// exchange again within the setting "exchange_repeat_ms" (a double tap, a reconnect: the same player, prize, name,
// phone, address and remark) answers with the first one and takes nothing more. The form's texts must be UTF-8
// without control characters (a NUL byte is one), within their lengths; the phone eleven digits.
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/web/WebService.h"

namespace velmora::server {

class GiftShopApi final : public WebService
{
public:
    explicit GiftShopApi(ServerContext& context);

    // "http://host:port", the start of the picture addresses (known once the web API listens).
    void setPublicAddress(std::string address) { publicAddress_ = std::move(address); }

    std::optional<WebApi::Response> handle(const WebApi::Request& request, const std::string& path) override;

private:
    WebApi::Response prizeList();
    WebApi::Response exchange(const WebApi::Request& r);
    WebApi::Response record(const WebApi::Request& r);
    WebApi::Response picture(const std::string& name);

    ServerContext& context_;
    std::string publicAddress_;
    std::string pictureFolder_;
};

} // namespace velmora::server
