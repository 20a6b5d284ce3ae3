/*
 * Drives the bank dialog through scripted clicks and typed text against a running test server,
 * then compares the prompts, the labels on screen and the server's own balances. The fixture logs
 * an account in, opens the dialog and waits until the bank reports itself open; a case then feeds
 * steps to the screen driver and closes the prompt that follows before it goes on. The tables are
 * sequences, not independent cases: each row starts from the balances, the chosen box and the
 * login that the rows before it left. The dialog also reports money changes to a recorder owned by
 * the fixture, which shows which actions notify.
 */
#include "lobby/GameBankLayer.h"

#include "engine/Configuration.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "lobby/MoneyChangeNotify.h"
#include "tests/lobby/ServiceScreenSupport.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using engine::UiStep;

// Keeps the reported amounts in order of arrival, so a test can compare the whole sequence and
// notice an extra or a missing report as well as a wrong amount. Card changes are dropped because
// no test here looks at them.
struct Notes final : QM::MoneyChangeNotify
{
    // Has to be spelled out: declaring the copy constructor, even as deleted, suppresses the
    // implicit default constructor that the fixture's member needs.
    Notes() = default;
    Notes(const Notes&) = delete;
    virtual ~Notes() = default;
    void walletChanged(std::int64_t money) override { wallet.push_back(money); }
    void CardChanged(std::int64_t) override {}
    void bankChanged(std::int64_t money) override { bank.push_back(money); }
    std::vector<std::int64_t> wallet;
    std::vector<std::int64_t> bank;
};

class GameBankLayerTest : public ServiceScreenTest
{
protected:
    // These limits decide the amounts in the transfer table: with a minimum of 10 and a multiple
    // of 10, a transfer of 5 is too small, 105 is refused as no multiple, and 100, 200 and 1000
    // pass. Changing them means changing those rows.
    void configure(velmora::server::ServerConfig& c) override
    {
        c.services.transferMinBank = 100;
        c.services.transferMin = 10;
        c.services.transferMultiple = 10;
    }

    // Writes the switch before the layer is created, so it is in place whenever the layer reads
    // it, and attaches the recorder before the layer is shown, so a report made during the opening
    // would be recorded too. Returns null when the layer could not be shown, which callers assert
    // on before using it.
    QM::GameBankLayer* open(bool transfer = false)
    {
        engine::Configuration::shared().setBool("transfer", transfer);
        auto bank = QM::GameBankLayer::createGameBank();
        if (bank) {
            bank->setChangeDelegate(&notes_);
        }
        QM::GameBankLayer* b = show(bank, 104);
        if (b != nullptr) {
            until([b] { return b->bankOpen(); });
        }
        return b;
    }

    // The prompt shows `text`; it is closed again.
    DriveResult prompted(const std::string& text)
    {
        // The text is checked before the click, since the click dismisses the prompt that holds
        // it. The pause lets the dialog settle before the caller's next steps press anything.
        return drive({UiStep::textIs("Text_prompt", text), UiStep::click("Button_sure"), UiStep::sleep(0.3)});
    }

    Notes notes_;
};

// Opens the dialog twice in one session, once with the switch off and once with it on; the
// transfer button follows the value in force for each new layer.
TEST_F(GameBankLayerTest, TheOpeningShowsTheServersAmountsAndTheTransferTabFollowsItsSwitch)
{
    ASSERT_TRUE(login("anna"));
    QM::GameBankLayer* bank = open(false);
    ASSERT_NE(bank, nullptr);
    EXPECT_PASSES(drive({UiStep::textIs("Text_currentMoney", "10000"), UiStep::textIs("Text_bankDeposit", "0")}));
    EXPECT_FALSE(bank->getChild("Button_zhuanzhang")->isVisible());
    EXPECT_FALSE(dynamic_cast<engine::ui::CheckBox*>(bank->getChild("CheckBox_cun"))->isSelected())
        << "neither box of the move panel starts selected";
    EXPECT_FALSE(dynamic_cast<engine::ui::CheckBox*>(bank->getChild("CheckBox_qu"))->isSelected());
    EXPECT_TRUE(dynamic_cast<engine::ui::CheckBox*>(bank->getChild("CheckBox_name"))->isSelected());
    bank->removeFromParent();
    // Runs a frame after the removal, so the old layer is gone from the screen before a second one
    // with the same child names is opened.
    app_->runFrame();
    QM::GameBankLayer* again = open(true);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->getChild("Button_zhuanzhang")->isVisible());
}

