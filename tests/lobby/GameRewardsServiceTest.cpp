// The online reward, the recharge rebate and the rules against the reference server, whose clock the tests move.

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/GameOnlineReward.h"
#include "lobby/GameRechargeRebate.h"
#include "lobby/GameRuleLayer.h"
#include "server/db/LobbyStore.h"
#include "tests/lobby/ServiceScreenSupport.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using engine::UiStep;
using namespace std::chrono_literals;

// Checks the online reward and the recharge rebate from the server's money store to the digits on
// screen, and that the rules dialog opens and closes. The server's clock is manual, so a test
// makes a reward due with advanceServer, while the pauses in drive let the dialog's own countdown
// run. A test prepares time or recharges first, opens the dialog, waits for its answer, claims,
// confirms the prompt and then compares balances. A new player starts with 10000 coins, and the
// expected sums build on that.
class GameRewardsServiceTest : public ServiceScreenTest
{
protected:
    velmora::server::VelmoraServer::Clock serverClock() const override
    {
        return velmora::server::VelmoraServer::Clock::Manual;
    }

    // The prompt shows `text`; it is confirmed.
    DriveResult prompted(const std::string& text)
    {
        // The pause after the confirmation lets the prompt close, and with it a dialog that closes
        // on confirmation, before the next lookup.
        return drive({UiStep::textIs("Text_prompt", text), UiStep::click("Button_sure"), UiStep::sleep(0.3)});
    }

    // A paid and credited order of `yuan` for the player.
    void recharged(std::int32_t account, std::int64_t yuan, const std::string& id)
    {
        onServer([&](velmora::server::VelmoraServer& s) {
            velmora::server::Order order;
            order.id = id;
            order.account = account;
            order.identifier = "test";
            // An order of 6 yuan becomes 600 cents here and 60000 chips on the next line.
            order.priceCents = yuan * 100;
            order.chips = yuan * 10000;
            order.payKind = "WeChatPay";
            order.created = s.store().now();
            // A failed ASSERT leaves only this lambda, not the test that called the helper. The
            // order is recorded before it is credited.
            ASSERT_TRUE(s.lobby().addOrder(order));
            const velmora::server::MoneyResult credit = s.lobby().creditOrder(
                order, s.store().now(), [](const velmora::server::Balances&) { return std::string(); });
            ASSERT_TRUE(credit.ok());
        });
    }
};

TEST_F(GameRewardsServiceTest, TheCountdownsDigitsAreHoursMinutesSeconds)
{
    // 3725 is 1 * 3600 + 2 * 60 + 5, which gives 01, 02 and 05.
    EXPECT_EQ(QM::GameOnlineReward::countdownDigits(3725), "010205");
    EXPECT_EQ(QM::GameOnlineReward::countdownDigits(0), "000000");
    // This is the largest time that two digits of hours can show.
    EXPECT_EQ(QM::GameOnlineReward::countdownDigits(99 * 3600 + 59 * 60 + 59), "995959");
    EXPECT_EQ(QM::GameRechargeRebate::sevenDigits(3000), "0003000");
    // 0x100000005 is 2^32 + 5, so cutting it to 32 bits leaves 5.
    EXPECT_EQ(QM::GameRechargeRebate::sevenDigits(0x100000005LL), "0000005") << "the low 32 bits";
}

TEST_F(GameRewardsServiceTest, AFreshSessionCountsDownToTheFirstReward)
{
    ASSERT_TRUE(login("newcomer"));
    QM::GameOnlineReward* reward = show(QM::GameOnlineReward::create(), 104);
    ASSERT_NE(reward, nullptr);
    // The count is above zero only once the server has answered; it is read right after that,
    // before a second can pass.
    ASSERT_TRUE(until([reward] { return reward->secondsLeft() > 0; }));
    EXPECT_EQ(reward->secondsLeft(), 1800);
    EXPECT_FALSE(reward->claimOpen());
    // 1800 seconds are 00 30 00, so the third digit is 3 and the fourth 0. The extra 0.05 s puts
    // the next check safely past the second tick.
    EXPECT_PASSES(drive({UiStep::textIs("Text_Money", "500"), UiStep::textIs("Time3", "3"),
                         UiStep::textIs("Time4", "0"), UiStep::sleep(2.05)}));
    EXPECT_EQ(reward->secondsLeft(), 1798);
    EXPECT_PASSES(drive({UiStep::textIs("Time3", "2"), UiStep::textIs("Time4", "9"), UiStep::textIs("Time6", "9")}));
    // A press before the time is up gets nothing.
    reward->getChild<engine::ui::Button>("Button_Get")->setEnabled(true);
    // The claim is not open, so the button had to be enabled by hand for this tap to reach the
    // claim at all.
    EXPECT_PASSES(drive({UiStep::click("Button_Get")}));
    EXPECT_PASSES(prompted("领取失败!"));
    EXPECT_EQ(balances(me()).coins, 10000);
}

