// The SDL audio device behind the desktop channel's voice messages: capture from the default microphone while the
// talk button is held, and playback of received clips, each with its own SDL device so that the engine's music and
// effects device is left alone.
#include "host/desktop/QMVoiceDevice.h"

#include "base/QMLog.h"

#include <SDL.h>

#include <deque>
#include <mutex>

namespace QM {

namespace {

constexpr int kSampleRate = 16000; // Hz; speech needs no more
constexpr std::size_t kMaxSamples = static_cast<std::size_t>(kMaxVoiceSeconds) * kSampleRate;

class SdlVoiceDevice final : public IVoiceDevice
{
public:
    SdlVoiceDevice() = default;

    ~SdlVoiceDevice() override
    {
        // Closing waits for the device's callback to return, so nothing touches this object afterwards.
        if (capture_ != 0) {
            SDL_CloseAudioDevice(capture_);
        }
        if (playback_ != 0) {
            SDL_CloseAudioDevice(playback_);
        }
        // Answers of clips that did not finish still go out: nobody may wait for them forever.
        for (Clip& clip : clips_) {
            if (clip.done) {
                clip.done();
            }
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int sampleRate() const override { return kSampleRate; }

    bool startCapture() override
    {
        if (capture_ != 0) {
            SDL_CloseAudioDevice(capture_);
            capture_ = 0;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            recorded_.clear();
        }
        capture_ = openDevice(true, &SdlVoiceDevice::captureCallback, "microphone");
        return capture_ != 0;
    }

    std::vector<std::int16_t> stopCapture() override
    {
        if (capture_ != 0) {
            SDL_CloseAudioDevice(capture_);
            capture_ = 0;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(recorded_);
    }

    bool play(std::vector<std::int16_t> samples, std::function<void()> done) override
    {
        if (playback_ == 0) {
            playback_ = openDevice(false, &SdlVoiceDevice::playbackCallback, "loudspeaker");
            if (playback_ == 0) {
                return false;
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        clips_.push_back(Clip{std::move(samples), 0, std::move(done)});
        return true;
    }

private:
    struct Clip
    {
        std::vector<std::int16_t> samples;
        std::size_t position = 0;
        std::function<void()> done;
    };

    // Opens the default microphone (`capture`) or loudspeaker in the clips' format (mono, 16-bit, kSampleRate) with
    // `callback` on this object, and starts it. 0 when it cannot be opened; a warning names `what`.
    SDL_AudioDeviceID openDevice(bool capture, SDL_AudioCallback callback, const char* what)
    {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = callback;
        want.userdata = this;
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, nullptr, 0);
        if (device == 0) {
            QMLog::logWarning("voice: no %s (%s)", what, SDL_GetError());
            return 0;
        }
        SDL_PauseAudioDevice(device, 0);
        return device;
    }

    // SDL's audio thread.
    static void SDLCALL captureCallback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlVoiceDevice*>(userdata);
        const auto* in = reinterpret_cast<const std::int16_t*>(stream);
        const std::size_t count = static_cast<std::size_t>(len) / sizeof(std::int16_t);
        std::lock_guard<std::mutex> lock(self->mutex_);
        const std::size_t room = kMaxSamples - std::min(kMaxSamples, self->recorded_.size());
        self->recorded_.insert(self->recorded_.end(), in, in + std::min(count, room));
    }

    // SDL's audio thread. A finished clip's `done` runs here (it only posts to the UI thread).
    static void SDLCALL playbackCallback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlVoiceDevice*>(userdata);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        std::size_t wanted = static_cast<std::size_t>(len) / sizeof(std::int16_t);
        std::vector<std::function<void()>> finished;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            while (wanted > 0 && !self->clips_.empty()) {
                Clip& clip = self->clips_.front();
                const std::size_t n = std::min(wanted, clip.samples.size() - clip.position);
                std::copy_n(clip.samples.data() + clip.position, n, out);
                clip.position += n;
                out += n;
                wanted -= n;
                if (clip.position == clip.samples.size()) {
                    finished.push_back(std::move(clip.done));
                    self->clips_.pop_front();
                }
            }
        }
        std::fill_n(out, wanted, std::int16_t{0});
        for (auto& done : finished) {
            if (done) {
                done();
            }
        }
    }

    std::mutex mutex_; // guards recorded_ and clips_ (UI thread and SDL's audio thread)
    std::vector<std::int16_t> recorded_;
    std::deque<Clip> clips_;
    SDL_AudioDeviceID capture_ = 0;
    SDL_AudioDeviceID playback_ = 0;
};

} // namespace

std::shared_ptr<IVoiceDevice> openSdlVoiceDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        QMLog::logInfo("voice: no audio device (%s)", SDL_GetError());
        return nullptr;
    }
    if (SDL_GetNumAudioDevices(0) == 0 && SDL_GetNumAudioDevices(1) == 0) {
        // Some drivers cannot list their devices (-1) but still open the default one; 0 means there is none.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        QMLog::logInfo("voice: no audio device");
        return nullptr;
    }
    return std::make_shared<SdlVoiceDevice>();
}

} // namespace QM
