#pragma once
// Operator: the facade through which screens call the host (payment, social login, sharing, voice, device
// services). It holds no state; the waiting callbacks live in Market.
//
// Every call that expects an answer does nothing when its callback is empty. `owner` names the object whose
// lifetime bounds the callback: a screen passes itself and calls cancelPending(this) when it goes, so an answer
// that arrives after it has gone is dropped instead of running on a freed screen.
//
// Thread safety: UI thread only. Callbacks run on the UI thread, on a later frame than the call.

#include "common/bridge/Market.h"

#include <string>

namespace QM {

class Operator
{
public:
    static Operator* sharedOperator();

    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // Starts a payment of the product `identifier` with its payment description (JSON). Called only when both
    // texts are non-empty. The callback receives the host's data: only a JSON object whose "status" is 1 means paid.
    void pay(const std::string& identifier, const std::string& description, CALLBACK_PRAGMA callback,
             const void* owner = nullptr);
    // Social login on `channel` ("weixin"). The callback receives the authorisation code, or the empty text when
    // the host reports a failure.
    void login(const std::string& channel, CALLBACK_PRAGMA callback, const void* owner = nullptr);
    // Shares `content` on `target`. The callback receives "1" on success and "0" otherwise.
    void Shared(const std::string& target, const std::string& content, CALLBACK_PRAGMA callback,
                const void* owner = nullptr);
    // Voice: "start" / "stop" recording under `key` (the stop answer carries the clip identifier), or "play" the
    // clip `extra` (the answer, carrying `key`, comes when it has been played).
    void Sound(const std::string& key, const std::string& action, const std::string& extra, CALLBACK_PRAGMA callback,
               const void* owner = nullptr);
    // A device request ("sysmodule" "GetSerialNumber", "getversion", "installApp"; "qmphoto" "getphoto"). Returns
    // the host's immediate answer, or the empty text when the host cannot be reached. The callback (optional)
    // receives a later answer.
    std::string requestChannel(const std::string& module, const std::string& method, const std::string& parameters,
                               CALLBACK_PRAGMA callback = {}, const void* owner = nullptr);

    // Drops every answer that `owner` still waits for.
    void cancelPending(const void* owner);

    // How an answer reaches its callback (used by Market; each ignores an empty callback and swallows what the
    // callback throws, so no exception crosses into the host).
    static void payCB(const CALLBACK_PRAGMA& callback, const std::string& data);
    static void LoginCB(const CALLBACK_PRAGMA& callback, const std::string& data);
    static void SoundCB(const CALLBACK_PRAGMA& callback, const std::string& data);
    static void responseChannel(const CALLBACK_PRAGMA& callback, const std::string& data);
    // The host's outcome reaches the callback as "1" (success) or "0"; the host's data is not passed on.
    static void SharedCB(const CALLBACK_PRAGMA& callback, const std::string& data, bool success);

private:
    Operator() = default;
};

} // namespace QM
