/*
 * Loads a dialog from its scene file, places it over the scene that is showing or coming in, and
 * reports the player's answer through one of two callbacks. init must have succeeded before the
 * other methods run, because they use the widget pointers it finds without testing them. A
 * finished touch goes from onButton to closePrompt, which sets closing_ and leaves the removal to
 * an action at the end of the closing scale. closing_ is not reset, so an instance can be closed
 * once.
 */
#include "common/ui/GamePromptLayer.h"

#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "common/ui/QMUiColors.h"
#include "common/ui/QMUiSound.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/Transition.h"

namespace QM {

using engine::ui::Widget;

engine::Ptr<GamePromptLayer> GamePromptLayer::create()
{
    return engine::makeInit<GamePromptLayer>();
}

bool GamePromptLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    engine::Node* root = CsbNode(kSceneFile);
    if (root == nullptr) {
        return false;
    }
    engine::Node* parent = getChild("Panel_Parent");
    text_ = getChild<engine::ui::Text>("Text_prompt");
    sure_ = getChild<engine::ui::Button>("Button_sure");
    sure2_ = getChild<engine::ui::Button>("Button_sure2");
    cancelButton_ = getChild<engine::ui::Button>("Button_cancel");
    panel_ = getChild("Panel_1");
    if (parent == nullptr || text_ == nullptr || sure_ == nullptr || sure2_ == nullptr || cancelButton_ == nullptr ||
        panel_ == nullptr) {
        QMLog::logError("GamePromptLayer: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    // The shade sits just below "Panel_Parent", under the dialog and over whatever the dialog covers.
    if (engine::Node* holder = parent->getParent()) {
        holder->addChild(engine::LayerColor::create({0, 0, 0, kShadeOpacity}), parent->getLocalZOrder() - 1);
    }
    panel_->runAction(engine::ScaleTo::create(kOpenSeconds, 1.0f));
    text_->setString("");
    sure_->setVisible(true);
    sure2_->setVisible(false);
    cancelButton_->setVisible(false);
    for (engine::ui::Button* button : {sure_, sure2_, cancelButton_}) {
        // The buttons are this dialog's children: raw `this` is safe in their callbacks.
        button->addTouchEventListener([this](Widget* sender, Widget::TouchEventType type) { onButton(sender, type); });
    }
    return true;
}

void GamePromptLayer::onButton(Widget* button, Widget::TouchEventType type)
{
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        button->setColor(colorPressed);
        break;
    case Widget::TouchEventType::CANCELED:
        button->setColor(colorReleased);
        break;
    case Widget::TouchEventType::ENDED: {
        button->setColor(colorReleased);
        // The tint is restored before this test, so a button let go during the closing scale does
        // not stay grey. Stopping here also keeps a second tap from running a callback again.
        if (closing_) {
            return;
        }
        // Copies: the callback may set new callbacks or show another prompt.
        std::function<void()> callback = button == cancelButton_ ? cancel_ : confirm_;
        // Closing starts before the callback runs, so the callback already sees isClosing() as
        // true. The removal waits for the closing action, not for this call.
        closePrompt();
        if (callback) {
            callback();
        }
        break;
    }
    case Widget::TouchEventType::MOVED:
        break;
    }
}

bool GamePromptLayer::showPrompt(const std::string& text)
{
    engine::Director* director = engine::Director::getInstance();
    // A scene asked for but not yet shown, or one in a transition, is the one that is coming in: the prompt belongs
    // to it (a prompt put on the outgoing scene would go with it).
    engine::Scene* scene = director->getNextScene() != nullptr ? director->getNextScene() : director->getRunningScene();
    // A null scene makes this cast yield null as well, so the one null test below covers both a
    // missing scene and a transition without an incoming one.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene)) {
        scene = transition->getInScene().get();
    }
    if (scene == nullptr) {
        QMLog::logWarning("GamePromptLayer: no running scene to show a prompt in");
        return false;
    }
    // A dialog that already has a parent is not moved; calling again only replaces its text,
    // though a scene must still be found.
    if (getParent() == nullptr) {
        scene->addChild(shared_from_this(), kZOrder, kTag);
    }
    setPrompt(text);
    return true;
}

void GamePromptLayer::setPrompt(const std::string& text)
{
    text_->setString(QMConverCode::GB2312ToUtf8(text));
}

void GamePromptLayer::setPrompt(const std::string& text, const std::string& fontName, float fontSize)
{
    text_->setFontName(fontName);
    text_->setFontSize(fontSize);
    // Passing through the one-argument overload gives this text the same conversion as any other.
    setPrompt(text);
}

void GamePromptLayer::setPromptCanSelect()
{
    sure_->setVisible(false);
    sure2_->setVisible(true);
    cancelButton_->setVisible(true);
}

void GamePromptLayer::setVerticalScreenShow()
{
    // Rotation is separate from the scale that the opening action changes, so this may be called
    // while the dialog is still opening.
    panel_->setRotation(-90);
}

void GamePromptLayer::closePrompt()
{
    if (closing_) {
        return;
    }
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    // The closing action must not keep the dialog alive: if the scene goes first, lock() gives
    // nothing and the removal is skipped. When it succeeds, self holds the dialog until
    // removeFromParent has returned.
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    // A dialog closed within its first 0.2 s is still opening; without this, two actions would
    // pull the same panel towards 1.0 and 0.3.
    panel_->stopAllActions();
    panel_->runAction(
        engine::Sequence::create({engine::ScaleTo::create(kCloseSeconds, kCloseScale), engine::CallFunc::create([weak] {
                                      if (auto self = weak.lock()) {
                                          self->removeFromParent();
                                      }
                                  })}));
}

} // namespace QM
