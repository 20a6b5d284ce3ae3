/*
 * Checks the calls that the QMWebApi builders return, first as plain data and then as seen by a
 * server. A table of cases compares name, method, address and parameters with literal text, so a
 * change in parameter order, letter case, number format or escaping makes a case fail. A separate
 * test pins how QMHttpForm joins its pieces. The encoding tests then send built calls through
 * QMHttpRequest to a local HTTP server and compare the parameters it decoded with the values put
 * in, which shows that escaping and decoding cancel out.
 */
#include "common/http/QMWebApi.h"

#include "common/http/QMHttpForm.h"
#include "common/http/QMHttpRequest.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

using engine::HttpMethod;
using QM::QMHttpCall;
using QM::QMHttpForm;
using QM::QMWebApi;

// Ends in "?" because the GET builders append their query straight to it. kPost has no "?", since
// the POST calls carry their parameters apart from the address.
constexpr const char* kBase = "http://api.example/public/xmlhttpuser.aspx?";
constexpr const char* kPost = "http://api.example/public/xmlhttpuser.aspx";

// One row of the table: a call already built, and the four fields it must have. The label stands
// apart from the expected name because two rows may build calls of the same name: "GetHeadImg" and
// "GetHeadImgAtTable" both expect "GetHeadImg".
struct FormCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits or underscores.
    const char* label;
    QMHttpCall call;
    const char* name;
    HttpMethod type;
    // For a GET row any query is part of this text and params is empty; for a POST row this is the
    // bare address and params holds the form.
    std::string url;
    std::string params;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.label;
}

class QMWebApiForms : public ::testing::TestWithParam<FormCase>
{};

TEST_P(QMWebApiForms, BuildsTheRequestExactly)
{
    const FormCase& c = GetParam();
    EXPECT_EQ(c.call.name, c.name);
    EXPECT_EQ(c.call.type, c.type);
    EXPECT_EQ(c.call.url, c.url);
    EXPECT_EQ(c.call.params, c.params);
}

// A std::string copy of kBase, so that the rows can write base + "..."; two character pointers
// cannot be added. It has to be defined above the table that uses it.
const std::string base = kBase;
// Holds values that need escaping: the space in "Li Lei" becomes "+", "A&B" becomes "A%26B", and
// "ab+/=" becomes "ab%2b%2f%3d", with hex digits in lower case.
QM::QMSpreaderForm spreader()
{
    QM::QMSpreaderForm f;
    f.userId = 12;
    f.trueName = "Li Lei";
    f.phone = "13800000000";
    f.address = "A&B";
    f.bankName = "Bank";
    f.bankNo = "6222";
    f.idCardNo = "1101";
    f.idCardImageFront = "ab+/=";
    f.idCardImageBack = "cd";
    return f;
}
// The remark is left unset, and the expected form still ends in "remark=". The address mixes UTF-8
// text with a space: each Chinese character turns into three escaped bytes, such as "%e5%8c%97"
// for the first, and the space into "+".
QM::QMExchangeForm exchangeForm()
{
    QM::QMExchangeForm f;
    f.userId = 5;
    f.awardId = 9;
    f.address = "北京 1号";
    f.name = "Wang";
    f.mobile = "13900000000";
    return f;
}

