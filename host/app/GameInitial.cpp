/*
 * Shows a splash and then moves to the login scene. init picks one of two modes from the
 * configuration: a logo with a timer started at once, or a still picture whose video starts only
 * after the scene has finished entering. Both modes end in toLogin, where leaving_ lets the change
 * of scene happen once.
 */
#include "host/app/GameInitial.h"

#include "base/QMLog.h"
#include "common/audio/QMAudioEngine.h"
#include "common/config/AppConfig.h"
#include "common/config/PlatformConfig.h"
#include "engine/Configuration.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "engine/VideoPlayer.h"
#include "lobby/GameMenu.h"

namespace QM {

engine::Ptr<engine::Scene> GameInitial::createScene()
{
    auto scene = engine::Scene::create();
    scene->setName(kName);
    // When init fails the scene is still returned, named but without the splash layer.
    if (auto layer = engine::makeInit<GameInitial>()) {
        layer->setName(kName);
        scene->addChild(layer);
    }
    return scene;
}

const char* GameInitial::videoFor(float visibleWidth, float visibleHeight)
{
    // 1024 × 768 gives 1.33 and the narrow file, 1280 × 800 gives 1.6 and the wide one. A height
    // of zero takes the wide file without dividing.
    return visibleHeight > 0 && visibleWidth / visibleHeight <= 1.5f ? kVideoNarrow : kVideoWide;
}

bool GameInitial::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    engine::Configuration& configuration = engine::Configuration::shared();
    configuration.setBool("bControl", false);
    configuration.setBool("bEnterBackground", false);
    customer_ = AppConfig::isCustomer();
    if (customer_) {
        PlatformConfig::getInstance()->setSplashLogo(kLogo);
        const bool hasLogo = engine::FileUtils::shared().isFileExist(kLogo);
        if (hasLogo) {
            setBackGroundImage(kLogo);
        }
        scheduleOnce([this](float) { toLogin(); }, hasLogo ? kLogoSeconds : kNoLogoSeconds, "GameInitial.logo");
    } else {
        setBackGroundImage(kVideoBackground);
    }
    return true;
}

void GameInitial::onEnterTransitionDidFinish()
{
    QMLayer::onEnterTransitionDidFinish();
    // In customer mode the timer set in init already leads to the login scene.
    if (!customer_) {
        playVideo();
    }
}

void GameInitial::playVideo()
{
    QMAudioEngine::getInstance()->playEffect(kVideoSound);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    auto video = engine::VideoPlayer::create();
    video->setName("video");
    video->setContentSize(visible);
    video->setPosition(visible.width / 2, visible.height / 2);
    video->setFileName(videoFor(visible.width, visible.height));
    video->addEventListener([this](engine::VideoPlayer* player, engine::VideoPlayer::EventType type) {
        // An error ends the splash just as completion does; other player events are ignored.
        if (type == engine::VideoPlayer::EventType::COMPLETED || type == engine::VideoPlayer::EventType::ERROR) {
            player->removeFromParent();
            engine::Director::getInstance()->resume();
            toLogin();
        }
    });
    addChild(video, 1);
    video->play();
}

void GameInitial::toLogin()
{
    // A repeated call would replace the scene a second time and restart the fade.
    if (leaving_) {
        return;
    }
    leaving_ = true;
    engine::Director::getInstance()->replaceScene(
        engine::TransitionCrossFade::create(kFadeSeconds, GameMenu::createScene()));
}

} // namespace QM
