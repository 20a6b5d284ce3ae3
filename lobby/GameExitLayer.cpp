/*
 * Asks whether to quit, switch accounts or stay, and carries out the answer. init adds a shade and
 * the dialog and wires one button to each of three handlers. callBackYes takes the engine down and
 * ends the process through a replaceable handler, backLogin closes the platform session and swaps
 * the scene, and callBackNo just closes the dialog.
 */
#include "lobby/GameExitLayer.h"

#include "base/QMLog.h"
#include "common/audio/QMAudioEngine.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "lobby/GameMenu.h"
#include "lobby/LobbyWidgets.h"
#include "platform/QMPlatformLogic.h"

#include <cstdlib>

namespace QM {

namespace {

// A static inside the function is built on first use, so setting the handler does not depend on
// the order in which globals are built.
std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void GameExitLayer::setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

engine::Ptr<GameExitLayer> GameExitLayer::create()
{
    return engine::makeInit<GameExitLayer>();
}

bool GameExitLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    auto shade = makeShade(kShadeOpacity);
    addChild(shade);
    shade_ = shade.get();
    engine::Node* root = CsbNode(kSceneFile);
    auto* exit = getChild<engine::ui::Button>("Button_exit");
    auto* exchange = getChild<engine::ui::Button>("Button_exchange");
    auto* close = getChild<engine::ui::Button>("Button_close");
    dialog_ = getChild("Panel_Exit");
    if (root == nullptr || exit == nullptr || exchange == nullptr || close == nullptr || dialog_ == nullptr) {
        QMLog::logError("GameExitLayer: %s is missing or lacks one of its widgets", kSceneFile);
        return false;
    }
    addPressFeedback(exit, [this](engine::ui::Widget*) { callBackYes(); });
    addPressFeedback(exchange, [this](engine::ui::Widget*) { backLogin(); });
    addPressFeedback(close, [this](engine::ui::Widget*) { callBackNo(); });
    return true;
}

void GameExitLayer::callBackYes()
{
    engine::Director* director = engine::Director::getInstance();
    // The caches are reached through the director, so they are emptied before end() is called on
    // it. The handler comes last because std::exit does not return.
    director->getSpriteFrameCache()->removeUnusedSpriteFrames();
    director->getAnimationCache()->removeAll();
    QMAudioEngine::destroyInstance();
    director->end();
    QMLog::logInfo("GameExitLayer: the player quits");
    if (quitHandler()) {
        quitHandler()();
    } else {
        std::exit(0);
    }
}

void GameExitLayer::callBackNo()
{
    // A second call during the closing animation would start it again, so it is ignored.
    if (closing_) {
        return;
    }
    closing_ = true;
    if (shade_ != nullptr) {
        shade_->removeFromParent();
        shade_ = nullptr;
    }
    scaleOutAndRemove(dialog_, this, kCloseSeconds, 0.0f);
}

void GameExitLayer::backLogin()
{
    QMPlatformLogic::getInstance()->close();
    engine::Director::getInstance()->replaceScene(GameMenu::createScene());
}

} // namespace QM
