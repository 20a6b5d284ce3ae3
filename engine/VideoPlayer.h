#pragma once
// A video player node: plays a video file among the resources (MP4 and whatever else FFmpeg's libavformat and
// libavcodec read) into a picture the size of the node, frame by frame on the frame loop's time, so that it runs at
// its own rate in a window and deterministically on the manual clock of a test.
//
//   auto video = engine::VideoPlayer::create();
//   video->setContentSize(visibleSize);                  // the picture is scaled to fill the node
//   video->setFileName("platform/video/launch_video_iphone.mp4");
//   video->addEventListener([](engine::VideoPlayer* v, engine::VideoPlayer::EventType e) { ... COMPLETED ... });
//   video->play();
//
// Decoding runs on the UI thread, one frame ahead of the one shown: each update decodes the frames whose time has
// come and shows the last of them (a frame of a slow machine is skipped rather than shown late). COMPLETED is
// reported once, when the time has passed the end of the last frame; ERROR when the file cannot be opened or
// decoded (the node then shows nothing).
//
// Thread safety: UI thread only. Lifetime: the decoder goes with the node (or with stop()).

#include <functional>
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

class Sprite;
class Texture;

class VideoPlayer : public Node
{
public:
    enum class EventType
    {
        PLAYING,
        STOPPED,
        COMPLETED,
        ERROR,
    };
    using Callback = std::function<void(VideoPlayer* sender, EventType type)>;

    static Ptr<VideoPlayer> create();
    VideoPlayer();
    ~VideoPlayer() override;
    bool init() override;

    // A resource name (searched on the search paths) or an absolute path.
    void setFileName(const std::string& name) { fileName_ = name; }
    const std::string& getFileName() const { return fileName_; }
    void addEventListener(Callback callback) { callback_ = std::move(callback); }
    using Node::addEventListener;

    // Opens the file and starts playing from its beginning. False (and ERROR) when it cannot be opened.
    bool play();
    void stop();
    bool isPlaying() const { return playing_; }

    // The video's picture size in pixels and its length in seconds (0 before play()).
    int videoWidth() const;
    int videoHeight() const;
    double duration() const;
    // Seconds played and frames shown since play().
    double currentTime() const { return time_; }
    int framesShown() const { return shown_; }
    // The texture the frames are shown in (null before the first frame).
    Texture* frameTexture() const;

    void update(float dt) override;

protected:
    void onSizeChanged() override;

private:
    struct Decoder;
    void report(EventType type);
    void fit();

    std::string fileName_;
    std::unique_ptr<Decoder> decoder_;
    Ptr<Sprite> picture_;
    Callback callback_;
    double time_ = 0;
    int shown_ = 0;
    bool playing_ = false;
};

} // namespace engine
