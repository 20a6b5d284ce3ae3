/*
 * Forwards the screens' requests to the shared Market and, on the way back, runs the callback that
 * belongs to an answer. A request goes through one of the instance methods, which filter out calls
 * that could not deliver an answer or lack data. The static methods ending in CB and
 * responseChannel form the return path: they receive a callback with its data and hand both to
 * invoke, which contains exceptions.
 */
#include "common/bridge/Operator.h"

#include "base/QMLog.h"

#include <exception>

namespace QM {

namespace {

// Runs an answer's callback. What it throws is swallowed: the answer comes from the host's entry point, and no
// exception may cross into the host or the frame loop.
void invoke(const char* what, const CALLBACK_PRAGMA& callback, const std::string& data)
{
    if (!callback) {
        return;
    }
    try {
        callback(data);
    } catch (const std::exception& e) {
        QMLog::logError("Operator::%s: the callback threw: %s", what, e.what());
    } catch (...) {
        // Catches thrown values not derived from std::exception, for example an int; they carry no
        // text to log.
        QMLog::logError("Operator::%s: the callback threw", what);
    }
}

} // namespace

Operator* Operator::sharedOperator()
{
    // Created on the first call and never deleted, so the pointer stays valid even while static
    // objects are destroyed at exit.
    static Operator* instance = new Operator();
    return instance;
}

void Operator::pay(const std::string& identifier, const std::string& description, CALLBACK_PRAGMA callback,
                   const void* owner)
{
    // A refused payment is silent: the callback is not run, so the caller cannot count on an
    // answer for empty texts.
    if (!callback || identifier.empty() || description.empty()) {
        return;
    }
    Market::sharedMarket()->pay(identifier, description, std::move(callback), owner);
}

void Operator::login(const std::string& channel, CALLBACK_PRAGMA callback, const void* owner)
{
    if (!callback) {
        return;
    }
    Market::sharedMarket()->Login(channel, std::move(callback), owner);
}

void Operator::Shared(const std::string& target, const std::string& content, CALLBACK_PRAGMA callback,
                      const void* owner)
{
    if (!callback) {
        return;
    }
    Market::sharedMarket()->Shared(target, content, std::move(callback), owner);
}

void Operator::Sound(const std::string& key, const std::string& action, const std::string& extra,
                     CALLBACK_PRAGMA callback, const void* owner)
{
    if (!callback) {
        return;
    }
    Market::sharedMarket()->Sound(key, action, extra, std::move(callback), owner);
}

std::string Operator::requestChannel(const std::string& module, const std::string& method,
                                     const std::string& parameters, CALLBACK_PRAGMA callback, const void* owner)
{
    // No check for an empty callback here, unlike the other requests: the immediate answer is
    // useful by itself.
    return Market::sharedMarket()->requestChannel(module, method, parameters, std::move(callback), owner);
}

void Operator::cancelPending(const void* owner)
{
    Market::sharedMarket()->removeCallbacks(owner);
}

void Operator::payCB(const CALLBACK_PRAGMA& callback, const std::string& data)
{
    invoke("payCB", callback, data);
}

void Operator::LoginCB(const CALLBACK_PRAGMA& callback, const std::string& data)
{
    invoke("LoginCB", callback, data);
}

void Operator::SoundCB(const CALLBACK_PRAGMA& callback, const std::string& data)
{
    invoke("SoundCB", callback, data);
}

void Operator::responseChannel(const CALLBACK_PRAGMA& callback, const std::string& data)
{
    invoke("responseChannel", callback, data);
}

void Operator::SharedCB(const CALLBACK_PRAGMA& callback, const std::string& /*data*/, bool success)
{
    // The literal becomes a temporary string that lives only until invoke returns, so a callback
    // that needs the text later must copy it.
    invoke("SharedCB", callback, success ? "1" : "0");
}

} // namespace QM
