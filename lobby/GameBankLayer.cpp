/*
 * Runs the bank dialog: moving money between wallet and bank, changing the bank password and
 * transferring to another player. init() binds the widgets, registers the reply handlers and asks
 * the server to open the bank; the reply brings the two balances and sets bankOpen_, without which
 * moves and password changes are not sent. Each request is checked locally, packed into a
 * fixed-size record and sent, and the balances change only when a successful reply comes back.
 * From there the new amounts go to the session's login data, the optional listener and the labels.
 */
#include "lobby/GameBankLayer.h"

#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "common/util/MD5_CTX.h"
#include "common/util/QMConverCode.h"
#include "engine/Configuration.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/MoneyChangeNotify.h"
#include "lobby/ServiceText.h"
#include "network/QMSocketMessage.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMBankMessages.h"

#include <cstring>

namespace QM {

namespace B = BankMsg;
using engine::ui::CheckBox;
using engine::ui::TextField;

namespace {

// Index i means the same page in kTabNames, kPanelNames, tabs_ and panels_, and onTab() relies on
// that order to decide which fields to clear. Reordering one means reordering them all.
constexpr const char* kTabNames[3] = {"Button_bank", "Button_data", "Button_zhuanzhang"};
constexpr const char* kPanelNames[3] = {"Panel_Cao_Zuo", "Panel_Xiu_Gai", "Panel_Zhuan_Zhang"};

// The texts of 121/23 refusals and of the transfer reply.
const char* operateText(std::uint32_t code)
{
    switch (code) {
    case B::kOperateNotEnoughInHand:
        return "金币不足无法存入。";
    case B::kOperateWrongPassword:
        return "错误密码。";
    case B::kOperateNotEnoughInBank:
        return "余额不足。";
    case B::kOperateInRoom:
        return "房间中不能进行存取操作。";
    default:
        // Null tells the caller that there is no text for this code; onBankEvent() then logs the
        // code instead of prompting.
        return nullptr;
    }
}

const char* transferText(std::uint32_t code)
{
    static const char* const kTexts[] = {
        "",
        "转帐错误。",
        "转帐成功。",
        "转帐目标不存在。",
        "转帐密码错误。",
        "银行总额少于10000，不够资格。",
        "单笔转帐数目太少。",
        "单笔转帐数目必须是某数的倍数。",
        "银行金额不够本次转帐。",
        "当天转账的次数太多。",
    };
    // The code is the index into the table, and entry 0 only fills the place so that codes need no
    // shift. Code 4 gives "转帐密码错误。", while 0, 10 or anything larger gives an empty text instead of
    // reading past the end.
    return code >= 1 && code <= 9 ? kTexts[code] : "";
}

void empty(TextField* field)
{
    if (field != nullptr) {
        field->setString("");
    }
}

} // namespace

// The layer must be owned by a shared_ptr from the start, because openBank() calls
// shared_from_this(). When init() fails the only reference is dropped here and the caller gets
// null.
engine::Ptr<GameBankLayer> GameBankLayer::createGameBank()
{
    auto layer = std::make_shared<GameBankLayer>();
    return layer->init() ? layer : nullptr;
}

GameBankLayer::~GameBankLayer()
{
    // The handlers capture a plain this, so they have to be gone before the object is. A layer
    // whose init() failed early registered none and must not remove selectors that another user of
    // the session may hold.
    if (selectors_) {
        QMPlatformLogic* session = QMPlatformLogic::getInstance();
        session->removeEventSelector(B::kMainBank, B::kAssOpen);
        session->removeEventSelector(B::kMainBank, B::kAssPassword);
        session->removeEventSelector(B::kMainBank, B::kAssOperate);
        session->removeEventSelector(B::kMainBank, B::kAssTransfer);
    }
}

bool GameBankLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(kShadeOpacity));
    engine::Node* root = CsbNode(kSceneFile);
    if (root == nullptr) {
        QMLog::logError("GameBankLayer: %s cannot be loaded", kSceneFile);
        return false;
    }
    // Puts the dialog's scene above the shade added just before it.
    root->setLocalZOrder(100);
    for (int i = 0; i < 3; ++i) {
        tabs_[i] = getChild<engine::ui::Button>(kTabNames[i]);
        panels_[i] = getChild(kPanelNames[i]);
    }
    walletLabel_ = getChild<engine::ui::Text>("Text_currentMoney");
    bankLabel_ = getChild<engine::ui::Text>("Text_bankDeposit");
    deposit_ = getChild<CheckBox>("CheckBox_cun");
    withdraw_ = getChild<CheckBox>("CheckBox_qu");
    moveAmount_ = getChild<TextField>("TextField_CunorQuMoney");
    movePassword_ = getChild<TextField>("TextField_CunorQuMima");
    oldPassword_ = getChild<TextField>("TextField_OldMima");
    newPassword_ = getChild<TextField>("TextField_NewMima");
    surePassword_ = getChild<TextField>("TextField_SureMima");
    byName_ = getChild<CheckBox>("CheckBox_name");
    byId_ = getChild<CheckBox>("CheckBox_ID");
    target_ = getChild<TextField>("TextField_NameorID");
    // The amount and password fields of the transfer sit in their frames.
    engine::Node* giveFrame = getChild("Image_giveFrame");
    engine::Node* mimaFrame = getChild("Image_mimaFrame");
    giveAmount_ =
        giveFrame != nullptr ? dynamic_cast<TextField*>(giveFrame->getChildByName("TextField_GiveMoney")) : nullptr;
    transferPassword_ =
        mimaFrame != nullptr ? dynamic_cast<TextField*>(mimaFrame->getChildByName("TextField_bankMima")) : nullptr;
    auto* close = getChild<engine::ui::Button>("Button_Close");
    auto* moveOk = getChild<engine::ui::Button>("Button_caozuoOK");
    auto* passwordOk = getChild<engine::ui::Button>("Button_xiugaiOK");
    auto* transferOk = getChild<engine::ui::Button>("Button_zhuanzhangOK");
    // All lookups are gathered into one test, so the code below and the other methods can use
    // these pointers without checking each again. A widget newly used in this class belongs in
    // this list too.
    bool complete = walletLabel_ != nullptr && bankLabel_ != nullptr && deposit_ != nullptr && withdraw_ != nullptr &&
                    moveAmount_ != nullptr && movePassword_ != nullptr && oldPassword_ != nullptr &&
                    newPassword_ != nullptr && surePassword_ != nullptr && byName_ != nullptr && byId_ != nullptr &&
                    target_ != nullptr && giveAmount_ != nullptr && transferPassword_ != nullptr && close != nullptr &&
                    moveOk != nullptr && passwordOk != nullptr && transferOk != nullptr;
    for (int i = 0; i < 3; ++i) {
        complete = complete && tabs_[i] != nullptr && panels_[i] != nullptr;
    }
    if (!complete) {
        QMLog::logError("GameBankLayer: %s lacks one of its widgets", kSceneFile);
        return false;
    }

    // The dialog owns every widget here: raw `this` is safe in their callbacks.
    for (engine::ui::Button* tab : tabs_) {
        tab->addTouchEventListener([this](engine::ui::Widget* w, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) {
                onTab(w);
            }
        });
    }
    // The transfer tab is hidden unless the configuration turns it on; a missing setting counts as
    // off. The panel and its widgets must exist in the scene either way, since the test above
    // demands them.
    tabs_[2]->setVisible(engine::Configuration::shared().getBool("transfer", false));
    addPressFeedback(close, [this](engine::ui::Widget*) { closeBank(); });
    panels_[1]->setVisible(false);
    panels_[2]->setVisible(false);

    panels_[0]->setVisible(true);
    // Makes the two boxes exclude each other: selecting one clears the other and whatever was
    // typed. Clearing a box by hand returns early, so both can be off, a case onMove() answers
    // with a prompt.
    const auto moveBox = [this](CheckBox* box, CheckBox::EventType type) {
        if (type != CheckBox::EventType::SELECTED) {
            return;
        }
        QMUiSound::play(QMUiSound::kButton);
        empty(moveAmount_);
        empty(movePassword_);
        if (box == deposit_) {
            withdraw_->setSelected(false);
            movePassword_->setTouchEnabled(false); // a deposit needs no password
        } else {
            movePassword_->setTouchEnabled(true);
            deposit_->setSelected(false);
        }
    };
    deposit_->addEventListener(moveBox);
    withdraw_->addEventListener(moveBox);
    // Neither operation is chosen at the start, so the player has to pick one before a request can
    // be sent.
    deposit_->setSelected(false);
    withdraw_->setSelected(false);
    movePassword_->setPasswordEnabled(true);
    moveOk->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) {
            onMove();
        }
    });

    for (TextField* field : {oldPassword_, newPassword_, surePassword_}) {
        field->setPasswordEnabled(true);
    }
    passwordOk->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) {
            onPassword();
        }
    });

    // The same exclusion for the two ways of naming the receiver. Here the typed target is kept
    // when the mode changes, and as with the move boxes both can end up off.
    const auto transferBox = [this](CheckBox* box, CheckBox::EventType type) {
        if (type != CheckBox::EventType::SELECTED) {
            return;
        }
        QMUiSound::play(QMUiSound::kButton);
        (box == byName_ ? byId_ : byName_)->setSelected(false);
    };
    byName_->addEventListener(transferBox);
    byId_->addEventListener(transferBox);
    // By name is the starting mode, so a transfer has a valid mode even if the player never
    // touches the boxes.
    byName_->setSelected(true);
    byId_->setSelected(false);
    transferPassword_->setPasswordEnabled(true);
    transferOk->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) {
            onTransfer();
        }
    });

    // Fills the labels with the members' starting values; the real balances appear once the reply
    // to the open request arrives.
    showAmounts();
    // Set before the first registration, so that from here on the destructor undoes whatever has
    // been registered.
    selectors_ = true;
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    // A null message is answered with true and never dereferenced. This handler serves the open,
    // operate and password replies, which onBankEvent() tells apart by assistant ID.
    const auto onEvent = [this](QMSocketMessage* m) { return m == nullptr || onBankEvent(*m); };
    session->addEventSelector(B::kMainBank, B::kAssOperate, onEvent);
    session->addEventSelector(B::kMainBank, B::kAssPassword, onEvent);
    session->addEventSelector(B::kMainBank, B::kAssTransfer,
                              [this](QMSocketMessage* m) { return m == nullptr || onTransferReply(*m); });
    // Sent last, when widgets, labels and handlers are ready for the reply. The request has no
    // body, and its handler is passed along with it instead of through addEventSelector().
    session->sendData(B::kMainBank, B::kAssOpen, nullptr, 0, onEvent);
    return true;
}

