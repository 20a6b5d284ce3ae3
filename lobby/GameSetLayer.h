#pragma once
// GameSetLayer: the settings dialog of the lobby and the card table: background music, sound effects and the voice
// type, kept in the user-default store ("music", "sound": bools, default true; "voice": 0 standard Mandarin with
// "Button_PTH", 1 the regional voices with "Button_YXH").
//
// Built from "platform/set/set.csb" over a black shade of opacity 150 that swallows touches. The state is shown at
// building and after every change: "Button_Music" sits at x = 460 with the switch on and at x = 400 with it off and
// "Sprite_music" shows "platform/set/res/music_on.png" / "music_off.png"; "Button_Effect" and "Sprite_effect"
// likewise; the "Sprite_Icon" child of "Button_PTH" or "Button_YXH" marks the voice type; the store is flushed.
//
// Buttons are grey while pressed and act on a touch that ends. "Button_Music" flips the music switch and pauses the
// background music when it was on, resumes it when it was off; "Button_Effect" flips the effect switch;
// "Button_PTH" / "Button_YXH" choose the voice type. "Button_Close" and "Button_Dismiss" (shown only when created
// with true) close: the close sound, the shade goes, the dialog scales to 0.3 over 0.1 s and is removed.
//
// Thread safety: UI thread only. Lifetime: the dialog belongs to the parent it is shown in.

#include "common/ui/QMLayer.h"

namespace engine::ui {
class Button;
}

namespace QM {

class GameSetLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/set/set.csb";
    static constexpr const char* kMusicOn = "platform/set/res/music_on.png";
    static constexpr const char* kMusicOff = "platform/set/res/music_off.png";
    static constexpr float kSwitchOnX = 460.0f;
    static constexpr float kSwitchOffX = 400.0f;
    static constexpr std::uint8_t kShadeOpacity = 150;

    // None when the scene file cannot be loaded or lacks a widget.
    static engine::Ptr<GameSetLayer> create(bool showDismiss);

    bool init(bool showDismiss);
    using QMLayer::init;

    // Adds the dialog to `parent` with the z-order, and with the tag when it is not 0.
    void showSet(engine::Node* parent, int zOrder, int tag);
    void closeSet();
    bool isClosing() const { return closing_; }

private:
    void showState();
    void onMusic();
    void onEffect();
    void onVoice(int type);

    engine::Node* dialog_ = nullptr;
    engine::Node* shade_ = nullptr;
    engine::ui::Button* music_ = nullptr;
    engine::ui::Button* effect_ = nullptr;
    engine::ui::Button* pth_ = nullptr;
    engine::ui::Button* yxh_ = nullptr;
    bool closing_ = false;
};

} // namespace QM
