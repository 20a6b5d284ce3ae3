/*
 * Books, delivers and lists the store's orders and plays the payment service they are paid
 * through. An order passes through three calls in turn: addOrder() stores it with a fresh prepay
 * ticket, sandboxPay() records a payment once ticket and amount match that order, and getOrder()
 * credits it when such a payment is on the books. What links these calls is the data behind
 * context_, since the class itself holds no state of its own. mobileMoney() and orderList() only
 * read the caller's balance and orders.
 */
#include "server/store/StoreApi.h"

#include "base/QMLog.h"
#include "server/core/PasswordHash.h"
#include "server/core/TextCodec.h"
#include "server/db/ServerStore.h"
#include "server/web/WebJson.h"
#include "server/web/WebText.h"

namespace velmora::server {

using web::field;
using web::integer;
using web::object;
using web::param;
using web::Writer;

namespace {

// The failure answer of the order calls. mobileMoney() and sandboxPay() answer with other keys and
// build their own.
WebApi::Response refusal(const char* message)
{
    return object([message](Writer& w) {
        w.Key("rs");
        w.Int(0);
        field(w, "msg", message);
    });
}

// "6", "6.0" or "6.00" yuan into cents; nothing for anything else.
std::optional<std::int64_t> cents(const std::string& text)
{
    // Without a dot find() gives npos, and substr(0, npos) is the whole text.
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // "6." is refused by the npos test, since its empty fraction would otherwise look like a text
    // without a dot. At most nine digits before the dot keep stoll() and the multiplication by 100
    // well inside 64 bits.
    if (!web::digits(whole) || whole.size() > 9 || fraction.size() > 2 ||
        (dot != std::string::npos && fraction.empty()) || (!fraction.empty() && !web::digits(fraction))) {
        return std::nullopt;
    }
    std::int64_t c = std::stoll(whole) * 100;
    if (!fraction.empty()) {
        // A single digit after the dot means tenths: "6.5" gives 600 + 5 * 10 = 650, while "6.05"
        // gives 600 + 5 * 1 = 605.
        c += std::stoll(fraction) * (fraction.size() == 1 ? 10 : 1);
    }
    return c;
}

} // namespace

// The hash covers id, ticket, nonce, timestamp and price in this fixed order and spelling; a
// change to either yields another signature. All five fields must be filled in before the call.
std::string StoreApi::orderSignature(const std::string& merchantKey, const Order& o)
{
    return web::hmacHex(merchantKey, "orderid=" + o.id + "&prepayid=" + o.prepayId + "&noncestr=" + o.nonce +
                                         "&timestamp=" + std::to_string(o.timestamp) +
                                         "&amount=" + std::to_string(o.priceCents));
}

std::optional<WebApi::Response> StoreApi::handle(const WebApi::Request& r, const std::string& path)
{
    if (path == "/sandbox/pay" && r.method == "POST") {
        return sandboxPay(r);
    }
    if (path != "/public/xmlhttpuser.aspx") {
        return std::nullopt;
    }
    // The order list is requested with "Type", the other calls with "type", hence the second try.
    std::string type = param(r, "type");
    if (type.empty()) {
        type = param(r, "Type");
    }
    if (r.method == "GET") {
        if (type == "AddOrder") {
            return addOrder(r);
        }
        if (type == "GetOrder") {
            return getOrder(r);
        }
        if (type == "GetMobileMoney") {
            return mobileMoney(r);
        }
        if (type == "GetOrderListByUser") {
            return orderList(r);
        }
    } else if (r.method == "POST" && type == "PaySucceedByIOS") {
        return refusal("不支持苹果支付");
    }
    // An unknown type is left unanswered instead of refused, because other calls share this path:
    // type=WeLogin belongs to LobbyWeb::handle().
    return std::nullopt;
}

WebApi::Response StoreApi::addOrder(const WebApi::Request& r)
{
    // The account name as the client has it: UTF-8, or the login record's GBK.
    const std::string typed = param(r, "userName");
    std::optional<Account> account = context_.store.accountByName(typed);
    if (!account) {
        if (const std::optional<std::string> utf8 = TextCodec::gbkToUtf8(typed)) {
            account = context_.store.accountByName(*utf8);
        }
    }
    // The name is only a claim until authorised() confirms the session for that account's id. An
    // unknown name and a missing session get the same text.
    if (!account || web::authorised(context_, r, account->id) == 0) {
        return refusal("用户未登录");
    }
    // The price alone selects the product: "6.00" becomes 600 and the first product of 600 cents
    // is taken, so products need distinct prices to be told apart. An unreadable price matches
    // nothing and ends in the refusal below.
    const std::optional<std::int64_t> price = cents(param(r, "payMoney"));
    const ProductSettings* product = nullptr;
    for (const ProductSettings& p : context_.config.services.products) {
        if (price && p.priceCents == *price) {
            product = &p;
            break;
        }
    }
    if (product == nullptr) {
        return refusal("商品不存在");
    }
    const std::string kind = param(r, "typeInfoLog");
    if (kind != "WeChatPay" && kind != "AliPay") {
        return refusal("不支持的支付方式");
    }
    const std::int64_t now = context_.store.now();
    Order o;
    o.id = "VM" + web::localStamp(now) + web::randomDigits(8);
    o.account = account->id;
    o.identifier = product->identifier;
    // Price and chips come from the settings entry, never from the request.
    o.priceCents = product->priceCents;
    o.chips = product->chips;
    o.payKind = kind;
    o.prepayId = PasswordHash::randomHex(16);
    o.nonce = PasswordHash::randomHex(8);
    o.timestamp = now;
    o.created = now;
    // Signed last, because the signature covers fields set above.
    o.sign = orderSignature(context_.config.services.merchantKey, o);
    // The order must be stored before the client learns its number: sandboxPay() and getOrder()
    // look it up there.
    if (!context_.lobby.addOrder(o)) {
        return refusal("下单失败");
    }
    QM::QMLog::logInfo("store: order %s of account %d booked", o.id.c_str(), o.account);
    return object([&o](Writer& w) {
        w.Key("rs");
        w.Int(1);
        field(w, "OrderID", o.id);
        field(w, "nonce_str", o.nonce);
        field(w, "sign", o.sign);
        field(w, "timestamp", std::to_string(o.timestamp));
        field(w, "prepayid", o.prepayId);
        field(w, "identifier", o.identifier);
    });
}

WebApi::Response StoreApi::getOrder(const WebApi::Request& r)
{
    const std::optional<Order> o = context_.lobby.order(param(r, "OrderID"));
    if (!o) {
        return refusal("订单不存在");
    }
    // The account to authorise is the one in the stored order, so knowing an order number is not
    // enough to have it delivered.
    if (web::authorised(context_, r, o->account) == 0) {
        return refusal("用户未登录");
    }
    // A delivered order answers what its delivery answered, and delivers nothing more.
    if (const std::optional<StoredRequest> done = context_.store.money().request("order:" + o->id)) {
        // The note is the JSON body kept from the delivery, so its WalletMoney is the balance of
        // that moment and not the present one.
        WebApi::Response again;
        again.body = done->note;
        return again;
    }
    // The server's own check: the payment service's books, not the client's word.
    const std::optional<SandboxPayment> paid = context_.lobby.sandboxPayment(o->id);
    if (!paid) {
        return refusal("订单未支付");
    }
    // sandboxPay() copies both values from the order, so a difference means that the two records
    // no longer belong together; nothing is credited then.
    if (paid->prepayId != o->prepayId || paid->cents != o->priceCents) {
        QM::QMLog::logWarning("store: order %s: the payment does not match the order", o->id.c_str());
        return refusal("支付金额不符");
    }
    const std::string id = o->id;
    // The answer is written inside the crediting call because the new balance is known only there.
    // The text comes back as credited.note, and it is what a later request for the same order is
    // answered with.
    const MoneyResult credited = context_.lobby.creditOrder(*o, context_.store.now(), [&id](const Balances& after) {
        return object([&](Writer& w) {
                   w.Key("rs");
                   w.Int(1);
                   field(w, "msg", "发货成功");
                   field(w, "OrderID", id);
                   field(w, "WalletMoney", std::to_string(after.coins));
               })
            .body;
    });
    // The store has its own say on whether the order was credited before, besides the look-up
    // above. This test stands ahead of ok(), so a repeat gets the first delivery's text whatever
    // ok() says of it.
    if (credited.outcome == MoneyOutcome::Repeated) {
        WebApi::Response again;
        again.body = credited.note;
        return again;
    }
    if (!credited.ok()) {
        return refusal(credited.outcome == MoneyOutcome::Overflow ? "金币已达上限" : "发货失败");
    }
    QM::QMLog::logInfo("store: order %s delivered to account %d", o->id.c_str(), o->account);
    WebApi::Response out;
    out.body = credited.note;
    return out;
}

WebApi::Response StoreApi::mobileMoney(const WebApi::Request& r)
{
    // An id of 0 skips the balance look-up, so an unrecognised caller and an account without
    // balances get the same answer.
    const std::int32_t uid = web::caller(context_, r, "UserID");
    const std::optional<Balances> b = uid != 0 ? context_.store.money().balances(uid) : std::nullopt;
    if (!b) {
        return object([](Writer& w) {
            field(w, "IsSucceed", "false");
            field(w, "msg", "用户未登录");
        });
    }
    return object([&b](Writer& w) {
        field(w, "IsSucceed", "true");
        integer(w, "WalletMoney", b->coins);
    });
}

WebApi::Response StoreApi::orderList(const WebApi::Request& r)
{
    const std::int32_t uid = web::caller(context_, r, "userID");
    if (uid == 0) {
        return refusal("用户未登录");
    }
    const std::int64_t page = std::max<std::int64_t>(1, web::number(r, "pageIndex").value_or(1));
    // A missing size means 20, and anything outside 1 to 50 is pulled to the nearer end; a page
    // below 1 likewise became 1 above.
    const std::int64_t size = std::clamp<std::int64_t>(web::number(r, "pagesize").value_or(20), 1, 50);
    // The limit keeps the offset within an int: at most (100000 - 1) * 50 = 4999950. Page 3 with
    // 20 rows starts at offset 40.
    if (page > 100000) {
        return refusal("页码错误");
    }
    const std::vector<Order> list =
        context_.lobby.orders(uid, static_cast<int>((page - 1) * size), static_cast<int>(size));
    return object([&list](Writer& w) {
        w.Key("rs");
        w.Int(1);
        w.Key("list");
        w.StartArray();
        for (const Order& o : list) {
            w.StartObject();
            field(w, "orderID", o.id);
            w.Key("paySuccess");
            w.Bool(o.credited);
            field(w, "TypeInfo", o.payKind);
            w.Key("PayMoney");
            // Cents turn into yuan only for output, 650 into 6.5; the checks elsewhere compare
            // whole cents.
            w.Double(static_cast<double>(o.priceCents) / 100.0);
            field(w, "Info", std::to_string(o.chips) + "金币");
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response StoreApi::sandboxPay(const WebApi::Request& r)
{
    // Without a sign the key is left out, so a refusal carries none.
    const auto answer = [](int status, const char* message, const std::string& sign = "") {
        return object([&](Writer& w) {
            w.Key("status");
            w.Int(status);
            field(w, "msg", message);
            if (!sign.empty()) {
                field(w, "sign", sign);
            }
        });
    };
    // Tested before anything else: with the setting off no order is looked up and no payment
    // recorded.
    if (!context_.config.services.sandboxPayments) {
        return answer(0, "支付服务不可用");
    }
    const std::optional<Order> o = context_.lobby.order(param(r, "orderid"));
    const std::optional<std::int64_t> amount = web::number(r, "amount");
    // The ticket the merchant made for the order, and the order's price: nothing else is paid.
    if (!o || param(r, "prepayid") != o->prepayId || !amount || *amount != o->priceCents) {
        return answer(0, "支付信息有误");
    }
    const bool first =
        context_.lobby.sandboxPay(SandboxPayment{o->prepayId, o->id, o->priceCents, context_.store.now()});
    // The books are read back whether or not this call made the payment. A second payment of the
    // same order thus succeeds too, with another text but the same signature.
    const std::optional<SandboxPayment> paid = context_.lobby.sandboxPayment(o->id);
    if (!paid || paid->prepayId != o->prepayId) {
        return answer(0, "支付失败");
    }
    // The signed text looks like "paid:<order id>:600". It begins differently from the one in
    // orderSignature(), so under the shared key neither signature can pass for the other.
    const std::string sign =
        web::hmacHex(context_.config.services.merchantKey, "paid:" + o->id + ":" + std::to_string(paid->cents));
    return answer(1, first ? "支付成功" : "已支付", sign);
}

} // namespace velmora::server