void GameBankLayer::openBank(engine::Node* parent, const engine::Vec2& /*position*/, int zOrder, int tag)
{
    // A dialog that already has a parent stays where it is, so a second call does nothing. The
    // position is ignored.
    if (parent != nullptr && getParent() == nullptr) {
        parent->addChild(shared_from_this(), zOrder, tag);
    }
}

void GameBankLayer::closeBank()
{
    QMUiSound::play(QMUiSound::kClose);
    // The parent may hold the last reference, so this call can destroy the dialog. Keep it as the
    // final statement.
    removeFromParent();
}

void GameBankLayer::showAmounts()
{
    walletLabel_->setString(lldText(walletMoney_));
    bankLabel_->setString(lldText(bankMoney_));
}

// Publishes both balances after a deposit or withdrawal. The session's login data is written
// first, so a listener that reads it during the notification finds the new amounts, not the old
// ones.
void GameBankLayer::reportAmounts()
{
    MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    me.money = walletMoney_;
    me.bankMoney = bankMoney_;
    if (notify_ != nullptr) {
        notify_->walletChanged(walletMoney_);
        notify_->bankChanged(bankMoney_);
    }
    showAmounts();
}

// =====================================================================================================================
// Tabs
// =====================================================================================================================

void GameBankLayer::onTab(engine::ui::Widget* tab)
{
    QMUiSound::play(QMUiSound::kButton);
    // One pass sets all three pages, so exactly the tapped tab's panel ends up visible with the
    // pressed picture. Tapping the tab already shown clears only the other two pages and keeps
    // what was typed in it.
    for (int i = 0; i < 3; ++i) {
        const bool shown = tabs_[i] == tab;
        panels_[i]->setVisible(shown);
        tabs_[i]->loadTextureNormal(shown ? kTabPressed : kTabNormal);
        if (shown) {
            continue;
        }
        // The hidden panels forget what was typed in them.
        if (i == 0) {
            empty(moveAmount_);
            empty(movePassword_);
        } else if (i == 1) {
            empty(oldPassword_);
            empty(newPassword_);
            empty(surePassword_);
        } else {
            empty(target_);
            empty(giveAmount_);
            empty(transferPassword_);
        }
    }
}

