/*
 * Keeps one lazily made configuration object, builds web addresses from a scheme, a configured
 * host and a path, and stores the web session token apart from that object. Hosts flow from
 * QMSettings through the free functions at the end into webHost and apiHost, and from there into
 * buildHttp. The token is set, wiped and copied out under one mutex, whereas the configuration
 * object relies on being used from a single thread. isApiAddress tests an address against the same
 * API host that the builders use.
 */
#include "common/config/PlatformConfig.h"

#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "engine/ClientContext.h"
#include "network/QMSocket.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace QM {

namespace {

// Hands out the pointer itself by reference, so that getInstance can fill the slot and
// destroyInstance can empty it.
PlatformConfig*& instanceSlot()
{
    static PlatformConfig* instance = nullptr;
    return instance;
}

// The host of each builder, read at the call so that a reload of the settings applies.
std::string webHost()
{
    return getWebServerUrl();
}

std::string apiHost()
{
    return getAPIServerUrl();
}

// The trailing "?" leaves the query open, so parameters can be appended directly.
constexpr std::string_view kOrderPath = "/public/xmlhttpuser.aspx?";

} // namespace

PlatformConfig* PlatformConfig::getInstance()
{
    PlatformConfig*& slot = instanceSlot();
    if (slot == nullptr) {
        // The constructor is protected, so the object is made here; a failed allocation leaves no instance.
        struct Made : PlatformConfig
        {};
        // The implicit constructor of Made may call the protected one of its base.
        slot = new (std::nothrow) Made();
    }
    return slot;
}

void PlatformConfig::destroyInstance()
{
    PlatformConfig*& slot = instanceSlot();
    // The destructor is virtual, so deleting through the base pointer also destroys the Made
    // object correctly. Deleting a null slot does nothing.
    delete slot;
    // Without the reset, getInstance would return the freed object instead of making a new one.
    slot = nullptr;
}

PlatformConfig::~PlatformConfig() = default;

const std::string& PlatformConfig::getAppKey() const
{
    return appKey_;
}
void PlatformConfig::setAppKey(const std::string& appKey)
{
    appKey_ = appKey;
}
const std::int32_t& PlatformConfig::getAppId() const
{
    return appId_;
}
void PlatformConfig::setAppId(const std::int32_t& appId)
{
    appId_ = appId;
}
const std::string& PlatformConfig::getGameLogo() const
{
    return gameLogo_;
}
void PlatformConfig::setGameLogo(const std::string& gameLogo)
{
    gameLogo_ = gameLogo;
}
const std::string& PlatformConfig::getSplashLogo() const
{
    return splashLogo_;
}
void PlatformConfig::setSplashLogo(const std::string& splashLogo)
{
    splashLogo_ = splashLogo;
}
const PlatformConfig::Size& PlatformConfig::getGameDesignSize() const
{
    return gameDesignSize_;
}
void PlatformConfig::setGameDesignSize(const Size& size)
{
    gameDesignSize_ = size;
}
const PlatformConfig::Size& PlatformConfig::getPlatformDesignSize() const
{
    return platformDesignSize_;
}
void PlatformConfig::setPlatformDesignSize(const Size& size)
{
    platformDesignSize_ = size;
}
const PlatformConfig::ACCOUNT_TYPE& PlatformConfig::getAccountType() const
{
    return accountType_;
}
void PlatformConfig::setAccountType(const ACCOUNT_TYPE& accountType)
{
    accountType_ = accountType;
}
const std::string& PlatformConfig::getDownloadPlistUrl() const
{
    return downloadPlistUrl_;
}
void PlatformConfig::setDownloadPlistUrl(const std::string& url)
{
    downloadPlistUrl_ = url;
}
const bool& PlatformConfig::getIsStartFromPC() const
{
    return startFromPC_;
}
void PlatformConfig::setIsStartFromPC(const bool& startFromPC)
{
    startFromPC_ = startFromPC;
}

std::string PlatformConfig::buildHttp(std::string_view host, std::string_view path)
{
    std::string url = "http://";
    url += host;
    url += path;
    return url;
}

std::string PlatformConfig::buildHttps(std::string_view host, std::string_view path)
{
    std::string url = "https://";
    url += host;
    url += path;
    return url;
}

std::string PlatformConfig::getAppInfoUrl()
{
    return buildHttp(webHost(), "/Public/AppInfo.ashx");
}

std::string PlatformConfig::getPromoterUrl()
{
    return buildHttp(apiHost(), "/api/tuiguang/Tuigung.ashx");
}

std::string PlatformConfig::getNoticeUrl()
{
    return buildHttp(apiHost(), "/Public/XmlHttpUser.aspx?");
}

std::string PlatformConfig::getGoodsListUrl(std::string_view productName)
{
    // The name is a value inside the query: encoded, so that no character of it can start another parameter.
    return buildHttp(apiHost(), "/public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=" + url_encode(productName));
}

std::string PlatformConfig::getOrderUrl()
{
    return buildHttp(apiHost(), kOrderPath);
}

// This and the next three functions delegate to getOrderUrl, so a change of kOrderPath moves them
// all together.
std::string PlatformConfig::getUserProps()
{
    return getOrderUrl();
}

std::string PlatformConfig::getWXUserOpenRoom()
{
    return getOrderUrl();
}