// Each row: the box to choose, the texts typed, and the prompt; the server's amounts after it.
TEST_F(GameBankLayerTest, MovesAreCheckedInTheirOrderAndTheAmountsFollowTheServer)
{
    ASSERT_TRUE(login("bert"));
    ASSERT_NE(open(), nullptr);
    struct Row
    {
        const char* box; // "" none, "CheckBox_cun", "CheckBox_qu"
        const char* amount;
        const char* password;
        const char* prompt;
        std::int64_t hand;
        std::int64_t bank;
    };
    // The order of the rows shows which check wins. A withdrawal of 5 from a bank of 12 is refused
    // first for a missing password, then for a wrong one, and 50 with the right password fails on
    // the balance. Amounts are read as a leading number: "  12abc" deposits 12, giving 10000 - 12
    // = 9988 in hand, and "+7" withdraws 7, giving 9995 and 5. 99999999999 does not fit in 32
    // bits, yet it must be refused as more than the hand holds, not as an illegal amount.
    const std::vector<Row> rows = {
        {"", "100", "", "请选择操作类型。", 10000, 0},
        {"CheckBox_cun", "", "", "请输入存款金额。", 10000, 0},
        {"CheckBox_cun", "abc", "", "请输入合法金额。", 10000, 0},
        {"CheckBox_cun", "0", "", "请输入合法金额。", 10000, 0},
        {"CheckBox_cun", "-5", "", "请输入合法金额。", 10000, 0},
        {"CheckBox_cun", "  12abc", "", "存款成功", 9988, 12},
        {"CheckBox_cun", "99999999999", "", "金币不足无法存入。", 9988, 12},
        {"CheckBox_qu", "", "", "请输入取款金额。", 9988, 12},
        {"CheckBox_qu", "5", "", "请输入银行密码。", 9988, 12},
        {"CheckBox_qu", "5", "wrong", "错误密码。", 9988, 12},
        {"CheckBox_qu", "50", "secret", "余额不足。", 9988, 12},
        {"CheckBox_qu", "+7", "secret", "取款成功", 9995, 5},
    };
    // Mirrors which box is selected on screen; empty matches the opening state with neither box
    // selected, which the first row needs.
    std::string chosen;
    for (const Row& r : rows) {
        std::vector<UiStep> steps;
        // Choosing a box empties both fields; it is clicked when the row chooses another.
        if (r.box[0] != '\0' && chosen != r.box) {
            steps.push_back(UiStep::click(r.box));
            chosen = r.box;
        }
        // Typed for every row, even when empty, so that a row does not depend on the text an
        // earlier refused move left in the field.
        steps.push_back(UiStep::type("TextField_CunorQuMoney", r.amount));
        if (std::string(r.box) == "CheckBox_qu") {
            steps.push_back(UiStep::type("TextField_CunorQuMima", r.password));
        }
        steps.push_back(UiStep::click("Button_caozuoOK"));
        ASSERT_PASSES(drive(steps)) << r.prompt;
        EXPECT_PASSES(prompted(r.prompt)) << r.box << " " << r.amount;
        // Read from the server, not from the labels, so a refused move that still shifted coins
        // would be caught.
        const velmora::server::Balances b = balances(me());
        EXPECT_EQ(b.coins, r.hand) << r.prompt;
        EXPECT_EQ(b.bank, r.bank) << r.prompt;
    }
    EXPECT_PASSES(drive({UiStep::textIs("Text_currentMoney", "9995"), UiStep::textIs("Text_bankDeposit", "5"),
                         UiStep::textIs("TextField_CunorQuMoney", "")}));
    // Two entries each, for the two moves that succeeded: neither the opening nor a refused move
    // reports a change.
    EXPECT_EQ(notes_.wallet, (std::vector<std::int64_t>{9988, 9995}));
    EXPECT_EQ(notes_.bank, (std::vector<std::int64_t>{12, 5}));
    // The login result shared by the rest of the client has to follow the coins in hand, here 9988
    // + 7.
    EXPECT_EQ(QM::QMPlatformLogic::getInstance()->loginResult.money, 9995);
}

