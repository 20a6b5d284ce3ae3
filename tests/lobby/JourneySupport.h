#pragma once
// The journey tests' fixture: the reference server on free loopback ports in this process (its own threads, the
// real clock), the client's settings pointed at it, the desktop channel behind the host bridge, and the client
// launched through its start sequence on the headless backend with the manual clock. Each test drives the screens
// by widget name (the UI driver) from the login screen on.
//
// Between tests every process-wide part of the client is taken down (sessions, tables, registry, web sender, the
// session token), so each journey starts as a fresh launch.

#include "common/bridge/Market.h"
#include "common/config/AppLifecycle.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "engine/HttpClient.h"
#include "host/app/AppDelegate.h"
#include "host/desktop/QMDesktopChannel.h"
#include "lobby/GameMenu.h"
#include "lobby/GamePlatform.h"
#include "lobby/QMUpdate.h"
#include "lobby/WeChatLogin.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "server/VelmoraServer.h"
#include "tests/lobby/LobbyTestSupport.h"

#include <chrono>
#include <memory>
#include <string>

namespace velmora::test {

class JourneyTest : public LobbyScreenTest
{
protected:
    // Tests change the server's settings here before it starts.
    virtual void configureServer(server::ServerConfig&) {}

    void SetUp() override
    {
        LobbyScreenTest::SetUp();
        config_ = server::ServerConfig::forTests();
        config_.lobby.socialCode = "journey-social-code";
        config_.lobby.socialName = "wxjourney1";
        config_.news = "今晚八点定时赛开始";
        configureServer(config_);
        server_ = std::make_unique<server::VelmoraServer>(config_, server::VelmoraServer::Clock::Real);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        pointClientAtServer();

        QM::QMDesktopChannel::Options channel;
        channel.dataFolder = (folder_ / "data").string();
        channel.version = clientVersion_;
        channel.loginCode = config_.lobby.socialCode;
        desktop_ = std::make_shared<QM::QMDesktopChannel>(channel);
        QM::Market::sharedMarket()->setChannel(desktop_);
        QM::QMUpdate::setPackageFolder((folder_ / "update").string());
    }

    void TearDown() override
    {
        takeClientDown();
        if (server_) {
            server_->stop();
        }
        QM::QMUpdate::setPackageFolder({});
        LobbyScreenTest::TearDown();
    }

    void pointClientAtServer()
    {
        const std::string web = "127.0.0.1:" + std::to_string(server_->ports().web);
        setEnv("VELMORA_PLATFORM_HOST", "127.0.0.1");
        setEnv("VELMORA_PLATFORM_PORT", std::to_string(server_->ports().platform));
        setEnv("VELMORA_WEB_HOST", web);
        setEnv("VELMORA_API_HOST", web);
        reload();
    }

    // The start sequence, as the desktop host runs it (the version check only where a test asks for it).
    void launch(bool checkUpdate = false)
    {
        QM::AppDelegate::Options options;
        options.checkUpdate = checkUpdate;
        app_delegate_ = std::make_unique<QM::AppDelegate>(options);
        app_delegate_->applicationDidFinishLaunching();
        app_->runFrame();
    }

    // Every process-wide part of the client, back to its state before a launch.
    void takeClientDown()
    {
        QM::QMPlatformLogic::getInstance()->close();
        QM::QMRoomLogic::getInstance()->reset();
        engine::Director::getInstance()->reset();
        app_->runFrames(2);
        engine::HttpClient::shared().waitIdle(5.0);
        app_->runFrames(2);
        QM::QMHttpRequest::destroyInstance();
        QM::WeChatLogin::destroyInstance();
        QM::QMGameCreator::destroyInstance();
        QM::QMRoomInfoModule::getInstance()->clear();
        QM::QMUserInfoModule::getInstance()->clear();
        QM::PlatformConfig::clearWebSessionToken();
        QM::PlatformConfig::destroyInstance();
        QM::AppLifecycle::shared().installForegroundCallback(nullptr);
        QM::AppLifecycle::shared().setBackgroundMusic(nullptr);
        QM::Market::sharedMarket()->setChannel(nullptr);
        app_delegate_.reset();
    }

    // A fresh start of the program with the same stores (the user-default store and protected storage stay).
    void restart(bool checkUpdate = false)
    {
        takeClientDown();
        app_.reset();
        app_ = std::make_unique<engine::HeadlessApp>();
        engine::UserDefaults::shared().reload();
        QM::Market::sharedMarket()->setChannel(desktop_);
        launch(checkUpdate);
    }

    // Registers and logs in a new account through the login screen; ends in the lobby.
    DriveResult registerAndEnter(const std::string& account, const std::string& password)
    {
        return drive({engine::UiStep::wait("GameMenu"), engine::UiStep::click("Text_Account_Login"),
                      engine::UiStep::wait("Panel_Regist"), engine::UiStep::type("TextField_Account_R", account),
                      engine::UiStep::type("TextField_Secret_R", password), engine::UiStep::click("Button_Regist"),
                      engine::UiStep::contains("Text_prompt", "请牢记你的用户名以及密码"),
                      engine::UiStep::click("Button_sure"), engine::UiStep::wait("GamePlatform", 30),
                      engine::UiStep::wait("ChooseRoomLayer", 30), closeNoticeList()});
    }

    // The notice list that the lobby opens over everything when it is built: its return button closes it.
    static engine::UiStep closeNoticeList() { return engine::UiStep::click("NoticeList/Button_return", 30); }

    server::ServerConfig config_;
    std::unique_ptr<server::VelmoraServer> server_;
    std::shared_ptr<QM::QMDesktopChannel> desktop_;
    std::unique_ptr<QM::AppDelegate> app_delegate_;
    std::string clientVersion_ = "1.0.0";
};

} // namespace velmora::test
