#pragma once
// Market: the calls on the host and the callbacks that wait for the host's answers.
//
// A call that expects an answer registers its callback under a key first (the channel name for login and share, the
// product identifier for payment, the first argument for sound) and then calls the host through the installed
// channel (IHostChannel). One callback per key: a second call with a key that is still waiting keeps the earlier
// callback (the host is still called). The host's answer names the key; its callback runs once and the key is freed.
//
// General requests (requestChannel) that want a later answer get a numeric request id, passed to the host as decimal
// text; the host answers with responseChannel(id, data).
//
// Screens go away while the host is still busy (a share dialog, a voice clip playing). A callback that captures a
// screen must not run after the screen is gone, and a stale callback must not block the key for the next screen.
// So every registration may name an owner (the screen), and the owner drops everything it still waits for with
// removeCallbacks(owner) when it goes; answers that arrive later are ignored.
//
// Thread safety: UI thread only (the JNI entry points hand the host's answers to the UI thread first).
//
// Lifetime: a process-wide singleton, made on the first sharedMarket() and never destroyed; in a client context
// (engine::ClientContext) the client's own, destroyed with the context.

#include "common/bridge/QMHostChannel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace QM {

// A callable that receives the host's answer data. It may be empty.
using CALLBACK_PRAGMA = std::function<void(const std::string& data)>;

class Market
{
public:
    static Market* sharedMarket();

    Market(const Market&) = delete;
    Market& operator=(const Market&) = delete;

    // Replaces the channel to the host (the desktop host and the bots install the desktop channel at start; on
    // Android the JNI channel is installed by default). A null channel means no host. Pending callbacks stay.
    void setChannel(std::shared_ptr<IHostChannel> channel);
    std::shared_ptr<IHostChannel> channel() const { return channel_; }

    // --- Calls on the host ----------------------------------------------------------------------------------------
    // `owner` (optional) is the object whose lifetime bounds the callback; see removeCallbacks.
    void pay(const std::string& identifier, const std::string& description, CALLBACK_PRAGMA callback,
             const void* owner = nullptr);
    void Login(const std::string& channel, CALLBACK_PRAGMA callback, const void* owner = nullptr);
    void Shared(const std::string& target, const std::string& content, CALLBACK_PRAGMA callback,
                const void* owner = nullptr);
    void Sound(const std::string& key, const std::string& action, const std::string& extra, CALLBACK_PRAGMA callback,
               const void* owner = nullptr);
    // Returns the host's immediate answer, or the empty text when the host cannot be reached. With a non-empty
    // callback the request waits for responseChannel under a new request id.
    std::string requestChannel(const std::string& module, const std::string& method, const std::string& parameters,
                               CALLBACK_PRAGMA callback = {}, const void* owner = nullptr);

    // --- The host's answers (UI thread) ---------------------------------------------------------------------------
    // Payment, login and sound answers: the callback of `key` receives `data`. A failed login gives the callback the
    // empty text instead of the host's data, so a failure is never taken for an authorisation code.
    void payCB(const std::string& key, bool success, const std::string& data);
    void LoginCB(const std::string& key, bool success, const std::string& data);
    void SoundCB(const std::string& key, bool success, const std::string& data);
    // Share answers: the callback of `key` receives "1" when the host reports success and "0" otherwise.
    void SharedCB(const std::string& key, bool success, const std::string& data);
    // The answer to a requestChannel; `requestId` is the decimal id that was passed. Unknown or malformed ids are
    // ignored.
    void responseChannel(const std::string& requestId, const std::string& data);

    // --- Dropping pending answers ---------------------------------------------------------------------------------
    // Forgets every callback and channel request registered with this owner (a screen calls it when it goes).
    void removeCallbacks(const void* owner);
    // Forgets the callback waiting under `key`, whoever registered it.
    void removeCallback(const std::string& key);
    // Forgets every waiting callback and channel request (the session ends; tests start clean).
    void clearPending();

    bool hasCallback(const std::string& key) const { return callbacks_.count(key) != 0; }
    std::size_t pendingCallbackCount() const { return callbacks_.size(); }
    std::size_t pendingChannelRequestCount() const { return channelRequests_.size(); }

private:
    Market();

    struct Pending
    {
        CALLBACK_PRAGMA callback;
        const void* owner = nullptr;
    };

    enum class Answer
    {
        Pay,   // the callback receives the host's data
        Sound, // the same
        Login, // the data on success, the empty text on failure
        Share  // "1" on success, "0" on failure
    };

    // Registers under `key` unless the key is waiting already. Returns whether this call inserted it.
    bool registerCallback(const std::string& key, CALLBACK_PRAGMA callback, const void* owner);
    // Takes the key's callback out of the map and runs it.
    void answer(const char* what, const std::string& key, bool success, const std::string& data, Answer kind);

    std::shared_ptr<IHostChannel> channel_;
    std::unordered_map<std::string, Pending> callbacks_;
    std::map<std::uint64_t, Pending> channelRequests_;
    std::uint64_t nextRequestId_ = 1;
};

} // namespace QM
