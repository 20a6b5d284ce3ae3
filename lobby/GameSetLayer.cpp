/*
 * Shows the sound and voice settings and changes them. The user defaults hold the state, not the
 * members: a tap writes the new value there, passes it to the audio engine and has showState
 * redraw the controls from the store. The other methods use the button pointers untested, so they
 * rely on init having succeeded.
 */
#include "lobby/GameSetLayer.h"

#include "base/QMLog.h"
#include "common/audio/QMAudioEngine.h"
#include "common/ui/QMUiSound.h"
#include "engine/Sprite.h"
#include "engine/UserDefaults.h"
#include "engine/ui/Button.h"
#include "lobby/LobbyWidgets.h"

namespace QM {

namespace {

constexpr float kCloseSeconds = 0.1f;
constexpr float kCloseScale = 0.3f;

} // namespace

engine::Ptr<GameSetLayer> GameSetLayer::create(bool showDismiss)
{
    auto layer = std::make_shared<GameSetLayer>();
    return layer->init(showDismiss) ? layer : nullptr;
}

bool GameSetLayer::init(bool showDismiss)
{
    if (!QMLayer::init()) {
        return false;
    }
    auto shade = makeShade(kShadeOpacity);
    addChild(shade);
    // A raw pointer for closeSet; the layer owns the shade as its child.
    shade_ = shade.get();
    engine::Node* root = CsbNode(kSceneFile);
    music_ = getChild<engine::ui::Button>("Button_Music");
    effect_ = getChild<engine::ui::Button>("Button_Effect");
    pth_ = getChild<engine::ui::Button>("Button_PTH");
    yxh_ = getChild<engine::ui::Button>("Button_YXH");
    auto* close = getChild<engine::ui::Button>("Button_Close");
    auto* dismiss = getChild<engine::ui::Button>("Button_Dismiss");
    dialog_ = getChild("Panel_Set");
    // Covers what is used later without a null test, down to the icons inside the two voice
    // buttons, which showState dereferences directly.
    if (root == nullptr || music_ == nullptr || effect_ == nullptr || pth_ == nullptr || yxh_ == nullptr ||
        close == nullptr || dismiss == nullptr || dialog_ == nullptr || getChild("Sprite_music") == nullptr ||
        getChild("Sprite_effect") == nullptr || pth_->findChildByName("Sprite_Icon") == nullptr ||
        yxh_->findChildByName("Sprite_Icon") == nullptr) {
        QMLog::logError("GameSetLayer: %s is missing or lacks one of its widgets", kSceneFile);
        return false;
    }
    dismiss->setVisible(showDismiss);
    // The buttons are this dialog's children: raw `this` is safe in their callbacks.
    addPressFeedback(music_, [this](engine::ui::Widget*) { onMusic(); });
    addPressFeedback(effect_, [this](engine::ui::Widget*) { onEffect(); });
    addPressFeedback(pth_, [this](engine::ui::Widget*) { onVoice(0); });
    addPressFeedback(yxh_, [this](engine::ui::Widget*) { onVoice(1); });
    addPressFeedback(close, [this](engine::ui::Widget*) { closeSet(); });
    addPressFeedback(dismiss, [this](engine::ui::Widget*) { closeSet(); });
    showState();
    return true;
}

void GameSetLayer::showSet(engine::Node* parent, int zOrder, int tag)
{
    if (parent == nullptr || getParent() != nullptr) {
        return;
    }
    if (tag != 0) {
        parent->addChild(shared_from_this(), zOrder, tag);
    } else {
        parent->addChild(shared_from_this(), zOrder);
    }
}

// With nothing stored yet, the defaults give music and sound on and voice 0, so the icon of pth_
// shows. A stored voice other than 0 or 1 hides both icons.
void GameSetLayer::showState()
{
    engine::UserDefaults& store = engine::UserDefaults::shared();
    const bool music = store.getBool(QMAudioEngine::kMusicKey, true);
    const bool sound = store.getBool(QMAudioEngine::kSoundKey, true);
    const int voice = store.getInt(QMAudioEngine::kVoiceKey, 0);
    music_->setPositionX(music ? kSwitchOnX : kSwitchOffX);
    effect_->setPositionX(sound ? kSwitchOnX : kSwitchOffX);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(getChild("Sprite_music"))) {
        sprite->setTexture(music ? kMusicOn : kMusicOff);
    }
    if (auto* sprite = dynamic_cast<engine::Sprite*>(getChild("Sprite_effect"))) {
        sprite->setTexture(sound ? kMusicOn : kMusicOff);
    }
    pth_->findChildByName("Sprite_Icon")->setVisible(voice == 0);
    yxh_->findChildByName("Sprite_Icon")->setVisible(voice == 1);
    store.flush();
}

void GameSetLayer::onMusic()
{
    engine::UserDefaults& store = engine::UserDefaults::shared();
    // Holds the state before the tap, and the rest of the method is written against it: if it is
    // true, false is stored and the music pauses.
    const bool wasOn = store.getBool(QMAudioEngine::kMusicKey, true);
    store.setBool(QMAudioEngine::kMusicKey, !wasOn);
    QMAudioEngine* audio = QMAudioEngine::getInstance();
    audio->setSwitchOfMusic(!wasOn);
    store.flush();
    showState();
    if (wasOn) {
        audio->pauseBackgroundMusic();
    } else {
        audio->resumeBackgroundMusic();
    }
}

void GameSetLayer::onEffect()
{
    engine::UserDefaults& store = engine::UserDefaults::shared();
    // Here the variable is the new state, the opposite sense to wasOn in onMusic.
    const bool on = !store.getBool(QMAudioEngine::kSoundKey, true);
    store.setBool(QMAudioEngine::kSoundKey, on);
    QMAudioEngine::getInstance()->setSwitchOfEffect(on);
    store.flush();
    showState();
}

// Sets a choice and does not toggle: tapping the chosen voice again stores the same value. The
// numbers bound in init, 0 for pth_ and 1 for yxh_, must match those showState compares.
void GameSetLayer::onVoice(int type)
{
    engine::UserDefaults& store = engine::UserDefaults::shared();
    store.setInt(QMAudioEngine::kVoiceKey, type);
    QMAudioEngine::getInstance()->setVoiceType(type);
    store.flush();
    showState();
}

void GameSetLayer::closeSet()
{
    if (closing_) {
        return;
    }
    // Never reset, so a closed dialog cannot be closed a second time; showing the settings again
    // calls for a new one from create.
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    if (shade_ != nullptr) {
        // The shade goes at once and does not wait for the closing motion; the pointer is cleared
        // because the layer no longer holds the node.
        shade_->removeFromParent();
        shade_ = nullptr;
    }
    scaleOutAndRemove(dialog_, this, kCloseSeconds, kCloseScale);
}

} // namespace QM
