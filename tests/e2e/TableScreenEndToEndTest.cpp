// End to end on the headless backend: the desktop client's quick play takes a guest to a private room of the reference
// servers (in this process, on free loopback ports), which fill it with three robots; the real table screen plays the
// whole room of 8 rounds through touches (the autoplay's clicks and drags) to the final tally. After every message of
// the room connection the screen agrees with the table logic: the hand panel holds the hand's columns, the discard
// rows and the groups hold the logic's lists, the wall shows the logic's count, every seat shows its running score.
// Screenshots at fixed moments go to $VELMORA_TABLE_SHOTS when set (scripts/table-shots), else to a temporary folder
// that is removed.

#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "engine/UiScript.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Text.h"
#include "games/quillmar/ui/GameResultFinish.h"
#include "games/quillmar/ui/GameResultRound.h"
#include "games/quillmar/ui/GameTableUI.h"
#include "games/quillmar/ui/PokerCard.h"
#include "games/quillmar/ui/WantEatCardList.h"
#include "common/bridge/Market.h"
#include "host/desktop/AutoPlayer.h"
#include "host/desktop/QMDesktopChannel.h"
#include "host/desktop/QuickPlay.h"
#include "platform/QMGameCreator.h"
#include "common/config/AppConfig.h"
#include "platform/QMPlatformLogic.h"
#include "room/QMRoomLogic.h"
#include "server/VelmoraServer.h"
#include "server/core/ServerConfig.h"
#include "tests/support/FrameStepper.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SettingsEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Quillmar::GameTableUI;
using Quillmar::PokerCard;

std::string hex(std::uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02x", b);
    return text;
}

std::string textOf(const engine::Node* node)
{
    const auto* t = dynamic_cast<const engine::ui::Text*>(node);
    return t != nullptr ? t->getString() : "<no text>";
}

PokerCard* cardAt(const engine::Node* panel, const engine::Vec2& p)
{
    for (const auto& child : panel->getChildren()) {
        auto* card = dynamic_cast<PokerCard*>(child.get());
        if (card != nullptr && card->getPosition().distance(p) < 0.01f) {
            return card;
        }
    }
    return nullptr;
}

// Whether anything of the table still moves: flying cards, groups or coins, a deal, gaps in the hand to close.
bool quiet(GameTableUI& table)
{
    static const char* kFlying[] = {GameTableUI::kSendCardMoving, GameTableUI::kCoinFly};
    for (const auto& child : table.getMainPanel()->getChildren()) {
        const std::string& name = child->getName();
        for (const char* prefix :
             {GameTableUI::kUserOutCard, GameTableUI::kSendOneCard, GameTableUI::kNTShowCard,
              GameTableUI::kNTShowCardOver, GameTableUI::kOutCardAction, GameTableUI::kShowCardAction}) {
            if (name.rfind(prefix, 0) == 0) {
                return false;
            }
        }
        for (const char* flying : kFlying) {
            if (name == flying) {
                return false;
            }
        }
    }
    return table.getSendCardQueue().empty() && !table.getHandCardPanel()->isScheduled("hand_close_gaps");
}

