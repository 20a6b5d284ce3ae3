/*
 * Carries calls to the host and brings its later answers back to the callers. Keyed calls wait in
 * one map under a text key, general requests in another under a number; both register before the
 * host is called and take their own entry back if the host cannot be reached. An answer removes
 * its entry first and then runs the callback through Operator.
 */
#include "common/bridge/Market.h"

#include "common/bridge/Operator.h"
#include "base/QMLog.h"
#include "engine/ClientContext.h"

#if defined(__ANDROID__)
#include "common/bridge/QMJNIChannel.h"
#endif

#include <charconv>
#include <utility>

namespace QM {

namespace {

std::shared_ptr<IHostChannel> defaultChannel()
{
#if defined(__ANDROID__)
    return std::make_shared<QMJNIChannel>();
#else
    // No Java host on the desktop: the desktop host and the bots install the desktop channel at start.
    return std::make_shared<QMAbsentHostChannel>();
#endif
}

} // namespace

Market* Market::sharedMarket()
{
    // The create and delete lambdas stand inside this member because the constructor is private.
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        // One of several clients in a load driver: its host channel (its guest serial) and its waiting answers.
        return &client->instance<Market>([] { return new Market(); }, [](Market* market) { delete market; });
    }
    static Market* instance = new Market(); // never destroyed: answers may arrive until the process ends
    return instance;
}

Market::Market() : channel_(defaultChannel())
{
    // One bucket per key at most, as for every hash set of the framework.
    callbacks_.max_load_factor(1.0f);
}

void Market::setChannel(std::shared_ptr<IHostChannel> channel)
{
    // The null case is replaced here because the calls use channel_ without testing it.
    channel_ = channel ? std::move(channel) : std::make_shared<QMAbsentHostChannel>();
}

// Pending is built before the key is looked up, so a callback refused for a waiting key is
// destroyed here and never runs. Callers use the result to tell whether the entry is theirs.
bool Market::registerCallback(const std::string& key, CALLBACK_PRAGMA callback, const void* owner)
{
    // A key that is still waiting keeps its first callback: the host answers once per key.
    return callbacks_.try_emplace(key, Pending{std::move(callback), owner}).second;
}

void Market::pay(const std::string& identifier, const std::string& description, CALLBACK_PRAGMA callback,
                 const void* owner)
{
    // If a first pay for "p1" is waiting and a second one cannot reach the host, inserted is false
    // and the first callback keeps waiting; erasing without that test would drop it.
    const bool inserted = registerCallback(identifier, std::move(callback), owner);
    if (!channel_->pay(identifier, description)) {
        // The host cannot be reached: nothing will ever answer, so nothing may wait.
        if (inserted) {
            callbacks_.erase(identifier);
        }
        QMLog::logWarning("Market::pay: the host cannot be reached");
    }
}

void Market::Login(const std::string& channel, CALLBACK_PRAGMA callback, const void* owner)
{
    const bool inserted = registerCallback(channel, std::move(callback), owner);
    if (!channel_->login(channel)) {
        if (inserted) {
            callbacks_.erase(channel);
        }
        QMLog::logWarning("Market::Login: the host cannot be reached");
    }
}

void Market::Shared(const std::string& target, const std::string& content, CALLBACK_PRAGMA callback, const void* owner)
{
    const bool inserted = registerCallback(target, std::move(callback), owner);
    if (!channel_->shared(target, content)) {
        if (inserted) {
            callbacks_.erase(target);
        }
        QMLog::logWarning("Market::Shared: the host cannot be reached");
    }
}

void Market::Sound(const std::string& key, const std::string& action, const std::string& extra,
                   CALLBACK_PRAGMA callback, const void* owner)
{
    const bool inserted = registerCallback(key, std::move(callback), owner);
    if (!channel_->sound(key, action, extra)) {
        if (inserted) {
            callbacks_.erase(key);
        }
        QMLog::logWarning("Market::Sound: the host cannot be reached");
    }
}