std::string PlatformConfig::getWXUserEnterOpenRoom()
{
    return getOrderUrl();
}

std::string PlatformConfig::getWXIsUserInRoom()
{
    return getOrderUrl();
}

std::string PlatformConfig::getPrizeUrl()
{
    return buildHttp(apiHost(), "/public/prizedata.ashx?");
}

std::string PlatformConfig::getPayCallbackUrl_iOS()
{
    return buildHttp(apiHost(), "/public/xmlhttpuser.aspx");
}

std::string PlatformConfig::getRecordUrl()
{
    return buildHttp(apiHost(), "/Public/xmlhttpuser.aspx");
}

std::string PlatformConfig::getProtocolUrl()
{
    return buildHttp(webHost(), "/xy/Protocol.aspx");
}

std::string PlatformConfig::getEditUrl()
{
    return buildHttp(apiHost(), "/public/auditconfig.ashx");
}

// A decimal number has only digits and perhaps a minus sign, so it needs no encoding, unlike the
// product name in getGoodsListUrl.
std::string PlatformConfig::getShareUrl(std::int64_t id)
{
    return buildHttp(webHost(), "/download/download2.aspx?id=") + std::to_string(id);
}

namespace {

// One mutex guards the process-wide token and the tokens of all clients. As a function static it
// is made on first use.
std::mutex& tokenMutex()
{
    static std::mutex m;
    return m;
}

// A client's token in a load driver (engine::ClientContext), wiped when the client goes.
struct ClientToken
{
    std::string text;
    // Runs before the string releases its buffer. Unlike a plain memset ahead of a free,
    // explicit_bzero is not optimized away.
    ~ClientToken() { ::explicit_bzero(text.data(), text.size()); }
};

// Returns a reference to the stored text, so the caller must hold tokenMutex for as long as it
// uses the reference. Inside a client context it is that client's text, otherwise the one shared
// by the process.
std::string& tokenText()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return client->instance<ClientToken>([] { return new ClientToken(); }, [](ClientToken* t) { delete t; }).text;
    }
    static std::string token;
    return token;
}

} // namespace

// The old token is wiped before the new one goes in, because assign alone can leave parts of it in
// memory: a 10-character token written over one of 40 leaves old characters behind it, and a
// longer one may move to a new buffer and free the old one as it was.
void PlatformConfig::setWebSessionToken(std::string_view token)
{
    const std::lock_guard<std::mutex> lock(tokenMutex());
    std::string& t = tokenText();
    ::explicit_bzero(t.data(), t.size());
    t.assign(token.data(), token.size());
}

// The wipe comes first because clear only sets the length to zero and leaves the characters in the
// buffer.
void PlatformConfig::clearWebSessionToken()
{
    const std::lock_guard<std::mutex> lock(tokenMutex());
    std::string& t = tokenText();
    ::explicit_bzero(t.data(), t.size());
    t.clear();
}

std::string PlatformConfig::webSessionToken()
{
    const std::lock_guard<std::mutex> lock(tokenMutex());
    // The returned copy is complete before the lock is released, so a set on another thread cannot
    // change it midway.
    return tokenText();
}

bool PlatformConfig::isApiAddress(std::string_view url)
{
    // Read once, so a reload of the settings during the checks cannot mix two hosts.
    const std::string host = getAPIServerUrl();
    if (host.empty()) {
        return false;
    }
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (url.substr(0, scheme.size()) != scheme) {
            continue;
        }
        // The scheme matched, so the address is at least that long and this substr cannot throw;
        // the rest may be empty.
        const std::string_view rest = url.substr(scheme.size());
        // The host exactly, then the path, a query or nothing: "h.example.evil" is not "h.example".
        return rest.substr(0, host.size()) == host &&
               (rest.size() == host.size() || rest[host.size()] == '/' || rest[host.size()] == '?');
    }
    return false;
}

std::string PlatformConfig::getOnlineInstallUrl_iOS(std::string_view manifestUrl)
{
    std::string url = "itms-services://?action=download-manifest&url=";
    url += manifestUrl;
    return url;
}

std::string getPlatformServerAddress()
{
    const std::string host = QMSettings::getInstance().platformHost();
    // A host that is already numeric skips the lookup, which can block.
    if (QMSocket::isValidIP(host)) {
        return host;
    }
    const std::vector<std::string> addresses = QMSocket::getIpAddress(host);
    if (addresses.empty()) {
        // The host is a deployment setting and stays out of the log.
        QMLog::logWarning("platform server: the configured host resolves to no address");
        return {};
    }
    return addresses.front();
}

int getPlatformServerPort()
{
    return QMSettings::getInstance().platformPort();
}

// The host is returned as a copy, so a later reload does not affect a text already handed out.
std::string getWebServerUrl()
{
    return QMSettings::getInstance().webHost();
}

std::string getAPIServerUrl()
{
    return QMSettings::getInstance().apiHost();
}

std::int64_t getSecrectKey()
{
    return QMSettings::getInstance().handshakeKey();
}

std::int64_t getCheckDivisor()
{
    return QMSettings::getInstance().checkDivisor();
}

std::string getClientToken()
{
    return QMSettings::getInstance().clientToken();
}

std::int32_t getClientFixed()
{
    return QMSettings::getInstance().clientFixed();
}

std::string getXXTEA_KEY()
{
    return QMSettings::getInstance().resourceKey();
}

} // namespace QM