// What the screen shows that the logic does not hold; empty when they agree. `settled`: nothing moves, so the rows,
// groups and the hand's layout are checked too (they are redrawn when a flight lands, and a removed card's gap closes
// 0.1 s after it).
std::vector<std::string> disagreements(GameTableUI& table, bool settled)
{
    std::vector<std::string> out;
    Quillmar::GameTableLogic& logic = *table.getLogic();
    const int me = logic.getMySeatNo();
    if (me >= Quillmar::kSeatCount) {
        return out;
    }
    const bool playing = logic.bGameStation == Quillmar::GS_PLAYING;
    // The hand: every card of the columns, column by column (the deal lays them out one by one first).
    Quillmar::HandCardPanel* hand = table.getHandCardPanel();
    const Quillmar::HandCardData& columns = logic.m_GameLogic.m_HandCard[me];
    if (playing) {
        std::multiset<std::uint8_t> logicCards, screenCards;
        for (const auto& column : columns.bCardData) {
            for (std::uint8_t card : column) {
                if (Quillmar::IsRealCard(card)) {
                    logicCards.insert(card);
                }
            }
        }
        for (const PokerCard* card : hand->getCards()) {
            screenCards.insert(card->getValue());
        }
        if (logicCards != screenCards) {
            out.push_back("the hand panel holds other cards than the hand");
        }
        if (settled) {
            const int x0 = Quillmar::HandCardPanel::columnX0(hand->getColumnCount());
            for (int c = 0; c < Quillmar::kHandColumns && Quillmar::IsRealCard(columns.bCardData[c][0]); ++c) {
                for (int r = 0; r < Quillmar::kColumnRows && Quillmar::IsRealCard(columns.bCardData[c][r]); ++r) {
                    const PokerCard* card = cardAt(hand, {static_cast<float>(x0 + 75 * c), 53.0f + 75.0f * r});
                    if (card == nullptr || card->getValue() != columns.bCardData[c][r]) {
                        out.push_back("hand column " + std::to_string(c) + " row " + std::to_string(r) +
                                      ": the logic has " + hex(columns.bCardData[c][r]));
                    }
                }
            }
        }
    }
    for (int seat = 0; seat < Quillmar::kSeatCount; ++seat) {
        const int view = logic.logicToViewSeatNo(static_cast<unsigned char>(seat));
        // The running score, at every moment.
        const std::string score = std::to_string(static_cast<long long>(logic.iTotalScore[seat])) + "胡";
        if (textOf(table.getUserPanel(view)->findChildByName("txtWinScore")) != score) {
            out.push_back("seat " + std::to_string(seat) + " shows " +
                          textOf(table.getUserPanel(view)->findChildByName("txtWinScore")) + ", the logic " + score);
        }
        if (!settled || !playing) {
            continue;
        }
        // The discard row, card by card in its place.
        const engine::Node* row = table.getOutPanel(view);
        const int count = logic.bDiscardCount[seat];
        int shown = 0;
        for (const auto& child : row->getChildren()) {
            shown += dynamic_cast<PokerCard*>(child.get()) != nullptr ? 1 : 0;
        }
        if (shown != count) {
            out.push_back("seat " + std::to_string(seat) + " discard row shows " + std::to_string(shown) +
                          " cards, the logic has " + std::to_string(count));
        }
        for (int i = 0; i < count; ++i) {
            const PokerCard* card = cardAt(row, table.outCardPlace(view, i));
            if (card == nullptr || card->getValue() != logic.bDiscardList[seat][i]) {
                out.push_back("seat " + std::to_string(seat) + " discard " + std::to_string(i) + ": the logic has " +
                              hex(logic.bDiscardList[seat][i]));
            }
        }
        // The groups (the first five) in their display form.
        const auto& groups = logic.m_GameLogic.m_OperateCard[seat];
        const engine::Node* panel = table.getShowPanel(view);
        for (int g = 0; g < groups.GetSize() && g < Quillmar::kRoundEndGroups; ++g) {
            std::uint8_t form[Quillmar::kMaxGroupCards];
            groups.ElementAt(g).GetCilentShowData(form, seat == me, false);
            for (int j = 0; j < Quillmar::kMaxGroupCards; ++j) {
                const PokerCard* card = cardAt(panel, {table.showGroupX(view, g), 19.0f + 38.0f * j});
                const bool expected = form[j] != Quillmar::kEmptySlot;
                if (expected != (card != nullptr) || (card != nullptr && card->getValue() != form[j])) {
                    out.push_back("seat " + std::to_string(seat) + " group " + std::to_string(g) + " row " +
                                  std::to_string(j) + ": the logic has " + hex(form[j]));
                }
            }
        }
    }
    if (settled && playing && table.getMainPanel()->findChildByName("CardBoxPanel")->isVisible()) {
        const std::string wall = std::to_string(logic.bLeftCount);
        if (textOf(table.getMainPanel()->findChildByName("txtBackCount")) != wall) {
            out.push_back("the wall shows " + textOf(table.getMainPanel()->findChildByName("txtBackCount")) +
                          ", the logic " + wall);
        }
    }
    return out;
}

// Counts the room connection's messages (registered after the table's logic, so it hears each one after it).
class MessageCounter final : public QM::IGameMessageDelegate
{
public:
    bool onGameMessage(QM::tagNetMessageHead*, void*, int) override
    {
        ++messages;
        return false;
    }
    void I_R_M_GameStation(void*, int) override { ++messages; }
    void I_R_M_OpenRoomFinish(void*, int) override { ++messages; }
    int messages = 0;
};

