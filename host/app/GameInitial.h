#pragma once
// GameInitial: the splash before the login scene, for a host that wants one (the desktop host with --splash).
//
// Built: the configuration values "bControl" and "bEnterBackground" become false; config.json's "isCustomer" picks
// the mode.
//   isCustomer true   the splash logo "platform/logo.png" as the background, the login scene after 1.5 s (after
//                     0.2 s when the picture is missing)
//   otherwise         "platform/video/animaiton/bird1.png" as the background; when the scene has finished entering,
//                     the sound "platform/video/audio.mp3" once and a full-screen video player named "video",
//                     centred, sized to the visible area, playing "platform/video/launch_video_iphone.mp4" when the
//                     visible width / height is at most 1.5 and "platform/video/launch_video_iphone586.mp4" otherwise.
//                     When it reports completion the player goes, the main loop resumes and the login scene follows.
//                     A video that cannot be played goes straight on to the login scene.
// The login scene replaces the splash through a 0.3 s cross-fade.
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

namespace engine {
class Scene;
class VideoPlayer;
} // namespace engine

namespace QM {

class GameInitial : public QMLayer
{
public:
    static constexpr const char* kName = "GameInitial";
    static constexpr const char* kLogo = "platform/logo.png";
    static constexpr const char* kVideoBackground = "platform/video/animaiton/bird1.png";
    static constexpr const char* kVideoSound = "platform/video/audio.mp3";
    static constexpr const char* kVideoNarrow = "platform/video/launch_video_iphone.mp4";
    static constexpr const char* kVideoWide = "platform/video/launch_video_iphone586.mp4";
    static constexpr float kLogoSeconds = 1.5f;
    static constexpr float kNoLogoSeconds = 0.2f;
    static constexpr float kFadeSeconds = 0.3f;

    static engine::Ptr<engine::Scene> createScene();
    bool init() override;
    void onEnterTransitionDidFinish() override;

    bool isCustomer() const { return customer_; }
    // The file the video mode plays for a visible size.
    static const char* videoFor(float visibleWidth, float visibleHeight);

private:
    void playVideo();
    void toLogin();

    bool customer_ = false;
    bool leaving_ = false;
};

} // namespace QM
