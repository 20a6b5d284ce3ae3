/*
 * Answers the two game-record queries from the lobby store: the list of a player's rooms, and the
 * rounds of one of them. The handler picks the query by its type, then the query works out who is
 * asking before it reads a room, and writes the rows straight into the JSON reply. A failed check
 * ends in a short refusal with a text for the player. Nothing is kept between requests.
 */
#include "server/records/RecordsApi.h"

#include "common/config/AppConfig.h"
#include "server/db/LobbyStore.h"
#include "server/web/WebJson.h"
#include "server/web/WebText.h"

#include <algorithm>

namespace velmora::server {

using web::field;
using web::object;
using web::param;
using web::Writer;

namespace {

constexpr int kRecordRooms = 30;

// A refusal is an ordinary JSON object: rs is "0" and msg has the text, where a good answer has rs
// "1" and an empty msg.
WebApi::Response refusal(const char* message)
{
    return object([message](Writer& w) {
        field(w, "rs", "0");
        field(w, "msg", message);
    });
}

// Only gains get a sign added, since to_string already writes the minus: 12 becomes "+12", -5
// becomes "-5" and 0 stays "0".
std::string signedText(std::int64_t v)
{
    return v > 0 ? "+" + std::to_string(v) : std::to_string(v);
}

} // namespace

// Returns nullopt for a request that is not its own, an unknown type included. The path is
// compared exactly and in lower case, so it has to arrive lower-cased.
std::optional<WebApi::Response> RecordsApi::handle(const WebApi::Request& r, const std::string& path)
{
    if (path != "/public/xmlhttpuser.aspx" || r.method != "POST") {
        return std::nullopt;
    }
    const std::string type = param(r, "type");
    if (type == "GetUserGameRecord") {
        return list(r);
    }
    if (type == "GetUserGameRecordDetail") {
        return detail(r);
    }
    return std::nullopt;
}

WebApi::Response RecordsApi::list(const WebApi::Request& r)
{
    const std::int32_t uid = web::caller(context_, r, "userId");
    if (uid == 0) {
        return refusal("用户未登录");
    }
    if (web::number(r, "nameId").value_or(0) != QM::AppConfig::kGameNameId) {
        return refusal("游戏id错误");
    }
    const std::vector<PrivateRoomRecord> rooms = context_.lobby.roomRecords(uid, kRecordRooms);
    return object([&rooms](Writer& w) {
        field(w, "rs", "1");
        field(w, "msg", "");
        w.Key("List");
        w.StartArray();
        for (const PrivateRoomRecord& room : rooms) {
            w.StartObject();
            field(w, "RecordIndex", std::to_string(room.id));
            field(w, "RoomName", std::to_string(room.number));
            field(w, "EndTime", web::localTime(room.ended));
            w.Key("Record");
            w.StartArray();
            for (const RecordSeat& s : room.seats) {
                w.StartObject();
                field(w, "UserID", std::to_string(s.account));
                field(w, "NickName", s.nick);
                field(w, "ChangePoint", signedText(s.points));
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response RecordsApi::detail(const WebApi::Request& r)
{
    const std::int32_t uid = web::caller(context_, r, "userId");
    if (uid == 0) {
        return refusal("用户未登录");
    }
    const std::optional<std::int64_t> index = web::number(r, "recordIndex");
    // Searching the caller's own rooms, not all rooms, is what limits details to players who sat
    // there. The search reaches back 1000 rooms, further than the list shows.
    const std::vector<PrivateRoomRecord> rooms = context_.lobby.roomRecords(uid, 1000);
    // Without a recordIndex no room matches, so the request gets the same refusal as an unknown
    // id.
    const auto room = std::find_if(rooms.begin(), rooms.end(),
                                   [&index](const PrivateRoomRecord& x) { return index && x.id == *index; });
    if (room == rooms.end()) {
        return refusal("没有这局记录");
    }
    const std::vector<RecordRound> rounds = context_.lobby.roomRounds(room->id);
    return object([&](Writer& w) {
        field(w, "rs", "1");
        field(w, "msg", "");
        field(w, "RoomName", std::to_string(room->number));
        w.Key("List");
        w.StartArray();
        for (const RecordRound& round : rounds) {
            w.StartObject();
            field(w, "Round", std::to_string(round.round));
            field(w, "WinSeat", std::to_string(round.winSeat));
            field(w, "HuType", std::to_string(round.huType));
            field(w, "EndTime", web::localTime(round.ended));
            w.Key("Scores");
            w.StartArray();
            for (const std::int64_t s : round.scores) {
                const std::string t = signedText(s);
                w.String(t.c_str(), static_cast<rapidjson::SizeType>(t.size()));
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
    });
}

} // namespace velmora::server
