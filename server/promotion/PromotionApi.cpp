/*
 * Answers the promoter requests of one web path, each chosen by the "option" parameter of a POST
 * from an identified caller. handle() is the gate: it settles path, method, caller and option in
 * that order, then passes the caller's account id to one method per option. A player can read or
 * submit an application at once, while the figures and lists need an approved promoter record.
 * Money stays in whole cents until a reply is written, and shares come from shareOf(), so one
 * configured percentage governs the reports. Replies are JSON objects with their own "status"
 * field, and refusals add a message.
 */
#include "server/promotion/PromotionApi.h"

#include "base/QMLog.h"
#include "server/db/LobbyStore.h"
#include "server/db/ServerStore.h"
#include "server/web/WebJson.h"
#include "server/web/WebText.h"

#include <algorithm>

namespace velmora::server {

using web::field;
using web::integer;
using web::object;
using web::param;
using web::Writer;

namespace {

// The promoter record's states as stored: 1 submitted, 2 approved, 3 refused.
constexpr int kApproved = 2;
// Bytes of a picture of the form.
constexpr std::size_t kMaxPhotoBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxTextBytes = 20;

// Builds the short reply, a status and a message, used for refusals and for the outcome of an
// application.
WebApi::Response answer(int status, const char* message)
{
    return object([status, message](Writer& w) {
        w.Key("status");
        w.Int(status);
        field(w, "message", message);
    });
}

// For output only: 1234 cents become 12.34. Shares are worked out in cents before this conversion,
// so no sum depends on floating point.
double yuan(std::int64_t cents)
{
    return static_cast<double>(cents) / 100.0;
}

// Accepts 15 or 18 characters, all ASCII digits except that the last may also be X or x. Seventeen
// digits and an X pass; an X anywhere earlier fails. An empty text fails on its length.
bool idCardNumber(const std::string& text)
{
    if (text.size() != 15 && text.size() != 18) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool last = i + 1 == text.size();
        if (!((c >= '0' && c <= '9') || (last && (c == 'X' || c == 'x')))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Multiplies before dividing, so only the final result is cut to a whole cent: at 30 percent, 999
// cents give 29970 / 100 = 299. Because each call rounds by itself, the shares of single payments
// can add up to less than the share of their total: two payments of 999 give 598, their sum of
// 1998 gives 599.
std::int64_t PromotionApi::shareOf(std::int64_t cents) const
{
    return cents * context_.config.services.promoterSharePercent / 100;
}

std::optional<WebApi::Response> PromotionApi::handle(const WebApi::Request& r, const std::string& path)
{
    // An empty result means the path does not belong here; from this point on each request gets a
    // reply, an unknown option included.
    if (path != "/api/tuiguang/tuigung.ashx") {
        return std::nullopt;
    }
    if (r.method != "POST") {
        return answer(400, "请求错误");
    }
    const std::int32_t uid = web::caller(context_, r, "tgUserId");
    if (uid == 0) {
        return answer(400, "用户未登录");
    }
    const std::string option = param(r, "option");
    // These two options come before the approval check because a player who is not yet a promoter
    // needs them to apply and to follow the application.
    if (option == "GetTuiGuangInfo") {
        return info(uid);
    }
    if (option == "AddOrUpdateTuiGugang") {
        return apply(r, uid);
    }
    const std::optional<Promoter> p = context_.lobby.promoter(uid);
    const bool approved = p && p->checkState == kApproved;
    // An option added for promoters only must be listed here too, or it would be served without
    // approval.
    if (option == "GetSpreadBillLayerInfo" || option == "GetSpreaderBill" || option == "GetSpreaderPayList" ||
        option == "GetSpreaderList" || option == "GetSingleSpreaderUserBill") {
        if (!approved) {
            return answer(400, "您还不是推广员");
        }
    }
    if (option == "GetSpreadBillLayerInfo") {
        return billInfo(uid);
    }
    if (option == "GetSpreaderBill") {
        return bill(uid);
    }
    if (option == "GetSpreaderPayList") {
        return payList(r, uid, 0);
    }
    if (option == "GetSpreaderList") {
        return spreaderList(r, uid);
    }
    if (option == "GetSingleSpreaderUserBill") {
        // The range is tested before the cast to 32 bits, so a larger number cannot wrap round to
        // another player's id.
        const std::optional<std::int64_t> one = web::number(r, "userId");
        const std::optional<Account> a = one && *one > 0 && *one <= INT32_MAX
                                             ? context_.store.accountById(static_cast<std::int32_t>(*one))
                                             : std::nullopt;
        // The account must name the caller as its agent. An unknown id gets the same answer as
        // another promoter's player, so the reply does not reveal which ids exist.
        if (!a || a->agent != uid) {
            return answer(400, "不是您推广的玩家");
        }
        return payList(r, uid, a->id);
    }
    return answer(400, "未知请求");
}

WebApi::Response PromotionApi::info(std::int32_t uid)
{
    const std::optional<Promoter> p = context_.lobby.promoter(uid);
    // The referral link carries the promoter's own id and stays empty until the record is
    // approved.
    const std::string link =
        p && p->checkState == kApproved ? publicAddress_ + "/download/download2.aspx?id=" + std::to_string(uid) : "";
    const std::int64_t share = p ? shareOf(context_.lobby.referralPaidCents(uid)) : 0;
    return object([&](Writer& w) {
        w.Key("status");
        w.Int(200);
        field(w, "TuiguangUrl", link);
        w.Key("list");
        w.StartArray();
        // A caller without a record gets status 200 and an empty list, not an error.
        if (p) {
            w.StartObject();
            integer(w, "UserID", p->account);
            // Whole yuan here, the rest dropped: a share of 12345 cents is sent as 123, while
            // bill() sends 123.45.
            integer(w, "MoneyCount", share / 100);
            field(w, "TrueName", p->trueName);
            field(w, "IDCardNo", web::masked(p->idCardNo));
            field(w, "Phone", p->phone);
            field(w, "Address", p->address);
            field(w, "BankName", p->bankName);
            field(w, "BankNo", web::masked(p->bankNo));
            field(w, "ApplyTime", web::localTime(p->applied));
            field(w, "IDCardImgUrlMain", "");
            field(w, "IDCardImgUrlOther", "");
            field(w, "Remark", p->remark);
            integer(w, "CheckState", p->checkState);
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response PromotionApi::apply(const WebApi::Request& r, std::int32_t uid)
{
    Promoter p;
    p.account = uid;
    p.trueName = param(r, "trueName");
    p.phone = param(r, "phone");
    p.address = param(r, "address");
    p.bankName = param(r, "BankName");
    p.bankNo = param(r, "BankNo");
    p.idCardNo = param(r, "IDCardNo");
    // The same checks as the form's, in its order, and the texts without control characters.
    if (!web::formText(p.trueName, kMaxTextBytes)) {
        return answer(400, "姓名输入有误");
    }
    if (!idCardNumber(p.idCardNo)) {
        return answer(400, "身份证号码输入有误");
    }
    if (!web::digits(p.phone, 11) || p.phone[0] != '1') {
        return answer(400, "手机号码输入有误");
    }
    if (!web::formText(p.bankName, kMaxTextBytes)) {
        return answer(400, "开户银行输入有误");
    }
    if (!web::digits(p.bankNo) || p.bankNo.size() < 16 || p.bankNo.size() > 19) {
        return answer(400, "银行卡号输入有误");
    }
    if (!web::formText(p.address, kMaxTextBytes)) {
        return answer(400, "地址输入有误");
    }
    // The pictures are decoded last, so a form with a wrong text field is refused before that work
    // is done.
    const std::optional<std::vector<std::uint8_t>> front =
        web::fromBase64(param(r, "IDCardImgUrlMain"), kMaxPhotoBytes);
    const std::optional<std::vector<std::uint8_t>> back =
        web::fromBase64(param(r, "IDCardImgUrlOther"), kMaxPhotoBytes);
    if (!front || !web::isPicture(*front)) {
        return answer(400, "身份证正面照有误");
    }
    if (!back || !web::isPicture(*back)) {
        return answer(400, "身份证反面照有误");
    }
    // Read before saving for two reasons: an approved record must not be overwritten by a new
    // form, and an earlier record decides between the replies 202 (updated) and 201 (new).
    const std::optional<Promoter> before = context_.lobby.promoter(uid);
    if (before && before->checkState == kApproved) {
        return answer(400, "您已经是推广员");
    }
    // Each accepted form goes back to submitted, so a refused applicant who sends it again waits
    // for a new decision.
    p.checkState = 1;
    p.applied = context_.store.now();
    if (!context_.lobby.savePromoter(p, *front, *back)) {
        return answer(400, "提交失败，请稍后再试");
    }
    QM::QMLog::logInfo("promotion: account %d applied", uid);
    return before ? answer(202, "资料已更新，请等待审核") : answer(201, "申请已提交，请等待审核");
}

WebApi::Response PromotionApi::billInfo(std::int32_t uid)
{
    const std::int64_t paid = context_.lobby.referralPaidCents(uid);
    // The count is the length of the fetched list, so it goes no higher than the 100000 asked for.
    const std::size_t count = context_.lobby.referrals(uid, 0, 100000).size();
    return object([&](Writer& w) {
        w.Key("status");
        w.Int(200);
        integer(w, "SpreaderCount", static_cast<std::int64_t>(count));
        w.Key("TotalPay");
        w.Double(yuan(paid));
        w.Key("TotalShare");
        w.Double(yuan(shareOf(paid)));
        integer(w, "SharePercent", context_.config.services.promoterSharePercent);
    });
}

WebApi::Response PromotionApi::bill(std::int32_t uid)
{
    const std::int64_t paid = context_.lobby.referralPaidCents(uid);
    return object([&](Writer& w) {
        w.Key("status");
        w.Int(200);
        w.Key("MoneyCount");
        w.Double(yuan(shareOf(paid)));
        w.Key("TotalPay");
        w.Double(yuan(paid));
    });
}

// Lists the payments of the caller's players, or of one player when onlyAccount is not 0; the
// reply then also names that player at the top. The caller must have checked that the player
// belongs to uid, as handle() does.
WebApi::Response PromotionApi::payList(const WebApi::Request& r, std::int32_t uid, std::int32_t onlyAccount)
{
    // Missing values become page 1 and 20 rows, others are pulled into range. Page 3 of 20 rows
    // starts at offset 40; the largest offset, 99999 * 50 = 4999950, fits the int it is cast to.
    const std::int64_t page = std::clamp<std::int64_t>(web::number(r, "pageIndex").value_or(1), 1, 100000);
    const std::int64_t size = std::clamp<std::int64_t>(web::number(r, "pageSize").value_or(20), 1, 50);
    const std::vector<ReferralPayment> list =
        context_.lobby.referralPayments(uid, onlyAccount, static_cast<int>((page - 1) * size), static_cast<int>(size));
    std::string nick;
    if (onlyAccount != 0) {
        nick = context_.store.accountById(onlyAccount).value_or(Account{}).nick;
    }
    return object([&](Writer& w) {
        w.Key("status");
        w.Int(200);
        if (onlyAccount != 0) {
            integer(w, "UserID", onlyAccount);
            field(w, "NickName", nick);
        }
        w.Key("list");
        w.StartArray();
        for (const ReferralPayment& p : list) {
            w.StartObject();
            integer(w, "UserID", p.account);
            field(w, "NickName", p.nick);
            field(w, "OrderID", p.orderId);
            w.Key("PayMoney");
            w.Double(yuan(p.cents));
            w.Key("Share");
            w.Double(yuan(shareOf(p.cents)));
            field(w, "PayTime", web::localTime(p.time));
            w.EndObject();
        }
        w.EndArray();
    });
}

// Pages through the caller's players with the same limits as payList(). PayMoney is the full
// amount a player has paid, not the promoter's share of it.
WebApi::Response PromotionApi::spreaderList(const WebApi::Request& r, std::int32_t uid)
{
    const std::int64_t page = std::clamp<std::int64_t>(web::number(r, "pageIndex").value_or(1), 1, 100000);
    const std::int64_t size = std::clamp<std::int64_t>(web::number(r, "pageSize").value_or(20), 1, 50);
    const std::vector<Referral> list =
        context_.lobby.referrals(uid, static_cast<int>((page - 1) * size), static_cast<int>(size));
    return object([&](Writer& w) {
        w.Key("status");
        w.Int(200);
        w.Key("list");
        w.StartArray();
        for (const Referral& p : list) {
            w.StartObject();
            integer(w, "UserID", p.account);
            field(w, "NickName", p.nick);
            field(w, "RegTime", web::localTime(p.joined));
            w.Key("PayMoney");
            w.Double(yuan(p.paidCents));
            w.EndObject();
        }
        w.EndArray();
    });
}

} // namespace velmora::server
