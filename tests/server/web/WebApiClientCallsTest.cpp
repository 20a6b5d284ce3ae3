/*
 * Plays the client's side of the web API: a QMWebApi builder makes a call, send() redirects it to
 * the fixture's server on loopback, and the answer is checked for the JSON keys and value types
 * the client reads. The session token is shared static state in PlatformConfig, so loggedIn() has
 * to run before a call that acts for a player, and the token set last is the one later calls
 * carry. The private-room answers go on through QMPrivateRoomFlow, from raw body to parsed answer
 * to room record.
 */
#include "server/web/WebApi.h"

#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "room/QMPrivateRoomFlow.h"
#include "tests/server/support/ServerFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <string>

namespace velmora::server::test {
namespace {

// Each web call exactly as the client builds it (QMWebApi with the addresses of PlatformConfig: method, path,
// query and form body, and the headers of the client's web sender, which carry the login's session token), sent to
// the server under test; the private-room answers are read by the client's own reader and made into its room record.
class WebApiClientCallsTest : public ServerFixture
{
protected:
    // Keeps the answer twice: the raw body for QMPrivateRoomFlow::parseAnswer and the parsed
    // document for key checks. A status of 0 means that no HTTP answer arrived.
    struct Answer
    {
        int status = 0;
        rapidjson::Document json;
        std::string body;

        // Gives "" for a missing key, a value that is not a string, or a body that is not a JSON
        // object. A numeric rs therefore reads as "" here and has to be taken from json directly.
        std::string text(const char* key) const
        {
            return json.IsObject() && json.HasMember(key) && json[key].IsString() ? json[key].GetString() : "";
        }
    };

