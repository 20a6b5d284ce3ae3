/*
 * Takes coin orders through their whole path over HTTP: AddOrder creates the order and its prepay
 * ticket, the sandbox payment marks it paid, and GetOrder delivers the coins. The tests try the
 * steps out of order, with wrong values, repeatedly and from several threads, and compare the
 * wallet in the answer with the store's balance. They also cover the order list, the wallet query
 * and the product list. Expected balances include the 10000 coins a new player has.
 */
#include "server/store/StoreApi.h"

#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmora::server::test {
namespace {

class StoreApiTest : public ServerFixture
{
protected:
    WebAnswer addOrder(WebTestClient& w, const Player& p, const std::string& money, const std::string& kind,
                       const std::string& token)
    {
        // The values enter the query unescaped, so they must be usable in a URL as they stand. The
        // name and the token are separate, which lets a test name a player without holding that
        // player's session.
        return w.get("/public/xmlhttpuser.aspx?type=AddOrder&userName=" + p.name + "&payMoney=" + money +
                         "&typeInfoLog=" + kind,
                     token);
    }
    WebAnswer getOrder(WebTestClient& w, const std::string& id, const std::string& token)
    {
        return w.get("/public/xmlhttpuser.aspx?type=GetOrder&OrderID=" + id, token);
    }
    // The payment stand-in, as the desktop channel pays: the order, its prepay ticket and the amount in cents.
    int pay(WebTestClient& w, const std::string& id, const std::string& prepay, std::int64_t cents)
    {
        const WebAnswer a =
            w.post("/sandbox/pay", "orderid=" + id + "&prepayid=" + prepay + "&amount=" + std::to_string(cents));
        // -1 stands apart from the 0 of a refused payment, so a failed request cannot pass for a
        // refusal.
        return a.ok() && a.json["status"].IsInt() ? a.json["status"].GetInt() : -1;
    }
    std::int64_t coins(std::int32_t id)
    {
        std::int64_t c = -1;
        // The account must exist, because the result is dereferenced at once. c is read right
        // after, so the lambda must have finished when call returns.
        server_->call([&] { c = server_->store().money().balances(id)->coins; });
        return c;
    }
};

TEST_F(StoreApiTest, AnOrderIsDeliveredOnlyOnceAndOnlyWhenThePaymentServiceWasPaid)
{
    Player p = makePlayer("buyer");
    const std::string token = webTokens_[p.id];
    WebTestClient w = web();

    struct Refused
    {
        const char* what;
        std::string money;
        std::string kind;
        std::string token;
    };
    // Each row spoils one value and keeps the others good, so its refusal has a single cause. A
    // refusal is still a proper answer with rs 0, which is why ok() is asserted first.
    for (const Refused& r : std::vector<Refused>{{"no session", "6.00", "WeChatPay", ""},
                                                 {"a wrong session", "6.00", "WeChatPay", std::string(32, 'a')},
                                                 {"a price of no product", "7.00", "WeChatPay", token},
                                                 {"a negative price", "-6.00", "WeChatPay", token},
                                                 {"not a price", "6;DROP", "WeChatPay", token},
                                                 {"a payment kind without a service", "6.00", "PPWallet", token}}) {
        const WebAnswer a = addOrder(w, p, r.money, r.kind, r.token);
        ASSERT_TRUE(a.ok()) << r.what;
        EXPECT_EQ(a.json["rs"].GetInt(), 0) << r.what;
    }

    const WebAnswer order = addOrder(w, p, "6.00", "WeChatPay", token);
    ASSERT_TRUE(order.ok());
    ASSERT_EQ(order.json["rs"].GetInt(), 1);
    const std::string id = order.text("OrderID");
    const std::string prepay = order.text("prepayid");
    EXPECT_EQ(order.text("identifier"), "velmora.coins.6");
    EXPECT_FALSE(order.text("nonce_str").empty());
    EXPECT_FALSE(order.text("timestamp").empty());
    EXPECT_EQ(order.text("sign").size(), 64u);
    ASSERT_FALSE(prepay.empty());

    // The client's word is no payment: before the payment service has been paid, nothing is delivered.
    EXPECT_EQ(getOrder(w, id, token).text("msg"), "订单未支付");
    // Each try has one wrong value: first the ticket, then the amount, 1 cent where 6.00 needs
    // 600. Neither may mark the order as paid, so the GetOrder after them still delivers nothing
    // and the balance stays at 10000.
    EXPECT_EQ(pay(w, id, std::string(32, '0'), 600), 0) << "another ticket";
    EXPECT_EQ(pay(w, id, prepay, 1), 0) << "another amount";
    EXPECT_EQ(getOrder(w, id, token).json["rs"].GetInt(), 0);
    EXPECT_EQ(coins(p.id), 10000);

    EXPECT_EQ(pay(w, id, prepay, 600), 1);
    const WebAnswer delivered = getOrder(w, id, token);
    ASSERT_TRUE(delivered.ok());
    EXPECT_EQ(delivered.json["rs"].GetInt(), 1);
    // 10000 from the start plus 60000 for the 6.00 product.
    EXPECT_EQ(delivered.text("WalletMoney"), "70000");
    EXPECT_EQ(coins(p.id), 70000);
    // Again (a reconnect, a second tap): the same answer and nothing more.
    EXPECT_EQ(pay(w, id, prepay, 600), 1) << "paying the same ticket again is no second payment";
    const WebAnswer again = getOrder(w, id, token);
    EXPECT_EQ(again.text("WalletMoney"), "70000");
    EXPECT_EQ(coins(p.id), 70000);

    // Another player may not deliver (nor read) it.
    Player other = makePlayer("onlooker");
    // A valid session of the wrong player gets the text for "user not logged in", while an unknown
    // order id gets "order does not exist".
    EXPECT_EQ(getOrder(w, id, webTokens_[other.id]).text("msg"), "用户未登录");
    EXPECT_EQ(getOrder(w, "VM000", token).text("msg"), "订单不存在");

    // The path has capitals here and is lower case in addOrder and getOrder; both spellings must
    // reach the service.
    const WebAnswer wallet =
        w.get("/Public/XmlHttpUser.aspx?type=GetMobileMoney&UserID=" + std::to_string(p.id), token);
    EXPECT_EQ(wallet.text("IsSucceed"), "true");
    EXPECT_EQ(wallet.json["WalletMoney"].GetInt64(), 70000);
    EXPECT_EQ(w.get("/Public/XmlHttpUser.aspx?type=GetMobileMoney&UserID=" + std::to_string(p.id)).text("IsSucceed"),
              "false");

    // Left unpaid on purpose, so the list holds one order of each state.
    const WebAnswer unpaid = addOrder(w, p, "30.00", "AliPay", token);
    const WebAnswer list = w.get("/Public/XmlHttpUser.aspx?Type=GetOrderListByUser&userID=" + std::to_string(p.id) +
                                     "&pageIndex=1&pagesize=20",
                                 token);
    ASSERT_TRUE(list.ok());
    // Just two orders: the six refused attempts above left no entry. The newest comes first, so
    // index 0 is the unpaid one.
    ASSERT_EQ(list.json["list"].Size(), 2u);
    EXPECT_EQ(std::string(list.json["list"][0]["orderID"].GetString()), unpaid.text("OrderID"));
    EXPECT_FALSE(list.json["list"][0]["paySuccess"].GetBool());
    EXPECT_TRUE(list.json["list"][1]["paySuccess"].GetBool());
    EXPECT_DOUBLE_EQ(list.json["list"][1]["PayMoney"].GetDouble(), 6.0);
    EXPECT_EQ(std::string(list.json["list"][1]["TypeInfo"].GetString()), "WeChatPay");

    MoneyAudit audit;
    server_->call([&] { audit = server_->store().money().audit(); });
    // One delivery of 60000 in total: neither the repeated GetOrder nor the unpaid order has added
    // to it.
    EXPECT_EQ(audit.reasonTotal(reason::kOrder, Asset::Coins), 60000);
    EXPECT_TRUE(audit.mismatched.empty());
}

TEST_F(StoreApiTest, ManyDeliveriesOfOnePaidOrderAtOnceCreditItOnce)
{
    Player p = makePlayer("eager");
    const std::string token = webTokens_[p.id];
    WebTestClient w = web();
    const WebAnswer order = addOrder(w, p, "98.00", "AliPay", token);
    ASSERT_EQ(order.json["rs"].GetInt(), 1);
    ASSERT_EQ(pay(w, order.text("OrderID"), order.text("prepayid"), 9800), 1);
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread writes its own element
    // without a lock.
    std::vector<std::string> wallets(8);
    for (std::size_t i = 0; i < wallets.size(); ++i) {
        // i is captured by value because the loop changes it; the other captures are references to
        // locals that outlive the threads, which are joined below. Each thread makes its own
        // client, so none is shared.
        threads.emplace_back([&, i] {
            WebTestClient mine = web();
            wallets[i] = getOrder(mine, order.text("OrderID"), token).text("WalletMoney");
        });
    }
    // The results may be read only after every thread has been joined.
    for (std::thread& t : threads) {
        t.join();
    }
    // All eight calls must report the wallet after the credit, including those that did not
    // deliver it: 10000 plus 1180000 for the 98.00 product.
    for (const std::string& wallet : wallets) {
        EXPECT_EQ(wallet, "1190000");
    }
    EXPECT_EQ(coins(p.id), 1190000);
}

TEST_F(StoreApiTest, TheProductListIsTheSettingsAndTheAppStoreIsRefused)
{
    WebTestClient w = web();
    const WebAnswer products = w.get("/public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=rariruzezi-android");
    ASSERT_TRUE(products.ok());
    // The expected count comes from the same configuration the server was started with, so adding
    // a product there needs no change here; the second product's price and coins are written out
    // below.
    ASSERT_EQ(products.json["list"].Size(), config_.services.products.size());
    EXPECT_EQ(std::string(products.json["list"][1]["PayRMB"].GetString()), "30");
    EXPECT_EQ(std::string(products.json["list"][1]["PayChip"].GetString()), "330000");
    // A receipt sent this way gets a well-formed answer with rs 0, not a failed request.
    const WebAnswer iap = w.post("/public/xmlhttpuser.aspx", "type=PaySucceedByIOS&userName=x&receipt_data=y");
    ASSERT_TRUE(iap.ok());
    EXPECT_EQ(iap.json["rs"].GetInt(), 0);
}

} // namespace
} // namespace velmora::server::test
