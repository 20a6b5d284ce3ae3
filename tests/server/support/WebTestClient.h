#pragma once
// WebTestClient: the web API's requests as the client sends them (the same bodies and queries, and the session
// header with the token of the uid's login when the client knows it), over HTTP to the server under test, with the
// answer parsed as JSON.

#include <httplib.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <string>

namespace velmora::server::test {

struct WebAnswer
{
    int status = 0;
    rapidjson::Document json;

    bool ok() const { return status == 200 && json.IsObject(); }
    // A string member, or "" when missing or not a string.
    std::string text(const char* key) const
    {
        if (!json.IsObject() || !json.HasMember(key) || !json[key].IsString()) {
            return {};
        }
        return json[key].GetString();
    }
};

class WebTestClient
{
public:
    // `tokens`: the web session token of each uid's login (the platform's login answer), when known; may be null.
    explicit WebTestClient(int port, const std::map<std::int32_t, std::string>* tokens = nullptr)
        : client_("127.0.0.1", port), tokens_(tokens)
    {
        client_.set_read_timeout(5, 0);
    }

    WebAnswer get(const std::string& pathAndQuery) { return answer(client_.Get(pathAndQuery.c_str())); }
    // A GET with the session header of `token` when not empty.
    WebAnswer get(const std::string& pathAndQuery, const std::string& token)
    {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("X-Velmora-Session", token);
        }
        return answer(client_.Get(pathAndQuery.c_str(), headers));
    }
    // The answer as it comes: status, content type and body bytes (pictures).
    struct Raw
    {
        int status = 0;
        std::string contentType;
        std::string body;
    };
    Raw raw(const std::string& pathAndQuery)
    {
        Raw out;
        if (const httplib::Result r = client_.Get(pathAndQuery.c_str())) {
            out.status = r->status;
            out.contentType = r->get_header_value("Content-Type");
            out.body = r->body;
        }
        return out;
    }
    // A POST with the session header of `token` when not empty.
    WebAnswer post(const std::string& path, const std::string& body, const std::string& token = {})
    {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("X-Velmora-Session", token);
        }
        return answer(client_.Post(path.c_str(), headers, body, "application/x-www-form-urlencoded"));
    }
    WebAnswer openRoom(std::int32_t uid, int option, int gameSet)
    {
        return post("/public/xmlhttpuser.aspx?",
                    "type=WXUserOpenRoom&uid=" + std::to_string(uid) + "&nameId=10100104&roomCardNum=" +
                        std::to_string(option) + "&userNum=4&gameSet=" + std::to_string(gameSet),
                    tokenOf(uid));
    }
    WebAnswer enterRoom(std::int32_t uid, const std::string& number)
    {
        return post("/public/xmlhttpuser.aspx?",
                    "type=WXUserEnterOpenRoom&uid=" + std::to_string(uid) + "&password=" + number, tokenOf(uid));
    }
    WebAnswer isUserInRoom(std::int32_t uid)
    {
        return post("/public/xmlhttpuser.aspx?", "type=WXIsUserInRoom&uid=" + std::to_string(uid), tokenOf(uid));
    }
    WebAnswer userProps(std::int32_t uid)
    {
        return post("/public/xmlhttpuser.aspx", "type=GetUserProps&uid=" + std::to_string(uid), tokenOf(uid));
    }
    std::string tokenOf(std::int32_t uid) const
    {
        if (tokens_ == nullptr) {
            return {};
        }
        const auto it = tokens_->find(uid);
        return it == tokens_->end() ? std::string() : it->second;
    }

private:
    static WebAnswer answer(const httplib::Result& r)
    {
        WebAnswer a;
        if (r) {
            a.status = r->status;
            a.json.Parse(r->body.c_str());
        }
        return a;
    }

    httplib::Client client_;
    const std::map<std::int32_t, std::string>* tokens_;
};

} // namespace velmora::server::test
