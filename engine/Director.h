#pragma once
// The director: the running scene, scene replacement and transitions, the design resolution, the frame step that
// builds the draw list, screen capture, and the engine's services (actions, events, caches, text input).
//
// Design resolution (fixed width): the design is 1280 × 800 and its width is kept; the visible height follows the
// window's shape (visible size = 1280 × 1280·H/W for a W × H window). All node coordinates are design points.
//
// Frames: the director runs on the process frame loop (engine::FrameLoop::shared()). Each frame the scheduler runs
// the timed callbacks and the actions; then the director switches to a scene asked for by replaceScene() (switches
// happen between frames, never under a touch handler of the old scene), steps a running transition, rebuilds the
// draw list when anything changed, and hands it to the backend. pause()/resume() stop and restart the frames
// (the host's background and foreground).
//
// Ownership: the director holds the running scene (and during a transition both scenes). A replaced scene is
// cleaned up (its actions and callbacks stopped) and released.
//
// Thread safety: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/DrawList.h"
#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Ptr.h"
#include "engine/Scheduler.h"

namespace engine {

class ActionManager;
class AnimationCache;
class EventDispatcher;
class Scene;
class SpriteFrameCache;
class TextInput;
class TextureCache;
class TransitionScene;

class Director
{
public:
    static constexpr float kDesignWidth = 1280.0f;
    static constexpr float kDesignHeight = 800.0f;

    static Director* getInstance();

    // Backend --------------------------------------------------------------------------------------------------
    void setBackend(std::unique_ptr<Backend> backend);
    Backend* getBackend() const { return backend_.get(); }

    // Sizes ----------------------------------------------------------------------------------------------------
    // The window (or offscreen picture) size in pixels; default 1280 × 800.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frame_; }
    void setDesignResolutionSize(float width, float height);
    Size getDesignResolutionSize() const { return design_; }
    Size getVisibleSize() const { return visible_; }
    Size getWinSize() const { return visible_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    // Pixels per design point.
    float getContentScale() const { return frame_.width / design_.width; }

    // Scenes ---------------------------------------------------------------------------------------------------
    // The first scene, shown at once.
    void runWithScene(const Ptr<Scene>& scene);
    // Shows `scene` from the next frame on (a transition scene animates the change).
    void replaceScene(const Ptr<Scene>& scene);
    // The scene being shown (during a transition, the transition).
    Scene* getRunningScene() const { return running_.get(); }
    // The scene that replaceScene asked for and the next frame shows (null when none waits).
    Scene* getNextScene() const { return next_.get(); }
    bool isInTransition() const;

    // Frames ---------------------------------------------------------------------------------------------------
    void pause();
    void resume();
    bool isPaused() const;
    // Asks the main loop to end (the window closes).
    void end();
    bool isEnding() const { return ending_; }

    // Drawing --------------------------------------------------------------------------------------------------
    // The current picture as a draw list, rebuilt first when anything changed since the last build.
    const DrawList& getDrawList();
    // Number of times the draw list was built (idle frames do not build it).
    std::uint64_t drawListBuilds() const { return builds_; }
    // The current picture in pixels (frame size), drawn by the backend's renderer (the window's GL renderer reads back
    // its frame) or else the software renderer.
    Image renderFrame();
    // Writes the current picture as a PNG now. A relative path goes into the user's data folder. True on success.
    bool saveScreenshot(const std::string& path, std::string* fullPath = nullptr);
    // Captures the picture at the end of the next frame and calls back with (success, full path).
    void captureScreen(std::function<void(bool, const std::string&)> callback, const std::string& fileName);

    // Services -------------------------------------------------------------------------------------------------
    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const { return actions_.get(); }
    EventDispatcher* getEventDispatcher() const { return events_.get(); }
    TextureCache* getTextureCache() const { return textures_.get(); }
    SpriteFrameCache* getSpriteFrameCache() const { return frames_.get(); }
    AnimationCache* getAnimationCache() const { return animations_.get(); }
    TextInput* getTextInput() const { return textInput_.get(); }

    // One frame's work after the scheduler (called by the frame loop).
    void drawScene(float dt);

    // Takes everything down to a fresh start: the running scene (cleaned up), actions, listeners, caches, the
    // backend (none), sizes (1280 × 800). Tests call it between cases.
    void reset();

private:
    Director();
    void setNextScene();
    void completeTransition(const Ptr<TransitionScene>& transition);
    void ensureHooks();
    void updateVisibleSize();
    void rebuildIfChanged();

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<EventDispatcher> events_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<SpriteFrameCache> frames_;
    std::unique_ptr<AnimationCache> animations_;
    std::unique_ptr<TextInput> textInput_;

    Size frame_{kDesignWidth, kDesignHeight};
    Size design_{kDesignWidth, kDesignHeight};
    Size visible_{kDesignWidth, kDesignHeight};

    Ptr<Scene> running_;
    Ptr<Scene> next_;
    bool ending_ = false;

    DrawList list_;
    std::uint64_t builtRevision_ = 0;
    std::uint64_t builds_ = 0;
    std::uint64_t presentedRevision_ = 0;

    struct Capture
    {
        std::function<void(bool, const std::string&)> callback;
        std::string fileName;
    };
    std::vector<Capture> captures_;

    Scheduler::TimerId actionTimer_ = 0;
    std::uint64_t frameListener_ = 0;
};

} // namespace engine