// Looks at whether the password field accepts touches: off with the deposit box chosen, on with
// the withdrawal box. Choosing the second box must also clear the first, as the last check shows.
TEST_F(GameBankLayerTest, ADepositNeedsNoPasswordAndSendsNone)
{
    ASSERT_TRUE(login("cleo"));
    QM::GameBankLayer* bank = open();
    ASSERT_PASSES(drive({UiStep::click("CheckBox_cun")}));
    EXPECT_FALSE(bank->getChild<engine::ui::Widget>("TextField_CunorQuMima")->isTouchEnabled());
    ASSERT_PASSES(drive({UiStep::click("CheckBox_qu")}));
    EXPECT_TRUE(bank->getChild<engine::ui::Widget>("TextField_CunorQuMima")->isTouchEnabled());
    EXPECT_FALSE(dynamic_cast<engine::ui::CheckBox*>(bank->getChild("CheckBox_cun"))->isSelected());
}

// The first four rows stop at the form's own checks, in the order old, new, confirmation,
// mismatch; the old password "x" is wrong too, but that is not what gets reported. Only the last
// row changes the password, and the moves after it prove the change by trying both the old and the
// new one.
TEST_F(GameBankLayerTest, PasswordChangesAreCheckedThenTheNewPasswordIsTheBanks)
{
    ASSERT_TRUE(login("dora"));
    ASSERT_NE(open(), nullptr);
    ASSERT_PASSES(drive({UiStep::click("Button_data")}));
    struct Row
    {
        const char* old;
        const char* fresh;
        const char* sure;
        const char* prompt;
    };
    for (const Row& r : std::vector<Row>{{"", "a", "a", "旧密码为空。"},
                                         {"x", "", "a", "新密码为空。"},
                                         {"x", "a", "", "确认密码为空。"},
                                         {"x", "abc", "abd", "确认密码和新密码不匹配。"},
                                         {"wrong", "vault", "vault", "修改失败，密码错误。"},
                                         {"secret", "vault", "vault", "密码修改成功"}}) {
        ASSERT_PASSES(drive({UiStep::type("TextField_OldMima", r.old), UiStep::type("TextField_NewMima", r.fresh),
                             UiStep::type("TextField_SureMima", r.sure), UiStep::click("Button_xiugaiOK")}));
        EXPECT_PASSES(prompted(r.prompt));
    }
    EXPECT_PASSES(drive({UiStep::textIs("TextField_OldMima", "")})) << "emptied after the change";
    // The move panel now takes the new password.
    ASSERT_PASSES(drive({UiStep::click("Button_bank"), UiStep::click("CheckBox_cun"),
                         UiStep::type("TextField_CunorQuMoney", "100"), UiStep::click("Button_caozuoOK")}));
    EXPECT_PASSES(prompted("存款成功"));
    ASSERT_PASSES(drive({UiStep::click("CheckBox_qu"), UiStep::type("TextField_CunorQuMoney", "10"),
                         UiStep::type("TextField_CunorQuMima", "secret"), UiStep::click("Button_caozuoOK")}));
    EXPECT_PASSES(prompted("错误密码。"));
    // Only the password is typed again: the amount of 10 must have survived the refused attempt
    // for this withdrawal to succeed.
    ASSERT_PASSES(drive({UiStep::type("TextField_CunorQuMima", "vault"), UiStep::click("Button_caozuoOK")}));
    EXPECT_PASSES(prompted("取款成功"));
}

