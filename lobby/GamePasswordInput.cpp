/*
 * Collects a password in an edit box made from the scene's text field and hands it to the enter
 * callable. init builds the dialog and wires its two buttons. Both buttons end in close(), the
 * enter button after checking the text, and closing_ makes further presses do nothing once the
 * dialog has begun to go.
 */
#include "lobby/GamePasswordInput.h"

#include "base/QMLog.h"
#include "common/ui/GamePromptLayer.h"
#include "engine/Director.h"
#include "engine/SceneReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "lobby/LobbyWidgets.h"

namespace QM {

engine::Ptr<GamePasswordInput> GamePasswordInput::create()
{
    return engine::makeInit<GamePasswordInput>();
}

bool GamePasswordInput::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    // The dialog's position is its centre: the layer (the size of the screen) is placed by its anchor.
    setIgnoreAnchorPointForPosition(false);
    const engine::Size size = getLayerSize();
    addChild(makeShade(kShadeOpacity));
    engine::Ptr<engine::Node> root = engine::SceneReader::load(kSceneFile);
    if (!root) {
        QMLog::logError("GamePasswordInput: %s cannot be loaded", kSceneFile);
        return false;
    }
    root->setPosition(size.width / 2, size.height / 2);
    addChild(root, 2);
    // A plain pointer is enough, since the node is now a child of this layer. close() needs it to
    // scale the dialog while the layer itself is what gets removed.
    dialog_ = root.get();
    auto* close = getChild<engine::ui::Button>("Button_close");
    auto* enter = getChild<engine::ui::Button>("Button_enter");
    auto* field = getChild<engine::ui::TextField>("TextField_password");
    if (close == nullptr || enter == nullptr || field == nullptr) {
        QMLog::logError("GamePasswordInput: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    box_ = QMEditBox::createEditBox(field, this);
    box_->setPasswordEnabled(true);
    field->setVisible(false);
    addPressFeedback(close, [this](engine::ui::Widget*) { this->close(); });
    addPressFeedback(enter, [this](engine::ui::Widget*) { onEnterPressed(); });
    return true;
}

void GamePasswordInput::onEnterPressed()
{
    if (closing_) {
        return;
    }
    const std::string password = box_->getString();
    if (password.empty()) {
        if (auto prompt = GamePromptLayer::create()) {
            prompt->showPrompt(kEmptyText);
        }
        return;
    }
    if (!enter_) {
        return;
    }
    // A copy: the callable may open another dialog that replaces this one's.
    std::function<void(const std::string&)> enter = enter_;
    // Closing comes first, so closing_ is already set while the callable runs and another press
    // cannot hand the password over twice.
    close();
    enter(password);
}

void GamePasswordInput::close()
{
    if (closing_) {
        return;
    }
    // Nothing in this class resets the flag, so a dialog serves for one use.
    closing_ = true;
    scaleOutAndRemove(dialog_, this, kCloseSeconds, kCloseScale);
}

} // namespace QM
