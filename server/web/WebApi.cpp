/*
 * Turns a decoded web request into a JSON answer for products, notices, client switches, room
 * cards, head pictures and private rooms. WebApi::handle lowercases the path, lets the lobby part
 * answer first, then tries its own routes, then the added services in order, and ends with a 404.
 * Calls that act for a user go through caller(), which yields 0 unless the session token matches
 * the uid. The private-room calls share the registry, the throttles and the timers of the server
 * context: openRoom registers a room and its idle timer, enterRoom admits a player by number, and
 * serverOf finds the server to connect to. Refusals carry rs "0" and a message in a normal 200
 * answer.
 */
#include "server/web/WebApi.h"

#include "common/config/AppConfig.h"
#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "server/db/ServerStore.h"
#include "server/room/PrivateRoomRegistry.h"
#include "server/room/RoomServer.h"
#include "server/web/LobbyWeb.h"
#include "server/web/WebService.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>

namespace velmora::server {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// A price in cents as the product list writes it: "6", "6.5", "6.05".
std::string yuanText(std::int64_t cents)
{
    // Whole yuan come first, then the fraction without a trailing zero: 600 gives "6", 650 has
    // fraction 50 and gives "6.5", 605 has fraction 5 and gives "6.05".
    std::string out = std::to_string(cents / 100);
    const std::int64_t fraction = cents % 100;
    if (fraction != 0) {
        out += fraction % 10 == 0 ? "." + std::to_string(fraction / 10)
                                  : (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
    }
    return out;
}

// Used for comparing paths. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A missing parameter and an empty one look the same to the caller: both give an empty string.
std::string param(const WebApi::Request& r, const char* name)
{
    const auto it = r.params.find(name);
    return it == r.params.end() ? std::string() : it->second;
}

// A decimal integer parameter; nothing when missing or not a whole number.
std::optional<long long> number(const WebApi::Request& r, const char* name)
{
    const std::string text = param(r, name);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text, so "12a" gives nothing instead of 12; a value beyond
    // the 64-bit range fails through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Wraps what fill writes in one JSON object and returns it with status 200. The callback writes
// members only; opening or closing the outer object there would unbalance the document.
WebApi::Response json(const std::function<void(Writer&)>& fill)
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    fill(w);
    w.EndObject();
    return WebApi::Response{200, std::string(buffer.GetString(), buffer.GetSize())};
}

// The length is passed explicitly, so a view that is not null-terminated, or a value with a zero
// byte inside, is written correctly.
void field(Writer& w, const char* key, std::string_view value)
{
    w.Key(key);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// Writes the number as a JSON string, 5 as "5", because the client reads these fields as strings.
// A real JSON number has to go through the writer directly, as products() does for rs.
void field(Writer& w, const char* key, long long value)
{
    field(w, key, std::to_string(value));
}

// The HTTP status stays 200; the client sees the refusal in rs "0". handle() overrides the status
// for its final 404.
WebApi::Response refused(const char* message)
{
    return json([message](Writer& w) {
        field(w, "rs", "0");
        field(w, "msg", message);
    });
}

} // namespace

// The position of a server in privateServers is the number that PrivateRoom::server refers to, so
// the order of the vector matters to serverOf().
WebApi::WebApi(ServerContext& context, std::vector<RoomServer*> privateServers)
    : context_(context), privateServers_(std::move(privateServers)), lobby_(std::make_unique<LobbyWeb>(context))
{}

// Defined here and not in the header, because the unique_ptr needs the complete LobbyWeb type to
// delete it and the header only declares that class.
WebApi::~WebApi() = default;

void WebApi::setPublicBase(const std::string& base)
{
    lobby_->setPublicBase(base);
}

// The limiter's key is built from the fixed text alone, so all accounts and addresses share one
// allowance per kind of message. Keep varying data out of what, or each variant gets an allowance
// of its own.
void WebApi::logLimited(const char* what, std::int32_t account, const std::string& address)
{
    std::uint64_t more = 0;
    if (context_.logs.allow(std::string("web: ") + what, more)) {
        QM::QMLog::logWarning("web: %s (account %d, from %s)%s", what, account, address.c_str(),
                              LogLimiter::moreText(more).c_str());
    }
}

// Adds to out without clearing it, so parsing the query and then the body into one map lets the
// body win. The text is split at & and = before decoding, which keeps an encoded %26 inside its
// value. For "a=1&&b" the empty pair is skipped and b gets an empty value.
void WebApi::parseForm(std::string_view text, std::map<std::string, std::string>& out)
{
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (!pair.empty()) {
            const std::string k = QM::url_decode(pair.substr(0, eq));
            const std::string v = eq == std::string_view::npos ? std::string() : QM::url_decode(pair.substr(eq + 1));
            out[k] = v;
        }
        if (amp == std::string_view::npos) {
            break;
        }
        text.remove_prefix(amp + 1);
    }
}

std::int32_t WebApi::caller(const Request& r) const
{
    const std::optional<long long> uid = number(r, "uid");
    // The range is checked before the cast, as a larger number would be cut down to some other
    // account's id. 0 is the answer for nobody, so it can't be a valid uid.
    if (!uid || *uid <= 0 || *uid > INT32_MAX) {
        return 0;
    }
    const auto id = static_cast<std::int32_t>(*uid);
    // The uid's current session token, which the platform server gave that user at its login: a uid alone (or an
    // address, which a NAT shares) proves nothing.
    return context_.users.webTokenValid(id, r.sessionToken) ? id : 0;
}

WebApi::Response WebApi::handle(const Request& r)
{
    const std::string path = lower(r.path);
    // Parameter names are case-sensitive in the map, and the client spells this one both ways. The
    // value is compared exactly, unlike the path.
    std::string type = param(r, "type");
    if (type.empty()) {
        type = param(r, "Type");
    }
    // The lobby part is asked first because it shares the xmlhttpuser path; its empty optional
    // means the request is not one of its own.
    if (std::optional<Response> answer = lobby_->handle(r, path, type)) {
        return *answer;
    }
    // A type or method that matches nothing here falls through to the services below and does not
    // end in an error at once.
    if (path == "/public/xmlhttpuser.aspx") {
        if (r.method == "GET" && type == "GetMobilePayConfig") {
            return products();
        }
        if (r.method == "GET" && type == "GetSystemMsg") {
            return notices(r);
        }
        if (r.method == "POST") {
            if (type == "GetUserProps") {
                return userProps(r);
            }
            if (type == "GetHeadImg") {
                return headImage(r);
            }
            if (type == "WXIsUserInRoom") {
                return isUserInRoom(r);
            }
            if (type == "WXUserOpenRoom") {
                return openRoom(r);
            }
            if (type == "WXUserEnterOpenRoom") {
                return enterRoom(r);
            }
        }
    } else if (path == "/public/auditconfig.ashx" && r.method == "POST" && param(r, "action") == "GetConfigByKey") {
        return module();
    }
    // The first service that answers wins, so the order of the addService() calls decides if two
    // would take the same path.
    for (WebService* service : services_) {
        if (std::optional<Response> answer = service->handle(r, path)) {
            return *answer;
        }
    }
    Response out = refused("unknown request");
    out.status = 404;
    return out;
}

// Lowercased like the path in handle(), so that the larger body limit applies to any spelling that
// the routing would accept.
bool WebApi::acceptsUpload(std::string_view path)
{
    return lower(path) == "/api/tuiguang/tuigung.ashx";
}

WebApi::Response WebApi::products()
{
    // The products of the store: the client needs the identifier, the price and the amount of each.
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("rs");
    // rs is a JSON number in this answer, while the other answers of this class write it as a
    // string.
    w.Int(1);
    w.Key("list");
    w.StartArray();
    for (const ProductSettings& p : context_.config.services.products) {
        w.StartObject();
        field(w, "Remark", p.identifier);
        field(w, "PayRMB", yuanText(p.priceCents));
        field(w, "PayChip", std::to_string(p.chips));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Response{200, std::string(buffer.GetString(), buffer.GetSize())};
}

WebApi::Response WebApi::notices(const Request& r)
{
    const std::optional<long long> size = number(r, "pageSize");
    // A page size from 1 to 999 is used as it is; a missing, malformed or other value becomes -1.
    // So 20 gives 20, while 0 and 1000 both give -1.
    const int limit = size && *size > 0 && *size < 1000 ? static_cast<int>(*size) : -1;
    const std::vector<Notice> list = context_.store.notices(limit);
    return json([&list](Writer& w) {
        field(w, "rs", "1");
        w.Key("list");
        w.StartArray();
        for (const Notice& n : list) {
            w.StartObject();
            field(w, "MTitle", n.title);
            field(w, "MContent", n.content);
            field(w, "AddTime", n.added);
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response WebApi::module()
{
    // Copied before the callback so that both platform switches are written from the same value.
    const bool transfer = context_.config.lobby.transferSwitch;
    return json([transfer](Writer& w) {
        field(w, "rs", "1");
        w.Key("content");
        w.StartArray();
        // "bControl" switches the client's rule that drops table messages while it is in the background.
        w.StartObject();
        field(w, "AttrKey", "bControl");
        w.Key("IosOpen");
        w.Bool(false);
        w.Key("AdrOpen");
        w.Bool(false);
        w.EndObject();
        // "transfer" switches the bank's transfer between players.
        w.StartObject();
        field(w, "AttrKey", "transfer");
        w.Key("IosOpen");
        w.Bool(transfer);
        w.Key("AdrOpen");
        w.Bool(transfer);
        w.EndObject();
        w.EndArray();
    });
}

WebApi::Response WebApi::userProps(const Request& r)
{
    const std::int32_t uid = caller(r);
    if (uid == 0) {
        return refused("用户未登录");
    }
    // A valid token does not replace this lookup: the account row is read anew for the current
    // card count, and its absence gets a message of its own.
    const std::optional<Account> a = context_.store.accountById(uid);
    if (!a) {
        return refused("用户不存在");
    }
    return json([&a](Writer& w) {
        field(w, "rs", "1");
        w.Key("PropList");
        w.StartArray();
        w.StartObject();
        field(w, "PropID", "10"); // room cards
        field(w, "HoldCount", static_cast<long long>(a->roomCards));
        w.EndObject();
        w.EndArray();
    });
}

WebApi::Response WebApi::headImage(const Request& r)
{
    // This uid only names whose picture is wanted, so no session token is asked for, unlike in
    // userProps().
    const std::optional<long long> uid = number(r, "uid");
    std::optional<Account> a;
    if (uid && *uid > 0 && *uid <= INT32_MAX) {
        a = context_.store.accountById(static_cast<std::int32_t>(*uid));
    }
    return json([&](Writer& w) {
        // A player without a picture of its own gets the generated one the web server serves.
        field(w, "rs", a ? "1" : "0");
        // The parsed uid is echoed even if no such account exists; one that is missing or not a
        // number is echoed as "0".
        field(w, "UserId", uid ? *uid : 0);
        if (a) {
            field(w, "HeadImg", !a->headImage.empty() ? a->headImage : lobby_->headAddress(a->id));
        }
        // The seat parameters come back unchanged when they were sent, and are left out when
        // empty.
        for (const char* echo : {"DeskSeat", "ViewSeat"}) {
            const std::string v = param(r, echo);
            if (!v.empty()) {
                field(w, echo, v);
            }
        }
    });
}

namespace {

// The shared answer of the three private-room calls: where to connect and which room to ask for.
// Password is the room's number, the same value that enterRoom() looks up. The caller must have
// found the server first, since it is taken by reference.
void privateRoomFields(Writer& w, const PrivateRoom& room, const RoomServer& server, const ServerConfig& config)
{
    field(w, "rs", "1");
    field(w, "ID", static_cast<long long>(room.id));
    field(w, "RoomID", static_cast<long long>(server.roomId()));
    field(w, "NameID", static_cast<long long>(QM::AppConfig::kGameNameId));
    field(w, "Password", static_cast<long long>(room.number));
    field(w, "ServerIP", config.publicHost());
    field(w, "SocketPort", static_cast<long long>(server.port()));
}

} // namespace

WebApi::Response WebApi::isUserInRoom(const Request& r)
{
    const std::int32_t uid = caller(r);
    if (uid == 0) {
        return refused("用户未登录");
    }
    // Without private-room servers the registry is not asked at all, and the player counts as
    // being in no room.
    const PrivateRoom* room = !privateServers_.empty() ? context_.privateRooms.ofMember(uid) : nullptr;
    if (room == nullptr || serverOf(*room) == nullptr) {
        return refused("不在房间中");
    }
    return json([&](Writer& w) { privateRoomFields(w, *room, *serverOf(*room), context_.config); });
}

WebApi::Response WebApi::openRoom(const Request& r)
{
    const std::int32_t uid = caller(r);
    if (uid == 0) {
        return refused("用户未登录");
    }
    if (privateServers_.empty()) {
        return refused("没有房间服务器");
    }
    const std::optional<long long> nameId = number(r, "nameId");
    const std::optional<long long> option = number(r, "roomCardNum");
    const std::optional<long long> players = number(r, "userNum");
    const std::optional<long long> gameSet = number(r, "gameSet");
    if (!nameId || *nameId != QM::AppConfig::kGameNameId) {
        return refused("游戏id错误");
    }
    // The mask leaves bits 0 and 4 free, so gameSet may be 0, 1, 16 or 17; 2 or a negative number
    // is refused. The option must be 1 or 2, which keeps the index derived from it below within 0
    // and 1.
    if (!option || (*option != 1 && *option != 2) || !players || *players != 4 || !gameSet ||
        (*gameSet & ~0x11LL) != 0) {
        return refused("房间参数错误");
    }
    // Checked before the throttle, so a player who already sits in a room, or sent bad parameters,
    // does not use up an opening.
    if (context_.privateRooms.ofMember(uid) != nullptr) {
        return refused("您已经在房间中");
    }
    // Each opening costs a database row, a desk and a timer: only so many per account and minute.
    if (!context_.throttles.openedRooms.take(uid, context_.timers.now())) {
        logLimited("private rooms opened too often", uid, r.remoteAddress);
        return refused("请稍后再试");
    }
    // A room this owner opened and that nobody has entered yet is replaced; one that others have entered stays.
    if (PrivateRoom* old = context_.privateRooms.unstartedOf(uid)) {
        const bool entered =
            std::any_of(old->members.begin(), old->members.end(), [](std::int32_t m) { return m != 0; });
        if (entered) {
            // The owner is admitted again and gets the existing room's data, so a repeated request
            // leads back to the same table and no second room is made.
            old->admitted.insert(uid);
            return json([&](Writer& w) { privateRoomFields(w, *old, *serverOf(*old), context_.config); });
        }
        // Never entered, never played: nothing of it is worth keeping.
        context_.timers.cancel(&old->idleTimer);
        context_.store.deleteUnplayedPrivateRoom(old->id);
        context_.privateRooms.remove(old->id);
    }
    // Option 1 reads entry 0 of the cost and round tables, option 2 entry 1.
    const std::size_t index = static_cast<std::size_t>(*option - 1);
    const int cost = context_.config.roomCardCost[index];
    const std::optional<Account> a = context_.store.accountById(uid);
    // The balance is only compared here; this method takes no cards, but stores the cost with the
    // room.
    if (!a || a->roomCards < cost) {
        return refused("房卡不足");
    }
    // The reserved room carries its number and server, and becomes findable through the registry
    // only with add() below. The refusals in between therefore leave no registered room behind.
    std::optional<PrivateRoom> room = context_.privateRooms.reserve();
    if (!room || serverOf(*room) == nullptr) {
        return refused("房间已满，请稍后再试");
    }
    room->owner = uid;
    room->option = static_cast<int>(*option);
    room->rounds = context_.config.privateRounds[index];
    room->gameSet = static_cast<int>(*gameSet);
    room->cardCost = cost;
    const std::int64_t id = context_.store.createPrivateRoom(room->number, uid, room->rounds, room->gameSet, cost);
    // The database id is 64 bits wide but the room's id has 32, so a larger one is refused instead
    // of being cut down to another room's id.
    if (id <= 0 || id > UINT32_MAX) {
        return refused("创建房间失败");
    }
    room->id = static_cast<std::uint32_t>(id);
    // The owner is admitted but not seated: the members stay as reserved, so the room still counts
    // as not entered.
    room->admitted.insert(uid);
    // A room that nobody enters does not keep its desk for ever.
    if (context_.config.privateIdle.count() > 0) {
        const std::uint32_t roomId = room->id;
        ServerContext& context = context_;
        // The callback captures the context and the room's id, not this object or a room pointer,
        // because the room may be gone when the timer fires; byId() then returns null and nothing
        // happens.
        room->idleTimer = context_.timers.after(context_.config.privateIdle, [&context, roomId] {
            PrivateRoom* left = context.privateRooms.byId(roomId);
            if (left == nullptr) {
                return;
            }
            // The timer has fired, so its handle is cleared even if the room stays; otherwise a
            // later cancel would refer to a spent timer.
            left->idleTimer = 0;
            if (!left->started &&
                std::all_of(left->members.begin(), left->members.end(), [](std::int32_t m) { return m == 0; })) {
                context.store.deleteUnplayedPrivateRoom(roomId);
                context.privateRooms.remove(roomId);
            }
        });
    }
    // Added last, once the id, the owner's admission and the idle timer are set, so the registry
    // receives a complete room.
    context_.privateRooms.add(*room);
    std::uint64_t more = 0;
    if (context_.logs.allow("web: private room opened", more)) {
        QM::QMLog::logInfo("web: private room %u opened by %d for %d rounds%s", room->id, uid, room->rounds,
                           LogLimiter::moreText(more).c_str());
    }
    return json([&](Writer& w) { privateRoomFields(w, *room, *serverOf(*room), context_.config); });
}

WebApi::Response WebApi::enterRoom(const Request& r)
{
    const std::int32_t uid = caller(r);
    if (uid == 0) {
        return refused("用户未登录");
    }
    // Room numbers are the key to strangers' tables: wrong ones are counted per account and per address, and past
    // the count every number is refused for a while, checked or not.
    SecretThrottle& guesses = context_.throttles.roomNumbers;
    const TimerQueue::Duration now = context_.timers.now();
    // Asked before the number is looked up, so that a refused caller learns nothing about whether
    // the number exists.
    if (guesses.check(uid, r.remoteAddress, now) != FailureThrottle::Verdict::Allowed) {
        logLimited("private-room number refused unchecked: too many wrong ones", uid, r.remoteAddress);
        return refused("请稍后再试");
    }
    const std::optional<long long> typed = number(r, "password");
    // A number that is malformed, zero or over 32 bits gives null here and is then counted as a
    // wrong guess like an unknown one.
    PrivateRoom* room = typed && *typed > 0 && *typed <= UINT32_MAX && !privateServers_.empty()
                            ? context_.privateRooms.byNumber(static_cast<std::uint32_t>(*typed))
                            : nullptr;
    if (room == nullptr || serverOf(*room) == nullptr) {
        guesses.failed(uid, r.remoteAddress, now);
        logLimited("wrong private-room number", uid, r.remoteAddress);
        return refused("房间不存在");
    }
    const PrivateRoom* mine = context_.privateRooms.ofMember(uid);
    // Being a member of this same room is allowed, so a player who lost the connection can ask for
    // its address again.
    if (mine != nullptr && mine != room) {
        return refused("您已经在房间中");
    }
    // A seat holding 0 is free. A member gets through even when the table is full; others need a
    // free seat.
    const bool member = std::find(room->members.begin(), room->members.end(), uid) != room->members.end();
    const bool free = std::find(room->members.begin(), room->members.end(), 0) != room->members.end();
    if (!member && !free) {
        return refused("房间人数已满");
    }
    room->admitted.insert(uid); // the number was right: the room server lets this player in
    // No seat is taken here. The answer only tells the client where to connect, so two players may
    // both be admitted for the last free seat.
    return json([&](Writer& w) { privateRoomFields(w, *room, *serverOf(*room), context_.config); });
}

const RoomServer* WebApi::serverOf(const PrivateRoom& room) const
{
    // The bounds check matters because the registry's server number may lie beyond the servers
    // given to this object; callers treat null as a room that can't be reached.
    return room.server < privateServers_.size() ? privateServers_[room.server] : nullptr;
}

} // namespace velmora::server
