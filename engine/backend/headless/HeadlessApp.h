#pragma once
// A headless engine for tests and tools: the director on the headless backend, the process frame loop on a manual
// clock, and helpers that press, drag, type and step frames.
//
//   engine::HeadlessApp app;                       // fresh director, 1280 × 800, manual clock
//   auto scene = engine::Scene::create();
//   scene->addChild(myLayer);
//   app.director().runWithScene(scene);
//   app.tap(myLayer->findChildByName("Button_sure"));  // press and release on the widget's centre
//   app.runFor(0.3);                               // exactly 18 frames of 1/60 s
//
// Construction resets the director and clears the process scheduler; destruction resets them again and puts the
// frame loop back on the wall clock. One HeadlessApp at a time.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Director.h"
#include "engine/EventListener.h"
#include "engine/FrameLoop.h"
#include "engine/Geometry.h"
#include "engine/TextInput.h"

namespace engine {

class HeadlessBackend;
class Node;

class HeadlessApp
{
public:
    explicit HeadlessApp(Size frameSize = {Director::kDesignWidth, Director::kDesignHeight});
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    Director& director() { return *Director::getInstance(); }
    FrameLoop& loop() { return FrameLoop::shared(); }
    ManualClock& clock() { return *clock_; }
    HeadlessBackend& backend();

    void runFrame() { loop().runFrame(); }
    void runFrames(int count) { loop().runFrames(count); }
    void runFor(double seconds) { loop().runFor(seconds); }

    // Touches in design coordinates (origin bottom left).
    void touchDown(const Vec2& point, int id = 0);
    void touchMove(const Vec2& point, int id = 0);
    void touchUp(const Vec2& point, int id = 0);
    void touchCancel(int id = 0);
    void tap(const Vec2& point, int id = 0);
    // The centre of a node's content rectangle on screen.
    static Vec2 centreOf(const Node* node);
    // Taps the centre of the node; false (nothing pressed) when the node is none.
    bool tap(const Node* node);
    // Drags from one point to another in `steps` moves.
    void drag(const Vec2& from, const Vec2& to, int steps = 8, int id = 0);

    void pressKey(KeyCode key);
    void typeText(const std::string& utf8);
    void pressReturn();
    void pressBackspace();
    // An editing key as the window's keyboard gives it (`shift` held for the caret moves). True when it did
    // something.
    bool pressEditKey(EditKey key, bool shift = false);
    // The input method's pre-edit text (`cursor` in characters; the empty text ends the composition), then what it
    // commits goes through typeText().
    void compose(const std::string& utf8, std::size_t cursor);
    void compose(const std::string& utf8);
    // The mouse wheel over a point, in notches (y > 0: away from the user).
    void scrollWheel(const Vec2& point, float dx, float dy);
    Clipboard& clipboard() { return director().getTextInput()->clipboard(); }

    bool screenshot(const std::string& path);

private:
    ManualClock* clock_ = nullptr;
};

} // namespace engine