class TableScreenEndToEnd : public velmora::test::SettingsEnvironment
{
protected:
    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        app = std::make_unique<engine::HeadlessApp>();
        velmora::server::ServerConfig config = velmora::server::ServerConfig::forTests();
        config.privateRobotWait = velmora::server::ServerConfig::Millis(0);
        // The robots take a moment over each move (wall time), so the screen's flights land between their messages
        // and the rows and groups are compared often, not only when the table waits for the player.
        config.movePause = velmora::server::ServerConfig::Millis(25);
        server = std::make_unique<velmora::server::VelmoraServer>(config);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        setEnv("VELMORA_PLATFORM_HOST", "127.0.0.1");
        setEnv("VELMORA_PLATFORM_PORT", std::to_string(server->ports().platform));
        setEnv("VELMORA_API_HOST", "127.0.0.1:" + std::to_string(server->ports().web));
        setEnv("VELMORA_WEB_HOST", "127.0.0.1:" + std::to_string(server->ports().web));
        reload();
        if (const char* dir = std::getenv("VELMORA_TABLE_SHOTS"); dir != nullptr && *dir != '\0') {
            shots = dir;
            keepShots = true;
        } else {
            shots = std::filesystem::temp_directory_path() / ("velmora-table-shots-" + std::to_string(::getpid()));
        }
        std::filesystem::create_directories(shots);
    }

    void TearDown() override
    {
        QM::QMRoomLogic::getInstance()->removeObserver(&counter);
        autoplay.stop();
        quick.reset();
        app.reset();
        QM::QMRoomLogic::getInstance()->close();
        QM::QMPlatformLogic::getInstance()->close();
        QM::QMRoomLogic::getInstance()->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(10));
        QM::QMPlatformLogic::getInstance()->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(10));
        QM::Market::sharedMarket()->setChannel(nullptr);
        if (server) {
            server->stop();
        }
        if (HasFailure()) {
            for (const std::string& line : serverLog.lines()) {
                std::cout << "  " << line;
            }
        }
        if (!keepShots) {
            std::filesystem::remove_all(shots);
        }
        velmora::test::SettingsEnvironment::TearDown();
    }

    GameTableUI* table() const
    {
        engine::Scene* scene = app->director().getRunningScene();
        return scene != nullptr && scene->getName() == GameTableUI::kName
                   ? dynamic_cast<GameTableUI*>(scene->getChildByName(GameTableUI::kName))
                   : nullptr;
    }

    // A screenshot under its moment's name; false when it could not be written or is no picture of that size.
    bool shot(const std::string& name)
    {
        const std::string path = (shots / (name + ".png")).string();
        if (!app->screenshot(path)) {
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = engine::PngCodec().decode(bytes.data(), bytes.size());
        taken.insert(name);
        return image && image->width == 1280 && image->height == 800;
    }

    std::unique_ptr<engine::HeadlessApp> app;
    velmora::test::LogCapture serverLog;
    std::unique_ptr<velmora::server::VelmoraServer> server;
    std::unique_ptr<velmora::desktop::QuickPlay> quick;
    velmora::desktop::AutoPlayer autoplay;
    MessageCounter counter;
    std::filesystem::path shots;
    bool keepShots = false;
    std::set<std::string> taken;
};

