#pragma once
// The platform configuration: the application's key, id, logos and design sizes, set at start; the builders of every
// web-API address; and the fixed connection settings of the platform server.
//
// The hosts, the port and the secrets come from the deployment settings (QMSettings): they are read at each call, so
// a reload of the settings takes effect at once. The secrets (getSecrectKey, getCheckDivisor, getClientToken,
// getClientFixed, getXXTEA_KEY) must never reach a log line or a screen.
//
// Thread safety: the address builders and the free functions are safe from any thread. The PlatformConfig object is
// UI thread only (start fills it, screens read it).

#include <cstdint>
#include <string>
#include <string_view>

namespace QM {

class PlatformConfig
{
public:
    // Two floats: width and height. Same members, constructor and comparison as the engine's engine::Size, so it can
    // become an alias of it without touching a caller.
    struct Size
    {
        float width = 0.0f;
        float height = 0.0f;

        constexpr Size() = default;
        constexpr Size(float w, float h) : width(w), height(h) {}
        constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    };

    // The kind of account (32-bit).
    enum ACCOUNT_TYPE : std::int32_t
    {
        ACCOUNT_TYPE_DEFAULT = 0,
    };

    // The process-wide configuration, made on first call; null only when it cannot be allocated.
    static PlatformConfig* getInstance();
    // Frees it; the next getInstance() makes a new one with the defaults.
    static void destroyInstance();

    // Getters return a reference to the field, valid until the field is set again or the instance is destroyed;
    // setters copy the argument in.
    virtual const std::string& getAppKey() const;
    virtual void setAppKey(const std::string& appKey);
    virtual const std::int32_t& getAppId() const;
    virtual void setAppId(const std::int32_t& appId);
    virtual const std::string& getGameLogo() const;
    virtual void setGameLogo(const std::string& gameLogo);
    virtual const std::string& getSplashLogo() const;
    virtual void setSplashLogo(const std::string& splashLogo);
    virtual const Size& getGameDesignSize() const;
    virtual void setGameDesignSize(const Size& size);
    virtual const Size& getPlatformDesignSize() const;
    virtual void setPlatformDesignSize(const Size& size);
    virtual const ACCOUNT_TYPE& getAccountType() const;
    virtual void setAccountType(const ACCOUNT_TYPE& accountType);
    virtual const std::string& getDownloadPlistUrl() const;
    virtual void setDownloadPlistUrl(const std::string& url);
    virtual const bool& getIsStartFromPC() const;
    virtual void setIsStartFromPC(const bool& startFromPC);

    // Address builders. Each returns a new text; the paths are used exactly as written, letter case included.
    static std::string buildHttp(std::string_view host, std::string_view path);
    static std::string buildHttps(std::string_view host, std::string_view path);

    static std::string getAppInfoUrl();  // web: /Public/AppInfo.ashx
    static std::string getPromoterUrl(); // API: /api/tuiguang/Tuigung.ashx
    static std::string getNoticeUrl();   // API: /Public/XmlHttpUser.aspx?
    // API: /public/xmlhttpuser.aspx?type=GetMobilePayConfig&GameType=<name>, the name percent-encoded (url_encode).
    static std::string getGoodsListUrl(std::string_view productName);
    static std::string getOrderUrl();            // API: /public/xmlhttpuser.aspx?
    static std::string getUserProps();           // same as getOrderUrl
    static std::string getWXUserOpenRoom();      // same as getOrderUrl
    static std::string getWXUserEnterOpenRoom(); // same as getOrderUrl
    static std::string getWXIsUserInRoom();      // same as getOrderUrl
    static std::string getPrizeUrl();            // API: /public/prizedata.ashx?
    static std::string getPayCallbackUrl_iOS();  // API: /public/xmlhttpuser.aspx (no "?")
    static std::string getRecordUrl();           // API: /Public/xmlhttpuser.aspx (capital P, no "?")
    static std::string getProtocolUrl();         // web: /xy/Protocol.aspx
    static std::string getEditUrl();             // API: /public/auditconfig.ashx
    // web: /download/download2.aspx?id=<decimal id>
    static std::string getShareUrl(std::int64_t id);

    // The web API's session token: given by the platform server with each successful login, sent with every web-API
    // request (QMHttpRequest, header kWebSessionHeader), ended with the platform session. Kept in memory only, never
    // logged. Secret. Safe from any thread. In a client context (engine::ClientContext) each client holds its own,
    // on its thread.
    static constexpr const char* kWebSessionHeader = "X-Velmora-Session";
    static void setWebSessionToken(std::string_view token);
    static void clearWebSessionToken();
    static std::string webSessionToken();
    // True for an address on the configured API host ("http://" or "https://" + getAPIServerUrl() + "/..."): the
    // only addresses the token goes to (head and prize pictures come from addresses that the web API names).
    static bool isApiAddress(std::string_view url);
    // "itms-services://?action=download-manifest&url=" followed by the argument unchanged.
    static std::string getOnlineInstallUrl_iOS(std::string_view manifestUrl);

protected:
    PlatformConfig() = default;
    // Declared after the operations so that they keep their slots.
    virtual ~PlatformConfig();

private:
    std::string appKey_;
    std::int32_t appId_ = 1;
    std::string gameLogo_;
    std::string splashLogo_;
    Size gameDesignSize_{1280.0f, 720.0f};
    Size platformDesignSize_{1280.0f, 720.0f};
    ACCOUNT_TYPE accountType_ = ACCOUNT_TYPE_DEFAULT;
    std::string downloadPlistUrl_;
    bool startFromPC_ = false;
};

// Fixed connection settings of the platform server (free functions, no state of their own).

// The numeric address of the configured platform host: the first address its resolution gives (a numeric host
// resolves to itself), or the empty text when it resolves to nothing (the connect then fails). Blocks while the
// resolver works.
std::string getPlatformServerAddress();
// The platform server's port (default 3016).
int getPlatformServerPort();
// The hosts of the web server and of the API server (no scheme, no path; an optional ":port").
std::string getWebServerUrl();
std::string getAPIServerUrl();
// The secret from which the connect handshake derives the check code. Secret.
std::int64_t getSecrectKey();
// The positive divisor of the check-code derivation (at most 2147483647). Secret.
std::int64_t getCheckDivisor();
// The 121-character ASCII token of the platform login. Secret.
std::string getClientToken();
// The fixed number of the platform login. Secret.
std::int32_t getClientFixed();
// The key of the resource decryption, at most 19 characters. Secret.
std::string getXXTEA_KEY();

} // namespace QM
