/*
 * Drives the gift shop over HTTP against a running server and compares the answers with the
 * balances in the store. configure() lays out the picture folder before the server starts. A test
 * then makes a player, gives tickets or changes a prize through server_->call, posts the exchange
 * form, and reads back the status and the balance. The steps of one test share a player and a
 * clock that moves only by advance(), so an expected balance builds on the exchanges before it.
 */
#include "server/store/GiftShopApi.h"

#include "common/util/QMConverCode.h"
#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/WebTestClient.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora::server::test {
namespace {

// Only the first eight bytes are PNG and the rest is plain text, so a test can compare the served
// body byte for byte but cannot decode it.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "not a real picture, but one by its start";

class GiftShopApiTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        // SetUp() calls configure() before it builds the server, so the folder and both files are
        // on disk by the time the server starts.
        dir_ = std::make_unique<velmora::test::TempDir>();
        // The pictures' folder, and beside it a file that must not be reachable through it.
        std::filesystem::create_directory(dir_->path() + "/pictures");
        // The temporary stream closes at the end of the statement, which flushes the file; binary
        // mode keeps the line-end bytes in kPng unchanged.
        std::ofstream(dir_->path() + "/pictures/prize_1.png", std::ios::binary) << kPng;
        std::ofstream(dir_->path() + "/secret.png", std::ios::binary) << kPng;
        c.services.prizePictures = dir_->path() + "/pictures";
        c.services.exchangeRepeat = std::chrono::seconds(60);
        // Both intervals lie far beyond the 61 seconds that a test advances the clock, so that
        // jump reaches neither.
        c.probeInterval = std::chrono::hours(100);
        c.idleTimeout = std::chrono::hours(200);
    }
    void giveTickets(std::int32_t id, std::int64_t tickets)
    {
        // ASSERT_TRUE inside the lambda leaves only the lambda: a failed booking marks the test as
        // failed, but giveTickets returns normally and the test goes on.
        server_->call([&] {
            MoneyRequest r;
            r.key = server_->store().newKey("test");
            r.reason = reason::kContestPrize;
            r.postings = {{id, Asset::Lottery, tickets, false}};
            ASSERT_TRUE(server_->store().money().apply(r).ok());
        });
    }
    Balances balances(std::int32_t id)
    {
        // b is filled by reference and returned straight after, so this relies on call having run
        // the lambda before it returns. The id must belong to an existing account, as the result
        // is dereferenced at once.
        Balances b;
        server_->call([&] { b = *server_->store().money().balances(id); });
        return b;
    }
    static std::string enc(const std::string& v) { return QM::url_encode(v); }
    // Pastes name, mobile, address and remark into the form as they are, so the caller encodes
    // them first; this lets a case send escapes such as a%00b. The token "-" selects the player's
    // own session, which leaves the empty string free to mean a call without one.
    WebAnswer exchange(WebTestClient& w, const Player& p, std::int64_t award, const std::string& name,
                       const std::string& mobile, const std::string& address, const std::string& remark = "",
                       const std::string& token = "-")
    {
        return w.post("/public/prizedata.ashx?",
                      "action=ExchangeGift&userid=" + std::to_string(p.id) + "&awardid=" + std::to_string(award) +
                          "&address=" + address + "&name=" + name + "&mobile=" + mobile + "&remark=" + remark,
                      token == "-" ? webTokens_[p.id] : token);
    }
    static int status(const WebAnswer& a)
    {
        // 99 is none of the statuses the tests expect (1, 0 and -1), so a failed request or a
        // status that is no integer cannot pass for a refusal.
        return a.ok() && a.json["status"].IsInt() ? a.json["status"].GetInt() : 99;
    }

    std::unique_ptr<velmora::test::TempDir> dir_;
};

