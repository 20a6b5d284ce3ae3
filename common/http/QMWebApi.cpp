/*
 * Turns the operations of the web API into ready QMHttpCall values: a request name, a method, a
 * complete address and a body. Nothing is sent here and no state is kept; QMHttpRequest::request
 * takes the result, sends it and hands the answer to the observers under the call's name. That
 * name must therefore match, letter for letter, what the observers compare with, while the type,
 * action or option piece is what the server receives. Parameter keys are also sent exactly as
 * spelled, and their case differs between calls (uid, userId, UserID, userid), so they must not be
 * unified.
 */
#include "common/http/QMWebApi.h"

#include "common/http/QMHttpForm.h"

namespace QM {

namespace {

// The query is appended with nothing in between, so the address must already end with its "?", or
// with "&" after earlier parameters. The body stays empty.
QMHttpCall get(std::string name, const std::string& url, const QMHttpForm& query)
{
    return QMHttpCall{std::move(name), engine::HttpMethod::Get, url + query.str(), {}};
}

// The address stays as given and the form becomes the body, which QMHttpRequest logs only by its
// length.
QMHttpCall post(std::string name, const std::string& url, const QMHttpForm& body)
{
    return QMHttpCall{std::move(name), engine::HttpMethod::Post, url, body.str()};
}

} // namespace

// The address is used whole, without a query being appended, so it needs no trailing "?" unlike
// the addresses passed to get().
QMHttpCall QMWebApi::products(const std::string& goodsListUrl)
{
    return QMHttpCall{"products", engine::HttpMethod::Get, goodsListUrl, {}};
}

QMHttpCall QMWebApi::getLoginCode(const std::string& orderUrl, const std::string& code)
{
    return get("getLoginCode", orderUrl,
               QMHttpForm().fixed("type=WeLogin").text("code", code).fixed("orderNum=dy06714290"));
}

QMHttpCall QMWebApi::noticeBar(const std::string& noticeUrl)
{
    // Asks for the same Type as noticeList, but with a page size of 1. The differing names,
    // "noticeBar" and "notice", are what lets observers tell the two answers apart.
    return get("noticeBar", noticeUrl,
               QMHttpForm().fixed("Type=GetSystemMsg").fixed("pageSize=1").fixed("pageindex=1"));
}

QMHttpCall QMWebApi::noticeList(const std::string& noticeUrl)
{
    return get(
        "notice", noticeUrl,
        QMHttpForm().fixed("Type=GetSystemMsg").fixed("pageSize=-1").fixed("pageindex=1").fixed("platformType=0"));
}

QMHttpCall QMWebApi::module(const std::string& editUrl)
{
    return post("module", editUrl, QMHttpForm().fixed("action=GetConfigByKey"));
}

QMHttpCall QMWebApi::getUserProps(const std::string& userPropsUrl, int uid)
{
    return post("GetUserProps", userPropsUrl, QMHttpForm().fixed("type=GetUserProps").number("uid", uid));
}

QMHttpCall QMWebApi::getHeadImg(const std::string& url, int uid)
{
    return post("GetHeadImg", url, QMHttpForm().fixed("type=GetHeadImg").number("uid", uid));
}

// Shares the request name "GetHeadImg" with getHeadImg, so an observer of that name hears the
// answers to both. The seats travel only as parameters; an observer is not given them with the
// answer.
QMHttpCall QMWebApi::getHeadImgAtTable(const std::string& url, int uid, int deskSeat, int viewSeat)
{
    return post("GetHeadImg", url,
                QMHttpForm()
                    .fixed("type=GetHeadImg")
                    .number("uid", uid)
                    .number("DeskSeat", deskSeat)
                    .number("ViewSeat", viewSeat));
}

QMHttpCall QMWebApi::wxIsUserInRoom(const std::string& url, int uid)
{
    return post("WXIsUserInRoom", url, QMHttpForm().fixed("type=WXIsUserInRoom").number("uid", uid));
}

QMHttpCall QMWebApi::wxUserEnterOpenRoom(const std::string& url, int uid, int password)
{
    return post("WXUserEnterOpenRoom", url,
                QMHttpForm().fixed("type=WXUserEnterOpenRoom").number("uid", uid).number("password", password));
}

// The five ints stand side by side, so the compiler accepts them in a wrong order; each is sent
// unchecked under the key of the same name.
QMHttpCall QMWebApi::wxUserOpenRoom(const std::string& url, int uid, int nameId, int roomCardNum, int userNum,
                                    int gameSet)
{
    return post("WXUserOpenRoom", url,
                QMHttpForm()
                    .fixed("type=WXUserOpenRoom")
                    .number("uid", uid)
                    .number("nameId", nameId)
                    .number("roomCardNum", roomCardNum)
                    .number("userNum", userNum)
                    .number("gameSet", gameSet));
}

QMHttpCall QMWebApi::getUserGameRecordRoom(const std::string& recordUrl, int userId, int nameId, int gameType)
{
    // The request name and the server's type differ here: observers match "GetUserGameRecordRoom",
    // the server is asked for "GetUserGameRecord".
    return post("GetUserGameRecordRoom", recordUrl,
                QMHttpForm()
                    .fixed("type=GetUserGameRecord")
                    .number("userId", userId)
                    .number("nameId", nameId)
                    .number("gameType", gameType));
}

QMHttpCall QMWebApi::update(const std::string& appInfoUrl, const std::string& appKey)
{
    return post("update", appInfoUrl, QMHttpForm().fixed("action=GetInfoByKey").text("key", appKey));
}

QMHttpCall QMWebApi::spreadInfo(const std::string& promoterUrl, int tgUserId)
{
    return post("SpreadInfo", promoterUrl, QMHttpForm().fixed("option=GetTuiGuangInfo").number("tgUserId", tgUserId));
}

// An empty field is not left out: an empty phone still goes as "phone=". Checking that the form is
// filled in is up to the caller.
QMHttpCall QMWebApi::beSpreader(const std::string& promoterUrl, const QMSpreaderForm& form)
{
    // The photos are Base64 texts; encoding them turns "+", "/" and "=" into their %-forms, which the server decodes
    // back to the same Base64 text.
    return post("BeSpreader", promoterUrl,
                QMHttpForm()
                    .fixed("option=AddOrUpdateTuiGugang")
                    .number("tgUserId", form.userId)
                    .text("trueName", form.trueName)
                    .text("phone", form.phone)
                    .text("address", form.address)
                    .text("BankName", form.bankName)
                    .text("BankNo", form.bankNo)
                    .text("IDCardNo", form.idCardNo)
                    .text("IDCardImgUrlMain", form.idCardImageFront)
                    .text("IDCardImgUrlOther", form.idCardImageBack));
}

QMHttpCall QMWebApi::refreshMoney(const std::string& noticeUrl, int userId)
{
    return get("RefreshMoney", noticeUrl, QMHttpForm().fixed("type=GetMobileMoney").number("UserID", userId));
}

// The amount goes with two decimals, so 12.5 is sent as payMoney=12.50. The payment kind is
// encoded like the user name, as it comes from the caller.
QMHttpCall QMWebApi::addOrder(const std::string& orderUrl, const std::string& userName, double payMoney,
                              const std::string& payKind)
{
    return get("addOrder", orderUrl,
               QMHttpForm()
                   .fixed("type=AddOrder")
                   .text("userName", userName)
                   .decimal("payMoney", payMoney, 2)
                   .text("typeInfoLog", payKind));
}

QMHttpCall QMWebApi::sdkGetMoney(const std::string& orderUrl, const std::string& orderId)
{
    return get("SDKGetMoney", orderUrl, QMHttpForm().fixed("type=GetOrder").text("OrderID", orderId));
}

// The caller chooses the request name, so different callers can tell their answers apart. The
// receipt must go through text(): a bare "+" in a form body would be read as a space. The amount
// has six decimals here, so 6 is sent as 6.000000, unlike the two decimals of addOrder.
QMHttpCall QMWebApi::iapPaid(const std::string& name, const std::string& payCallbackUrl, const std::string& userName,
                             const std::string& receipt, const std::string& orderId, double payMoney)
{
    return post(name, payCallbackUrl,
                QMHttpForm()
                    .fixed("type=PaySucceedByIOS")
                    .text("userName", userName)
                    .text("receipt_data", receipt)
                    .text("OrderID", orderId)
                    .decimal("payMoney", payMoney, 6)
                    .fixed("typeInfoLog=IAP"));
}

// Page and page size are fixed, so a caller cannot reach anything beyond the first page of 20
// through this call.
QMHttpCall QMWebApi::getOrderList(const std::string& noticeUrl, int userId)
{
    return get("GetOrderList", noticeUrl,
               QMHttpForm()
                   .fixed("Type=GetOrderListByUser")
                   .number("userID", userId)
                   .fixed("pageIndex=1")
                   .fixed("pagesize=20"));
}

QMHttpCall QMWebApi::spreadBillLayerInfo(const std::string& promoterUrl, int tgUserId)
{
    return post("SpreadBillLayerInfo", promoterUrl,
                QMHttpForm().fixed("option=GetSpreadBillLayerInfo").number("tgUserId", tgUserId));
}

QMHttpCall QMWebApi::spreaderBill(const std::string& promoterUrl, int tgUserId)
{
    return post("SpreaderBill", promoterUrl, QMHttpForm().fixed("option=GetSpreaderBill").number("tgUserId", tgUserId));
}

// The page values are passed on unchecked; keeping them in the range the server accepts is up to
// the caller.
QMHttpCall QMWebApi::spreaderPayList(const std::string& promoterUrl, int tgUserId, int pageIndex, int pageSize)
{
    return post("SpreaderPayList", promoterUrl,
                QMHttpForm()
                    .fixed("option=GetSpreaderPayList")
                    .number("tgUserId", tgUserId)
                    .number("pageIndex", pageIndex)
                    .number("pageSize", pageSize));
}

QMHttpCall QMWebApi::spreaderList(const std::string& promoterUrl, int tgUserId, int pageIndex, int pageSize)
{
    return post("SpreaderList", promoterUrl,
                QMHttpForm()
                    .fixed("option=GetSpreaderList")
                    .number("tgUserId", tgUserId)
                    .number("pageIndex", pageIndex)
                    .number("pageSize", pageSize));
}

// Both ids are ints, so swapping them compiles and asks about the wrong user: tgUserId comes
// first, then userId.
QMHttpCall QMWebApi::singleSpreaderUserBill(const std::string& promoterUrl, int tgUserId, int userId)
{
    return post(
        "SingleSpreaderUserBill", promoterUrl,
        QMHttpForm().fixed("option=GetSingleSpreaderUserBill").number("tgUserId", tgUserId).number("userId", userId));
}

// Observers hear this answer as "Query", although the action sent is PrizeList.
QMHttpCall QMWebApi::prizeQuery(const std::string& prizeUrl)
{
    return post("Query", prizeUrl, QMHttpForm().fixed("action=PrizeList"));
}

// The index becomes part of the name, so index 3 gives "Award_Pic3". Several pictures can be in
// flight at once and finish in any order; the name is what ties an answer to its picture.
QMHttpCall QMWebApi::awardPicture(int index, const std::string& pictureUrl)
{
    return QMHttpCall{"Award_Pic" + std::to_string(index), engine::HttpMethod::Get, pictureUrl, {}};
}

// The typed texts are encoded, so an "&" in an address cannot start a new parameter. The remark
// key is sent without a value.
QMHttpCall QMWebApi::exchange(const std::string& prizeUrl, const QMExchangeForm& form)
{
    return post("Exchange", prizeUrl,
                QMHttpForm()
                    .fixed("action=ExchangeGift")
                    .number("userid", form.userId)
                    .number("awardid", form.awardId)
                    .text("address", form.address)
                    .text("name", form.name)
                    .text("mobile", form.mobile)
                    .fixed("remark="));
}

QMHttpCall QMWebApi::exchangeRecord(const std::string& prizeUrl, int userId)
{
    return post("Record", prizeUrl, QMHttpForm().fixed("action=ExchangeRecord").number("userid", userId));
}

} // namespace QM