    Answer send(const QM::QMHttpCall& call)
    {
        // The client's address: "http://" + the API host + the path (and the query of a GET).
        const std::string prefix = "http://";
        // EXPECT is used because gtest's ASSERT macros need a function returning void; the code
        // after it must therefore cope with an odd address, hence the "/" fallback below.
        EXPECT_EQ(call.url.compare(0, prefix.size(), prefix), 0) << call.url;
        const std::size_t path = call.url.find('/', prefix.size());
        EXPECT_NE(path, std::string::npos) << call.url;
        const std::string target = path == std::string::npos ? "/" : call.url.substr(path);
        httplib::Headers headers;
        // The headers are asked for with the client's full address, not the loopback one. Each
        // line has to contain ": ", so "X-A: b" is split into the name "X-A" and the value "b".
        for (const std::string& line : QM::QMHttpRequest::headersFor(call.url)) {
            const std::size_t colon = line.find(": ");
            headers.emplace(line.substr(0, colon), line.substr(colon + 2));
        }
        httplib::Client client("127.0.0.1", server_->ports().web);
        client.set_read_timeout(30, 0);
        // A GET has its parameters in the target already; any other type goes out as a POST with
        // call.params as the form body.
        httplib::Result r = call.type == engine::HttpMethod::Get ? client.Get(target.c_str(), headers)
                                                                 : client.Post(target.c_str(), headers, call.params,
                                                                               "application/x-www-form-urlencoded");
        Answer a;
        // After a transport error the result is empty: status stays 0, json stays null and text()
        // gives "" for every key.
        if (r) {
            a.status = r->status;
            a.body = r->body;
            a.json.Parse(r->body.c_str());
        }
        return a;
    }
    // As the platform session does with each login answer.
    static void loggedIn(const Player& p) { QM::PlatformConfig::setWebSessionToken(p.webToken); }
    // The token is static and would outlive this fixture, so a following test in the same process
    // would start with it and its calls without a login would carry a token.
    void TearDown() override
    {
        QM::PlatformConfig::clearWebSessionToken();
        ServerFixture::TearDown();
    }
};

TEST_F(WebApiClientCallsTest, TheLobbysCallsAreAnsweredWithTheKeysTheClientReads)
{
    const Answer bar = send(QM::QMWebApi::noticeBar(QM::PlatformConfig::getNoticeUrl()));
    // The ASSERT ends the test before the lookups below, since rapidjson's operator[] needs an
    // object that has the key.
    ASSERT_EQ(bar.status, 200) << bar.body;
    EXPECT_EQ(bar.text("rs"), "1");
    ASSERT_TRUE(bar.json["list"].IsArray());
    ASSERT_EQ(bar.json["list"].Size(), 1u) << "pageSize=1";
    EXPECT_TRUE(bar.json["list"][0]["MContent"].IsString());

    const Answer list = send(QM::QMWebApi::noticeList(QM::PlatformConfig::getNoticeUrl()));
    ASSERT_EQ(list.status, 200) << list.body;
    ASSERT_TRUE(list.json["list"].IsArray());
    ASSERT_GE(list.json["list"].Size(), 1u) << "pageSize=-1: all";
    for (const auto& n : list.json["list"].GetArray()) {
        EXPECT_TRUE(n["MTitle"].IsString() && n["MContent"].IsString() && n["AddTime"].IsString());
    }

    const Answer products = send(QM::QMWebApi::products(QM::PlatformConfig::getGoodsListUrl("碰胡 android")));
    ASSERT_EQ(products.status, 200) << products.body;
    // Here rs is a JSON number, while the notice and module answers carry it as the string "1".
    ASSERT_TRUE(products.json["rs"].IsInt());
    EXPECT_EQ(products.json["rs"].GetInt(), 1);
    ASSERT_TRUE(products.json["list"].IsArray());
    EXPECT_GT(products.json["list"].Size(), 0u);

    const Answer module = send(QM::QMWebApi::module(QM::PlatformConfig::getEditUrl()));
    ASSERT_EQ(module.status, 200) << module.body;
    EXPECT_EQ(module.text("rs"), "1");
    ASSERT_TRUE(module.json["content"].IsArray());
    ASSERT_GT(module.json["content"].Size(), 0u);
    // The position counts too: bControl has to be the first entry.
    EXPECT_STREQ(module.json["content"][0]["AttrKey"].GetString(), "bControl");
}

TEST_F(WebApiClientCallsTest, TheCallsForAPlayerAnswerForItOnceItIsLoggedIn)
{
    Player p = makePlayer("caller");
    // The same call is sent before and after loggedIn(), so the token is the only difference
    // between the two answers.
    const Answer without = send(QM::QMWebApi::getUserProps(QM::PlatformConfig::getUserProps(), p.id));
    EXPECT_EQ(without.text("rs"), "0") << "no session token: the call acts for nobody";
    loggedIn(p);
    const Answer props = send(QM::QMWebApi::getUserProps(QM::PlatformConfig::getUserProps(), p.id));
    ASSERT_EQ(props.status, 200) << props.body;
    EXPECT_EQ(props.text("rs"), "1");
    ASSERT_TRUE(props.json["PropList"].IsArray());
    EXPECT_STREQ(props.json["PropList"][0]["PropID"].GetString(), "10");
    // HoldCount is sent as text, so the configured number of cards is turned into text for the
    // comparison.
    EXPECT_EQ(std::string(props.json["PropList"][0]["HoldCount"].GetString()),
              std::to_string(config_.initialRoomCards));

    const Answer head = send(QM::QMWebApi::getHeadImg(QM::PlatformConfig::getOrderUrl(), p.id));
    ASSERT_EQ(head.status, 200) << head.body;
    EXPECT_EQ(head.text("rs"), "1") << "a player without a picture of its own gets the generated one";
    EXPECT_EQ(head.text("UserId"), std::to_string(p.id));
    EXPECT_NE(head.text("HeadImg").find("/head/" + std::to_string(p.id) + ".png"), std::string::npos);
    const Answer atTable = send(QM::QMWebApi::getHeadImgAtTable(QM::PlatformConfig::getOrderUrl(), p.id, 2, 1));
    EXPECT_EQ(atTable.text("DeskSeat"), "2");
    EXPECT_EQ(atTable.text("ViewSeat"), "1");

    // Not in a private room yet; then opened with the create dialog's options; then joined by its number.
    const Answer check = send(QM::QMWebApi::wxIsUserInRoom(QM::PlatformConfig::getWXIsUserInRoom(), p.id));
    ASSERT_EQ(check.status, 200) << check.body;
    // A parsed value only says that the client could read the answer; whether the player has a
    // room is told by rs.
    const auto none = QM::QMPrivateRoomFlow::parseAnswer(check.body);
    ASSERT_TRUE(none.has_value());
    EXPECT_NE(none->rs, 1);

    const Answer opened = send(QM::QMWebApi::wxUserOpenRoom(QM::PlatformConfig::getWXUserOpenRoom(), p.id, 10100104, 2,
                                                            QM::QMPrivateRoomFlow::kUserNum, 0x11));
    ASSERT_EQ(opened.status, 200) << opened.body;
    const auto room = QM::QMPrivateRoomFlow::parseAnswer(opened.body);
    ASSERT_TRUE(room.has_value());
    ASSERT_EQ(room->rs, 1) << opened.body;
    // The flag is true for the player who opened the room and false below for the one who joins
    // it.
    const auto record = QM::QMPrivateRoomFlow::roomRecord(*room, true);
    ASSERT_TRUE(record.has_value()) << "the client can make its room record of the answer";
    // The unary plus hands EXPECT_EQ, which takes references, a temporary value instead of the
    // record's own field.
    EXPECT_EQ(+record->uRoomID, VelmoraServer::kPrivateRoomId);
    EXPECT_EQ(+record->uNameID, 10100104u);
    EXPECT_EQ(+record->serverPort, static_cast<std::uint32_t>(server_->ports().privateRoom));
    EXPECT_EQ(QM::recordText(record->serverAddress), "127.0.0.1");
    ASSERT_TRUE(room->password.has_value());
    // The range means six digits without a leading zero, so the number keeps its form when it is
    // passed on as an int.
    EXPECT_GE(*room->password, 100000);
    EXPECT_LE(*room->password, 999999);

    Player friendOf = makePlayer("friend");
    // Replaces the owner's token, so that the token matches the uid in the join call.
    loggedIn(friendOf);
    const Answer joined = send(QM::QMWebApi::wxUserEnterOpenRoom(QM::PlatformConfig::getWXUserEnterOpenRoom(),
                                                                 friendOf.id, static_cast<int>(*room->password)));
    const auto same = QM::QMPrivateRoomFlow::parseAnswer(joined.body);
    ASSERT_TRUE(same.has_value());
    ASSERT_EQ(same->rs, 1) << joined.body;
    // The equal id shows that the number led to the owner's room and not to another one.
    EXPECT_EQ(same->id, room->id);
    EXPECT_TRUE(QM::QMPrivateRoomFlow::roomRecord(*same, false).has_value());
}

TEST_F(WebApiClientCallsTest, ACallForAPlayerWhoIsNotLoggedInIsRefusedWithATextTheClientShows)
{
    Player p = makePlayer("absent");
    // loggedIn() is not called in this test, so no token goes out, and the uid is one above that
    // of the player just made.
    const Answer someoneElse = send(QM::QMWebApi::wxUserOpenRoom(QM::PlatformConfig::getWXUserOpenRoom(), p.id + 1,
                                                                 10100104, 1, QM::QMPrivateRoomFlow::kUserNum, 0));
    const auto refusal = QM::QMPrivateRoomFlow::parseAnswer(someoneElse.body);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->rs, 1);
    EXPECT_FALSE(refusal->msg.empty());
    const Answer props = send(QM::QMWebApi::getUserProps(QM::PlatformConfig::getUserProps(), p.id + 1));
    EXPECT_EQ(props.text("rs"), "0");
}

} // namespace
} // namespace velmora::server::test