// The expected texts are written out in full instead of being put together by a helper, so they do
// not depend on the code under test. Parameter names differ in spelling from call to call ("type"
// and "Type", "uid", "userId" and "UserID") and must be kept as they are. Amounts differ too:
// addOrder writes 6 as "6.00", iapPaid writes it as "6.000000". iapPaid takes the call's name as
// an argument, which is why it has two rows.
INSTANTIATE_TEST_SUITE_P(
    EveryCall, QMWebApiForms,
    ::testing::Values(
        FormCase{"products", QMWebApi::products(base + "type=GetMobilePayConfig&GameType=rariruzezi-android"),
                 "products", HttpMethod::Get, base + "type=GetMobilePayConfig&GameType=rariruzezi-android", ""},
        FormCase{"getLoginCode", QMWebApi::getLoginCode(kBase, "0a1B"), "getLoginCode", HttpMethod::Get,
                 base + "type=WeLogin&code=0a1B&orderNum=dy06714290", ""},
        FormCase{"noticeBar", QMWebApi::noticeBar(kBase), "noticeBar", HttpMethod::Get,
                 base + "Type=GetSystemMsg&pageSize=1&pageindex=1", ""},
        FormCase{"noticeList", QMWebApi::noticeList(kBase), "notice", HttpMethod::Get,
                 base + "Type=GetSystemMsg&pageSize=-1&pageindex=1&platformType=0", ""},
        FormCase{"module", QMWebApi::module(kPost), "module", HttpMethod::Post, kPost, "action=GetConfigByKey"},
        FormCase{"GetUserProps", QMWebApi::getUserProps(kPost, 42), "GetUserProps", HttpMethod::Post, kPost,
                 "type=GetUserProps&uid=42"},
        FormCase{"GetHeadImg", QMWebApi::getHeadImg(kPost, 42), "GetHeadImg", HttpMethod::Post, kPost,
                 "type=GetHeadImg&uid=42"},
        FormCase{"GetHeadImgAtTable", QMWebApi::getHeadImgAtTable(kPost, 42, 3, 1), "GetHeadImg", HttpMethod::Post,
                 kPost, "type=GetHeadImg&uid=42&DeskSeat=3&ViewSeat=1"},
        FormCase{"WXIsUserInRoom", QMWebApi::wxIsUserInRoom(kPost, 42), "WXIsUserInRoom", HttpMethod::Post, kPost,
                 "type=WXIsUserInRoom&uid=42"},
        FormCase{"WXUserEnterOpenRoom", QMWebApi::wxUserEnterOpenRoom(kPost, 42, 123456), "WXUserEnterOpenRoom",
                 HttpMethod::Post, kPost, "type=WXUserEnterOpenRoom&uid=42&password=123456"},
        FormCase{"WXUserOpenRoom", QMWebApi::wxUserOpenRoom(kPost, 42, 10100104, 2, 4, 17), "WXUserOpenRoom",
                 HttpMethod::Post, kPost,
                 "type=WXUserOpenRoom&uid=42&nameId=10100104&roomCardNum=2&userNum=4&gameSet=17"},
        FormCase{"GetUserGameRecordRoom", QMWebApi::getUserGameRecordRoom(kPost, 42, 10100104, 1),
                 "GetUserGameRecordRoom", HttpMethod::Post, kPost,
                 "type=GetUserGameRecord&userId=42&nameId=10100104&gameType=1"},
        FormCase{"update", QMWebApi::update(kPost, "rariruzezi"), "update", HttpMethod::Post, kPost,
                 "action=GetInfoByKey&key=rariruzezi"},
        FormCase{"SpreadInfo", QMWebApi::spreadInfo(kPost, 42), "SpreadInfo", HttpMethod::Post, kPost,
                 "option=GetTuiGuangInfo&tgUserId=42"},
        FormCase{"BeSpreader", QMWebApi::beSpreader(kPost, spreader()), "BeSpreader", HttpMethod::Post, kPost,
                 "option=AddOrUpdateTuiGugang&tgUserId=12&trueName=Li+Lei&phone=13800000000&address=A%26B"
                 "&BankName=Bank&BankNo=6222&IDCardNo=1101&IDCardImgUrlMain=ab%2b%2f%3d&IDCardImgUrlOther=cd"},
        FormCase{"RefreshMoney", QMWebApi::refreshMoney(kBase, 42), "RefreshMoney", HttpMethod::Get,
                 base + "type=GetMobileMoney&UserID=42", ""},
        FormCase{"addOrder", QMWebApi::addOrder(kBase, "player01", 6, "WeChatPay"), "addOrder", HttpMethod::Get,
                 base + "type=AddOrder&userName=player01&payMoney=6.00&typeInfoLog=WeChatPay", ""},
        FormCase{"SDKGetMoney", QMWebApi::sdkGetMoney(kBase, "O-1"), "SDKGetMoney", HttpMethod::Get,
                 base + "type=GetOrder&OrderID=O-1", ""},
        FormCase{"IAPGetMoney", QMWebApi::iapPaid("IAPGetMoney", kPost, "player01", "r+c", "O-1", 6), "IAPGetMoney",
                 HttpMethod::Post, kPost,
                 "type=PaySucceedByIOS&userName=player01&receipt_data=r%2bc&OrderID=O-1&payMoney=6.000000"
                 "&typeInfoLog=IAP"},
        FormCase{"PayAgain", QMWebApi::iapPaid("PayAgain", kPost, "p", "r", "o", 1.5), "PayAgain", HttpMethod::Post,
                 kPost, "type=PaySucceedByIOS&userName=p&receipt_data=r&OrderID=o&payMoney=1.500000&typeInfoLog=IAP"},
        FormCase{"GetOrderList", QMWebApi::getOrderList(kBase, 42), "GetOrderList", HttpMethod::Get,
                 base + "Type=GetOrderListByUser&userID=42&pageIndex=1&pagesize=20", ""},
        FormCase{"Query", QMWebApi::prizeQuery(kPost), "Query", HttpMethod::Post, kPost, "action=PrizeList"},
        FormCase{"AwardPic", QMWebApi::awardPicture(3, "http://cdn.example/p.png"), "Award_Pic3", HttpMethod::Get,
                 "http://cdn.example/p.png", ""},
        FormCase{"Exchange", QMWebApi::exchange(kPost, exchangeForm()), "Exchange", HttpMethod::Post, kPost,
                 "action=ExchangeGift&userid=5&awardid=9&address=%e5%8c%97%e4%ba%ac+1%e5%8f%b7&name=Wang"
                 "&mobile=13900000000&remark="},
        FormCase{"Record", QMWebApi::exchangeRecord(kPost, 5), "Record", HttpMethod::Post, kPost,
                 "action=ExchangeRecord&userid=5"}),
    [](const auto& param) { return std::string(param.param.label); });

