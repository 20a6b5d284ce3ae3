#pragma once
// GameExitLayer: the exit dialog of the login screen and the lobby: quit the application, go back to the login
// screen (another account), or close.
//
// Built from "platform/exit/exitGame.csb" over a black shade of opacity 150 that swallows touches. Buttons are grey
// while pressed and act on a touch that ends:
//   "Button_exit"      callBackYes(): drops unused sprite frames and the animation cache, shuts the audio down, ends
//                      the main loop and ends the process with status 0 (through the quit handler, which tests
//                      replace)
//   "Button_exchange"  backLogin(): the platform session is closed (the player is switching accounts, so the old
//                      login must not stay open on the connection the new one would reuse) and the running scene
//                      is replaced by a new login scene without a transition
//   "Button_close"     callBackNo(): the shade goes, the dialog scales to 0 over 0.2 s and is removed (also the back
//                      key's "no")
//
// Thread safety: UI thread only. Lifetime: the dialog belongs to the parent it is added to.

#include <functional>

#include "common/ui/QMLayer.h"

namespace QM {

class GameExitLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/exit/exitGame.csb";
    static constexpr std::uint8_t kShadeOpacity = 150;
    static constexpr float kCloseSeconds = 0.2f;

    // None when the scene file cannot be loaded or lacks a widget.
    static engine::Ptr<GameExitLayer> create();
    bool init() override;

    void callBackYes();
    void callBackNo();
    void backLogin();
    bool isClosing() const { return closing_; }

    // What "quit" does after the engine has been taken down (default: std::exit(0)). Tests install their own; an
    // empty handler restores the default.
    static void setQuitHandler(std::function<void()> handler);

private:
    engine::Node* dialog_ = nullptr;
    engine::Node* shade_ = nullptr;
    bool closing_ = false;
};

} // namespace QM
