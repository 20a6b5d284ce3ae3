/*
 * Runs a two-step exchange with the platform session: a state request sent on opening decides
 * whether the claim button works, and a claim sent by that button pays the coins out. Both answers
 * go through onAnswer(), which tells them apart by assistant id. The handlers capture a raw this,
 * so forgetHandlers() has to run before the dialog goes, from closeRebate() or at the latest from
 * the destructor.
 */
#include "lobby/GameRechargeRebate.h"

#include "base/QMLog.h"
#include "common/ui/GamePromptLayer.h"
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

constexpr std::size_t kAnswerBytes = 20; // i64 at 4 and 12

} // namespace

// The value is reduced to 32 bits and printed as a signed int: 1234 gives "0001234", and
// 4294967297 (2^32 + 1) gives "0000001". The longest result, "-2147483648", needs 12 bytes with
// its terminator.
std::string GameRechargeRebate::sevenDigits(std::int64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%07d", static_cast<int>(static_cast<std::uint32_t>(value)));
    return text;
}

engine::Ptr<GameRechargeRebate> GameRechargeRebate::create()
{
    auto layer = std::make_shared<GameRechargeRebate>();
    return layer->init() ? layer : nullptr;
}

GameRechargeRebate::~GameRechargeRebate()
{
    forgetHandlers();
}

bool GameRechargeRebate::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(100));
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameRechargeRebate: %s cannot be loaded", kSceneFile);
        return false;
    }
    get_ = getChild<engine::ui::Button>("Button_Get");
    auto* close = getChild<engine::ui::Widget>("Button_Close");
    if (get_ == nullptr || close == nullptr) {
        QMLog::logError("GameRechargeRebate: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    // The button stays off until a state answer reports a rebate above 0, so no claim goes out
    // before that.
    setClaimOpen(get_, false);
    startRewardMotion(this, "platform/olineReward/res");
    addPressFeedback(close, [this](engine::ui::Widget*) { closeRebate(); });
    get_->addTouchEventListener([](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) {
            QMPlatformLogic::getInstance()->sendData(S::kMainRebate, S::kAssRebateClaim, nullptr, 0);
        }
    });
    handlers_ = true;
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    const auto handler = [this](QMSocketMessage* m) { return m == nullptr || onAnswer(*m); };
    session->addEventSelector(S::kMainRebate, S::kAssRebateClaim, handler);
    session->sendData(S::kMainRebate, S::kAssRebateState, nullptr, 0, handler);
    fill("Text_RebateMoney", 0);
    fill("Text_RechMoney", 0);
    return true;
}

bool GameRechargeRebate::claimOpen() const
{
    return get_->isEnabled();
}

// handlers_ lets this be called twice: after closeRebate() the destructor calls it again and it
// returns at once.
void GameRechargeRebate::forgetHandlers()
{
    if (!handlers_) {
        return;
    }
    handlers_ = false;
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    session->removeEventSelector(S::kMainRebate, S::kAssRebateState);
    session->removeEventSelector(S::kMainRebate, S::kAssRebateClaim);
}

void GameRechargeRebate::closeRebate()
{
    if (closing_) {
        return;
    }
    // Set first so that a close callable that calls back in here returns at once. Removal from the
    // parent comes last, because it may release the last reference to this object.
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    forgetHandlers();
    if (closed_) {
        closed_();
    }
    removeFromParent();
}

void GameRechargeRebate::fill(const char* prefix, std::int64_t value)
{
    const std::string digits = sevenDigits(value);
    for (int i = 1; i <= 7 && static_cast<std::size_t>(i) <= digits.size(); ++i) {
        // Labels are numbered from 1 and digits from 0: for "0001234", label 5 gets digits[4],
        // which is '2'. A label may be of either text type; a missing one fails both casts and is
        // skipped.
        engine::Node* label = getChild(prefix + std::to_string(i));
        const std::string digit = digits.substr(static_cast<std::size_t>(i - 1), 1);
        if (auto* atlas = dynamic_cast<engine::ui::TextAtlas*>(label)) {
            atlas->setString(digit);
        } else if (auto* text = dynamic_cast<engine::ui::Text*>(label)) {
            text->setString(digit);
        }
    }
}

bool GameRechargeRebate::onAnswer(const QMSocketMessage& m)
{
    // A negative size counts as 0; cast directly it would become a huge unsigned number and pass
    // the length check.
    const auto size = static_cast<std::size_t>(m.bodySize > 0 ? m.bodySize : 0);
    const bool ok = m.messageHead.bHandleCode == S::kHandleOk && size >= kAnswerBytes;
    if (m.messageHead.bAssistantID == S::kAssRebateState) {
        if (!ok) {
            showServicePrompt("查询失败!");
            return true;
        }
        const std::int64_t rebate = bodyI64(m.body, 12);
        setClaimOpen(get_, rebate > 0);
        fill("Text_RebateMoney", rebate);
        fill("Text_RechMoney", bodyI64(m.body, 4));
        return true;
    }
    if (m.messageHead.bAssistantID != S::kAssRebateClaim) {
        return true;
    }
    if (!ok) {
        showServicePrompt("领取失败!");
        return true;
    }
    const std::int64_t received = bodyI64(m.body, 12);
    // A reference, so the balance kept by the session itself grows, and the callable gets the new
    // total rather than the amount received.
    MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    me.money += received;
    if (money_) {
        money_(me.money);
    }
    setClaimOpen(get_, false);
    fill("Text_RebateMoney", 0);
    playRewardBurst(this, kParticle);
    char text[96];
    std::snprintf(text, sizeof text, "恭喜你领取成功，获得%d金币奖励！", static_cast<int>(received));
    if (auto prompt = GamePromptLayer::create()) {
        prompt->showPrompt(text);
        // The prompt may outlive the dialog, so its callback holds a weak pointer and closes the
        // dialog if it still exists.
        engine::WeakPtr<engine::Node> weak = weak_from_this();
        prompt->setCallBack([weak] {
            if (auto self = std::static_pointer_cast<GameRechargeRebate>(weak.lock())) {
                self->closeRebate();
            }
        });
    }
    return true;
}

} // namespace QM
