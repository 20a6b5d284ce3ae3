#include "host/desktop/QMVoiceDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

// SDL's dummy audio driver: a real audio thread that consumes and produces samples at the device's rate, without
// a sound card.
class SdlVoiceDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        device = QM::openSdlVoiceDevice();
        if (!device) {
            GTEST_SKIP() << "SDL has no audio driver here";
        }
    }

    std::shared_ptr<QM::IVoiceDevice> device;
};

TEST_F(SdlVoiceDeviceTest, PlaybackReportsTheEndOfEachClipOnce)
{
    std::mutex mutex;
    std::condition_variable cv;
    int finished = 0;
    const std::vector<std::int16_t> clip(static_cast<std::size_t>(device->sampleRate() / 100), 1000); // 10 ms
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(device->play(clip, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            cv.notify_all();
        }));
    }
    std::unique_lock<std::mutex> lock(mutex);
    // Bounded: the audio thread consumes 20 ms of samples; a device that never finishes fails instead of hanging.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return finished == 2; }));
}

TEST_F(SdlVoiceDeviceTest, CaptureStartsAndStopsWithoutASoundCard)
{
    if (!device->startCapture()) {
        GTEST_SKIP() << "this SDL's dummy driver cannot capture";
    }
    const std::vector<std::int16_t> recorded = device->stopCapture();
    EXPECT_LE(recorded.size(), static_cast<std::size_t>(QM::kMaxVoiceSeconds * device->sampleRate()));
    // A second press records afresh.
    EXPECT_TRUE(device->startCapture());
    device->stopCapture();
}

TEST_F(SdlVoiceDeviceTest, ClosingWithAClipStillPlayingStillReportsIt)
{
    bool finished = false;
    ASSERT_TRUE(device->play(std::vector<std::int16_t>(static_cast<std::size_t>(device->sampleRate()) * 30, 0),
                             [&] { finished = true; }));
    device.reset();
    EXPECT_TRUE(finished);
}

} // namespace
