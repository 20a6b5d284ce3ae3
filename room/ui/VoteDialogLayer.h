#pragma once
// VoteDialogLayer: what the dissolve vote dialog (DisRoomLayer) and its twin (ContuineRoomLayer) share — both are
// built from "platform/contuineDesk/DissNode.csb" and differ only in the countdown's length, its hint text and the
// callable the countdown runs out into.
//
//   building     a shade (0, 0, 0, 150) that swallows every touch; the scene file with "Panel_Chat" centred on the
//                screen; four vote rows "PanelCell0" to "PanelCell3" cloned from the row template "PanelCell" (the
//                template's x, its y + i × its height); "Button_Yes" runs the confirm callable, "Button_No" the cancel
//                callable; "Text_Time" shows the countdown, "Text_5" the hint; once the dialog is in a scene the
//                countdown ticks every second
//   countdown    each tick shows one second less, down to 0; the tick after 0 was shown ends the countdown and runs
//                the end callable (when one is set)
//   setDes       the request text in "Text_Des"; updateOne fills a row; IsSelf(true) hides both buttons
//
// Texts go through QMConverCode::GB2312ToUtf8 (GBK names from the user records show right; UTF-8 passes unchanged).
//
// Lifetime: the dialog belongs to the scene it is added to; the countdown stops when it leaves the scene (removal or
// scene replacement), so it never runs a callable after that. A callable may remove the dialog (the refusal does):
// the dialog stays alive until the callable returns. What the callables capture must stay valid while the dialog
// lives (the table logic hands in guarded ones).
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"
#include "room/DisRoomData.h"

#include <functional>
#include <string>

namespace engine::ui {
class Button;
class Text;
} // namespace engine::ui

namespace QM {

class VoteDialogLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/contuineDesk/DissNode.csb";
    static constexpr std::uint8_t kShadeOpacity = 150;
    static constexpr int kRows = 4;
    static constexpr float kTickSeconds = 1.0f;
    static constexpr const char* kAgreedText = "已同意";
    static constexpr const char* kWaitingText = "等待中";

    bool init() override;
    void onEnter() override;
    void onExit() override;

    void setCallBack(std::function<void()> callback) { confirm_ = std::move(callback); }
    void setCancelCallBack(std::function<void()> callback) { cancel_ = std::move(callback); }
    void setDes(const std::string& text);
    void IsSelf(bool self);
    // Fills "PanelCell<row>": the name (GBK converted) and "已同意" or "等待中". A row the dialog lacks is ignored.
    void updateOne(DisRoomData& data);

    // Seconds left on the countdown.
    int getCountdown() const { return countdown_; }
    bool isCountingDown() const;

protected:
    // seconds: the countdown's start; hint: the text of "Text_5"; confirmAtEnd: whether the countdown runs out into
    // the confirm callable (else the cancel callable).
    VoteDialogLayer(int seconds, const char* hint, bool confirmAtEnd);

private:
    void tick();
    void run(const std::function<void()>& callable);
    engine::ui::Text* rowText(int row, const char* name) const;

    const int seconds_;
    const char* const hint_;
    const bool confirmAtEnd_;
    int countdown_ = 0;
    bool countdownStarted_ = false;
    std::function<void()> confirm_;
    std::function<void()> cancel_;
    engine::Node* rowParent_ = nullptr;
    engine::ui::Text* time_ = nullptr;
    engine::ui::Text* des_ = nullptr;
    engine::ui::Button* yes_ = nullptr;
    engine::ui::Button* no_ = nullptr;
};

} // namespace QM
