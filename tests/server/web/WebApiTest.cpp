#include "server/web/WebApi.h"

#include "server/core/ServerLimits.h"

#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <vector>

namespace velmora::server::test {
namespace {

class WebApiTest : public ServerFixture
{
protected:
    WebTestClient web() { return WebTestClient(server_->ports().web); }
};

TEST_F(WebApiTest, ProductsNoticesAndSwitchesAnswerWithTheKeysTheClientReads)
{
    WebTestClient w = web();
    const WebAnswer products = w.get("/public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=rariruzezi-android");
    ASSERT_TRUE(products.ok());
    ASSERT_TRUE(products.json["rs"].IsInt()); // a number for this call
    EXPECT_NE(products.json["rs"].GetInt(), 0);
    ASSERT_TRUE(products.json["list"].IsArray());
    ASSERT_GT(products.json["list"].Size(), 0u);
    for (const auto& p : products.json["list"].GetArray()) {
        EXPECT_TRUE(p["Remark"].IsString());
        EXPECT_TRUE(p["PayRMB"].IsString());
        EXPECT_TRUE(p["PayChip"].IsString());
    }

    const WebAnswer bar = w.get("/Public/XmlHttpUser.aspx?Type=GetSystemMsg&pageSize=1&pageindex=1");
    ASSERT_TRUE(bar.ok());
    ASSERT_TRUE(bar.json["list"].IsArray());
    ASSERT_EQ(bar.json["list"].Size(), 1u);
    EXPECT_EQ(std::string(bar.json["list"][0]["MContent"].GetString()), config_.news);
    const WebAnswer list = w.get("/Public/XmlHttpUser.aspx?Type=GetSystemMsg&pageSize=-1&pageindex=1&platformType=0");
    ASSERT_TRUE(list.ok());
    ASSERT_GE(list.json["list"].Size(), 1u);
    EXPECT_TRUE(list.json["list"][0]["MTitle"].IsString());
    EXPECT_TRUE(list.json["list"][0]["AddTime"].IsString());

    const WebAnswer module = w.post("/public/auditconfig.ashx", "action=GetConfigByKey");
    ASSERT_TRUE(module.ok());
    ASSERT_TRUE(module.json["content"].IsArray());
    for (const auto& m : module.json["content"].GetArray()) {
        EXPECT_TRUE(m["AttrKey"].IsString());
        EXPECT_TRUE(m["IosOpen"].IsBool());
        EXPECT_TRUE(m["AdrOpen"].IsBool());
    }
}

TEST_F(WebApiTest, CallsForAUserAnswerOnlyForAUserLoggedInOnThePlatform)
{
    WebTestClient w = web();
    EXPECT_EQ(w.userProps(10000).text("rs"), "0");
    Player p = makePlayer("carded");
    const WebAnswer props = w.userProps(p.id);
    ASSERT_TRUE(props.ok());
    EXPECT_EQ(props.text("rs"), "1");
    ASSERT_TRUE(props.json["PropList"].IsArray());
    ASSERT_EQ(props.json["PropList"].Size(), 1u);
    EXPECT_EQ(std::string(props.json["PropList"][0]["PropID"].GetString()), "10");
    EXPECT_EQ(std::string(props.json["PropList"][0]["HoldCount"].GetString()),
              std::to_string(config_.initialRoomCards));
    // Logged out again: the calls for that user stop answering.
    p.platform->close();
    for (int i = 0; i < 50 && w.userProps(p.id).text("rs") == "1"; ++i) {
        server_->call([] {}); // let the server see the close
    }
    EXPECT_EQ(w.userProps(p.id).text("rs"), "0");
    EXPECT_EQ(w.openRoom(p.id, 1, 0).text("rs"), "0");
}

TEST_F(WebApiTest, HeadPictureAnswersWithoutAPictureForTheDefaultHead)
{
    Player p = makePlayer("headless");
    WebTestClient w = web();
    const WebAnswer head =
        w.post("/public/xmlhttpuser.aspx?", "type=GetHeadImg&uid=" + std::to_string(p.id) + "&DeskSeat=2&ViewSeat=1");
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head.text("rs"), "0");
    EXPECT_EQ(head.text("UserId"), std::to_string(p.id));
    EXPECT_FALSE(head.json.HasMember("HeadImg"));
}

TEST_F(WebApiTest, IdleKeptAliveClientsCannotHoldEveryWorker)
{
    // More keep-alive clients than the web API has workers, each left idle after its request: every one is still
    // answered at once, because the server closes each connection after its answer instead of parking a worker on it.
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 3 * limits::kWebThreads; ++i) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->ports().web);
        client->set_keep_alive(true);
        client->set_read_timeout(3, 0);
        auto answer = client->Get("/Public/XmlHttpUser.aspx?Type=GetSystemMsg&pageSize=1&pageindex=1");
        ASSERT_TRUE(answer) << "client " << i << " was not answered";
        EXPECT_EQ(answer->get_header_value("Connection"), "close");
        idle.push_back(std::move(client));
    }
}

TEST_F(WebApiTest, UnknownRequestsGetNotFound)
{
    WebTestClient w = web();
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", "type=DropEverything").status, 404);
    EXPECT_EQ(w.get("/nothing/here").status, 404);
}

TEST(WebApiForm, DecodesPairsAndLaterKeysWin)
{
    std::map<std::string, std::string> out;
    WebApi::parseForm("type=WXUserOpenRoom&uid=7&name=a%26b+c&uid=8&flag", out);
    EXPECT_EQ(out["type"], "WXUserOpenRoom");
    EXPECT_EQ(out["uid"], "8");
    EXPECT_EQ(out["name"], "a&b c");
    EXPECT_EQ(out["flag"], "");
}

} // namespace
} // namespace velmora::server::test