TEST_F(GiftShopApiTest, ThePrizeListNamesPicturesThisServerServes)
{
    WebTestClient w = web();
    const WebAnswer list = w.post("/public/prizedata.ashx?", "action=PrizeList");
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE(list.json["content"].IsArray());
    ASSERT_GE(list.json["content"].Size(), 6u);
    const auto& first = list.json["content"][0];
    EXPECT_EQ(first["Award_ID"].GetInt64(), 1);
    EXPECT_TRUE(first["Award_Name"].IsString());
    EXPECT_TRUE(first["Award_Info"].IsString());
    EXPECT_TRUE(first["Award_Num"].IsInt64());
    EXPECT_TRUE(first["Award_MoneyCost"].IsInt64());
    EXPECT_TRUE(first["Award_Type"].IsInt64());
    EXPECT_TRUE(first["Award_AddDate"].IsString());
    const std::string address = first["Award_Pic"].GetString();
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server_->ports().web);
    // rfind from position 0 can match only at the start, so this is a starts-with check. It has to
    // hold before the substr below, which cuts off the host and port and leaves the path.
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    const WebTestClient::Raw picture = w.raw(address.substr(prefix.size()));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    EXPECT_EQ(picture.body, kPng);
    // secret.png does exist one level above the folder, so a 404 for the two climbing paths is a
    // refusal and not a missing file. prize_2.png was never created, and the fourth path puts an
    // encoded NUL after a name that exists.
    for (const char* path : {"/prize/../secret.png", "/prize/%2e%2e%2fsecret.png", "/prize/prize_2.png",
                             "/prize/prize_1.png%00.txt", "/prize/"}) {
        EXPECT_EQ(w.raw(path).status, 404) << path;
    }
}

