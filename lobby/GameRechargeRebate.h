#pragma once
// GameRechargeRebate: the recharge rebate, a share of what the player has recharged (88/3 asks, 88/2 claims).
// Built from "platform/olineReward/changebate.csb" like the online reward (the chest, the coin panel, "Button_Get"
// disabled and dimmed). A state answer (20 bytes, handle code 1; otherwise "查询失败!") opens the claim exactly when
// the rebate is above 0 and writes the rebate and the total recharged, "%07d" of their low 32 bits, one digit per
// label ("Text_RebateMoney1"–"7", "Text_RechMoney1"–"7"). A claim answer (20 bytes, handle code 1; otherwise
// "领取失败!") adds the coins to the wallet, gives the balance to the money callable, plays the burst and shows
// "恭喜你领取成功，获得%d金币奖励！", whose confirmation closes the dialog. Closing removes the handlers of 88/3 and
// 88/2 and runs the close callable.
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

#include <cstdint>
#include <functional>

namespace engine::ui {
class Button;
}

namespace QM {

struct QMSocketMessage;

class GameRechargeRebate : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/olineReward/changebate.csb";
    static constexpr const char* kParticle = "platform/particle/bigwin_blowout_2.plist";

    static engine::Ptr<GameRechargeRebate> create();
    ~GameRechargeRebate() override;
    bool init() override;

    void setMoneyCallback(std::function<void(std::int64_t)> money) { money_ = std::move(money); }
    void setCloseCallback(std::function<void()> closed) { closed_ = std::move(closed); }
    void closeRebate();
    bool claimOpen() const;

    // "%07d" of the low 32 bits.
    static std::string sevenDigits(std::int64_t value);

private:
    bool onAnswer(const QMSocketMessage& message);
    void fill(const char* prefix, std::int64_t value);
    void forgetHandlers();

    engine::ui::Button* get_ = nullptr;
    bool handlers_ = false;
    bool closing_ = false;
    std::function<void(std::int64_t)> money_;
    std::function<void()> closed_;
};

} // namespace QM
