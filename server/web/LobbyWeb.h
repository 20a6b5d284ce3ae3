#pragma once
// LobbyWeb: the web API's answers for the lobby's screens beyond the account calls of WebApi:
//
//   GET  /public/xmlhttpuser.aspx?type=WeLogin&code=...   the social login: the test identity's code (the
//                                                          settings' social_test_code) logs in as its account (made
//                                                          on first use) with a new random password digest each
//                                                          time: {"code": 1, "username", "pwd"}; any other code
//                                                          {"code": 0, "msg"}
//   POST /Public/AppInfo.ashx action=GetInfoByKey&key=... the published client: {"rs": 1, "content": [{"id",
//                                                          "AndroidVersion", "AndroidName" (the package's address),
//                                                          "AutoLaunch", "PlistUrl", "Sha256", "Size"}]}
//   GET  /download/<file>                                  the package file (only the published one)
//   GET  /head/<user id>.png                               a player's head picture (HeadPicture)
//
// Thread safety: the servers' thread only.

#include "server/web/WebApi.h"

#include <optional>
#include <string>

namespace velmora::server {

class LobbyWeb
{
public:
    explicit LobbyWeb(ServerContext& context) : context_(context) {}

    // "http://host:port" of the web server, for the addresses the answers give (set once it listens).
    void setPublicBase(std::string base) { base_ = std::move(base); }
    const std::string& publicBase() const { return base_; }

    // The answer of one of the routes above, or none when the request is not one of them.
    std::optional<WebApi::Response> handle(const WebApi::Request& request, const std::string& lowerPath,
                                           const std::string& type);

    // The address of a player's generated head picture.
    std::string headAddress(std::int32_t userId) const;

private:
    WebApi::Response socialLogin(const WebApi::Request& r);
    WebApi::Response appInfo(const WebApi::Request& r);
    WebApi::Response package(const std::string& file);
    WebApi::Response head(const std::string& file);

    ServerContext& context_;
    std::string base_;
};

} // namespace velmora::server
