/*
 * Runs the engine without a window and feeds it scripted input. The constructor puts a manual
 * clock, a headless backend and a frame size into the shared FrameLoop and Director, and the
 * destructor resets them. Because that state is process-wide, two of these objects must not
 * overlap. Input methods call the event dispatcher or the text input directly, and none of them
 * advances the clock itself.
 */
#include "engine/backend/headless/HeadlessApp.h"

#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/Utf8.h"
#include "engine/backend/headless/HeadlessBackend.h"

namespace engine {

HeadlessApp::HeadlessApp(Size frameSize)
{
    // The director is reset before the new clock and backend go in, so the setup starts from a
    // cleared director.
    FrameLoop::shared().resume();
    Director::getInstance()->reset();
    clock_ = &FrameLoop::shared().useManualClock();
    FrameLoop::shared().setFrameInterval(1.0 / 60.0);
    Director::getInstance()->setBackend(std::make_unique<HeadlessBackend>());
    Director::getInstance()->setFrameSize(frameSize.width, frameSize.height);
}

HeadlessApp::~HeadlessApp()
{
    // This first reset still runs with the manual clock installed; the second follows its removal
    // from the loop.
    Director::getInstance()->reset();
    FrameLoop::shared().setClock(nullptr);
    Director::getInstance()->reset();
}

HeadlessBackend& HeadlessApp::backend()
{
    // The cast is unchecked, so it holds only while the constructor's backend, or another
    // HeadlessBackend, is installed.
    return *static_cast<HeadlessBackend*>(director().getBackend());
}

void HeadlessApp::touchDown(const Vec2& point, int id)
{
    director().getEventDispatcher()->dispatchTouchBegan(id, point);
}

void HeadlessApp::touchMove(const Vec2& point, int id)
{
    director().getEventDispatcher()->dispatchTouchMoved(id, point);
}

void HeadlessApp::touchUp(const Vec2& point, int id)
{
    director().getEventDispatcher()->dispatchTouchEnded(id, point);
}

void HeadlessApp::touchCancel(int id)
{
    director().getEventDispatcher()->dispatchTouchCancelled(id);
}

void HeadlessApp::tap(const Vec2& point, int id)
{
    touchDown(point, id);
    touchUp(point, id);
}

Vec2 HeadlessApp::centreOf(const Node* node)
{
    if (node == nullptr) {
        return {};
    }
    // The centre is taken in the node's own space, then converted: a 100x40 node starts from (50,
    // 20).
    const Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

bool HeadlessApp::tap(const Node* node)
{
    if (node == nullptr) {
        return false;
    }
    tap(centreOf(node));
    // True means the tap was sent, not that anything reacted to it.
    return true;
}

void HeadlessApp::drag(const Vec2& from, const Vec2& to, int steps, int id)
{
    touchDown(from, id);
    // At least one step avoids a division by zero and still sends a move to the end point. From
    // (0, 0) to (100, 0) in 4 steps, the moves go to x = 25, 50, 75 and 100.
    const int n = steps < 1 ? 1 : steps;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / n;
        touchMove(from + (to - from) * t, id);
    }
    touchUp(to, id);
}

void HeadlessApp::pressKey(KeyCode key)
{
    director().getEventDispatcher()->dispatchKey(key, true);
    director().getEventDispatcher()->dispatchKey(key, false);
}

void HeadlessApp::typeText(const std::string& utf8)
{
    director().getTextInput()->insertText(utf8);
}

void HeadlessApp::pressReturn()
{
    director().getTextInput()->returnPressed();
}

void HeadlessApp::pressBackspace()
{
    director().getTextInput()->deleteBackward();
}

bool HeadlessApp::pressEditKey(EditKey key, bool shift)
{
    return director().getTextInput()->editKey(key, shift);
}

void HeadlessApp::compose(const std::string& utf8, std::size_t cursor)
{
    director().getTextInput()->setComposition(utf8, cursor);
}

void HeadlessApp::compose(const std::string& utf8)
{
    // The cursor counts characters, not bytes, so it lands at the end: a two-byte "é" gives 1.
    compose(utf8, utf8::count(utf8));
}

void HeadlessApp::scrollWheel(const Vec2& point, float dx, float dy)
{
    director().getEventDispatcher()->dispatchMouseScroll(point, {dx, dy});
}

bool HeadlessApp::screenshot(const std::string& path)
{
    return director().saveScreenshot(path);
}

} // namespace engine
