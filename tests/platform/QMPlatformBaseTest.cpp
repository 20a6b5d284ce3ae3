/*
 * Checks that a platform scene observes the platform session from the time it is shown until it is
 * replaced or torn down with the director.
 */
#include "platform/QMPlatformBase.h"

#include "platform/QMPlatformLogic.h"

#include "engine/Director.h"
#include "engine/backend/headless/HeadlessApp.h"

#include <gtest/gtest.h>

namespace {

using QM::QMPlatformLogic;

class LobbyScene final : public QM::QMPlatformBase
{
public:
    static engine::Ptr<LobbyScene> create() { return engine::makeInit<LobbyScene>(); }
};

TEST(PlatformBase, ASceneObservesThePlatformSessionOnlyWhileItIsShown)
{
    engine::HeadlessApp app;
    auto lobby = LobbyScene::create();
    QMPlatformLogic* session = QMPlatformLogic::getInstance();
    // Creation alone does not register the scene; showing it does.
    EXPECT_FALSE(session->isObserver(lobby.get()));
    app.director().runWithScene(lobby);
    app.runFrame();
    EXPECT_TRUE(session->isObserver(lobby.get()));

    app.director().replaceScene(engine::Scene::create());
    app.runFrame();
    // The local pointer still keeps the scene alive, so it is leaving the screen, not destruction,
    // that ends the observing.
    EXPECT_FALSE(session->isObserver(lobby.get()));
}

TEST(PlatformBase, ASceneDestroyedWhileShownLeavesTheObservers)
{
    engine::HeadlessApp app;
    // Keeps the bare address for the question asked after the scene is gone; the test itself does
    // not dereference it.
    QM::IPlatformMessageDelegate* observer = nullptr;
    {
        auto lobby = LobbyScene::create();
        observer = lobby.get();
        app.director().runWithScene(lobby);
        app.runFrame();
        ASSERT_TRUE(QMPlatformLogic::getInstance()->isObserver(observer));
        app.director().reset(); // torn down with the director
    }
    EXPECT_FALSE(QMPlatformLogic::getInstance()->isObserver(observer));
}

} // namespace
