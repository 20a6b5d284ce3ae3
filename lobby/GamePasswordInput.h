#pragma once
// GamePasswordInput: asks for a room or desk password.
//
// A black layer of opacity 100 that swallows every touch, with "platform/passwordInput/passwordInput.csb" at the
// centre of the screen (no screen adaptation). The text field "TextField_password" is hidden and replaced by an edit
// box in password mode. The opener sets the enter callable and adds the dialog at the centre of the screen: the
// dialog's position is its centre.
//
//   "Button_close"  the dialog scales to 0.1 over 0.1 s and is removed
//   "Button_enter"  an empty password shows the prompt "请输入房间密码" and the dialog stays; otherwise, with an enter
//                   callable, the callable gets the password exactly as typed (never a digest) and the dialog scales
//                   out and is removed; without one nothing happens
//
// Thread safety: UI thread only. Lifetime: what the enter callable captures must live until the dialog goes.

#include <functional>
#include <string>

#include "common/ui/QMEditBox.h"
#include "common/ui/QMLayer.h"

namespace QM {

class GamePasswordInput : public QMLayer, public engine::ui::EditBoxDelegate
{
public:
    static constexpr const char* kSceneFile = "platform/passwordInput/passwordInput.csb";
    static constexpr const char* kEmptyText = "请输入房间密码";
    static constexpr std::uint8_t kShadeOpacity = 100;
    static constexpr float kCloseSeconds = 0.1f;
    static constexpr float kCloseScale = 0.1f;

    static engine::Ptr<GamePasswordInput> create();
    bool init() override;

    void setEnterCallBack(std::function<void(const std::string&)> callback) { enter_ = std::move(callback); }
    QMEditBox* passwordBox() const { return box_.get(); }

    void editBoxReturn(engine::ui::EditBox*) override {}

private:
    void onEnterPressed();
    void close();

    engine::Node* dialog_ = nullptr;
    engine::Ptr<QMEditBox> box_;
    std::function<void(const std::string&)> enter_;
    bool closing_ = false;
};

} // namespace QM
