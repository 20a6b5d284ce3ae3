#pragma once
// A microphone and a loudspeaker for the desktop channel's voice messages.
//
// Clips are mono 16-bit samples at sampleRate(). The desktop host opens the SDL device (openSdlVoiceDevice) when an
// audio device exists; without one the desktop channel works with no device: it still answers every voice call
// with an identifier, so the table never waits.
//
// Thread safety: startCapture, stopCapture and play are called on the UI thread; `done` of play may be called on
// the device's own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QM {

class IVoiceDevice
{
public:
    virtual ~IVoiceDevice() = default;
    virtual int sampleRate() const = 0;
    // Begins recording. False when the microphone cannot be opened.
    virtual bool startCapture() = 0;
    // Ends recording and returns what was recorded (empty when nothing was).
    virtual std::vector<std::int16_t> stopCapture() = 0;
    // Plays a clip; `done` runs once when it has been played. False (and `done` is not called) when playback
    // cannot start.
    virtual bool play(std::vector<std::int16_t> samples, std::function<void()> done) = 0;
};

// The SDL audio device for capture and playback, or null when SDL has no audio device here (or this build has no
// SDL). Voice clips are kept to at most kMaxVoiceSeconds.
std::shared_ptr<IVoiceDevice> openSdlVoiceDevice();

// Longest clip recorded, in seconds; the rest of a longer press is dropped.
inline constexpr int kMaxVoiceSeconds = 60;

} // namespace QM
