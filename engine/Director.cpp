/*
 * Runs the scene life cycle and turns the running scene into frames. The frame loop calls
 * drawScene, which applies a queued scene, steps a transition, rebuilds the draw list if the scene
 * revision moved, presents it and then serves queued screen captures. Scene changes requested
 * while a scene runs wait in next_ until a frame or a draw list request picks them up. Two
 * revision numbers tie it together: the one the list was built at and the one last presented.
 */
#include "engine/Director.h"

#include <cmath>

#include "base/QMLog.h"
#include "engine/ActionManager.h"
#include "engine/AnimatedSprite.h"
#include "engine/Animation.h"
#include "engine/BitmapFont.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextInput.h"
#include "engine/TextureCache.h"
#include "engine/Transition.h"

namespace engine {

Director* Director::getInstance()
{
    // Never destroyed: nodes held by process-wide singletons may be released at exit and still reach the dispatcher.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : actions_(std::make_unique<ActionManager>()), events_(std::make_unique<EventDispatcher>()),
      textures_(std::make_unique<TextureCache>()), frames_(std::make_unique<SpriteFrameCache>()),
      animations_(std::make_unique<AnimationCache>()), textInput_(std::make_unique<TextInput>())
{
    // Registered after the members are made, because the listener uses them. It may capture this
    // because the instance is never destroyed.
    frameListener_ = FrameLoop::shared().addFrameListener([this](float dt) { drawScene(dt); });
    ensureHooks();
}

void Director::ensureHooks()
{
    Scheduler& scheduler = FrameLoop::shared().scheduler();
    // The timer can have been removed from the scheduler since it was made, and then running
    // actions would stand still. Checking on every frame brings it back without ever adding a
    // second one.
    if (actionTimer_ == 0 || !scheduler.isScheduled(actionTimer_)) {
        actionTimer_ = scheduler.scheduleEveryFrame([this](float dt) { actions_->update(dt); }, this);
    }
}

Scheduler* Director::getScheduler() const
{
    return &FrameLoop::shared().scheduler();
}

void Director::setBackend(std::unique_ptr<Backend> backend)
{
    textInput_->setBackend(nullptr); // the old backend goes first, and with it its input method
    backend_ = std::move(backend);
    textInput_->setBackend(backend_.get());
    // Forgets what the old backend was shown, so a list already built is reported as changed to
    // the new one.
    presentedRevision_ = 0;
}

void Director::updateVisibleSize()
{
    // Fixed width: the design width stays, the height follows the window's proportions.
    if (frame_.width <= 0 || frame_.height <= 0 || design_.width <= 0) {
        visible_ = design_;
        return;
    }
    // With a design width of 1280 and a window of 1920 by 1080, the visible height is 1280 * 1080
    // / 1920 = 720.
    visible_ = Size(design_.width, design_.width * frame_.height / frame_.width);
    Node::markSceneChanged();
}

void Director::setFrameSize(float width, float height)
{
    frame_ = Size(width, height);
    updateVisibleSize();
}

void Director::setDesignResolutionSize(float width, float height)
{
    design_ = Size(width, height);
    updateVisibleSize();
}

// Scenes -----------------------------------------------------------------------------------------------------------

void Director::runWithScene(const Ptr<Scene>& scene)
{
    ensureHooks();
    if (!scene) {
        return;
    }
    // Only the first scene is entered at once; with one already running the new scene is queued
    // like any other replacement.
    if (running_) {
        replaceScene(scene);
        return;
    }
    next_ = scene;
    setNextScene();
}

void Director::replaceScene(const Ptr<Scene>& scene)
{
    if (scene) {
        // Just one scene can wait: a second call before the change is applied replaces the first,
        // and null leaves the queue as it is.
        next_ = scene;
    }
}

bool Director::isInTransition() const
{
    return dynamic_cast<TransitionScene*>(running_.get()) != nullptr;
}

void Director::setNextScene()
{
    // The queue is emptied before any scene hook runs, so a replaceScene() made inside a hook is
    // kept for a later change and not wiped out here.
    Ptr<Scene> next = std::move(next_);
    next_.reset();
    if (!next) {
        return;
    }
    // A transition still running ends at once: only one change at a time.
    if (auto transition = std::dynamic_pointer_cast<TransitionScene>(running_)) {
        transition->finishNow();
        completeTransition(transition);
    }
    Node::markSceneChanged();
    if (auto transition = std::dynamic_pointer_cast<TransitionScene>(next)) {
        // The transition must receive the outgoing scene before running_ is overwritten with the
        // transition itself.
        transition->start(running_);
        running_ = transition;
        // Neither scene gets touches while the transition runs; completeTransition() sets the root
        // and lifts the block again.
        events_->setRoot(nullptr);
        events_->setTouchesBlocked(true);
        transition->onEnter();
        return;
    }
    // In a direct change the old scene exits and is cleaned up completely before the new one
    // enters.
    Ptr<Scene> old = std::move(running_);
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    running_ = next;
    events_->setTouchesBlocked(false);
    events_->setRoot(running_.get());
    running_->onEnter();
    running_->onEnterTransitionDidFinish();
    // `old` is released here, after the new scene is in place.
}

void Director::completeTransition(const Ptr<TransitionScene>& transition)
{
    // Both scenes are held here so that they outlive the transition's own exit and cleanup. Only
    // the closing hooks follow: the outgoing scene exits, and the incoming one is told that the
    // transition finished.
    Ptr<Scene> in = transition->getInScene();
    Ptr<Scene> out = transition->getOutScene();
    if (out) {
        out->onExit();
        out->cleanup();
    }
    transition->onExit();
    transition->cleanup();
    running_ = in;
    events_->setTouchesBlocked(false);
    events_->setRoot(running_.get());
    Node::markSceneChanged();
    if (running_) {
        running_->onEnterTransitionDidFinish();
    }
}

// Frames -----------------------------------------------------------------------------------------------------------

void Director::pause()
{
    FrameLoop::shared().pause();
}

void Director::resume()
{
    FrameLoop::shared().resume();
}

bool Director::isPaused() const
{
    return FrameLoop::shared().paused();
}

void Director::end()
{
    ending_ = true;
    FrameLoop::shared().stop();
}

void Director::drawScene(float dt)
{
    ensureHooks();
    // A transition that starts on this frame first moves on the next one, so it lasts exactly its duration.
    auto wasRunning = std::dynamic_pointer_cast<TransitionScene>(running_);
    if (next_) {
        setNextScene();
    }
    if (auto transition = std::dynamic_pointer_cast<TransitionScene>(running_);
        transition && transition == wasRunning) {
        if (transition->step(dt)) {
            completeTransition(transition);
        }
    }
    rebuildIfChanged();
    if (backend_) {
        // The backend is called on every frame, even for an unchanged picture; the comparison only
        // sets the flag.
        const bool changed = presentedRevision_ != builtRevision_;
        presentedRevision_ = builtRevision_;
        backend_->present(list_, changed);
    }
    if (!captures_.empty()) {
        // The queue is moved out first, so a capture requested from a callback waits for the next
        // frame instead of changing the list being walked.
        auto captures = std::move(captures_);
        captures_.clear();
        for (auto& capture : captures) {
            std::string full;
            const bool ok = saveScreenshot(capture.fileName, &full);
            if (capture.callback) {
                capture.callback(ok, full);
            }
        }
    }
}

void Director::rebuildIfChanged()
{
    // An unchanged revision means the list still matches the scene, so a still picture costs no
    // traversal. With no running scene the list is left empty.
    const std::uint64_t revision = Node::sceneRevision();
    if (revision == builtRevision_) {
        return;
    }
    list_.clear();
    if (running_) {
        DrawListBuilder builder(list_);
        running_->visit(builder, VisitState{});
    }
    // Building may mark the scene changed (labels laying out); the list reflects everything up to now.
    builtRevision_ = Node::sceneRevision();
    ++builds_;
}

const DrawList& Director::getDrawList()
{
    // A queued scene is applied right here, with its hooks, so a caller outside the frame loop
    // sees the new scene without waiting for a frame.
    if (next_) {
        setNextScene();
    }
    rebuildIfChanged();
    return list_;
}

Image Director::renderFrame()
{
    const DrawList& list = getDrawList();
    const int w = static_cast<int>(std::lround(frame_.width));
    const int h = static_cast<int>(std::lround(frame_.height));
    // The picture starts opaque black at the window's pixel size, rounded to whole pixels. The
    // software renderer steps in when there is no backend or the backend declines.
    Image image(w, h, {0, 0, 0, 255});
    if (!backend_ || !backend_->renderToImage(list, image, getContentScale())) {
        SoftwareRenderer::render(list, image, getContentScale());
    }
    return image;
}

bool Director::saveScreenshot(const std::string& path, std::string* fullPath)
{
    std::string full = path;
    // A relative "shots/a.png" with the writable folder "/data" becomes "/data/shots/a.png", while
    // an absolute path is used as given. Without a writable folder the call fails before fullPath
    // is set; an empty path sets it to empty and then fails.
    if (!path.empty() && path[0] != '/') {
        const std::string folder = FileUtils::shared().writablePath();
        if (folder.empty()) {
            return false;
        }
        full = folder + "/" + path;
    }
    if (fullPath != nullptr) {
        *fullPath = full;
    }
    if (full.empty()) {
        return false;
    }
    const bool ok = renderFrame().savePng(full);
    if (!ok) {
        QM::QMLog::logWarning("engine: screenshot could not be written");
    }
    return ok;
}

void Director::captureScreen(std::function<void(bool, const std::string&)> callback, const std::string& fileName)
{
    // Nothing is drawn yet: the capture is taken at the end of the next drawScene(), after the
    // frame was presented.
    captures_.push_back({std::move(callback), fileName});
}

// Reset ------------------------------------------------------------------------------------------------------------

void Director::reset()
{
    // Dropped first, so that the waiting scene is never entered. The running scene then exits
    // while the actions, events and caches its hooks may use are still in place.
    next_.reset();
    if (running_) {
        Ptr<Scene> old = std::move(running_);
        // An unfinished transition still has two scenes; both are taken down here, and the
        // transition itself follows below.
        if (auto transition = std::dynamic_pointer_cast<TransitionScene>(old)) {
            if (transition->getOutScene()) {
                transition->getOutScene()->onExit();
                transition->getOutScene()->cleanup();
            }
            if (transition->getInScene()) {
                transition->getInScene()->onExit();
                transition->getInScene()->cleanup();
            }
        }
        old->onExit();
        old->cleanup();
    }
    events_->setRoot(nullptr);
    events_->setTouchesBlocked(false);
    actions_->removeAllActions();
    events_->removeAllEventListeners();
    if (TextInputClient* client = textInput_->client()) {
        textInput_->detach(client);
    }
    animations_->removeAll();
    AnimatedSprite::unloadAll();
    // Cached fonts hold their pictures, so they are released along with the texture cache.
    BitmapFont::purge();
    frames_->removeAll();
    textures_->removeAllTextures();
    // Text input lets go of the backend before it is destroyed, in the same order as in
    // setBackend().
    textInput_->setBackend(nullptr);
    backend_.reset();
    captures_.clear();
    frame_ = Size(kDesignWidth, kDesignHeight);
    design_ = Size(kDesignWidth, kDesignHeight);
    visible_ = design_;
    ending_ = false;
    list_.clear();
    // Together with the change marked at the end, this makes the next frame build a new list
    // instead of keeping the cleared one.
    builtRevision_ = 0;
    presentedRevision_ = 0;
    FrameLoop::shared().resume();
    ensureHooks();
    Node::markSceneChanged();
}

} // namespace engine
