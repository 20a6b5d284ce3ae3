/*
 * Serves the social login, the app's version record, the package download and the portraits;
 * handle() picks among them and yields nothing for other requests. socialLogin() gives the
 * configured account a new secret and answers with it. appInfo() announces the configured package
 * under an address that package() then answers, both working from the same setting, and
 * headAddress() builds the addresses that head() understands. Those addresses start with base_, so
 * it has to be set before they are given out.
 */
#include "server/web/LobbyWeb.h"

#include "base/QMLog.h"
#include "common/config/AppConfig.h"
#include "server/core/PasswordHash.h"
#include "server/db/ServerStore.h"
#include "server/web/HeadPicture.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace velmora::server {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Opens and closes the outer object, so fill writes only keys and values. It runs before json()
// returns, which lets callers capture locals by reference.
template <class Fill>
WebApi::Response json(Fill&& fill)
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    fill(w);
    w.EndObject();
    return WebApi::Response{200, std::string(buffer.GetString(), buffer.GetSize())};
}

// The length is passed along, so a value with a zero byte in it is written whole.
void field(Writer& w, const char* key, const std::string& value)
{
    w.Key(key);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

WebApi::Response notFound()
{
    WebApi::Response r{404, "not found"};
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

// A missing parameter and an empty one look the same to the caller.
std::string param(const WebApi::Request& r, const char* name)
{
    const auto it = r.params.find(name);
    return it == r.params.end() ? std::string() : it->second;
}

// Gives nothing for a file that is missing, too large or can't be opened. The size is asked for
// first, so an oversized file is not loaded, and the error_code form reports a failure without
// throwing.
std::optional<std::string> readFile(const std::string& path, std::size_t limit)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > limit) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A package is at most this large (bytes); the reference server keeps it in memory to serve it.
constexpr std::size_t kMaxPackageBytes = 256u * 1024 * 1024;

} // namespace

std::optional<WebApi::Response> LobbyWeb::handle(const WebApi::Request& r, const std::string& lowerPath,
                                                 const std::string& type)
{
    if (lowerPath == "/public/xmlhttpuser.aspx" && r.method == "GET" && type == "WeLogin") {
        return socialLogin(r);
    }
    if (lowerPath == "/public/appinfo.ashx" && r.method == "POST" && param(r, "action") == "GetInfoByKey") {
        return appInfo(r);
    }
    // The file name is cut from r.path and not from lowerPath, because package() compares it with
    // its case. 10 is the length of "/download/", as 6 is that of "/head/" below.
    if (r.method == "GET" && r.path.rfind("/download/", 0) == 0) {
        return package(r.path.substr(10));
    }
    if (r.method == "GET" && r.path.rfind("/head/", 0) == 0) {
        return head(r.path.substr(6));
    }
    return std::nullopt;
}

std::string LobbyWeb::headAddress(std::int32_t userId) const
{
    return base_ + "/head/" + std::to_string(userId) + ".png";
}

WebApi::Response LobbyWeb::socialLogin(const WebApi::Request& r)
{
    const LobbyConfig& lobby = context_.config.lobby;
    const std::string code = param(r, "code");
    // An empty setting switches this login off. Without that test a request lacking a code would
    // match, since param() returns an empty text for it.
    if (lobby.socialCode.empty() || code != lobby.socialCode) {
        // The code itself is a secret of the identity: never logged.
        QM::QMLog::logWarning("web: a social login with an unknown code from %s", r.remoteAddress.c_str());
        return json([](Writer& w) {
            w.Key("code");
            w.Int(0);
            field(w, "msg", "授权失败，请重新授权");
        });
    }
    ServerStore& store = context_.store;
    // A new secret at every social login: the client logs in with it at once, and the last one given counts.
    const std::string secret = store.newGuestSecret();
    // The store gets the verifier made from the secret; the secret itself goes out in the answer
    // at the end.
    const PasswordVerifier verifier = PasswordHash::make(secret, store.passwordCost());
    std::optional<Account> account = store.accountByName(lobby.socialName);
    bool ok = false;
    if (account) {
        const std::optional<PasswordVerifier> old = store.verifierOf(account->id);
        // An account without a stored verifier leaves ok false and ends in the failure answer.
        ok = old && store.replaceVerifier(account->id, *old, verifier);
    } else {
        std::int32_t id = 0;
        // The first login finds no account of that name and creates it with the configured
        // starting money and room cards.
        ok = store.createAccount(lobby.socialName, verifier, 0, context_.config.initialMoney,
                                 context_.config.initialRoomCards, id) == ServerStore::Created::Ok;
    }
    // The secret may be answered only after the store has accepted its verifier, or the client
    // would hold a password that doesn't work.
    if (!ok) {
        return json([](Writer& w) {
            w.Key("code");
            w.Int(0);
            field(w, "msg", "登录失败，请稍后再试");
        });
    }
    QM::QMLog::logInfo("web: social login of the test identity");
    return json([&](Writer& w) {
        w.Key("code");
        w.Int(1);
        field(w, "username", lobby.socialName);
        field(w, "pwd", secret);
        field(w, "msg", "");
    });
}

