#pragma once
// StoreApi: the store's web API and the payment stand-in.
//
//   GET  /public/xmlhttpuser.aspx?type=AddOrder&userName=N&payMoney=6.00&typeInfoLog=WeChatPay
//        books an order of the product of that price: {"rs": 1, "OrderID", "nonce_str", "sign", "timestamp",
//        "prepayid", "identifier"}, or {"rs": 0, "msg"}
//   GET  /public/xmlhttpuser.aspx?type=GetOrder&OrderID=X
//        delivers a paid order once: {"rs": 1, "msg", "OrderID", "WalletMoney": "<decimal>"}; a repeat answers the
//        same; {"rs": 0, "msg"} while the payment service has not been paid for it
//   GET  /Public/XmlHttpUser.aspx?type=GetMobileMoney&UserID=N          {"IsSucceed": "true", "WalletMoney": n}
//   GET  /Public/XmlHttpUser.aspx?Type=GetOrderListByUser&userID=N&pageIndex=1&pagesize=20
//        {"rs": 1, "list": [{"orderID", "paySuccess", "TypeInfo", "PayMoney", "Info"}]}
//   POST /public/xmlhttpuser.aspx type=PaySucceedByIOS                  {"rs": 0, "msg"} (no App Store here)
//   POST /sandbox/pay prepayid=P&orderid=X&amount=<cents>               the payment stand-in: {"status": 1, "sign"}
//
// Every call that acts for a player needs its session token (WebJson's authorised()); an order is delivered only to
// its owner. An order counts as paid only through the server's own check: the payment stand-in's books hold a
// payment for that order, of its price, made with its prepay ticket. What a client says about a payment is never
// taken for one. The stand-in answers the way a payment service does: it takes the ticket the merchant made, once,
// and signs its answer with the merchant key.
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/db/LobbyStore.h"
#include "server/web/WebService.h"

namespace velmora::server {

class StoreApi final : public WebService
{
public:
    explicit StoreApi(ServerContext& context) : context_(context) {}

    std::optional<WebApi::Response> handle(const WebApi::Request& request, const std::string& path) override;

    // The signature the stand-in and the merchant agree on for an order's prepay ticket.
    static std::string orderSignature(const std::string& merchantKey, const Order& order);

private:
    WebApi::Response addOrder(const WebApi::Request& r);
    WebApi::Response getOrder(const WebApi::Request& r);
    WebApi::Response mobileMoney(const WebApi::Request& r);
    WebApi::Response orderList(const WebApi::Request& r);
    WebApi::Response sandboxPay(const WebApi::Request& r);

    ServerContext& context_;
};

} // namespace velmora::server
