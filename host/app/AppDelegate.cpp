/*
 * Brings the application up and passes the host's lifecycle events on. The constructor makes sure
 * a table creator exists; applicationDidFinishLaunching then sets up the view, the frame rate and
 * the design size, runs initGameConfig, wires the table's exits and starts the first scene.
 * Background and foreground notices go straight to the shared AppLifecycle, so the object itself
 * keeps nothing but its options.
 */
#include "host/app/AppDelegate.h"

#include "base/QMLog.h"
#include "common/audio/QMAudioEngine.h"
#include "common/config/AppConfig.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/FrameLoop.h"
#include "engine/GLView.h"
#include "engine/Scene.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "games/quillmar/ui/GameTableUI.h"
#include "host/app/GameInitial.h"
#include "lobby/GameMenu.h"
#include "lobby/GamePlatform.h"
#include "lobby/GameSetLayer.h"
#include "lobby/ProductManger.h"

namespace QM {

AppDelegate::AppDelegate(Options options) : options_(std::move(options))
{
    if (!options_.tableCreator) {
        options_.tableCreator = [](std::uint32_t deskNo, bool flag) -> std::shared_ptr<engine::Node> {
            return Quillmar::GameTableUI::create(static_cast<unsigned char>(deskNo), flag);
        };
    }
}

void AppDelegate::installTableExits()
{
    // The table sits above the lobby and reaches it only through these.
    Quillmar::GameTableExits::setReturnToLobby([](int layerType) { GamePlatform::returnPlatform(layerType); });
    Quillmar::GameTableExits::setReturnToLogin([] { GameMenu::createMenu(); });
    Quillmar::GameTableExits::setOpenSettings([](engine::Node* table) {
        // The tag lookup keeps one settings dialog per table: a second request while the first is
        // still attached ends here.
        if (table == nullptr || table->getChildByTag(kTableSettingsTag) != nullptr) {
            return;
        }
        if (auto set = GameSetLayer::create(false)) {
            set->showSet(table, kTableSettingsZOrder, kTableSettingsTag);
        }
    });
}

bool AppDelegate::applicationDidFinishLaunching()
{
    engine::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    engine::Director* director = engine::Director::getInstance();
    // A backend installed before launch is kept. The headless one fills in only when there is
    // none, and the view name is set before it is built.
    if (director->getBackend() == nullptr) {
        engine::GLView::setViewName("Velmora");
        director->setBackend(std::make_unique<engine::HeadlessBackend>());
    }
    engine::FrameLoop::shared().setFrameInterval(1.0 / 60.0);
    director->setDesignResolutionSize(AppConfig::kDesignWidth, AppConfig::kDesignHeight);
    AppLifecycle::shared().setBackgroundMusic(QMAudioEngine::getInstance());
    // Runs before a scene is created, so the search path and the resource key are in place when
    // the scenes load their files.
    initGameConfig();
    installTableExits();
    if (options_.splash) {
        director->runWithScene(GameInitial::createScene());
    } else {
        auto scene = GameMenu::createScene();
        director->runWithScene(scene);
        // The cast gives null when the scene has no child of that name or it is not a GameMenu,
        // and the version check is then skipped.
        if (auto* menu = dynamic_cast<GameMenu*>(scene->getChildByName(GameMenu::kName));
            menu && options_.checkUpdate) {
            menu->checkUpdate();
        }
    }
    return true;
}

void AppDelegate::initGameConfig()
{
    engine::FileUtils& files = engine::FileUtils::shared();
    // Must come before the isDirectoryExist test below, which looks for the game folder among the
    // search paths.
    files.addSearchPath("Games");
    files.setResourceKey(getXXTEA_KEY());
    PlatformConfig* config = PlatformConfig::getInstance();
    config->setGameLogo(AppConfig::kGameLogo);
    // The constructor has already filled an empty creator, so here it is the folder that decides
    // whether the game is registered.
    if (files.isDirectoryExist(AppConfig::kGameFolder) && options_.tableCreator) {
        QMGameCreator::getInstance()->addGame(AppConfig::kGameNameId, QMGameCreator::GAMETYPE_CARD,
                                              options_.tableCreator, {});
    } else {
        QMLog::logWarning("AppDelegate: no card game is registered (the folder \"%s\" or its table is missing)",
                          AppConfig::kGameFolder);
    }
    config->setAppKey(AppConfig::kAppKey);
    const PlatformConfig::Size design{AppConfig::kDesignWidth, AppConfig::kDesignHeight};
    config->setPlatformDesignSize(design);
    config->setGameDesignSize(design);
    ProductManger::getInstance()->addProducts(AppConfig::kAppKey);
}

PlatformConfig::Size AppDelegate::getConfigSize()
{
    return AppConfig::getConfigSize();
}

void AppDelegate::applicationDidEnterBackground()
{
    AppLifecycle::shared().enterBackground();
}

void AppDelegate::applicationWillEnterForeground()
{
    AppLifecycle::shared().enterForeground();
}

AppLifecycle::CallbackId AppDelegate::installForegroundCallback(AppLifecycle::ForegroundCallback callback)
{
    return AppLifecycle::shared().installForegroundCallback(std::move(callback));
}

} // namespace QM
