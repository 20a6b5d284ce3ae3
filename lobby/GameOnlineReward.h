#pragma once
// GameOnlineReward: the online reward, granted by the platform server after a time online (135/1 asks, 135/2
// claims). Built from "platform/olineReward/onlineReward.csb" over a black layer of opacity 100: "Text_Money" (the
// amount), the count-down digits "Time1" to "Time6" (hours, minutes, seconds), "Button_Get" (disabled and dimmed
// until the reward can be claimed), the chest "Sprite_Action" (frames 1, 2, 3 of "platform/olineReward/res", 0.1 s
// each, for ever) and "Panel_Coin_Scale" (fades in and grows to its size over 0.2 s).
//
// A state answer (at least its 12 bytes, handle code 1; otherwise "查询失败!") with s seconds and amount a: s > 0
// shows a and counts down, the claim then opens; s = 0 with a ≠ 0 opens the claim at once. A claim answer (16 bytes,
// handle code 1; otherwise "领取失败!") adds the coins to the session's wallet, gives the new balance to the money
// callable, shows "恭喜你领取成功，获得%u金币奖励！" with a gold burst, and counts down to the next reward. Closing
// removes the handlers of 135/1 and 135/2, so that a late answer reaches nobody, and runs the close callable.
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

#include <cstdint>
#include <functional>

namespace engine::ui {
class Button;
class Text;
} // namespace engine::ui

namespace QM {

struct QMSocketMessage;

class GameOnlineReward : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/olineReward/onlineReward.csb";
    static constexpr const char* kParticle = "platform/particle/bigwin_blowout_2.plist";

    static engine::Ptr<GameOnlineReward> create();
    ~GameOnlineReward() override;
    bool init() override;

    void setMoneyCallback(std::function<void(std::int64_t)> money) { money_ = std::move(money); }
    void setCloseCallback(std::function<void()> closed) { closed_ = std::move(closed); }
    void closeReward();

    int secondsLeft() const { return seconds_; }
    bool claimOpen() const;

    // The count-down's six digits of `seconds` ("%02d%02d%02d" of hours, minutes and seconds; hours below 100).
    static std::string countdownDigits(int seconds);

private:
    bool onAnswer(const QMSocketMessage& message);
    void startCountdown();
    void showDigits();
    void openClaim(bool open);
    void forgetHandlers();

    engine::ui::Text* money_label_ = nullptr;
    engine::ui::Button* get_ = nullptr;
    int seconds_ = 0;
    bool handlers_ = false;
    std::function<void(std::int64_t)> money_;
    std::function<void()> closed_;
};

} // namespace QM