TEST_F(TableScreenEndToEnd, APrivateRoomOfEightRoundsPlayedOnTheScreenAgreesWithTheLogicThroughout)
{
    velmora::test::FrameStepper frames(app->loop());
    // What the desktop client sets up: its channel (the guest's serial), the card game with its table screen.
    QM::QMDesktopChannel::Options channel;
    channel.voice = nullptr;
    QM::Market::sharedMarket()->setChannel(std::make_shared<QM::QMDesktopChannel>(channel));
    Quillmar::GameTableUI::registerTableCreator();
    std::string failure;
    quick = std::make_unique<velmora::desktop::QuickPlay>(
        [&failure](const std::string& text, bool failed) {
            if (failed) {
                failure = text;
            }
        },
        [](unsigned char deskNo) {
            return QM::QMGameCreator::getInstance()->startGameClient(QM::AppConfig::kGameNameId, deskNo, true);
        });
    quick->start();
    ASSERT_TRUE(frames.runUntil([&] { return table() != nullptr || !failure.empty(); }));
    ASSERT_NE(table(), nullptr) << "the quick play reaches a table: " << failure;
    QM::QMRoomLogic::getInstance()->addObserver(&counter);
    autoplay.start();

    int checkedMessages = 0;
    bool pendingSettled = false;
    std::uint64_t framesSeen = 0;
    std::string progress;
    int settledChecks = 0;
    int roundsSeen = 0;
    bool resultShown = false;
    std::vector<std::string> problems;
    auto check = [&](bool settled) {
        for (const std::string& p : disagreements(*table(), settled)) {
            if (problems.size() < 20) {
                problems.push_back("after message " + std::to_string(counter.messages) + ": " + p);
            }
        }
    };
    const bool finished = frames.runUntil(
        [&] {
            GameTableUI* t = table();
            if (t == nullptr || t->getLogic() == nullptr) {
                return false;
            }
            const bool settled = quiet(*t);
            if (++framesSeen % 10000 == 0) {
                // Where the room stands, for the report of a room that never ends.
                progress = "frame " + std::to_string(framesSeen) + ": " + std::to_string(counter.messages) +
                           " messages, station " + std::to_string(t->getLogic()->bGameStation) + ", last touch " +
                           autoplay.lastMove() + ", " + std::to_string(autoplay.moves()) + " touches";
            }
            if (counter.messages != checkedMessages) {
                // Every message: what the screen draws at once; the rows and groups once the flights have landed.
                checkedMessages = counter.messages;
                check(false);
                pendingSettled = true;
            }
            if (pendingSettled && settled) {
                pendingSettled = false;
                ++settledChecks;
                check(true);
            }
            // The moments of the screenshots.
            Quillmar::GameTableLogic& logic = *t->getLogic();
            if (!taken.count("1-deal-done") && logic.bGameStation == Quillmar::GS_PLAYING && settled &&
                t->getHandCardPanel()->getCards().size() >= 14) {
                EXPECT_TRUE(shot("1-deal-done"));
            }
            int seatsWithDiscards = 0;
            int groups = 0;
            for (int s = 0; s < 4; ++s) {
                seatsWithDiscards += logic.bDiscardCount[s] > 0 ? 1 : 0;
                groups += logic.m_GameLogic.m_OperateCard[s].GetSize();
            }
            if (!taken.count("2-round-in-progress") && settled && logic.bGameStation == Quillmar::GS_PLAYING &&
                seatsWithDiscards >= 3 && groups >= 2) {
                EXPECT_TRUE(shot("2-round-in-progress"));
            }
            Quillmar::WantEatCardList* chi = t->getWantEatCardList();
            if (!taken.count("3-chi-choice") && chi != nullptr && chi->isVisible() && !chi->getItems(1).empty()) {
                EXPECT_TRUE(shot("3-chi-choice"));
            }
            engine::Node* result = t->getChildByName(Quillmar::GameResultRound::kName);
            const bool resultNow = result != nullptr && result->isVisible();
            if (resultNow && !resultShown) {
                ++roundsSeen;
                if (!taken.count("4-round-result")) {
                    EXPECT_TRUE(shot("4-round-result"));
                }
            }
            resultShown = resultNow;
            if (auto* tally = t->getChildByName(Quillmar::GameResultFinish::kName); tally != nullptr && settled) {
                EXPECT_TRUE(shot("5-final-tally"));
                return true;
            }
            return false;
        },
        20'000'000);
    ASSERT_TRUE(finished) << "the room reaches its final tally; rounds seen " << roundsSeen << "; " << progress;
    std::printf("%d messages checked as they came, %d times with everything settled, %d touches, %llu frames\n",
                checkedMessages, settledChecks, autoplay.moves(), static_cast<unsigned long long>(framesSeen));
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_EQ(roundsSeen, 8);
    EXPECT_GT(checkedMessages, 200) << "the room's messages were checked as they came";
    EXPECT_GT(settledChecks, 50);
    EXPECT_GT(autoplay.moves(), 20) << "the rounds were played by touches";
    EXPECT_EQ(taken, (std::set<std::string>{"1-deal-done", "2-round-in-progress", "3-chi-choice", "4-round-result",
                                            "5-final-tally"}));

    // The tally adds up the rounds: the logic's totals are what the tally shows.
    GameTableUI* t = table();
    ASSERT_NE(t, nullptr);
    auto* tally = dynamic_cast<Quillmar::GameResultFinish*>(t->getChildByName(Quillmar::GameResultFinish::kName));
    ASSERT_NE(tally, nullptr);
    std::int64_t sum = 0;
    for (int seat = 0; seat < 4; ++seat) {
        const std::int64_t total = t->getLogic()->m_FinishData.iTotalScore[seat];
        sum += total;
        EXPECT_EQ(engine::UiFinder::textOf(tally->getRow(seat)->findChildByName("txtFtnWinScore")).value_or(""),
                  std::to_string(static_cast<long long>(total)) + "胡");
    }
    EXPECT_EQ(sum, 0) << "every payment is between seats";
    // From the tally back to the lobby.
    ASSERT_TRUE(app->tap(tally->findChildByName("btnReturn")));
    EXPECT_TRUE(frames.runUntil([&] {
        engine::Scene* scene = app->director().getRunningScene();
        return scene != nullptr && scene->getName() == "GamePlatform";
    }));
}

} // namespace
