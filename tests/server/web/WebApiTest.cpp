/*
 * Sends hand-written paths and form bodies to the server's web API and checks the JSON that comes
 * back, who may act for a uid, how connections end and how form text is decoded. WebApiTest runs
 * with the fixture's own settings, while WebAbuseTest lowers the limits on room numbers and room
 * openings so that a few calls reach them. Time limits are passed by moving the server's clock
 * with advance(), not by waiting. What the server does after a platform connection closes is
 * awaited by repeating a request a bounded number of times.
 */
#include "server/web/WebApi.h"

#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <vector>

namespace velmora::server::test {
namespace {

class WebApiTest : public ServerFixture
{};

TEST_F(WebApiTest, ProductsNoticesAndSwitchesAnswerWithTheKeysTheClientReads)
{
    WebTestClient w = web();
    // Path and key are in lower case here and in mixed case in the notice calls below
    // ("/Public/XmlHttpUser.aspx?Type="); both spellings have to be answered.
    const WebAnswer products = w.get("/public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=rariruzezi-android");
    ASSERT_TRUE(products.ok());
    ASSERT_TRUE(products.json["rs"].IsInt()); // a number for this call
    EXPECT_NE(products.json["rs"].GetInt(), 0);
    ASSERT_TRUE(products.json["list"].IsArray());
    ASSERT_GT(products.json["list"].Size(), 0u);
    for (const auto& p : products.json["list"].GetArray()) {
        EXPECT_TRUE(p["Remark"].IsString());
        // Amounts are strings in this answer, although its rs is a number.
        EXPECT_TRUE(p["PayRMB"].IsString());
        EXPECT_TRUE(p["PayChip"].IsString());
    }

    const WebAnswer bar = w.get("/Public/XmlHttpUser.aspx?Type=GetSystemMsg&pageSize=1&pageindex=1");
    ASSERT_TRUE(bar.ok());
    ASSERT_TRUE(bar.json["list"].IsArray());
    ASSERT_EQ(bar.json["list"].Size(), 1u);
    // The single entry of the one-line page has to be the configured news text.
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
        // The switch has one flag for each platform, and both are JSON booleans, not "0" or "1"
        // strings.
        EXPECT_TRUE(m["AttrKey"].IsString());
        EXPECT_TRUE(m["IosOpen"].IsBool());
        EXPECT_TRUE(m["AdrOpen"].IsBool());
    }
}

TEST_F(WebApiTest, CallsForAUserAnswerOnlyForAUserLoggedInOnThePlatform)
{
    WebTestClient w = web();
    // Asked before makePlayer, so this test has logged nobody in yet.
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
    // The server learns of the close a little later, so the question is repeated up to 50 times
    // and stops at the first answer other than "1". If that never comes, the check after the loop
    // fails.
    for (int i = 0; i < 50 && w.userProps(p.id).text("rs") == "1"; ++i) {
        server_->call([] {}); // let the server see the close
    }
    EXPECT_EQ(w.userProps(p.id).text("rs"), "0");
    // Opening a room is refused in the same way, so the logout ends more than the property call.
    EXPECT_EQ(w.openRoom(p.id, 1, 0).text("rs"), "0");
}

TEST_F(WebApiTest, HeadPictureOfAPlayerWithoutOneOfItsOwnIsTheGeneratedOne)
{
    Player p = makePlayer("headless");
    WebTestClient w = web();
    // No token is passed, so this call is answered without one, unlike GetUserProps. The
    // parameters are in the body although the path ends in "?".
    const WebAnswer head =
        w.post("/public/xmlhttpuser.aspx?", "type=GetHeadImg&uid=" + std::to_string(p.id) + "&DeskSeat=2&ViewSeat=1");
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(head.text("rs"), "1");
    EXPECT_EQ(head.text("UserId"), std::to_string(p.id));
    // The picture's address is absolute and names the web port this server really listens on.
    EXPECT_EQ(head.text("HeadImg"),
              "http://127.0.0.1:" + std::to_string(server_->ports().web) + "/head/" + std::to_string(p.id) + ".png");
    EXPECT_EQ(head.text("DeskSeat"), "2");
    // A player who does not exist has no head.
    const WebAnswer none = w.post("/public/xmlhttpuser.aspx?", "type=GetHeadImg&uid=987654");
    // An unknown uid is still a successful HTTP answer; the refusal is in rs, and HeadImg is left
    // out instead of being sent empty.
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.text("rs"), "0");
    EXPECT_FALSE(none.json.HasMember("HeadImg"));
}

