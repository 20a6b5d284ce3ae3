#pragma once
// RecordsApi: the game records of the web API, POST /Public/xmlhttpuser.aspx with the type:
//
//   GetUserGameRecord&userId=&nameId=&gameType=     {"rs": "1", "msg": "", "List": [{"RecordIndex", "RoomName",
//                                                   "EndTime", "Record": [{"UserID", "NickName", "ChangePoint"}]}]}
//   GetUserGameRecordDetail&userId=&recordIndex=    {"rs": "1", "msg": "", "RoomName", "List": [{"Round",
//                                                   "WinSeat", "HuType", "EndTime", "Scores": [four texts]}]}
//
// Every finished or dissolved private room the player sat in and that played a round, newest first (at most 30),
// from the rooms, seats and round results the servers keep; a room's details only for a player who sat in it.
// Every value is a JSON string, as the client reads them; "RoomName" is the room's six-digit number, "ChangePoint"
// the seat's points over the room's rounds, times in UTC+8.
//
// Thread safety: the servers' thread only.

#include "server/core/ServerContext.h"
#include "server/web/WebService.h"

namespace velmora::server {

class RecordsApi final : public WebService
{
public:
    explicit RecordsApi(ServerContext& context) : context_(context) {}

    std::optional<WebApi::Response> handle(const WebApi::Request& request, const std::string& path) override;

private:
    WebApi::Response list(const WebApi::Request& r);
    WebApi::Response detail(const WebApi::Request& r);

    ServerContext& context_;
};

} // namespace velmora::server