// =====================================================================================================================
// The three requests
// =====================================================================================================================

void GameBankLayer::onMove()
{
    QMUiSound::play(QMUiSound::kButton);
    // Until the server has confirmed the bank as open the button makes its sound but sends
    // nothing.
    if (!bankOpen_) {
        return;
    }
    const MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    // Zeroed as a whole because the record is sent byte for byte. A deposit never fills md5Pass,
    // which therefore goes out as zeros.
    BankOperateRequest r{};
    r.userId = me.userId;
    if (deposit_->isSelected()) {
        if (moveAmount_->getString().empty()) {
            showServicePrompt("请输入存款金额。");
            return;
        }
        r.operation = B::kDeposit;
        r.amount = atol32(moveAmount_->getString());
    } else if (withdraw_->isSelected()) {
        if (moveAmount_->getString().empty()) {
            showServicePrompt("请输入取款金额。");
            return;
        }
        // Only a withdrawal asks for the password, matching the box handler in init() that locks
        // this field for deposits.
        if (movePassword_->getString().empty()) {
            showServicePrompt("请输入银行密码。");
            return;
        }
        r.operation = B::kWithdraw;
        r.amount = atol32(moveAmount_->getString());
        // The record carries the MD5 digest of the password, not the typed text.
        setRecordText(r.md5Pass, MD5_CTX::MD5String(movePassword_->getString()));
    } else {
        showServicePrompt("请选择操作类型。");
        return;
    }
    // One check for both operations after the text has been converted: 0 and negative amounts stop
    // here, and 1 is the smallest that is sent.
    if (r.amount < 1) {
        showServicePrompt("请输入合法金额。");
        return;
    }
    // The balances are left alone here. They change in onBankEvent() when the server accepts, so a
    // refusal needs nothing undone.
    QMPlatformLogic::getInstance()->sendData(B::kMainBank, B::kAssOperate, &r, sizeof r);
}