WebApi::Response LobbyWeb::appInfo(const WebApi::Request& r)
{
    const LobbyConfig& lobby = context_.config.lobby;
    // A foreign key is no error here: it gets "rs" 1 with an empty "content" list.
    const bool ours = param(r, "key") == QM::AppConfig::kAppKey;
    std::optional<std::string> bytes;
    if (ours && !lobby.packagePath.empty()) {
        // Read anew at each request with the right key, so hash and size describe the same bytes.
        // If reading fails, the entry still goes out with its version, but with an empty
        // "AndroidName" and without "Sha256" and "Size".
        bytes = readFile(lobby.packagePath, kMaxPackageBytes);
        if (!bytes) {
            QM::QMLog::logWarning("web: the client package of the settings cannot be read");
        }
    }
    return json([&](Writer& w) {
        w.Key("rs");
        w.Int(1);
        w.Key("content");
        w.StartArray();
        if (ours) {
            w.StartObject();
            w.Key("id");
            w.Int(1);
            field(w, "AndroidVersion", lobby.publishedVersion());
            w.Key("AutoLaunch");
            w.Bool(lobby.updateForced);
            field(w, "PlistUrl", lobby.manifestUrl);
            if (bytes) {
                // Only the last part of the path is published. package() derives its name the same
                // way, and the two must stay alike for the download to be found.
                const std::string name = std::filesystem::path(lobby.packagePath).filename().string();
                field(w, "AndroidName", base_ + "/download/" + name);
                field(w, "Sha256", PasswordHash::sha256Hex(*bytes));
                w.Key("Size");
                w.Uint64(bytes->size());
            } else {
                field(w, "AndroidName", "");
            }
            w.EndObject();
        }
        w.EndArray();
    });
}

WebApi::Response LobbyWeb::package(const std::string& file)
{
    const std::string& path = context_.config.lobby.packagePath;
    // Only the published package: the name is compared, never turned into a path.
    if (path.empty() || file.empty() || file != std::filesystem::path(path).filename().string()) {
        return notFound();
    }
    // The file is read again for the download, so one that has vanished or outgrown the limit
    // since appInfo() announced it gives a 404.
    std::optional<std::string> bytes = readFile(path, kMaxPackageBytes);
    if (!bytes) {
        return notFound();
    }
    WebApi::Response out{200, std::move(*bytes)};
    out.contentType = "application/vnd.android.package-archive";
    return out;
}

WebApi::Response LobbyWeb::head(const std::string& file)
{
    const std::string suffix = ".png";
    // The size test comes first so that the subtraction can't wrap, and its <= also refuses a bare
    // ".png".
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return notFound();
    }
    const std::string digits = file.substr(0, file.size() - suffix.size());
    std::int32_t id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // from_chars() stops at the first character that is no digit, so "12x" is caught by the end
    // test. A number too large for 32 bits sets ec, and "-5" is read but fails id <= 0.
    if (ec != std::errc() || end != digits.data() + digits.size() || id <= 0) {
        return notFound();
    }
    // Only existing accounts have a head, as the portrait needs the account's male flag.
    const std::optional<Account> account = context_.store.accountById(id);
    if (!account) {
        return notFound();
    }
    WebApi::Response out{200, HeadPicture::png(id, account->male)};
    out.contentType = "image/png";
    return out;
}

} // namespace velmora::server