TEST_F(WebApiTest, KeptAliveClientsAreAnsweredAndClosed)
{
    // The client sends one request per connection: each answer closes its connection, so idle kept-alive clients
    // hold nothing.
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 12; ++i) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->ports().web);
        client->set_keep_alive(true);
        // The short read timeout turns a client that has to wait behind the earlier ones into a
        // failure instead of a hang.
        client->set_read_timeout(3, 0);
        auto answer = client->Get("/Public/XmlHttpUser.aspx?Type=GetSystemMsg&pageSize=1&pageindex=1");
        ASSERT_TRUE(answer) << "client " << i << " was not answered";
        EXPECT_EQ(answer->get_header_value("Connection"), "close");
        // Keeping the client alive stops its destructor from closing the connection on this side,
        // so any release of it must come from the server.
        idle.push_back(std::move(client));
    }
}

// A web call acts for a uid only with the session token of that uid's current login: the uid alone, or a request
// from the player's own address, is not enough (behind one NAT everyone shares the address).
TEST_F(WebApiTest, CallsForAUserNeedTheSessionTokenOfItsCurrentLogin)
{
    Player anna = makePlayer("anna");
    Player bert = makePlayer("bert");
    ASSERT_EQ(anna.webToken.size(), 32u);
    EXPECT_NE(anna.webToken, bert.webToken);
    WebTestClient w = web();
    const std::string body = "type=GetUserProps&uid=" + std::to_string(anna.id);
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body).text("rs"), "0") << "no token";
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body).text("msg"), "用户未登录");
    // Bert's token is valid, but for his own uid; the token has to belong to the uid in the body.
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body, bert.webToken).text("rs"), "0") << "another player's token";
    // The first 31 of the 32 characters are refused, so a matching beginning is not enough.
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body, anna.webToken.substr(0, 31)).text("rs"), "0");
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body, anna.webToken).text("rs"), "1");
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx?",
                     "type=WXUserOpenRoom&uid=" + std::to_string(anna.id) +
                         "&nameId=10100104&roomCardNum=1&userNum=4&gameSet=0",
                     bert.webToken)
                  .text("rs"),
              "0")
        << "nobody opens a room in another player's name";

    // A new login gives a new token and ends the old one.
    const std::string old = anna.webToken;
    // Ends the login behind the old token; the loop below then logs in again with the same name
    // and digest.
    anna.platform->close();
    std::string fresh;
    // A try without an answer, or with a handle code other than 1, is dropped with its connection
    // and made again, up to 50 times. If none succeeds, fresh stays empty and the length check
    // below fails.
    for (int i = 0; i < 50 && fresh.empty(); ++i) {
        auto c = platformClient();
        c->sendRecord(100, 1, loginRequest("anna", anna.digest));
        const std::optional<Message> login = c->waitFor(100, 5);
        if (login && login->handleCode() == 1) {
            fresh = QM::recordText(login->as<QM::MSG_GP_R_LoginResult>().szWebSession);
            // The connection has to outlive the loop: c would close at the end of this pass, and
            // the new login and its token would end with it.
            anna.platform = std::move(c);
        }
    }
    ASSERT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, old);
    // Anna is logged in again at this point, so the refusal comes from the old token and not from
    // a missing login.
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body, old).text("rs"), "0") << "the old login's token";
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", body, fresh).text("rs"), "1");
}

TEST_F(WebApiTest, UnknownRequestsGetNotFound)
{
    WebTestClient w = web();
    // An unknown type on a known path gets the same 404 as an unknown path, not an answer with rs
    // "0".
    EXPECT_EQ(w.post("/public/xmlhttpuser.aspx", "type=DropEverything").status, 404);
    EXPECT_EQ(w.get("/nothing/here").status, 404);
}

TEST(WebApiForm, DecodesPairsAndLaterKeysWin)
{
    std::map<std::string, std::string> out;
    // Pairs are split before they are decoded, so the %26 in "a%26b+c" becomes a plain & inside
    // the value and the + a space. The second uid replaces 7 with 8, and flag, which has no "=",
    // gets an empty value.
    WebApi::parseForm("type=WXUserOpenRoom&uid=7&name=a%26b+c&uid=8&flag", out);
    EXPECT_EQ(out["type"], "WXUserOpenRoom");
    EXPECT_EQ(out["uid"], "8");
    EXPECT_EQ(out["name"], "a&b c");
    EXPECT_EQ(out["flag"], "");
}

} // namespace
} // namespace velmora::server::test