void GameBankLayer::onPassword()
{
    QMUiSound::play(QMUiSound::kButton);
    if (!bankOpen_) {
        return;
    }
    // The checks run in the order old, new, confirmation, and the first failure ends the method,
    // so the player sees one prompt at a time. The two new entries are compared last, when both
    // are known to be filled.
    if (oldPassword_->getString().empty()) {
        showServicePrompt("旧密码为空。");
        return;
    }
    if (newPassword_->getString().empty()) {
        showServicePrompt("新密码为空。");
        return;
    }
    if (surePassword_->getString().empty()) {
        showServicePrompt("确认密码为空。");
        return;
    }
    if (surePassword_->getString() != newPassword_->getString()) {
        showServicePrompt("确认密码和新密码不匹配。");
        return;
    }
    BankPasswordRequest r{};
    r.userId = QMPlatformLogic::getInstance()->loginResult.userId;
    // Both passwords travel as MD5 digests. The confirmation field is used only for the comparison
    // above and is not sent.
    setRecordText(r.oldMd5Pass, MD5_CTX::MD5String(oldPassword_->getString()));
    setRecordText(r.newMd5Pass, MD5_CTX::MD5String(newPassword_->getString()));
    QMPlatformLogic::getInstance()->sendData(B::kMainBank, B::kAssPassword, &r, sizeof r);
}

