#pragma once
// GameNotice: the scrolling notice bar (a marquee) of the lobby.
//
// Built on a background picture, which is also the clipping stencil: the label (font size 26, gold (255, 215, 72))
// runs from just beyond the right edge of the background (x = background width + label width / 2, the label's
// centre) to the left, 2 points every 0.01 s, until it has left the left edge (x no longer greater than
// -label width / 2 + 2); then the next item of the queue is taken.
//
// The label is placed by its centre. With its left edge at that x, as a left anchor would put it, the text would be
// cut off at half its width on the way out and start half its width away from the edge; by its centre it enters at
// the right edge and leaves whole at the left, in the same number of steps.
//
// Queue: postMessage(text, repeat) appends (repeat, text) and starts the marquee. Taking the next item: when the
// queue is empty the marquee stops and the empty-queue callback runs; otherwise the front text becomes the label,
// the label goes back beyond the right edge, the item is removed and, when its repeat count was 1 or more, appended
// again with the count lowered by one (an item posted with repeat n is shown n + 1 times).
//
// Thread safety: UI thread only.

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "common/ui/QMLayer.h"
#include "engine/Color.h"

namespace engine {
class Label;
}

namespace QM {

class GameNotice : public QMLayer
{
public:
    static constexpr float kFontSize = 26.0f;
    static constexpr float kStepSeconds = 0.01f;
    static constexpr float kStepPoints = 2.0f;

    // None when the background picture does not exist.
    static engine::Ptr<GameNotice> createGameNotice(const std::string& background);
    bool init(const std::string& background);
    using QMLayer::init;

    void postMessage(const std::string& text, int repeat);
    // Runs when the queue is empty (the lobby hides the bar).
    void setCallBack(std::function<void()> callback) { empty_ = std::move(callback); }
    void start();
    void stop();
    bool isRunning() const { return running_; }
    void setNoticTextColor(const engine::Color3B& color);
    void setTextFontSize(float size);

    // What is shown and waiting, for tests.
    const std::string& currentText() const;
    std::size_t queued() const { return queue_.size(); }
    engine::Label* label() const { return label_.get(); }
    const engine::Size& backgroundSize() const { return size_; }

private:
    void step(float dt);
    void takeNext();

    engine::Size size_;
    engine::Ptr<engine::Label> label_;
    float labelWidth_ = 0;
    bool running_ = false;
    std::deque<std::pair<int, std::string>> queue_;
    std::function<void()> empty_;
};

} // namespace QM
