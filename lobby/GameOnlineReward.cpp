/*
 * Asks the platform session how long the player must still wait for the online reward, counts that
 * time down and sends the claim. init builds the widgets, registers onAnswer and sends the state
 * query; after that the answers drive the dialog by setting the amount and seconds_, and the
 * countdown opens the button when it ends. A claim answer starts the next countdown. The handlers
 * capture this object, so they have to be removed before it goes, which closeReward and the
 * destructor both do.
 */
#include "lobby/GameOnlineReward.h"

#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "lobby/GameRewardParts.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/ServiceText.h"
#include "network/QMSocketMessage.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMServiceMessages.h"

#include <cstdio>

namespace QM {

namespace S = ServiceMsg;

namespace {

constexpr const char* kCountdownKey = "GameOnlineReward.countdown";
constexpr std::size_t kStateBytes = 12; // u32 at 4 and 8
constexpr std::size_t kClaimBytes = 16; // u32 at 4, 8 and 12

std::string unsignedText(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", v);
    return text;
}

} // namespace

std::string GameOnlineReward::countdownDigits(int seconds)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds and give "010205". The modulo keeps the
    // hours to two digits, because showDigits hands out exactly six characters.
    const int hours = seconds / 3600 % 100;
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", hours, seconds / 60 % 60, seconds % 60);
    return text;
}

engine::Ptr<GameOnlineReward> GameOnlineReward::create()
{
    auto layer = std::make_shared<GameOnlineReward>();
    return layer->init() ? layer : nullptr;
}

GameOnlineReward::~GameOnlineReward()
{
    forgetHandlers();
}

bool GameOnlineReward::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(100));
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameOnlineReward: %s cannot be loaded", kSceneFile);
        return false;
    }
    money_label_ = getChild<engine::ui::Text>("Text_Money");
    get_ = getChild<engine::ui::Button>("Button_Get");
    auto* close = getChild<engine::ui::Widget>("Button_Close");
    if (money_label_ == nullptr || get_ == nullptr || close == nullptr) {
        QMLog::logError("GameOnlineReward: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    setBasePath("platform/olineReward/res");
    setClaimOpen(get_, false);
    startRewardMotion(this, "platform/olineReward/res");
    addPressFeedback(close, [this](engine::ui::Widget*) { closeReward(); });
    get_->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) {
            QMPlatformLogic::getInstance()->sendData(S::kMainOnlineReward, S::kAssOnlineClaim, nullptr, 0);
        }
    });
    // Set after the early returns, so the destructor of a dialog whose init failed has no handlers
    // to remove.
    handlers_ = true;
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    const auto handler = [this](QMSocketMessage* m) { return m == nullptr || onAnswer(*m); };
    session->addEventSelector(S::kMainOnlineReward, S::kAssOnlineClaim, handler);
    session->sendData(S::kMainOnlineReward, S::kAssOnlineState, nullptr, 0, handler);
    // seconds_ is still 0 here, so six zeros stand until the state answer arrives.
    showDigits();
    return true;
}

bool GameOnlineReward::claimOpen() const
{
    return get_->isEnabled();
}

void GameOnlineReward::openClaim(bool open)
{
    setClaimOpen(get_, open);
}

void GameOnlineReward::forgetHandlers()
{
    // Removal names message ids, not an object. The flag keeps the destructor, which runs after
    // closeReward, from removing handlers that someone else has registered under the same ids in
    // the meantime.
    if (!handlers_) {
        return;
    }
    handlers_ = false;
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    session->removeEventSelector(S::kMainOnlineReward, S::kAssOnlineState);
    session->removeEventSelector(S::kMainOnlineReward, S::kAssOnlineClaim);
}

void GameOnlineReward::closeReward()
{
    QMUiSound::play(QMUiSound::kClose);
    // This must come before closed_(): the lobby's close callback queries the reward states again
    // and registers its own handler for the state message, which a later removal here would take
    // away.
    forgetHandlers();
    unschedule(kCountdownKey);
    if (closed_) {
        closed_();
    }
    removeFromParent();
}

bool GameOnlineReward::onAnswer(const QMSocketMessage& m)
{
    // A negative body size counts as 0 and so fails the length checks below.
    const auto size = static_cast<std::size_t>(m.bodySize > 0 ? m.bodySize : 0);
    const bool ok = m.messageHead.bHandleCode == S::kHandleOk;
    if (m.messageHead.bAssistantID == S::kAssOnlineState) {
        if (!ok || size < kStateBytes) {
            showServicePrompt("查询失败!");
            return true;
        }
        const std::uint32_t seconds = bodyU32(m.body, 4);
        const std::uint32_t amount = bodyU32(m.body, 8);
        // With 0 seconds and amount 0 neither branch runs, and the amount and button stay as they
        // were.
        if (seconds > 0) {
            money_label_->setString(unsignedText(amount));
            openClaim(false);
            // seconds_ is a signed int, so a larger unsigned value is cut to the largest int
            // instead of turning negative.
            seconds_ = static_cast<int>(std::min<std::uint32_t>(seconds, 0x7FFFFFFF));
            startCountdown();
        } else if (amount != 0) {
            money_label_->setString(unsignedText(amount));
            openClaim(true);
        }
        return true;
    }
    if (m.messageHead.bAssistantID != S::kAssOnlineClaim) {
        return true;
    }
    if (!ok || size < kClaimBytes) {
        showServicePrompt("领取失败!");
        return true;
    }
    const std::uint32_t received = bodyU32(m.body, 4);
    seconds_ = static_cast<int>(std::min<std::uint32_t>(bodyU32(m.body, 8), 0x7FFFFFFF));
    money_label_->setString(unsignedText(bodyU32(m.body, 12)));
    openClaim(false);
    startCountdown();
    MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    // The session's balance is raised first, because the money callback is given the new total and
    // not the amount received.
    me.money += received;
    if (money_) {
        money_(me.money);
    }
    char text[96];
    std::snprintf(text, sizeof text, "恭喜你领取成功，获得%u金币奖励！", received);
    showServicePrompt(text);
    playRewardBurst(this, kParticle);
    return true;
}

void GameOnlineReward::startCountdown()
{
    // A claim answer can arrive while an older countdown is still scheduled; dropping it first
    // leaves one timer lowering seconds_.
    unschedule(kCountdownKey);
    showDigits();
    schedule(
        [this](float) {
            // Drawing comes before the decrement, so zeros are on show when the button opens: from
            // 2, the ticks draw 2, 1 and 0, and the third one opens the claim and resets seconds_
            // to 0.
            showDigits();
            if (--seconds_ < 0) {
                seconds_ = 0;
                unschedule(kCountdownKey);
                openClaim(true);
            }
        },
        1.0f, kCountdownKey);
}

void GameOnlineReward::showDigits()
{
    const std::string digits = countdownDigits(seconds_);
    for (int i = 1; i <= 6; ++i) {
        engine::Node* label = getChild("Time" + std::to_string(i));
        const std::string digit = digits.substr(static_cast<std::size_t>(i - 1), 1);
        // The scene may hold a digit as an atlas or as plain text; a missing node or another type
        // fails both casts and is skipped.
        if (auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(label)) {
            atlas->setString(digit);
        } else if (auto* text = dynamic_cast<engine::ui::Text*>(label)) {
            text->setString(digit);
        }
    }
}

} // namespace QM
