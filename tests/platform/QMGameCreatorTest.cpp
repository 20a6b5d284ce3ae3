/*
 * Exercises the registry of installed games: the order in which games register, which one is
 * current, how they match the platform's name list, and how a game's table or room screen is
 * started. The registry and the name list are separate singletons that outlive a test, so the
 * fixture resets both before and after it. Registering a game makes it current, names are offered
 * to the list separately, and a valid game is one found in both. The scene tests add a headless
 * application and run a frame after a scene request before they look at the running scene.
 */
#include "platform/QMGameCreator.h"

#include "platform/QMGamesInfoModule.h"

#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QM::QMGameCreator;
using QM::QMGamesInfoModule;
using QM::tagComNameInfo;

constexpr std::uint32_t kCardGame = 10100104;

tagComNameInfo makeName(std::uint32_t nameId, std::uint32_t kindId)
{
    tagComNameInfo name{};
    name.uNameID = nameId;
    name.uKindID = kindId;
    return name;
}

class GameCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both objects are process-wide. Without this reset, games and names from an earlier test
        // would shift the priorities and counts expected here.
        QMGameCreator::destroyInstance();
        QMGamesInfoModule::getInstance()->clear();
    }
    void TearDown() override
    {
        QMGameCreator::destroyInstance();
        QMGamesInfoModule::getInstance()->clear();
    }

    // Names enter the module in the order written, which lets a test offer them in a different
    // order from the one in which games were registered.
    static void offer(std::initializer_list<tagComNameInfo> names)
    {
        for (const tagComNameInfo& name : names) {
            QMGamesInfoModule::getInstance()->addGameName(&name);
        }
    }

    static std::vector<std::uint32_t> validIds()
    {
        std::vector<std::uint32_t> ids;
        for (tagComNameInfo* name : QMGameCreator::getInstance()->getValidGames()) {
            // The unary plus yields a temporary value, so push_back binds its reference to that
            // and not to the field inside the record.
            ids.push_back(+name->uNameID);
        }
        return ids;
    }

    // Looked up on each call and not kept as a reference member, because SetUp() destroys the
    // instance and a reference taken earlier would dangle.
    QMGameCreator& registry() { return *QMGameCreator::getInstance(); }
};

TEST_F(GameCreatorTest, NoCurrentGameGivesZeroNameZeroTypeAndMinusOneKind)
{
    EXPECT_EQ(registry().getCurrentGameNameID(), 0u);
    EXPECT_EQ(registry().getCurrentGameType(), QMGameCreator::GAMETYPE_INVALID);
    // "None" differs by getter: the name id is 0, but the kind is the 32-bit pattern of -1. Kind 0
    // means something else, namely a current game whose kind has not arrived yet.
    EXPECT_EQ(registry().getCurrentGameKindID(), 0xFFFFFFFFu);
}

TEST_F(GameCreatorTest, KindIdIsZeroUntilTheNameListArrives)
{
    // An empty creator is accepted at registration; it matters when the game is started.
    registry().addGame(kCardGame, QMGameCreator::GAMETYPE_CARD, {});
    EXPECT_EQ(registry().getRegistGameCount(), 1);
    EXPECT_EQ(registry().getCurrentGameNameID(), kCardGame);
    EXPECT_EQ(registry().getCurrentGameKindID(), 0u);
    // The kind is stored by name id, so 7 goes to the card game and the next call, for an unknown
    // id, must not replace it with 8.
    registry().setGameKindId(kCardGame, 7);
    registry().setGameKindId(999, 8); // not registered: nothing
    EXPECT_EQ(registry().getCurrentGameKindID(), 7u);
}

TEST_F(GameCreatorTest, PrioritiesFollowTheOrderOfRegistration)
{
    // The ids are deliberately out of numeric order: 30, 10, 20 get priorities 0, 1, 2, so sorting
    // by id would fail the test. For a registered id validGame() returns that same priority.
    registry().addGame(30, QMGameCreator::GAMETYPE_CARD, {});
    registry().addGame(10, QMGameCreator::GAMETYPE_CARD, {});
    registry().addGame(20, QMGameCreator::GAMETYPE_CARD, {});
    EXPECT_EQ(registry().getGamePriority(30), 0);
    EXPECT_EQ(registry().getGamePriority(10), 1);
    EXPECT_EQ(registry().validGame(20), 2);
    EXPECT_EQ(registry().validGame(40), QMGameCreator::kInvalidPriority);
}

