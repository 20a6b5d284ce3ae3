#pragma once
// PromotionApi: the promoters' web API, POST /api/tuiguang/Tuigung.ashx with the option:
//
//   GetTuiGuangInfo&tgUserId=           {"status": 200, "TuiguangUrl", "list": [the record]} (an empty list for a
//                                       player who has not applied); 400 with "message" when not logged in
//   AddOrUpdateTuiGugang&tgUserId=&trueName=&phone=&address=&BankName=&BankNo=&IDCardNo=&IDCardImgUrlMain=
//       &IDCardImgUrlOther=             201 a new application, 202 an updated one (both with "message"); 400 with
//                                       "message" when a field is not valid or the player is a promoter already
//   GetSpreadBillLayerInfo&tgUserId=    {"status": 200, "SpreaderCount", "TotalPay", "TotalShare", "SharePercent"}
//   GetSpreaderBill&tgUserId=           {"status": 200, "MoneyCount", "TotalPay"}
//   GetSpreaderPayList&tgUserId=&pageIndex=&pageSize=      {"status": 200, "list": [{"UserID", "NickName",
//                                       "OrderID", "PayMoney", "Share", "PayTime"}]}
//   GetSpreaderList&tgUserId=&pageIndex=&pageSize=         {"status": 200, "list": [{"UserID", "NickName",
//                                       "RegTime", "PayMoney"}]}
//   GetSingleSpreaderUserBill&tgUserId=&userId=            {"status": 200, "UserID", "NickName", "list": [...]}
//
// The two identity-card photos arrive as Base64 text (at most 4 MiB of picture each, PNG, JPEG, GIF, BMP or WebP)
// and are kept in the store with the application; they never leave the server (the record's photo addresses are
// empty), and the record shows the identity-card and bank-card numbers with their middle starred. Money amounts are
// yuan; a promoter's share is the setting "promoter_share_percent" of what the players it brought in paid. The bill
// and list options need an approved promoter.
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/web/WebService.h"

namespace velmora::server {

struct Promoter;

class PromotionApi final : public WebService
{
public:
    explicit PromotionApi(ServerContext& context) : context_(context) {}

    // The start of the promotion link given to a promoter ("http://host:port").
    void setPublicAddress(std::string address) { publicAddress_ = std::move(address); }

    std::optional<WebApi::Response> handle(const WebApi::Request& request, const std::string& path) override;

private:
    WebApi::Response info(std::int32_t uid);
    WebApi::Response apply(const WebApi::Request& r, std::int32_t uid);
    WebApi::Response billInfo(std::int32_t uid);
    WebApi::Response bill(std::int32_t uid);
    WebApi::Response payList(const WebApi::Request& r, std::int32_t uid, std::int32_t onlyAccount);
    WebApi::Response spreaderList(const WebApi::Request& r, std::int32_t uid);
    std::int64_t shareOf(std::int64_t cents) const;

    ServerContext& context_;
    std::string publicAddress_;
};

} // namespace velmora::server