std::string Market::requestChannel(const std::string& module, const std::string& method, const std::string& parameters,
                                   CALLBACK_PRAGMA callback, const void* owner)
{
    std::string requestId;
    std::uint64_t id = 0;
    // Without a callback no id is used up and the host gets an empty request id. With one, the
    // first request takes id 1 and passes "1".
    if (callback) {
        id = nextRequestId_++;
        requestId = std::to_string(id);
        channelRequests_.emplace(id, Pending{std::move(callback), owner});
    }
    std::optional<std::string> immediate = channel_->requestChannel(module, method, parameters, requestId);
    if (!immediate) {
        // Without a callback id is still 0, and since numbering starts at 1 this erase then
        // removes nothing.
        channelRequests_.erase(id);
        QMLog::logWarning("Market::requestChannel %s/%s: the host cannot be reached", module.c_str(), method.c_str());
        return {};
    }
    return std::move(*immediate);
}

void Market::answer(const char* what, const std::string& key, bool success, const std::string& data, Answer kind)
{
    auto it = callbacks_.find(key);
    if (it == callbacks_.end()) {
        QMLog::logDebug("Market::%s: no callback waits for this key", what);
        return;
    }
    // Taken out before the call: the callback may start the next call with the same key, which must register.
    CALLBACK_PRAGMA callback = std::move(it->second.callback);
    callbacks_.erase(it);
    // For pay and sound the success flag stops here, so an outcome can reach the callback only
    // within data.
    switch (kind) {
    case Answer::Pay:
        Operator::payCB(callback, data);
        break;
    case Answer::Sound:
        Operator::SoundCB(callback, data);
        break;
    case Answer::Login:
        Operator::LoginCB(callback, success ? data : std::string());
        break;
    case Answer::Share:
        Operator::SharedCB(callback, data, success);
        break;
    }
}

void Market::payCB(const std::string& key, bool success, const std::string& data)
{
    answer("payCB", key, success, data, Answer::Pay);
}

void Market::LoginCB(const std::string& key, bool success, const std::string& data)
{
    answer("LoginCB", key, success, data, Answer::Login);
}

void Market::SoundCB(const std::string& key, bool success, const std::string& data)
{
    answer("SoundCB", key, success, data, Answer::Sound);
}

void Market::SharedCB(const std::string& key, bool success, const std::string& data)
{
    answer("SharedCB", key, success, data, Answer::Share);
}

void Market::responseChannel(const std::string& requestId, const std::string& data)
{
    std::uint64_t id = 0;
    const char* first = requestId.data();
    const char* last = first + requestId.size();
    auto [end, ec] = std::from_chars(first, last, id);
    // The whole text must be a number: "12x" parses 12 but stops before the end, "-1" is no
    // unsigned value, and a number beyond 64 bits is an error.
    if (ec != std::errc() || end != last || requestId.empty()) {
        QMLog::logDebug("Market::responseChannel: malformed request id ignored");
        return;
    }
    auto it = channelRequests_.find(id);
    if (it == channelRequests_.end()) {
        QMLog::logDebug("Market::responseChannel: unknown request id %llu ignored",
                        static_cast<unsigned long long>(id));
        return;
    }
    // Moving the callback out first lets it call removeCallbacks or clearPending without
    // destroying itself while it runs.
    CALLBACK_PRAGMA callback = std::move(it->second.callback);
    channelRequests_.erase(it);
    Operator::responseChannel(callback, data);
}

void Market::removeCallbacks(const void* owner)
{
    if (owner == nullptr) {
        return; // registrations without an owner are not anybody's to drop
    }
    // The owner is only compared, never dereferenced. Both maps are searched because one screen
    // may have keyed calls and general requests waiting.
    std::erase_if(callbacks_, [owner](const auto& entry) { return entry.second.owner == owner; });
    std::erase_if(channelRequests_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void Market::removeCallback(const std::string& key)
{
    // An absent key is no error. Once erased, the key accepts a new callback at once.
    callbacks_.erase(key);
}

void Market::clearPending()
{
    // The request numbering goes on, so a late answer to a cleared request cannot match a newer
    // one.
    callbacks_.clear();
    channelRequests_.clear();
}

} // namespace QM