TEST_F(GameCreatorTest, OnlyInstalledGamesOfThePlatformListAreValid)
{
    registry().addGame(kCardGame, QMGameCreator::GAMETYPE_CARD, {});
    // Three names are offered but one is registered, so ids 1 and 2 drop out.
    offer({makeName(1, 1), makeName(kCardGame, 3), makeName(2, 1)});
    EXPECT_EQ(validIds(), std::vector<std::uint32_t>{kCardGame});
    std::vector<tagComNameInfo*> out;
    EXPECT_TRUE(registry().getValidGames(out));
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(GameCreatorTest, ValidGamesComeInRegistrationOrderWhateverThePlatformOrder)
{
    registry().addGame(100, QMGameCreator::GAMETYPE_CARD, {}); // A
    registry().addGame(200, QMGameCreator::GAMETYPE_CARD, {}); // B
    // The platform names 200 first, yet 100 has priority 0 and 200 has priority 1, so 100 leads
    // the result.
    offer({makeName(200, 1), makeName(100, 1)});
    EXPECT_EQ(validIds(), (std::vector<std::uint32_t>{100, 200}));
}

TEST_F(GameCreatorTest, NoInstalledGameGivesAnEmptyList)
{
    offer({makeName(1, 1)});
    // Starts with one null entry, so an empty vector afterwards proves that the call clears old
    // content even when it returns false.
    std::vector<tagComNameInfo*> out{nullptr};
    EXPECT_FALSE(registry().getValidGames(out));
    EXPECT_TRUE(out.empty());
}

TEST_F(GameCreatorTest, AddingARegisteredIdKeepsTheFirstEntryAndMakesItCurrent)
{
    registry().addGame(100, QMGameCreator::GAMETYPE_CARD, {});
    registry().addGame(200, QMGameCreator::GAMETYPE_CARD, {});
    // Type 5 is discarded, the count stays 2 and the priority stays 0. What does change is the
    // current game, which moves from 200 back to 100.
    registry().addGame(100, static_cast<QMGameCreator::GAMETYPE>(5), {});
    EXPECT_EQ(registry().getRegistGameCount(), 2);
    EXPECT_EQ(registry().getCurrentGameNameID(), 100u);
    EXPECT_EQ(registry().getCurrentGameType(), QMGameCreator::GAMETYPE_CARD);
    EXPECT_EQ(registry().getGamePriority(100), 0);
}

TEST_F(GameCreatorTest, SettingAnUnregisteredGameLeavesNoCurrentGame)
{
    registry().addGame(100, QMGameCreator::GAMETYPE_CARD, {});
    // An unknown id clears the current game; the previous one, 100, does not stay current.
    registry().setCurrentGame(5);
    EXPECT_EQ(registry().getCurrentGameNameID(), 0u);
}

TEST_F(GameCreatorTest, TheRegistryHoldsAtMost255GamesEachWithItsOwnPriority)
{
    // Ids start at 1 and priorities at 0, so id 255 gets priority 254 and fills the last place.
    for (std::uint32_t id = 1; id <= QMGameCreator::kMaxGames; ++id) {
        ASSERT_TRUE(registry().addGame(id, QMGameCreator::GAMETYPE_CARD, {}));
    }
    EXPECT_EQ(registry().getGamePriority(255), 254);
    EXPECT_FALSE(registry().addGame(256, QMGameCreator::GAMETYPE_CARD, {}));
    EXPECT_EQ(registry().validGame(256), QMGameCreator::kInvalidPriority);
    EXPECT_EQ(registry().getCurrentGameNameID(), 255u); // the refused game did not become current
    // Name 256 is offered although its registration was refused, so it must be missing from the
    // result. Id 1 has priority 0 and comes before 255.
    offer({makeName(255, 1), makeName(1, 1), makeName(256, 1)});
    EXPECT_EQ(validIds(), (std::vector<std::uint32_t>{1, 255}));
}

class GameCreatorSceneTest : public GameCreatorTest
{
protected:
    // A member is built before SetUp() and destroyed after TearDown(), so the application still
    // exists while the registry is being destroyed.
    engine::HeadlessApp app;
};

TEST_F(GameCreatorSceneTest, StartGameClientShowsTheTableInASceneNamedGameTableUI)
{
    std::uint32_t builtFor = 0;
    bool builtFlag = false;
    // Stores its arguments so that the test can see the desk number 3 and the flag true arrive
    // unchanged from startGameClient().
    registry().addGame(kCardGame, QMGameCreator::GAMETYPE_CARD, [&](std::uint32_t desk, bool flag) {
        builtFor = desk;
        builtFlag = flag;
        return std::static_pointer_cast<engine::Node>(engine::Layer::create());
    });
    auto lobby = engine::Scene::create();
    lobby->setName("GamePlatform");
    app.director().runWithScene(lobby);
    app.runFrame();

    ASSERT_TRUE(registry().startGameClient(kCardGame, 3, true));
    app.runFrame();
    engine::Scene* running = app.director().getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->getName(), "GameTableUI");
    // The same name is used on two levels: for the new scene and for the table node inside it.
    EXPECT_NE(running->getChildByName("GameTableUI"), nullptr);
    EXPECT_EQ(builtFor, 3u);
    EXPECT_TRUE(builtFlag);
}

