#pragma once
// ServiceScreenTest: the lobby's service dialogs against the reference server. On top of LobbyScreenTest (headless
// engine, manual clock, private stores, the UI driver) it starts a VelmoraServer in this process on free loopback
// ports (real clock: its answers come as a server's do), points the client's settings at it, and logs a player in
// through the client's own platform session, so that the dialogs talk to the server as they do in the product.
//
//   class BankTest : public velmora::test::ServiceScreenTest {};
//   TEST_F(BankTest, ...) {
//       ASSERT_TRUE(login("anna"));
//       show(QM::GameBankLayer::createGameBank());
//       EXPECT_PASSES(drive({engine::UiStep::text("Text_currentMoney", "10000")}));
//   }

#include "common/util/MD5_CTX.h"
#include "network/QMSocketMessage.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMPlatformLogin.h"
#include "server/VelmoraServer.h"
#include "server/core/ServerConfig.h"
#include "server/db/ServerStore.h"
#include "tests/lobby/LobbyTestSupport.h"
#include "tests/support/FrameStepper.h"
#include "tests/support/LogCapture.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::test {

class ServiceScreenTest : public LobbyScreenTest, public QM::IQMPlatformLogin
{
protected:
    // Tests change the server's configuration here before it starts.
    virtual void configure(velmora::server::ServerConfig&) {}
    // The server's clock: real (its answers and time-outs as in the product), or manual (a test moves its dates and
    // counted times with advanceServer()).
    virtual velmora::server::VelmoraServer::Clock serverClock() const
    {
        return velmora::server::VelmoraServer::Clock::Real;
    }
    void advanceServer(std::chrono::milliseconds step) { server_->advance(step); }

    void SetUp() override
    {
        LobbyScreenTest::SetUp();
        velmora::server::ServerConfig config = velmora::server::ServerConfig::forTests();
        config.initialMoney = 10000;
        configure(config);
        if (serverClock() == velmora::server::VelmoraServer::Clock::Manual) {
            // Connections must not time out while the test moves the server's clock by hours.
            config.probeInterval = std::chrono::hours(1000);
            config.idleTimeout = std::chrono::hours(2000);
        }
        server_ = std::make_unique<velmora::server::VelmoraServer>(config, serverClock());
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        setEnv("VELMORA_PLATFORM_PORT", std::to_string(server_->ports().platform));
        setEnv("VELMORA_API_HOST", "127.0.0.1:" + std::to_string(server_->ports().web));
        setEnv("VELMORA_WEB_HOST", "127.0.0.1:" + std::to_string(server_->ports().web));
        reload();
    }

    void TearDown() override
    {
        scene_.reset();
        QM::QMPlatformLogic::getInstance()->close();
        app_->runFrame();
        if (server_) {
            server_->stop();
        }
        LobbyScreenTest::TearDown();
    }

    // Makes the account on the server and logs it in through the client's platform session.
    bool login(const std::string& name, const std::string& password = "secret")
    {
        std::int32_t id = 0;
        server_->call(
            [&] { server_->store().createAccount(name, QM::MD5_CTX::MD5String(password), 0, 10000, 10, id); });
        if (id == 0) {
            return false;
        }
        loggedIn_ = false;
        QM::QMPlatformLogin request(this);
        request.start();
        request.requestLogin(name, QM::MD5_CTX::MD5String(password));
        FrameStepper frames(app_->loop());
        const bool done = frames.runUntil([this] { return loggedIn_; });
        request.stop();
        return done && QM::QMPlatformLogic::getInstance()->loginResult.userId == id;
    }

    void onPlatformLoginCallback(bool success, const std::string&, const std::string&, const std::string&) override
    {
        loggedIn_ = success || loggedIn_;
    }

    // The balances the server keeps for an account.
    velmora::server::Balances balances(std::int32_t id)
    {
        velmora::server::Balances b{-1, -1, -1, -1};
        server_->call([&] { b = server_->store().money().balances(id).value_or(b); });
        return b;
    }
    std::int32_t me() const { return QM::QMPlatformLogic::getInstance()->loginResult.userId; }

    // Runs `f` on the server's thread (a player made there, a balance given).
    void onServer(const std::function<void(velmora::server::VelmoraServer&)>& f)
    {
        server_->call([&] { f(*server_); });
    }

    // Frames until `condition` holds (a server's answer has arrived).
    bool until(const std::function<bool()>& condition)
    {
        FrameStepper frames(app_->loop());
        return frames.runUntil(condition);
    }

    std::unique_ptr<velmora::server::VelmoraServer> server_;
    bool loggedIn_ = false;
    LogCapture serverLog_;
};

} // namespace velmora::test
