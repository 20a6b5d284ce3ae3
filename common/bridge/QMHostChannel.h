#pragma once
// The seam between the host bridge and whatever plays the host.
//
// On Android the host is the Java application: the JNI channel calls the static methods of the class
// "com/qm/market/export/GameChannel". On the desktop and in the bots there is no Java host: the desktop channel
// answers the same calls itself. Market talks only to this interface, so the screens never know which one runs.
//
// A channel answers the calls that expect one by calling Market's answer operations (payCB, LoginCB, SharedCB,
// SoundCB, responseChannel) on the UI thread, always later than the call itself (at the earliest on the next
// frame), never from inside it.
//
// Thread safety: every call is made on the UI thread. A channel that works on other threads hands its answers to
// the UI thread (engine::FrameLoop::post).

#include <optional>
#include <string>

namespace QM {

class IHostChannel
{
public:
    virtual ~IHostChannel() = default;

    // Each call returns false when the host cannot be reached (no host class, no such method): then nothing was
    // called and no answer will come.

    // Starts a payment. `identifier` is the product the answer will name; `description` is the product's payment
    // description (a JSON text).
    virtual bool pay(const std::string& identifier, const std::string& description) = 0;
    // Starts a social login on `channel` ("weixin"); the answer names the channel.
    virtual bool login(const std::string& channel) = 0;
    // Shares `content` on `target`; the answer names the target.
    virtual bool shared(const std::string& target, const std::string& content) = 0;
    // Voice: `action` is "start" (begin recording), "stop" (end it; the answer carries the clip's identifier) or
    // "play" (play the clip `extra`; the answer comes when it has been played). The answer names `key`.
    virtual bool sound(const std::string& key, const std::string& action, const std::string& extra) = 0;
    // A general request. Returns the host's immediate answer, or no value when the host cannot be reached.
    // `requestId` is the decimal id under which a later answer (responseChannel) is expected, or empty when the
    // caller waits for none.
    virtual std::optional<std::string> requestChannel(const std::string& module, const std::string& method,
                                                      const std::string& parameters, const std::string& requestId) = 0;
};

// A channel for a process without a host: every call reports that the host cannot be reached.
class QMAbsentHostChannel final : public IHostChannel
{
public:
    bool pay(const std::string&, const std::string&) override { return false; }
    bool login(const std::string&) override { return false; }
    bool shared(const std::string&, const std::string&) override { return false; }
    bool sound(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> requestChannel(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override
    {
        return std::nullopt;
    }
};

} // namespace QM