namespace velmora::server::test {
namespace {

class WebAbuseTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        // The account limit has to stay below the address limit: one account can then reach its
        // own limit of 5 while the address still has 3 wrong numbers left for a second account.
        c.roomNumberFailures = 5;
        c.addressRoomNumberFailures = 8;
        c.roomNumberWindow = std::chrono::seconds(50);
        c.openRoomsPerMinute = 5;
    }
    // A number that is not the room's.
    static std::string other(const std::string& number, int i)
    {
        // Shifts the number by 1 + i within the 900000 values from 100000 to 999999 and wraps at
        // the top: "482913" with i = 2 gives 482916, and "999999" with i = 0 gives 100000.
        // Different small i give different numbers, none of them the room's.
        return std::to_string(100000 + (std::stoi(number) - 100000 + 1 + i) % 900000);
    }
};

// Room numbers are guessed at strangers' tables: wrong ones are counted per account and per address, and past the
// count every number is refused (the right one too) until the window has passed; each guess is logged.
TEST_F(WebAbuseTest, PrivateRoomNumberGuessesAreThrottledAndLogged)
{
    WebTestClient w = web();
    Player owner = makePlayer("table-owner");
    const WebAnswer opened = w.openRoom(owner.id, 1, 0);
    // Has to hold before Password is used, because other() passes it to std::stoi, which throws on
    // an empty string.
    ASSERT_EQ(opened.text("rs"), "1");
    const std::string number = opened.text("Password");
    Player guesser = makePlayer("guesser");
    Player partner = makePlayer("partner");
    velmora::test::LogCapture log;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.enterRoom(guesser.id, other(number, i)).text("msg"), "房间不存在");
    }
    EXPECT_EQ(w.enterRoom(guesser.id, number).text("msg"), "请稍后再试") << "past the count the number is not tried";
    // Partner adds 3 wrong numbers to guesser's 5, which makes 8 for the shared address, while
    // partner's own count stays below 5. The refused try above must not count, or the third number
    // here would already be turned away.
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(w.enterRoom(partner.id, other(number, i)).text("msg"), "房间不存在");
    }
    EXPECT_EQ(w.enterRoom(partner.id, number).text("msg"), "请稍后再试") << "the address has guessed too often";
    // Moves the clock by exactly the configured window, after which the counted guesses no longer
    // block the address.
    server_->advance(std::chrono::seconds(50));
    EXPECT_EQ(w.enterRoom(partner.id, number).text("rs"), "1") << "the window has passed";
    EXPECT_TRUE(log.contains("wrong private-room number (account " + std::to_string(guesser.id) + ", from 127.0.0.1)"));
    EXPECT_FALSE(log.contains(other(number, 0))) << "the numbers typed are not logged";
}

// Replacing a room that nobody entered leaves no row behind, and each account opens only so many per minute.
TEST_F(WebAbuseTest, ReopeningARoomKeepsOneRowAndIsLimitedPerMinute)
{
    WebTestClient w = web();
    Player owner = makePlayer("reopener");
    // The five openings use up openRoomsPerMinute, and each one after the first replaces a room
    // that nobody has entered.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.openRoom(owner.id, 1, 0).text("rs"), "1") << "opening " << i;
    }
    EXPECT_EQ(w.openRoom(owner.id, 1, 0).text("msg"), "请稍后再试");
    // COUNT(*) cannot give -1, so a query that brought no row is told apart from a count of 0.
    std::int64_t rows = -1;
    server_->call([&] {
        Statement s = server_->store().database().prepare("SELECT COUNT(*) FROM private_rooms WHERE owner = ?1");
        s.bind(1, static_cast<std::int64_t>(owner.id));
        rows = s.step() ? s.integer(0) : -1;
    });
    EXPECT_EQ(rows, 1) << "the replaced rooms are gone";
    // A minute later (the player's heartbeats keep its session) it may open again.
    for (int i = 0; i < 2; ++i) {
        owner.platform->send(1, 2);
        ASSERT_TRUE(owner.platform->waitFor(1, 2));
        server_->advance(std::chrono::seconds(30));
    }
    EXPECT_EQ(w.openRoom(owner.id, 1, 0).text("rs"), "1");
}

} // namespace
} // namespace velmora::server::test