void GameBankLayer::onTransfer()
{
    QMUiSound::play(QMUiSound::kButton);
    // The prompt depends on the chosen mode. With both boxes off no prompt fits, so the method
    // goes on to the other checks and is stopped by the amount test at the end.
    if (target_->getString().empty()) {
        if (byId_->isSelected()) {
            showServicePrompt("请输入对方ID。");
            return;
        }
        if (byName_->isSelected()) {
            showServicePrompt("请输入对方昵称。");
            return;
        }
    }
    if (giveAmount_->getString().empty()) {
        showServicePrompt("转账金币数为空。");
        return;
    }
    if (transferPassword_->getString().empty()) {
        showServicePrompt("请输入银行密码。");
        return;
    }
    const MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    BankTransferRequest r{};
    if (byId_->isSelected()) {
        r.userId = me.userId;
        // Copies at most one byte less than the target field holds. The record was zeroed, so its
        // last byte stays 0 and the name is terminated even when it fills the field.
        std::memcpy(r.nickName, me.nickName, std::min(sizeof r.nickName - 1, sizeof me.nickName));
        r.targetUserId = static_cast<std::int32_t>(atol32(target_->getString()));
        r.amount = atol32(giveAmount_->getString());
        // Tells the server which target field counts: 1 goes with targetUserId and 0 with
        // targetNickName. The field that is not used stays zero.
        r.byUserId = 1;
        setRecordText(r.md5Pass, MD5_CTX::MD5String(transferPassword_->getString()));
    } else if (byName_->isSelected()) {
        r.userId = me.userId;
        std::memcpy(r.nickName, me.nickName, std::min(sizeof r.nickName - 1, sizeof me.nickName));
        // The text field holds UTF-8 while the record carries the nickname in GB2312, so it is
        // converted before being stored.
        setRecordText(r.targetNickName, QMConverCode::Utf8ToGB2312(target_->getString()));
        r.amount = atol32(giveAmount_->getString());
        r.byUserId = 0;
        setRecordText(r.md5Pass, MD5_CTX::MD5String(transferPassword_->getString()));
    }
    // With neither mode the amount is still 0.
    if (r.amount <= 0) {
        showServicePrompt("请输入合法金额。");
        return;
    }
    // As with a move, no balance is touched until the reply arrives, here in onTransferReply().
    QMPlatformLogic::getInstance()->sendData(B::kMainBank, B::kAssTransfer, &r, sizeof r);
}

// =====================================================================================================================
// Replies
// =====================================================================================================================

