#include "host/desktop/AutoPlayer.h"

#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/ui/Widget.h"

#include <vector>

namespace velmora::desktop {

namespace {

// A touch id of its own, apart from the mouse (0) and the UI scripts.
constexpr int kTouchId = 7;

bool shown(const char* name)
{
    return engine::UiFinder::findVisible(name) != nullptr;
}

// A button that is visible and takes touches.
bool pressable(const char* name)
{
    auto* widget = dynamic_cast<engine::ui::Widget*>(engine::UiFinder::findVisible(name));
    return widget != nullptr && widget->isEnabled();
}

} // namespace

AutoPlayer::~AutoPlayer()
{
    stop();
}

void AutoPlayer::start()
{
    if (listener_ != 0) {
        return;
    }
    listener_ = engine::FrameLoop::shared().addFrameListener([this](float dt) { frame(dt); });
}

void AutoPlayer::stop()
{
    if (listener_ != 0) {
        engine::FrameLoop::shared().removeFrameListener(listener_);
        listener_ = 0;
    }
    runner_.reset();
}

std::string AutoPlayer::Move::describe() const
{
    if (step) {
        return step->describe();
    }
    return node != nullptr ? "touch " + node->getName() + " of " +
                                 (node->getParent() != nullptr ? node->getParent()->getName() : std::string())
                           : std::string();
}

AutoPlayer::Move AutoPlayer::nextMove(bool chiFound)
{
    Move move;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr || engine::Director::getInstance()->isInTransition() || scene->getName() != "GameTableUI") {
        return move;
    }
    auto click = [&move](const char* name) {
        move.step = std::make_unique<engine::UiStep>(engine::UiStep::click(name));
        return std::move(move);
    };
    // The final tally is the person's (or the script's) to close.
    if (shown("GameResultFinish")) {
        return move;
    }
    // The deal's questions are declined (before the round result's confirm: the dialog has one of that name too).
    if (shown("HeiPaiDialog")) {
        return pressable("btnCancel") ? click("btnCancel") : std::move(move);
    }
    if (pressable("btnConfirm")) {
        return click("btnConfirm"); // a round's result
    }
    if (pressable("btnBaoJing1")) {
        return click("btnBaoJing1");
    }
    // An open chi list: the first way of its deepest open level.
    if (engine::Node* lists = engine::UiFinder::findVisible("WantEatCardList")) {
        for (const char* panel : {"ComparePanel2", "ComparePanel1", "EatCardPanel"}) {
            engine::Node* level = lists->findChildByName(panel);
            if (level == nullptr || !level->isVisibleInTree()) {
                continue;
            }
            for (const auto& child : level->getChildren()) {
                if (child->getName() == "btnItem" && child->isVisible()) {
                    move.node = child.get();
                    return move;
                }
            }
        }
    }
    if (shown("OperatePanel")) {
        for (const char* name : {"btnHu", "btnPeng", "btnChi", "btnGuo"}) {
            // A chi that opened no list (the hand has no way to make it) is passed the next time.
            if (pressable(name) && (chiFound || std::string(name) != "btnChi")) {
                return click(name);
            }
        }
    }
    // The player's turn: a card of the hand above the play line.
    if (shown("OutCardAnimate") && shown("HandCard")) {
        move.step = std::make_unique<engine::UiStep>(engine::UiStep::drag("HandCard", 0, 320));
    }
    return move;
}

void AutoPlayer::touch(engine::Node* node)
{
    touchAt_ = engine::UiFinder::centreOf(node);
    touchDown_ = true;
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouchBegan(kTouchId, touchAt_);
}

void AutoPlayer::frame(float dt)
{
    if (touchDown_) {
        touchDown_ = false;
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouchEnded(kTouchId, touchAt_);
        sinceLook_ = 0;
        return;
    }
    if (runner_) {
        if (runner_->tick() == engine::UiScriptRunner::Status::Running) {
            return;
        }
        if (runner_->status() == engine::UiScriptRunner::Status::Failed) {
            QM::QMLog::logInfo("autoplay: %s", runner_->failure().c_str());
        }
        runner_.reset();
        sinceLook_ = 0;
    }
    sinceLook_ += dt;
    if (sinceLook_ < kLookInterval) {
        return;
    }
    sinceLook_ = 0;
    // A chi pressed at the last look that opened no list has no way to be made.
    const bool chiFound =
        lastMove_.find("btnChi") == std::string::npos || engine::UiFinder::findVisible("WantEatCardList") != nullptr;
    Move move = nextMove(chiFound);
    if (!move.step && move.node == nullptr) {
        return;
    }
    lastMove_ = move.describe();
    ++moves_;
    QM::QMLog::logDebug("autoplay: %s", lastMove_.c_str());
    if (move.node != nullptr) {
        touch(move.node);
        return;
    }
    engine::UiScriptRunner::Options options;
    options.defaultTimeout = 2.0;
    runner_ = std::make_unique<engine::UiScriptRunner>(std::vector<engine::UiStep>{*move.step}, options);
}

} // namespace velmora::desktop
