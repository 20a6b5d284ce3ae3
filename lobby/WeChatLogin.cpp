/*
 * Trades an authorisation code for account details with one web request and hands the outcome to a
 * stored callback. The callback has to be set before each attempt, since ending an attempt drops
 * it. The waiting flag and the observer registration are switched on together when a request
 * starts and off together when it ends.
 */
#include "lobby/WeChatLogin.h"

#include "base/QMLog.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "common/ui/GamePromptLayer.h"

#include <rapidjson/document.h>

namespace QM {

namespace {

WeChatLogin*& instance()
{
    // The accessor returns a reference to this pointer, so destroyInstance() can null it and a
    // later getInstance() builds a new object.
    static WeChatLogin* object = nullptr;
    return object;
}

} // namespace

WeChatLogin* WeChatLogin::getInstance()
{
    if (instance() == nullptr) {
        instance() = new WeChatLogin();
    }
    return instance();
}

void WeChatLogin::destroyInstance()
{
    delete instance();
    instance() = nullptr;
}

WeChatLogin::~WeChatLogin()
{
    QMHttpRequest::getInstance()->removeObserver(this);
}

void WeChatLogin::forget()
{
    callback_ = nullptr;
    waiting_ = false;
    QMHttpRequest::getInstance()->removeObserver(this);
}

void WeChatLogin::getAccess_token(const std::string& code)
{
    QMHttpRequest* http = QMHttpRequest::getInstance();
    // Registration and the flag come before the request, so the object is already prepared
    // whenever the answer arrives.
    http->addObserver(this);
    waiting_ = true;
    http->request(QMWebApi::getLoginCode(PlatformConfig::getOrderUrl(), code));
}

void WeChatLogin::finish(bool success, const WeChatLoginInfo& info)
{
    // Taken out first because forget() clears the member. Calling it last lets the callback set a
    // new callback and start another login without that state being wiped.
    ResultCallback callback = std::move(callback_);
    forget();
    if (callback) {
        callback(success, info);
    }
}

void WeChatLogin::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    if (name != kRequestName || !waiting_) {
        return;
    }
    if (!succeeded) {
        QMLog::logWarning("WeChatLogin: the login request failed");
        finish(false, {});
        return;
    }
    rapidjson::Document doc;
    doc.Parse(data.c_str(), data.size());
    // Each member is tested before it is read, as RapidJSON asserts on a missing one. A "code"
    // sent as a string counts as failure.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("code") || !doc["code"].IsInt()) {
        finish(false, {});
        return;
    }
    if (doc["code"].GetInt() == 0) {
        if (doc.HasMember("msg") && doc["msg"].IsString()) {
            if (auto prompt = GamePromptLayer::create()) {
                prompt->showPrompt(doc["msg"].GetString());
            }
        }
        forget(); // the refusal is shown; the screen has nothing more to do
        return;
    }
    if (!doc.HasMember("username") || !doc["username"].IsString()) {
        return; // the server meant the screen to keep waiting
    }
    WeChatLoginInfo info;
    info.account = doc["username"].GetString();
    // A missing "pwd" still succeeds, with an empty password.
    if (doc.HasMember("pwd") && doc["pwd"].IsString()) {
        info.password = doc["pwd"].GetString();
    }
    finish(true, info);
}

} // namespace QM