TEST_F(GameCreatorSceneTest, StartGameClientRefusesWhatCannotStartAndChangesNoScene)
{
    auto table = [](std::uint32_t, bool) { return std::static_pointer_cast<engine::Node>(engine::Layer::create()); };
    registry().addGame(0, QMGameCreator::GAMETYPE_CARD, table);                   // name id 0
    registry().addGame(1, QMGameCreator::GAMETYPE_INVALID, table);                // type 0
    registry().addGame(2, QMGameCreator::GAMETYPE_CARD, {});                      // no creator
    registry().addGame(3, QMGameCreator::GAMETYPE_CARD, [](std::uint32_t, bool) { // builds nothing
        return std::shared_ptr<engine::Node>();
    });
    auto lobby = engine::Scene::create();
    lobby->setName("GamePlatform");
    app.director().runWithScene(lobby);
    app.runFrame();
    // Id 99 was not registered at all; the other four are registered, but each lacks one thing
    // needed for a start. The id is streamed so that a failure names its case.
    for (std::uint32_t id : {0u, 1u, 2u, 3u, 99u}) {
        EXPECT_FALSE(registry().startGameClient(id, 0, true)) << id;
    }
    // Gives a scene change requested by a refused start the chance to take effect, so that the
    // check below would notice it.
    app.runFrame();
    EXPECT_EQ(app.director().getRunningScene()->getName(), "GamePlatform");
}

TEST_F(GameCreatorSceneTest, StartGameRoomNeedsARoomCreatorThatBuildsAScreen)
{
    auto parent = engine::Layer::create();
    engine::Node* seenParent = nullptr;
    // The room creator is the fourth argument. It receives the parent, attaches the screen to it
    // itself and returns the screen.
    registry().addGame(1, QMGameCreator::GAMETYPE_CARD, {}, [&](engine::Node* p) {
        seenParent = p;
        auto room = engine::Layer::create();
        p->addChild(room);
        return std::static_pointer_cast<engine::Node>(room);
    });
    registry().addGame(2, QMGameCreator::GAMETYPE_CARD, {});
    EXPECT_TRUE(registry().startGameRoom(1, parent.get()));
    EXPECT_EQ(seenParent, parent.get());
    // Game 2 is registered without a room creator and game 3 is not registered; both are refused.
    EXPECT_FALSE(registry().startGameRoom(2, parent.get()));
    EXPECT_FALSE(registry().startGameRoom(3, parent.get()));
}

} // namespace