// Each row: the mode, the texts, the prompt, and the bank after it.
TEST_F(GameBankLayerTest, TransfersByNameAndByIdWithTheServersCodes)
{
    ASSERT_TRUE(login("emil"));
    // Filled in by createAccount on the server, so the account has to exist before the rows below
    // turn the id into text.
    std::int32_t friendId = 0;
    onServer([&](velmora::server::VelmoraServer& s) {
        s.store().createAccount("fritz", QM::MD5_CTX::MD5String("x"), 0, 0, 0, friendId);
    });
    ASSERT_NE(open(true), nullptr);
    ASSERT_PASSES(drive({UiStep::click("CheckBox_cun"), UiStep::type("TextField_CunorQuMoney", "5000"),
                         UiStep::click("Button_caozuoOK")}));
    ASSERT_PASSES(prompted("存款成功"));
    ASSERT_PASSES(drive({UiStep::click("Button_zhuanzhang")}));
    struct Row
    {
        const char* mode; // "CheckBox_name" or "CheckBox_ID"
        std::string target;
        const char* amount;
        const char* password;
        const char* prompt;
        std::int64_t bank;
    };
    const std::string self = std::to_string(me());
    // Refused rows must leave the bank at 5000. The two that succeed take 1000 and then 200, so it
    // goes to 4000 and 3800. "x100" has no leading number and is refused, unlike the "  12abc" of
    // the deposit table.
    const std::vector<Row> rows = {
        {"CheckBox_name", "", "100", "secret", "请输入对方昵称。", 5000},
        {"CheckBox_ID", "", "100", "secret", "请输入对方ID。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "", "secret", "转账金币数为空。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "100", "", "请输入银行密码。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "x100", "secret", "请输入合法金额。", 5000},
        {"CheckBox_ID", self, "100", "secret", "转帐错误。", 5000},
        {"CheckBox_ID", "99999", "100", "secret", "转帐目标不存在。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "100", "nope", "转帐密码错误。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "5", "secret", "单笔转帐数目太少。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "105", "secret", "单笔转帐数目必须是某数的倍数。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "9000", "secret", "银行金额不够本次转帐。", 5000},
        {"CheckBox_ID", std::to_string(friendId), "1000", "secret", "转帐成功。", 4000},
        {"CheckBox_name", "fritz", "200", "secret", "转帐成功。", 3800},
        {"CheckBox_name", "nobody", "200", "secret", "转帐目标不存在。", 3800},
    };
    std::string chosen = "CheckBox_name"; // the mode the dialog starts with
    for (const Row& r : rows) {
        std::vector<UiStep> steps;
        if (chosen != r.mode) {
            steps.push_back(UiStep::click(r.mode)); // a click on the chosen box would unchoose it
            chosen = r.mode;
        }
        for (UiStep step : {UiStep::type("TextField_NameorID", r.target), UiStep::type("TextField_GiveMoney", r.amount),
                            UiStep::type("TextField_bankMima", r.password), UiStep::click("Button_zhuanzhangOK")}) {
            steps.push_back(step);
        }
        ASSERT_PASSES(drive(steps));
        EXPECT_PASSES(prompted(r.prompt)) << r.target << " " << r.amount;
        EXPECT_EQ(balances(me()).bank, r.bank) << r.prompt;
    }
    // The receiver started with an empty bank and gets both transfers there, 1000 + 200, one sent
    // by id and one by name.
    EXPECT_EQ(balances(friendId).bank, 1200);
    EXPECT_EQ(balances(me()).coins, 5000) << "a transfer moves bank coins only";
    EXPECT_PASSES(drive({UiStep::textIs("Text_bankDeposit", "3800"), UiStep::textIs("Text_currentMoney", "5000")}));
    // With neither mode chosen the amount is never filled in.
    auto* name = dynamic_cast<engine::ui::CheckBox*>(scene_->findChildByName("CheckBox_name"));
    // The last rows left the name mode chosen, so clearing it leaves neither. The target, amount
    // and password typed next would otherwise be valid, so the refusal can come only from the
    // missing mode.
    name->setSelected(false);
    ASSERT_PASSES(drive({UiStep::type("TextField_NameorID", "fritz"), UiStep::type("TextField_GiveMoney", "100"),
                         UiStep::type("TextField_bankMima", "secret"), UiStep::click("Button_zhuanzhangOK")}));
    EXPECT_PASSES(prompted("请输入合法金额。"));
}

// Covers the state between showing the dialog and the server's answer, where presses must have no
// effect beyond their sound.
TEST_F(GameBankLayerTest, BeforeTheBankOpensMovingAndChangingThePasswordOnlyClick)
{
    ASSERT_TRUE(login("greta"));
    QM::QMPlatformLogic::getInstance()->close(); // the opening never gets its answer
    app_->runFrame();
    engine::Configuration::shared().setBool("transfer", false);
    // Shown directly instead of through open(), which waits for the bank to open, something that
    // does not happen here.
    QM::GameBankLayer* bank = show(QM::GameBankLayer::createGameBank(), 104);
    ASSERT_NE(bank, nullptr);
    // Forgets the sounds made so far, so the count below covers just the three presses that
    // follow.
    sounds_.clear();
    ASSERT_PASSES(drive({UiStep::click("Button_caozuoOK"), UiStep::click("Button_data"),
                         UiStep::click("Button_xiugaiOK"), UiStep::sleep(0.5)}));
    // Checked after the half-second pause, which gives a late prompt time to show up.
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_FALSE(bank->bankOpen());
    EXPECT_GE(sounds_.size(), 3u) << "each press still plays the button sound";
}

} // namespace
} // namespace velmora::test