// Each case: the form's values (as they arrive, percent-encoded), the status, and the tickets and coins after it.
TEST_F(GiftShopApiTest, ExchangesAreCheckedAndTakeTheirCostOnce)
{
    Player p = makePlayer("winner");
    giveTickets(p.id, 2500);
    WebTestClient w = web();
    const std::string name = enc("张三");
    const std::string place = enc("浙江省杭州市西湖区");
    struct Case
    {
        const char* what;
        std::int64_t award;
        std::string name;
        std::string mobile;
        std::string address;
        int status;
        std::int64_t tickets;
    };
    // The rows run in order on one balance of 2500 tickets, and prize 1 costs 1000. The refused
    // rows leave 2500, the first exchange leaves 1500, its repeat stays at 1500, and the new
    // address leaves 500. The last row needs 1000 and finds 500, hence -1. Moving a row changes
    // the numbers expected after it.
    const std::vector<Case> cases = {
        {"a phone of ten digits", 1, name, "1381234567", place, 0, 2500},
        {"a phone of twelve digits", 1, name, "138123456789", place, 0, 2500},
        {"a phone with a letter", 1, name, "1381234567a", place, 0, 2500},
        {"no name", 1, "", "13812345678", place, 0, 2500},
        {"a NUL byte in the name", 1, "a%00b", "13812345678", place, 0, 2500},
        {"a control character in the address", 1, name, "13812345678", "x%0Dy", 0, 2500},
        {"no such prize", 99, name, "13812345678", place, 0, 2500},
        {"too few tickets", 2, name, "13812345678", place, -1, 2500},
        {"SQL in the address is text", 1, name, "13812345678", enc("'); DROP TABLE prizes; --"), 1, 1500},
        {"the same again is one exchange", 1, name, "13812345678", enc("'); DROP TABLE prizes; --"), 1, 1500},
        {"another address is another", 1, name, "13812345678", place, 1, 500},
        {"and the tickets run out", 1, name, "13800000000", place, -1, 500},
    };
    std::string firstOrder;
    for (const Case& c : cases) {
        const WebAnswer a = exchange(w, p, c.award, c.name, c.mobile, c.address);
        EXPECT_EQ(status(a), c.status) << c.what;
        EXPECT_EQ(balances(p.id).lottery, c.tickets) << c.what;
        if (c.status == 1) {
            ASSERT_TRUE(a.json["content"].IsArray()) << c.what;
            EXPECT_EQ(a.json["content"][0]["Lotteries"].GetInt64(), c.tickets) << c.what;
            EXPECT_EQ(a.json["content"][0]["WalletMoney"].GetInt64(), balances(p.id).coins) << c.what;
            const std::string order = a.json["content"][0]["OrderNo"].GetString();
            EXPECT_EQ(order.size(), 22u);
            // The first accepted row sets firstOrder. The repeat row is recognised by its label,
            // so changing that text in only one of the two places would skip the comparison
            // without a failure.
            if (firstOrder.empty()) {
                firstOrder = order;
            } else if (std::string(c.what) == "the same again is one exchange") {
                EXPECT_EQ(order, firstOrder);
            }
        }
    }
    // This form was already accepted with the session and would count as a repeat there; only the
    // empty token differs, so the session is what the 0 depends on.
    EXPECT_EQ(status(exchange(w, p, 1, name, "13812345678", place, "", "")), 0) << "without the session";
    // The prizes are still there, and the history has the two exchanges.
    ASSERT_EQ(w.post("/public/prizedata.ashx?", "action=PrizeList").json["content"].Size(), 6u);
    const WebAnswer record =
        w.post("/public/prizedata.ashx?", "action=ExchangeRecord&userid=" + std::to_string(p.id), webTokens_[p.id]);
    ASSERT_TRUE(record.ok());
    ASSERT_EQ(record.json["content"].Size(), 2u);
    // The history is newest first, which puts the first order at index 1.
    EXPECT_EQ(std::string(record.json["content"][1]["OrderNo"].GetString()), firstOrder);
    EXPECT_FALSE(record.json["content"][0]["IsCash"].GetBool());
    EXPECT_EQ(std::string(record.json["content"][0]["AwardTime"].GetString()).size(), 19u);

    // After the repeat window the same form is a new exchange.
    giveTickets(p.id, 1000);
    // 61 seconds is just past the window of 60. The added 1000 tickets make 1500, enough for the
    // cost of 1000, and 500 remain.
    server_->advance(std::chrono::seconds(61));
    EXPECT_EQ(status(exchange(w, p, 1, name, "13812345678", place)), 1);
    EXPECT_EQ(balances(p.id).lottery, 500);
    MoneyAudit audit;
    server_->call([&] { audit = server_->store().money().audit(); });
    // Three exchanges of 1000 tickets each; the tickets given by the test are booked under another
    // reason and stay out of this sum.
    EXPECT_EQ(audit.reasonTotal(reason::kExchange, Asset::Lottery), -3000);
    EXPECT_TRUE(audit.mismatched.empty());
}

TEST_F(GiftShopApiTest, APrizeInCoinsTakesCoinsAndAPrizeOutOfStockIsRefused)
{
    Player p = makePlayer("collector");
    WebTestClient w = web();
    server_->call([&] {
        // Prize 5 costs coins; this one is made cheap and rare here.
        Statement s = server_->store().database().prepare("UPDATE prizes SET cost = 4000, stock = 1 WHERE id = 5");
        ASSERT_TRUE(s.run());
    });
    const WebAnswer a = exchange(w, p, 5, "x", "13812345678", "y");
    ASSERT_EQ(status(a), 1);
    EXPECT_EQ(a.json["content"][0]["WalletMoney"].GetInt64(), 6000);
    EXPECT_EQ(balances(p.id).coins, 6000);
    // The address differs from the first form, so this is a new exchange and not a repeat, which
    // would be answered with 1. The balance after it shows that a refusal costs nothing.
    EXPECT_EQ(status(exchange(w, p, 5, "x", "13812345678", "z")), 0) << "the only one is gone";
    EXPECT_EQ(balances(p.id).coins, 6000);
}

} // namespace
} // namespace velmora::server::test