// A fixed piece keeps its own "=", later pieces are joined with "&", and a decimal is rounded to
// the given number of places: 12.345 with 2 gives "12.35". The characters "-_.~" pass through
// text() without escaping.
TEST(QMHttpForm, FixedPiecesAndNumbersStayAsTheyAre)
{
    QMHttpForm f;
    f.fixed("type=X").number("uid", -3).decimal("payMoney", 12.345, 2).text("plain", "Abc-_.~9");
    EXPECT_EQ(f.str(), "type=X&uid=-3&payMoney=12.35&plain=Abc-_.~9");
}

// Values that could add or change parameters reach the server as one value each, byte for byte.
class QMWebApiEncoding : public ::testing::TestWithParam<std::string>
{
protected:
    // Both routes are registered before the server starts, so a request cannot arrive ahead of its
    // handler. The clock is manual because send() runs the frame itself.
    void SetUp() override
    {
        engine::FrameLoop::shared().useManualClock();
        server.server().Get("/q", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "t"); });
        server.server().Post("/q", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "t"); });
        server.start();
    }
    // Drops the shared request object, so that the next value starts with a new one. GoogleTest
    // calls this before the fixture's members are destroyed, so the server still exists here.
    void TearDown() override { QM::QMHttpRequest::destroyInstance(); }
    // Sends one call and returns the requests the server has recorded. The wait of up to 10
    // seconds must come before seen() is read, or the transfer could still be under way. The check
    // is EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value.
    std::vector<velmora::test::SeenRequest> send(const QMHttpCall& call)
    {
        QM::QMHttpRequest::getInstance()->request(call);
        EXPECT_TRUE(engine::HttpClient::shared().waitIdle(10.0));
        engine::FrameLoop::shared().runFrame();
        return server.seen();
    }
    velmora::test::LocalHttpServer server;
};

TEST_P(QMWebApiEncoding, QueryValueArrivesWhole)
{
    const std::string value = GetParam();
    auto seen = send(QMWebApi::getLoginCode(server.url("/q?"), value));
    // Stops the test here on a wrong count, since seen[0] below needs an element.
    ASSERT_EQ(seen.size(), 1u);
    const auto& params = seen[0].params;
    // The three are type, code and orderNum. If "a&type=Hijack" went out unescaped, the server
    // would split it at the "&" and code would arrive as just "a".
    EXPECT_EQ(params.size(), 3u) << seen[0].target;
    ASSERT_EQ(params.count("code"), 1u);
    EXPECT_EQ(params.find("code")->second, value);
    EXPECT_EQ(params.find("orderNum")->second, "dy06714290");
    EXPECT_EQ(params.find("type")->second, "WeLogin");
}

TEST_P(QMWebApiEncoding, FormValuesArriveWhole)
{
    const std::string value = GetParam();
    QM::QMExchangeForm f;
    f.userId = 1;
    f.awardId = 2;
    f.address = value;
    f.name = value;
    f.mobile = "13900000000";
    auto seen = send(QMWebApi::exchange(server.url("/q"), f));
    ASSERT_EQ(seen.size(), 1u);
    const auto& params = seen[0].params;
    // Seven are expected: action, userid, awardid, address, name, mobile and remark. The unset
    // remark counts because it is sent with an empty value.
    EXPECT_EQ(params.size(), 7u) << seen[0].body;
    EXPECT_EQ(params.find("address")->second, value);
    EXPECT_EQ(params.find("name")->second, value);
    EXPECT_EQ(params.find("userid")->second, "1");
    EXPECT_EQ(params.find("remark")->second, "");
}

// Each value but the last has something that would be misread if sent raw: "&" and "=" split
// parameters, "+" decodes to a space, "%41" decodes to "A", and "#" starts a fragment in an
// address. The last one is the plain case. Without a name function GoogleTest numbers the cases,
// as these texts could not serve as test names.
INSTANTIATE_TEST_SUITE_P(Values, QMWebApiEncoding,
                         ::testing::Values("a&type=Hijack", "k=v", "1+1 2", "with space", "中文名字", "%41#frag",
                                           "plainABC123"));

} // namespace
