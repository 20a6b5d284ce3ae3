#pragma once
// GameBankLayer: the bank dialog. It shows the coins in hand and in the bank, moves coins between them, changes the
// bank password and transfers bank coins to another player by user id or by nick name, over the platform connection
// (121/21 opening, 121/23 deposit and withdrawal, 121/24 transfer, 121/28 password change; room/QMBankMessages.h).
//
// Built from "platform/bank/bank.csb" over a black layer of opacity 100: the tabs "Button_bank" (move coins),
// "Button_data" (password) and "Button_zhuanzhang" (transfer, shown only when the feature switch "transfer" is on),
// "Text_currentMoney" and "Text_bankDeposit", and the panels "Panel_Cao_Zuo", "Panel_Xiu_Gai" and
// "Panel_Zhuan_Zhang". The dialog keeps its own copy of the two amounts: it follows the replies, writes them into the
// platform session's loginResult and reports them to its MoneyChangeNotify.
//
// Every check happens before anything is sent, in the order of the buttons' handlers, and ends in a prompt that
// leaves the typed texts. Amounts and the target id are read as atol reads them on 32 bits (atol32). Moving coins and
// changing the password need the bank to be open (the accepting 121/21 reply); a transfer does not. Neither check box
// of the move panel starts selected; by nick name is the transfer's starting mode.
//
// A reply of another size than its record is ignored (a transfer reply needs the 16 bytes up to its amount).
// Destruction removes the selectors of 121/21, 28, 23 and 24.
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

#include <cstdint>

namespace engine::ui {
class Button;
class CheckBox;
class Text;
class TextField;
class Widget;
} // namespace engine::ui

namespace QM {

class MoneyChangeNotify;
struct QMSocketMessage;

class GameBankLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/bank/bank.csb";
    static constexpr const char* kTabNormal = "platform/bank/res/bank_button_nomal.png";
    static constexpr const char* kTabPressed = "platform/bank/res/bank_button_press.png";
    static constexpr std::uint8_t kShadeOpacity = 100;

    // None when the scene file cannot be loaded or lacks a widget.
    static engine::Ptr<GameBankLayer> createGameBank();
    ~GameBankLayer() override;

    bool init() override;
    // Adds the dialog to `parent` with the z-order and tag (the position is not used).
    void openBank(engine::Node* parent, const engine::Vec2& position, int zOrder, int tag);
    void closeBank();
    void setChangeDelegate(MoneyChangeNotify* notify) { notify_ = notify; }

    bool bankOpen() const { return bankOpen_; }
    std::int64_t bankMoney() const { return bankMoney_; }
    std::int64_t walletMoney() const { return walletMoney_; }

private:
    void onTab(engine::ui::Widget* tab);
    void onMove();
    void onPassword();
    void onTransfer();
    bool onBankEvent(const QMSocketMessage& message);
    bool onTransferReply(const QMSocketMessage& message);
    void showAmounts();
    void reportAmounts();

    engine::ui::Button* tabs_[3] = {};
    engine::Node* panels_[3] = {};
    engine::ui::Text* walletLabel_ = nullptr;
    engine::ui::Text* bankLabel_ = nullptr;
    engine::ui::CheckBox* deposit_ = nullptr;
    engine::ui::CheckBox* withdraw_ = nullptr;
    engine::ui::TextField* moveAmount_ = nullptr;
    engine::ui::TextField* movePassword_ = nullptr;
    engine::ui::TextField* oldPassword_ = nullptr;
    engine::ui::TextField* newPassword_ = nullptr;
    engine::ui::TextField* surePassword_ = nullptr;
    engine::ui::CheckBox* byName_ = nullptr;
    engine::ui::CheckBox* byId_ = nullptr;
    engine::ui::TextField* target_ = nullptr;
    engine::ui::TextField* giveAmount_ = nullptr;
    engine::ui::TextField* transferPassword_ = nullptr;
    bool bankOpen_ = false;
    std::int64_t bankMoney_ = 0;
    std::int64_t walletMoney_ = 0;
    MoneyChangeNotify* notify_ = nullptr;
    bool selectors_ = false;
};

} // namespace QM
