#pragma once
// WebApi: the web API's answers, independent of HTTP: a request (method, path, parameters, the caller's address)
// in, a JSON answer out. WebServer serves it over HTTP on the servers' thread.
//
// Routes (paths compared without regard to letter case, as the client's addresses spell them in two ways):
//   /public/xmlhttpuser.aspx  type=GetMobilePayConfig (GET)  "products": {"rs": 1, "list": [...]}
//                             Type=GetSystemMsg (GET)        "notice":   {"rs": "1", "list": [...]}
//                             type=GetUserProps (POST)       {"rs": "1", "PropList": [{"PropID": "10", ...}]}
//                             type=GetHeadImg (POST)         {"rs": "1"|"0", "UserId", "HeadImg"}
//                             type=WXIsUserInRoom (POST)     {"rs": "1"|"0", "ID", "RoomID", "NameID", "Password",
//                             type=WXUserOpenRoom (POST)      "ServerIP", "SocketPort"} or {"rs": "0", "msg"}
//                             type=WXUserEnterOpenRoom (POST)
//   /public/auditconfig.ashx  action=GetConfigByKey (POST)   "module":   {"rs": "1", "content": [...]}: the switches
//                                                            "bControl" and "transfer"
//   the lobby's social login, version check, package and head pictures: LobbyWeb
// and whatever its WebServices answer (the store, the gift shop, promotion, the game records).
// Numbers of the private-room answers are JSON strings, as the client reads them.
//
// The calls that act for a user (room cards, private rooms) answer only when the request carries, in the header
// kSessionHeader, the session token that the platform server gave that user at its current login (the login answer's
// szWebSession); otherwise they answer as for a user who is not logged in. The token is never logged.
//
// Thread safety: handle() on the servers' thread only (WebServer hands requests over).

#include "server/core/ServerContext.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

class LobbyWeb;
struct PrivateRoom;
class RoomServer;
class WebService;

class WebApi
{
public:
    struct Request
    {
        std::string method; // "GET" or "POST"
        std::string path;
        std::map<std::string, std::string> params; // query and form body, decoded
        std::string remoteAddress;
        std::string sessionToken; // the header kSessionHeader; never logged
    };
    // The header in which the client sends the session token the platform server gave it at its login.
    static constexpr const char* kSessionHeader = "X-Velmora-Session";
    struct Response
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json; charset=utf-8";
    };

    // privateServers: the private-room servers, in the order of the registry's server numbers (none: no private
    // rooms are opened).
    WebApi(ServerContext& context, std::vector<RoomServer*> privateServers);
    ~WebApi();

    // "http://host:port" of the web server (the addresses of head pictures and packages), once it listens.
    void setPublicBase(const std::string& base);

    Response handle(const Request& request);

    // A part of the API that answers requests this class does not (not owned; it must outlive this object).
    void addService(WebService* service) { services_.push_back(service); }
    // True for the path that takes uploads (the promotion form's two photos): its body may be up to
    // limits::kMaxWebUploadBytes, every other body up to limits::kMaxWebBodyBytes.
    static bool acceptsUpload(std::string_view path);

    // "a=1&b=x%20y" into its decoded pairs; a later key wins.
    static void parseForm(std::string_view text, std::map<std::string, std::string>& out);

private:
    Response products();
    Response notices(const Request& r);
    Response module();
    Response userProps(const Request& r);
    Response headImage(const Request& r);
    Response isUserInRoom(const Request& r);
    Response openRoom(const Request& r);
    Response enterRoom(const Request& r);

    // The uid of a request that may act for it, or 0.
    std::int32_t caller(const Request& r) const;
    // A refused or failed request, through the log limiter (never a token or a number typed).
    void logLimited(const char* what, std::int32_t account, const std::string& address);

    ServerContext& context_;
    // The server a private room plays on (null for a room the registry put on a server that is not here).
    const RoomServer* serverOf(const PrivateRoom& room) const;

    std::vector<RoomServer*> privateServers_;
    std::unique_ptr<LobbyWeb> lobby_;
    std::vector<WebService*> services_;
};

} // namespace velmora::server