bool GameBankLayer::onBankEvent(const QMSocketMessage& m)
{
    const std::uint32_t code = m.messageHead.bHandleCode;
    // A negative length becomes 0 before the conversion. Cast directly, -1 would turn into the
    // largest size_t and pass any minimum-size test.
    const auto size = static_cast<std::size_t>(m.bodySize > 0 ? m.bodySize : 0);
    switch (m.messageHead.bAssistantID) {
    case B::kAssOpen:
        // The size must match exactly because the whole record is copied out of the body. An
        // accepting reply of another length changes neither the balances nor bankOpen_.
        if (code == B::kOpenOk && size == sizeof(TMSG_GP_BankInfo)) {
            TMSG_GP_BankInfo info{};
            std::memcpy(&info, m.body, sizeof info);
            bankMoney_ = info.bankMoney;
            walletMoney_ = info.walletMoney;
            showAmounts();
            bankOpen_ = true;
        } else if (code == B::kOpenNoBank || code == B::kOpenRefused) {
            bankOpen_ = false;
            QMLog::logInfo("GameBankLayer: the bank is not open (%u)", code);
        }
        return true;
    case B::kAssOperate: {
        // A refusal leaves the balances and the typed fields as they are, so the player can
        // correct the entry and try again.
        if (code != B::kOperateOk) {
            if (const char* text = operateText(code)) {
                showServicePrompt(text);
            } else {
                QMLog::logInfo("GameBankLayer: the bank refused an operation (%u)", code);
            }
            return true;
        }
        // A successful reply is read as the same record type that onMove() sends, and its
        // operation and amount drive the update below. With another length nothing is applied.
        if (size != sizeof(BankOperateRequest)) {
            return true;
        }
        BankOperateRequest r{};
        std::memcpy(&r, m.body, sizeof r);
        std::string text;
        // The reply gives the amount moved, not new totals, so both balances are adjusted here and
        // their sum stays the same. With 500 in the bank and 200 in hand, withdrawing 100 gives
        // 400 and 300; depositing 100 instead gives 600 and 100.
        if (r.operation == B::kWithdraw) {
            bankMoney_ -= r.amount;
            walletMoney_ += r.amount;
            text = "取款成功";
        } else if (r.operation == B::kDeposit) {
            bankMoney_ += r.amount;
            walletMoney_ -= r.amount;
            text = "存款成功";
        }
        // Comes after both balances have changed, so the session, the listener and the labels
        // never receive a half-applied move.
        reportAmounts();
        empty(moveAmount_);
        empty(movePassword_);
        showServicePrompt(text);
        return true;
    }
    case B::kAssPassword:
        // The fields are emptied only when the change succeeded. After a wrong password they keep
        // their text for another attempt.
        if (code == B::kPasswordChanged) {
            showServicePrompt("密码修改成功");
            empty(oldPassword_);
            empty(newPassword_);
            empty(surePassword_);
        } else if (code == B::kPasswordWrong) {
            showServicePrompt("修改失败，密码错误。");
        }
        return true;
    default:
        return true;
    }
}

bool GameBankLayer::onTransferReply(const QMSocketMessage& m)
{
    if (m.messageHead.bAssistantID != B::kAssTransfer) {
        return true;
    }
    const std::uint32_t code = m.messageHead.bHandleCode;
    const auto size = static_cast<std::size_t>(m.bodySize > 0 ? m.bodySize : 0);
    if (code == B::kTransferOk) {
        // The length is tested before bodyI64() reads the amount from offset 8 of the body.
        if (size < kMinTransferReplyBytes) {
            return true; // a reply without its amount says nothing
        }
        // A transfer takes money from the bank only. With 20000 in the bank, sending 5000 leaves
        // 15000 and the wallet as it was, which is why the bank side is published here directly
        // and not through reportAmounts().
        bankMoney_ -= bodyI64(m.body, 8);
        QMPlatformLogic::getInstance()->loginResult.bankMoney = bankMoney_;
        if (notify_ != nullptr) {
            notify_->bankChanged(bankMoney_);
        }
        showAmounts();
        // Done only on success, so a refused transfer keeps its entries and can be corrected and
        // sent again.
        empty(target_);
        empty(giveAmount_);
        empty(transferPassword_);
    }
    // Reached for refusals as well as for success, since transferText() holds the wording of both.
    showServicePrompt(transferText(code));
    return true;
}

} // namespace QM
