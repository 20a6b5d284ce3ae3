#include "common/http/QMHttpRequest.h"

#include "base/QMLog.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMWebApi.h"
#include "engine/ClientContext.h"

#include <algorithm>

namespace QM {

namespace {

QMHttpRequest* instance = nullptr;

bool listHas(const std::vector<QMHttpDelegate*>& list, QMHttpDelegate* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

void listAdd(std::vector<QMHttpDelegate*>& list, QMHttpDelegate* p)
{
    if (!listHas(list, p)) {
        list.push_back(p);
    }
}

void listRemove(std::vector<QMHttpDelegate*>& list, QMHttpDelegate* p)
{
    list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

} // namespace

QMHttpRequest* QMHttpRequest::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        // One of several clients in a load driver: its observers hear only its own answers. Its transfers share
        // the process's one HTTP worker; going with the context cancels those still in flight.
        return &client->instance<QMHttpRequest>([] { return new QMHttpRequest(engine::HttpClient::shared()); },
                                                [](QMHttpRequest* sender) {
                                                    sender->inFlight_.clear();
                                                    delete sender;
                                                });
    }
    if (instance == nullptr) {
        instance = new QMHttpRequest(engine::HttpClient::shared());
    }
    return instance;
}

void QMHttpRequest::destroyInstance()
{
    QMHttpRequest* old = instance;
    instance = nullptr;
    if (old == nullptr) {
        return;
    }
    // Answers in flight are dropped: their handles cancel the transfers.
    old->inFlight_.clear();
    if (old->delivering_ > 0) {
        // Called from inside onHttpResponse: the delivery still walks the lists, so the object goes when it ends.
        old->destroyRequested_ = true;
        return;
    }
    delete old;
}

QMHttpRequest::QMHttpRequest(engine::HttpClient& client) : client_(client) {}

std::string QMHttpRequest::logLine(const std::string& name, const std::string& url)
{
    return "requesturl:" + engine::HttpClient::redactedAddress(url) + " name:" + name;
}

void QMHttpRequest::request(const QMHttpCall& call)
{
    request(call.name, call.type, call.url, call.params);
}

void QMHttpRequest::request(const std::string& name, Type type, const std::string& url, const std::string& params)
{
    QMLog::logDebug("%s", logLine(name, url).c_str());
    engine::HttpRequest rq;
    rq.method = type;
    rq.url = url;
    rq.tag = name;
    rq.headers = headersFor(url);
    if (type == POST && !params.empty()) {
        rq.body = params;
        QMLog::logDebug("requestparam: %zu bytes", params.size());
    }
    const std::uint64_t id = nextId_++;
    // The completion captures `this`: it runs only while the handle lives, and the handle lives in inFlight_.
    inFlight_[id] = client_.send(std::move(rq), [this, id, name](const engine::HttpResponse& response) {
        inFlight_.erase(id); // finished: dropping the handle cancels nothing
        deliver(name, response.succeeded, response.succeeded ? response.body : response.error);
    });
}

std::vector<std::string> QMHttpRequest::headersFor(const std::string& url)
{
    std::vector<std::string> headers;
    if (PlatformConfig::isApiAddress(url)) {
        const std::string token = PlatformConfig::webSessionToken();
        if (!token.empty()) {
            headers.push_back(std::string(PlatformConfig::kWebSessionHeader) + ": " + token);
        }
    }
    return headers;
}

void QMHttpRequest::addObserver(QMHttpDelegate* observer)
{
    if (observer == nullptr) {
        return;
    }
    listAdd(pendingAdditions_, observer);
    listRemove(pendingRemovals_, observer);
}

void QMHttpRequest::removeObserver(QMHttpDelegate* observer)
{
    if (observer == nullptr) {
        return;
    }
    listAdd(pendingRemovals_, observer);
    listRemove(pendingAdditions_, observer);
}

bool QMHttpRequest::isObserver(QMHttpDelegate* observer) const
{
    if (listHas(pendingRemovals_, observer)) {
        return false;
    }
    return listHas(observers_, observer) || listHas(pendingAdditions_, observer);
}

void QMHttpRequest::deliver(const std::string& name, bool succeeded, const std::string& data)
{
    for (QMHttpDelegate* p : pendingAdditions_) {
        listAdd(observers_, p);
    }
    pendingAdditions_.clear();
    for (QMHttpDelegate* p : pendingRemovals_) {
        listRemove(observers_, p);
    }
    pendingRemovals_.clear();

    // Walk a copy: a nested delivery (an observer that runs frames) may apply pending changes to the list.
    const std::vector<QMHttpDelegate*> snapshot = observers_;
    ++delivering_;
    for (QMHttpDelegate* p : snapshot) {
        // Removed during this delivery, here or by a nested one: it may be destroyed already.
        if (destroyRequested_ || listHas(pendingRemovals_, p) || !listHas(observers_, p)) {
            continue;
        }
        p->onHttpResponse(name, succeeded, data);
    }
    if (--delivering_ == 0 && destroyRequested_) {
        delete this;
    }
}

} // namespace QM
