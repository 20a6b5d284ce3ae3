#pragma once
// GamePromptLayer: the prompt dialog every screen shows its failures and questions in.
//
// Built from the scene file "platform/prompt/prompt.csb": a black layer of opacity 150 below "Panel_Parent";
// "Panel_1" scales to 1.0 over 0.2 s; "Text_prompt" starts empty; "Button_sure" shows, "Button_sure2" and
// "Button_cancel" are hidden. setPromptCanSelect() turns it into a yes/no question (hides "Button_sure", shows the
// other two).
//
// Buttons: a touch that begins tints the button grey (170, 170, 170), a cancelled touch restores white; a touch that
// ends restores white, closes the dialog, then calls the confirm callback ("Button_sure", "Button_sure2") or the
// cancel callback ("Button_cancel"), each only when set. A press while the dialog is closing does nothing.
// Closing plays "platform/sound/sound_close.mp3", scales "Panel_1" to 0.3 over 0.1 s, then removes the dialog.
//
// Texts go through QMConverCode::GB2312ToUtf8, so a server's GBK message shows right (UTF-8 passes unchanged).
//
// Lifetime: the dialog belongs to the scene it is added to. The callbacks run on the UI thread while the dialog is
// still alive (closing); what they capture must stay valid until then.
// Thread safety: UI thread only.

#include <functional>
#include <string>

#include "common/ui/QMLayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace QM {

class GamePromptLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/prompt/prompt.csb";
    static constexpr int kTag = 100000000;
    static constexpr int kZOrder = 100000000;
    static constexpr std::uint8_t kShadeOpacity = 150;
    static constexpr float kOpenSeconds = 0.2f;
    static constexpr float kCloseSeconds = 0.1f;
    static constexpr float kCloseScale = 0.3f;

    // None when the scene file cannot be loaded or lacks one of its widgets.
    static engine::Ptr<GamePromptLayer> create();

    bool init() override;

    // Adds the dialog to the running scene (z-order and tag 100000000) and sets the text. False when no scene runs.
    bool showPrompt(const std::string& text);
    void setPrompt(const std::string& text);
    void setPrompt(const std::string& text, const std::string& fontName, float fontSize);
    void setCallBack(std::function<void()> callback) { confirm_ = std::move(callback); }
    void setCancelCallBack(std::function<void()> callback) { cancel_ = std::move(callback); }
    void setPromptCanSelect();
    void setVerticalScreenShow();
    void closePrompt();
    bool isClosing() const { return closing_; }

    engine::ui::Text* getPromptText() const { return text_; }

private:
    void onButton(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type);

    engine::ui::Text* text_ = nullptr;
    engine::ui::Button* sure_ = nullptr;
    engine::ui::Button* sure2_ = nullptr;
    engine::ui::Button* cancelButton_ = nullptr;
    engine::Node* panel_ = nullptr;
    std::function<void()> confirm_;
    std::function<void()> cancel_;
    bool closing_ = false;
};

} // namespace QM
