#pragma once
// WebTestClient: the web API's requests as the client sends them (the same bodies and queries), over HTTP to the
// server under test, with the answer parsed as JSON.

#include <httplib.h>
#include <rapidjson/document.h>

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
    explicit WebTestClient(int port) : client_("127.0.0.1", port) { client_.set_read_timeout(5, 0); }

    WebAnswer get(const std::string& pathAndQuery) { return answer(client_.Get(pathAndQuery.c_str())); }
    WebAnswer post(const std::string& path, const std::string& body)
    {
        return answer(client_.Post(path.c_str(), body, "application/x-www-form-urlencoded"));
    }
    WebAnswer openRoom(std::int32_t uid, int option, int gameSet)
    {
        return post("/public/xmlhttpuser.aspx?", "type=WXUserOpenRoom&uid=" + std::to_string(uid) +
                                                     "&nameId=10100104&roomCardNum=" + std::to_string(option) +
                                                     "&userNum=4&gameSet=" + std::to_string(gameSet));
    }
    WebAnswer enterRoom(std::int32_t uid, const std::string& number)
    {
        return post("/public/xmlhttpuser.aspx?",
                    "type=WXUserEnterOpenRoom&uid=" + std::to_string(uid) + "&password=" + number);
    }
    WebAnswer isUserInRoom(std::int32_t uid)
    {
        return post("/public/xmlhttpuser.aspx?", "type=WXIsUserInRoom&uid=" + std::to_string(uid));
    }
    WebAnswer userProps(std::int32_t uid)
    {
        return post("/public/xmlhttpuser.aspx", "type=GetUserProps&uid=" + std::to_string(uid));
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
};

} // namespace velmora::server::test