TEST_F(GameRewardsServiceTest, AfterTheTimeOnlineTheRewardIsClaimedOnce)
{
    ASSERT_TRUE(login("patient"));
    std::int64_t shown = 0;
    // The time moves before the dialog is opened, so its first answer already finds the 1800
    // seconds used up.
    advanceServer(1800s);
    QM::GameOnlineReward* reward = show(QM::GameOnlineReward::create(), 104);
    // Set before the tap, because the claim calls it; it receives the new total of 10500, not the
    // gain of 500.
    reward->setMoneyCallback([&shown](std::int64_t m) { shown = m; });
    ASSERT_TRUE(until([reward] { return reward->claimOpen(); })) << "the time is up: the claim opens at once";
    EXPECT_PASSES(drive({UiStep::textIs("Text_Money", "500"), UiStep::click("Button_Get")}));
    EXPECT_PASSES(prompted("恭喜你领取成功，获得500金币奖励！"));
    EXPECT_EQ(balances(me()).coins, 10500);
    EXPECT_EQ(shown, 10500) << "the wallet and the lobby's label";
    // The client keeps its own copy of the money from the login, which must follow the server's
    // balance.
    EXPECT_EQ(QM::QMPlatformLogic::getInstance()->loginResult.money, 10500);
    EXPECT_FALSE(reward->claimOpen());
    EXPECT_EQ(reward->secondsLeft(), 1800) << "on to the next one";
    bool closed = false;
    reward->setCloseCallback([&closed] { closed = true; });
    EXPECT_PASSES(drive({UiStep::click("Button_Close")}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(scene_->findChildByName("Button_Get"), nullptr);
}

TEST_F(GameRewardsServiceTest, TheRebateShowsWhatWasRechargedAndPaysItsShareOnce)
{
    ASSERT_TRUE(login("spender"));
    recharged(me(), 6, "T1");
    QM::GameRechargeRebate* rebate = show(QM::GameRechargeRebate::create(), 104);
    ASSERT_NE(rebate, nullptr);
    ASSERT_TRUE(until([rebate] { return rebate->claimOpen(); }));
    // The two strings are the seven-digit forms of the rebate in coins and of the recharge in
    // yuan. The recharge shows 6, not the 60000 coins it brought, and the rebate of 3000 is 5% of
    // those coins.
    const char* rebateDigits = "0003000";
    const char* rechargeDigits = "0000006";
    std::vector<UiStep> steps;
    for (int i = 1; i <= 7; ++i) {
        // Widget names count from 1 and string positions from 0, hence i - 1.
        steps.push_back(UiStep::textIs("Text_RebateMoney" + std::to_string(i), std::string(1, rebateDigits[i - 1])));
        steps.push_back(UiStep::textIs("Text_RechMoney" + std::to_string(i), std::string(1, rechargeDigits[i - 1])));
    }
    // The tap comes after the digit checks, since confirming the claim removes these widgets.
    steps.push_back(UiStep::click("Button_Get"));
    EXPECT_PASSES(drive(steps));
    // The start money, the credited recharge and the rebate add up to 73000.
    const std::int64_t after = 10000 + 60000 + 3000;
    EXPECT_PASSES(prompted("恭喜你领取成功，获得3000金币奖励！"));
    EXPECT_EQ(balances(me()).coins, after);
    EXPECT_EQ(scene_->findChildByName("Text_RebateMoney1"), nullptr) << "the confirmation closes the dialog";

    QM::GameRechargeRebate* again = show(QM::GameRechargeRebate::create(), 104);
    // The fourth rebate digit was the 3 of 0003000 and must now be 0, while the recharged sum
    // stays on show.
    EXPECT_PASSES(
        drive({UiStep::sleep(0.5), UiStep::textIs("Text_RechMoney7", "6"), UiStep::textIs("Text_RebateMoney4", "0")}));
    EXPECT_FALSE(again->claimOpen()) << "nothing more to claim";
    EXPECT_EQ(balances(me()).coins, after);
}

TEST_F(GameRewardsServiceTest, NoRechargeNoRebate)
{
    ASSERT_TRUE(login("thrifty"));
    QM::GameRechargeRebate* rebate = show(QM::GameRechargeRebate::create(), 104);
    // A closed claim is also the state before the answer, so the test gives it a fixed time
    // instead of waiting for a change.
    EXPECT_PASSES(drive({UiStep::sleep(0.5), UiStep::textIs("Text_RechMoney7", "0")}));
    EXPECT_FALSE(rebate->claimOpen());
}

TEST_F(GameRewardsServiceTest, TheRulesAreThisGamesAndScroll)
{
    // No login comes first: the rules must open without a session.
    QM::GameRuleLayer* rules = show(QM::GameRuleLayer::create(), 104);
    ASSERT_NE(rules, nullptr);
    auto* text = rules->getChild<engine::ui::Text>("Text_Rule");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getString().find("碰胡"), std::string::npos);
    EXPECT_NE(text->getString().find("胡"), std::string::npos);
    // The size counts bytes, and a Chinese character takes three in UTF-8, so this asks for a bit
    // over 330 characters at least.
    EXPECT_GT(text->getString().size(), 1000u);
    EXPECT_PASSES(drive({UiStep::click("Button_Close"), UiStep::sleep(0.2)}));
    EXPECT_EQ(scene_->findChildByName("Text_Rule"), nullptr);
}

} // namespace
} // namespace velmora::test
