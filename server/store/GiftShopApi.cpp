/*
 * Answers the gift shop's requests: handle() sorts them by method, path and the "action"
 * parameter, and yields nothing for a request that is neither a picture nor the prize endpoint.
 * The list, exchange and history branches go through context_.lobby and write JSON whose "status"
 * is 1 on success; the latter two first resolve the caller to a user id and stop at 0. Pictures
 * come from pictureFolder_, which the constructor settles once. The picture addresses in the prize
 * list start with publicAddress_, so that has to be set before a list is served.
 */
#include "server/store/GiftShopApi.h"

#include "base/QMLog.h"
#include "server/core/PasswordHash.h"
#include "server/db/LobbyStore.h"
#include "server/db/ServerStore.h"
#include "server/web/WebJson.h"
#include "server/web/WebText.h"

#include <fstream>
#include <iterator>

namespace velmora::server {

using web::field;
using web::integer;
using web::object;
using web::param;
using web::Writer;

namespace {

// Bytes of a prize picture the server hands out.
constexpr std::size_t kMaxPictureBytes = 1024 * 1024;
// Bytes of the exchange form's texts.
constexpr std::size_t kMaxNameBytes = 60;
constexpr std::size_t kMaxAddressBytes = 300;
constexpr std::size_t kMaxRemarkBytes = 200;
// Exchanges listed in the history.
constexpr int kRecordRows = 50;

// With a null message the "msg" key is left out altogether, so status(-1) answers with the code
// alone.
WebApi::Response status(int code, const char* message = nullptr)
{
    return object([code, message](Writer& w) {
        w.Key("status");
        w.Int(code);
        if (message != nullptr) {
            field(w, "msg", message);
        }
    });
}

// A plain picture name: letters, digits, '_' and '-', ending in ".png".
bool plainPictureName(const std::string& name)
{
    // The shortest name that passes has five bytes, one character plus ".png". The size is tested
    // first because size() - 4 would wrap round for a shorter name and make compare() throw.
    if (name.size() < 5 || name.size() > 64 || name.compare(name.size() - 4, 4, ".png") != 0) {
        return false;
    }
    // The loop stops before the suffix, whose dot is thus the only one a name can hold: "a.b.png"
    // fails at its first dot. A '/' fails too, so picture() can't be led into another folder.
    for (std::size_t i = 0; i + 4 < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

} // namespace

GiftShopApi::GiftShopApi(ServerContext& context) : context_(context)
{
    pictureFolder_ = context.config.services.prizePictures;
#ifdef VELMORA_SERVER_RESOURCES
    // The setting wins; the build's resource folder steps in only when the setting is empty. With
    // neither, the folder stays empty and picture() answers 404.
    if (pictureFolder_.empty()) {
        pictureFolder_ = std::string(VELMORA_SERVER_RESOURCES) + "/platform/prizes";
    }
#endif
}

std::optional<WebApi::Response> GiftShopApi::handle(const WebApi::Request& r, const std::string& path)
{
    if (r.method == "GET" && path.rfind("/prize/", 0) == 0) {
        // 7 is the length of "/prize/". The name is cut from r.path and not from the argument
        // tested above, so both must have the same length up to there.
        return picture(r.path.substr(7));
    }
    if (path != "/public/prizedata.ashx" || r.method != "POST") {
        return std::nullopt;
    }
    const std::string action = param(r, "action");
    if (action == "PrizeList") {
        return prizeList();
    }
    if (action == "ExchangeGift") {
        return exchange(r);
    }
    if (action == "ExchangeRecord") {
        return record(r);
    }
    return status(0, "未知请求");
}

WebApi::Response GiftShopApi::prizeList()
{
    const std::vector<Prize> prizes = context_.lobby.prizes();
    return object([&](Writer& w) {
        w.Key("status");
        w.Int(1);
        w.Key("content");
        w.StartArray();
        for (const Prize& p : prizes) {
            w.StartObject();
            integer(w, "Award_ID", p.id);
            field(w, "Award_Name", p.name);
            field(w, "Award_Info", p.info);
            // The stored picture name must pass plainPictureName(), or the address given out here
            // ends in a 404.
            field(w, "Award_Pic", publicAddress_ + "/prize/" + p.picture);
            integer(w, "Award_Num", p.stock);
            integer(w, "Award_MoneyCost", p.cost);
            integer(w, "Award_Type", p.costType);
            field(w, "Award_AddDate", p.added);
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response GiftShopApi::exchange(const WebApi::Request& r)
{
    // 0 means that no caller was recognised. The account charged below is this result, not the raw
    // "userid" field.
    const std::int32_t uid = web::caller(context_, r, "userid");
    if (uid == 0) {
        return status(0, "用户未登录");
    }
    const std::optional<std::int64_t> award = web::number(r, "awardid");
    const std::string name = param(r, "name");
    const std::string mobile = param(r, "mobile");
    const std::string address = param(r, "address");
    const std::string remark = param(r, "remark");
    // The remark is the one optional text, checked only when it is not empty. A missing or
    // unreadable award id is refused here, which the *award below relies on.
    if (!award || !web::formText(name, kMaxNameBytes) || !web::digits(mobile, 11) ||
        !web::formText(address, kMaxAddressBytes) || (!remark.empty() && !web::formText(remark, kMaxRemarkBytes))) {
        return status(0, "兑换信息有误");
    }
    // One reading of the clock serves the order number, the record's time and the repeat window,
    // so the three agree.
    const std::int64_t now = context_.store.now();
    Exchange e;
    e.orderNo = "EX" + web::localStamp(now) + web::randomDigits(6);
    e.account = uid;
    e.prizeId = *award;
    e.recipient = name;
    e.mobile = mobile;
    e.address = address;
    e.remark = remark;
    e.time = now;
    // What makes two requests the same exchange: who, which prize, where to and the remark.
    e.fingerprint = PasswordHash::sha256Hex(std::to_string(uid) + "\n" + std::to_string(*award) + "\n" + name + "\n" +
                                            mobile + "\n" + address + "\n" + remark);
    // The cast drops fractions of a second: 1500 ms count as 1 s.
    const std::int64_t window =
        std::chrono::duration_cast<std::chrono::seconds>(context_.config.services.exchangeRepeat).count();
    // The second argument is where the repeat window begins: with now = 1000 and a window of 10 s
    // it is 990. Without a window it is 1001, past this exchange's own time, so no earlier one
    // falls into it.
    const ExchangeResult done = context_.lobby.exchange(e, window > 0 ? now - window : now + 1);
    switch (done.outcome) {
    // A repeat gets the same success answer as a first exchange, with the order number from done
    // and not the new one made above; only a first one is logged.
    case ExchangeOutcome::Done:
    case ExchangeOutcome::Repeated:
        break;
    case ExchangeOutcome::TooFew:
        return status(-1);
    case ExchangeOutcome::OutOfStock:
        return status(0, "奖品已兑完");
    case ExchangeOutcome::NoPrize:
        return status(0, "奖品不存在");
    case ExchangeOutcome::Failed:
        return status(0);
    }
    if (done.outcome == ExchangeOutcome::Done) {
        QM::QMLog::logInfo("gift shop: exchange %s of account %d", done.exchange.orderNo.c_str(), uid);
    }
    return object([&done](Writer& w) {
        w.Key("status");
        w.Int(1);
        w.Key("content");
        w.StartArray();
        w.StartObject();
        integer(w, "WalletMoney", done.after.coins);
        integer(w, "Lotteries", done.after.lottery);
        field(w, "OrderNo", done.exchange.orderNo);
        w.EndObject();
        w.EndArray();
    });
}

WebApi::Response GiftShopApi::record(const WebApi::Request& r)
{
    const std::int32_t uid = web::caller(context_, r, "userid");
    if (uid == 0) {
        return status(0, "用户未登录");
    }
    const std::vector<Exchange> list = context_.lobby.exchanges(uid, kRecordRows);
    return object([&list](Writer& w) {
        w.Key("status");
        w.Int(1);
        w.Key("content");
        w.StartArray();
        for (const Exchange& e : list) {
            w.StartObject();
            field(w, "OrderNo", e.orderNo);
            field(w, "Award_Name", e.prizeName);
            field(w, "AwardTime", web::localTime(e.time));
            w.Key("IsCash");
            w.Bool(e.shipped);
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response GiftShopApi::picture(const std::string& name)
{
    WebApi::Response out;
    // The name has to pass before it is joined to the folder below.
    if (!plainPictureName(name) || pictureFolder_.empty()) {
        out.status = 404;
        out.body = "{\"status\":0}";
        return out;
    }
    std::ifstream file(pictureFolder_ + "/" + name, std::ios::binary);
    std::string bytes;
    if (file) {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // A file that did not open leaves bytes empty and ends here as well. The size is judged after
    // reading; exactly 1024 * 1024 bytes still pass.
    if (bytes.empty() || bytes.size() > kMaxPictureBytes) {
        out.status = 404;
        out.body = "{\"status\":0}";
        return out;
    }
    out.body = std::move(bytes);
    out.contentType = "image/png";
    return out;
}

} // namespace velmora::server
