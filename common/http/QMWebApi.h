#pragma once
// QMWebApi: the requests of the web API, each built in one place with its name, method, address and parameters.
//
// Screens take the address from PlatformConfig (the getter named for each call) and send the result with
// QMHttpRequest::getInstance()->request(QMWebApi::...). Query keys keep their exact spelling and letter case
// ("Type=" and "type=", "pageSize" and "pagesize", "userId", "userID" and "UserID"); the server matches them as they
// are. Every text value is percent-encoded (QMHttpForm::text); numbers and fixed pieces are not, so a plain
// alphanumeric value reaches the wire byte for byte as before.
//
// GET calls append their query to an address that ends in "?" (PlatformConfig's builders do) ; POST calls send it as
// the body.
//
// Thread safety: pure functions.

#include "engine/HttpClient.h"

#include <string>

namespace QM {

// One request as QMHttpRequest sends it.
struct QMHttpCall
{
    std::string name;
    engine::HttpMethod type = engine::HttpMethod::Get;
    std::string url;
    std::string params; // POST body; empty for GET
};

// The typed values of a promotion application.
struct QMSpreaderForm
{
    int userId = 0;
    std::string trueName;
    std::string phone;
    std::string address;
    std::string bankName;
    std::string bankNo;
    std::string idCardNo;
    std::string idCardImageFront; // Base64 text of the front photo
    std::string idCardImageBack;  // Base64 text of the back photo
};

// The fields of a prize exchange (UTF-8 texts).
struct QMExchangeForm
{
    int userId = 0;
    long long awardId = 0;
    std::string address; // the province/city/district text followed directly by the detailed address
    std::string name;
    std::string mobile;
};

class QMWebApi
{
public:
    // "products" GET: the product list; `goodsListUrl` is PlatformConfig::getGoodsListUrl(product), complete.
    static QMHttpCall products(const std::string& goodsListUrl);
    // "getLoginCode" GET: turns the host's social-login code into an account (getOrderUrl()).
    static QMHttpCall getLoginCode(const std::string& orderUrl, const std::string& code);
    // "noticeBar" GET: the one notice of the lobby's bar (getNoticeUrl()). Named apart from the notice list so that
    // an open list never takes the bar's one-notice answer for its own.
    static QMHttpCall noticeBar(const std::string& noticeUrl);
    // "notice" GET: the notice list dialog (getNoticeUrl()).
    static QMHttpCall noticeList(const std::string& noticeUrl);
    // "module" POST: the feature switches (getEditUrl()).
    static QMHttpCall module(const std::string& editUrl);
    // "GetUserProps" POST: the room cards (getUserProps()).
    static QMHttpCall getUserProps(const std::string& userPropsUrl, int uid);
    // "GetHeadImg" POST: the lobby's head picture address (getWXIsUserInRoom()).
    static QMHttpCall getHeadImg(const std::string& url, int uid);
    // "GetHeadImg" POST: a seat's head picture address at the card table (getWXIsUserInRoom()).
    static QMHttpCall getHeadImgAtTable(const std::string& url, int uid, int deskSeat, int viewSeat);
    // "WXIsUserInRoom" POST (getWXIsUserInRoom()).
    static QMHttpCall wxIsUserInRoom(const std::string& url, int uid);
    // "WXUserEnterOpenRoom" POST (getWXUserEnterOpenRoom()); `password` is the six-digit room number.
    static QMHttpCall wxUserEnterOpenRoom(const std::string& url, int uid, int password);
    // "WXUserOpenRoom" POST (getWXUserOpenRoom()).
    static QMHttpCall wxUserOpenRoom(const std::string& url, int uid, int nameId, int roomCardNum, int userNum,
                                     int gameSet);
    // "GetUserGameRecordRoom" POST (getRecordUrl()).
    static QMHttpCall getUserGameRecordRoom(const std::string& recordUrl, int userId, int nameId, int gameType);
    // "update" POST: the published client version (getAppInfoUrl()).
    static QMHttpCall update(const std::string& appInfoUrl, const std::string& appKey);
    // "SpreadInfo" POST: the player's promotion record (getPromoterUrl()).
    static QMHttpCall spreadInfo(const std::string& promoterUrl, int tgUserId);
    // "BeSpreader" POST: a promotion application (getPromoterUrl()).
    static QMHttpCall beSpreader(const std::string& promoterUrl, const QMSpreaderForm& form);
    // The promoter's bills and lists (getPromoterUrl()), POST with the option and the promoter's id:
    // "SpreadBillLayerInfo" (option=GetSpreadBillLayerInfo): the totals of the bill screen;
    static QMHttpCall spreadBillLayerInfo(const std::string& promoterUrl, int tgUserId);
    // "SpreaderBill" (option=GetSpreaderBill): the promoter's share;
    static QMHttpCall spreaderBill(const std::string& promoterUrl, int tgUserId);
    // "SpreaderPayList" (option=GetSpreaderPayList, pageIndex, pageSize): the payments of the players brought in;
    static QMHttpCall spreaderPayList(const std::string& promoterUrl, int tgUserId, int pageIndex, int pageSize);
    // "SpreaderList" (option=GetSpreaderList, pageIndex, pageSize): the players brought in;
    static QMHttpCall spreaderList(const std::string& promoterUrl, int tgUserId, int pageIndex, int pageSize);
    // "SingleSpreaderUserBill" (option=GetSingleSpreaderUserBill, userId): one such player's payments.
    static QMHttpCall singleSpreaderUserBill(const std::string& promoterUrl, int tgUserId, int userId);
    // "RefreshMoney" GET: the wallet (getNoticeUrl()).
    static QMHttpCall refreshMoney(const std::string& noticeUrl, int userId);
    // "addOrder" GET: books an order (getOrderUrl()); `payKind` is the payment kind's name ("WeChatPay"...).
    static QMHttpCall addOrder(const std::string& orderUrl, const std::string& userName, double payMoney,
                               const std::string& payKind);
    // "SDKGetMoney" GET: the delivery of a paid order (getOrderUrl()).
    static QMHttpCall sdkGetMoney(const std::string& orderUrl, const std::string& orderId);
    // "IAPGetMoney" or "PayAgain" POST: an in-app purchase receipt (getPayCallbackUrl_iOS()).
    static QMHttpCall iapPaid(const std::string& name, const std::string& payCallbackUrl, const std::string& userName,
                              const std::string& receipt, const std::string& orderId, double payMoney);
    // "GetOrderList" GET: the player's orders (getNoticeUrl()).
    static QMHttpCall getOrderList(const std::string& noticeUrl, int userId);
    // "Query" POST: the prize list (getPrizeUrl()).
    static QMHttpCall prizeQuery(const std::string& prizeUrl);
    // "Award_Pic<index>" GET: a prize picture at the address the prize list gave, without parameters.
    static QMHttpCall awardPicture(int index, const std::string& pictureUrl);
    // "Exchange" POST: exchanges a prize (getPrizeUrl()).
    static QMHttpCall exchange(const std::string& prizeUrl, const QMExchangeForm& form);
    // "Record" POST: the exchange history (getPrizeUrl()).
    static QMHttpCall exchangeRecord(const std::string& prizeUrl, int userId);
};

} // namespace QM
