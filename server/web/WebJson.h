#pragma once
// WebJson: what the web services share to read a request and write a JSON answer: parameters by name (as the client
// spells them), whole numbers, the account that may act (its session token checked), and a JSON object writer.
//
// Thread safety: plain functions and a writer per answer.

#include "server/core/ServerContext.h"
#include "server/core/UserDirectory.h"
#include "server/web/WebApi.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server::web {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

inline std::string param(const WebApi::Request& r, const char* name)
{
    const auto it = r.params.find(name);
    return it == r.params.end() ? std::string() : it->second;
}

// A decimal whole number; nothing when missing, not a whole number or out of the 64-bit range.
inline std::optional<std::int64_t> number(const WebApi::Request& r, const char* name)
{
    const std::string text = param(r, name);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The account `id` when the request carries its current session token; 0 otherwise (as for a player who is not
// logged in).
inline std::int32_t authorised(const ServerContext& context, const WebApi::Request& r, std::int64_t id)
{
    if (id <= 0 || id > INT32_MAX) {
        return 0;
    }
    const auto account = static_cast<std::int32_t>(id);
    return context.users.webTokenValid(account, r.sessionToken) ? account : 0;
}

// The account named by the parameter `key` (a user id), when the request may act for it; 0 otherwise.
inline std::int32_t caller(const ServerContext& context, const WebApi::Request& r, const char* key)
{
    const std::optional<std::int64_t> id = number(r, key);
    return id ? authorised(context, r, *id) : 0;
}

inline void field(Writer& w, const char* key, std::string_view value)
{
    w.Key(key);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

inline void integer(Writer& w, const char* key, std::int64_t value)
{
    w.Key(key);
    w.Int64(value);
}

inline WebApi::Response object(const std::function<void(Writer&)>& fill)
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    fill(w);
    w.EndObject();
    WebApi::Response out;
    out.body.assign(buffer.GetString(), buffer.GetSize());
    return out;
}

} // namespace velmora::server::web
