/*
 * Scrolls queued texts across a picture, one timer step at a time. postMessage queues a text and
 * starts the timer; a step either moves the label left or hands over to takeNext, which loads the
 * next text or, with nothing queued, clears the label and stops the timer. init must succeed
 * before a text is posted or the label is touched, since it creates the label.
 */
#include "lobby/GameNotice.h"

#include "common/ui/QMUiColors.h"
#include "engine/ClippingNode.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

namespace QM {

namespace {

constexpr const char* kTimer = "GameNotice.step";

} // namespace

engine::Ptr<GameNotice> GameNotice::createGameNotice(const std::string& background)
{
    auto notice = std::make_shared<GameNotice>();
    return notice->init(background) ? notice : nullptr;
}

bool GameNotice::init(const std::string& background)
{
    if (!QMLayer::init()) {
        return false;
    }
    auto picture = engine::Sprite::create(background);
    // A second sprite of the same picture, because the first is drawn as the background while this
    // one shapes the clip.
    auto stencil = engine::Sprite::create(background);
    if (!picture || !stencil) {
        return false;
    }
    size_ = picture->getContentSize();
    setContentSize(size_);
    picture->setAnchorPoint({0, 0});
    addChild(picture);
    stencil->setAnchorPoint({0, 0});
    auto clip = engine::ClippingNode::create(stencil);
    addChild(clip, 1);
    label_ = engine::Label::createWithSystemFont("", "", kFontSize);
    label_->setColor(colorGold);
    label_->setAnchorPoint({0.5f, 0.5f});
    label_->setPosition(size_.width, size_.height / 2);
    clip->addChild(label_);
    return true;
}

const std::string& GameNotice::currentText() const
{
    return label_->getString();
}

void GameNotice::setNoticTextColor(const engine::Color3B& color)
{
    label_->setColor(color);
}

void GameNotice::setTextFontSize(float size)
{
    label_->setSystemFontSize(size);
}

void GameNotice::postMessage(const std::string& text, int repeat)
{
    queue_.emplace_back(repeat, text);
    start();
}

void GameNotice::start()
{
    if (running_) {
        return;
    }
    running_ = true;
    schedule([this](float dt) { step(dt); }, kStepSeconds, kTimer);
}

void GameNotice::stop()
{
    running_ = false;
    unschedule(kTimer);
}

void GameNotice::step(float /*dt*/)
{
    const float x = label_->getPositionX();
    // With a label 100 wide on a bar 400 wide, x starts at 450 and falls by 2 until it reaches
    // -48, where the next text is taken. An empty label skips the scrolling, so the first step
    // after a start takes a text at once.
    if (!label_->getString().empty() && x > -(labelWidth_ / 2) + kStepPoints) {
        label_->setPositionX(x - kStepPoints);
        return;
    }
    takeNext();
}

void GameNotice::takeNext()
{
    if (queue_.empty()) {
        label_->setString("");
        // Stopping comes before the callback, so a postMessage made inside it finds running_ false
        // and schedules the timer again.
        stop();
        if (empty_) {
            // A copy: the callback may set another one.
            std::function<void()> callback = empty_;
            callback();
        }
        return;
    }
    auto [repeat, text] = queue_.front();
    queue_.pop_front();
    label_->setString(text);
    labelWidth_ = label_->getContentSize().width;
    label_->setPositionX(size_.width + labelWidth_ / 2);
    if (repeat >= 1) {
        // The repeat goes to the back of the queue: A with repeat 1 and B with repeat 0 are shown
        // as A, B, A.
        queue_.emplace_back(repeat - 1, text);
    }
}

} // namespace QM
