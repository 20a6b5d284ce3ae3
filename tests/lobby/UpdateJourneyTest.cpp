// The version check on the login screen: forced and optional updates from the reference server, the download with
// its progress, the package checked against its published SHA-256 and size before the host gets it, and the
// failures (a failed query, an answer that is no JSON, a name that is no plain package name, no digest).

#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "tests/lobby/JourneySupport.h"
#include "tests/support/LocalHttpServer.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using engine::UiStep;

// Sets the reference server up with version 2.0.0 and a real package file on disk. The tests later
// compare that file with what the client has downloaded, or rewrite it behind the server's back.
class UpdateJourneyTest : public JourneyTest
{
protected:
    // The package is written before its path goes into the config, so the file is there when the
    // server first looks at it. `forced_` is read here, so a derived fixture has to set it before
    // the server is configured.
    void configureServer(server::ServerConfig& c) override
    {
        fs::create_directories(folder_ / "published");
        package_ = folder_ / "published" / "velmora-2.0.0.apk";
        // 300 * 1024 = 307200 bytes, which the progress label shows as a total of 300.00KB.
        writePackage(std::string(300 * 1024, 'v'));
        c.lobby.clientVersion = "2.0.0";
        c.lobby.packagePath = package_.string();
        c.lobby.updateForced = forced_;
    }
    // Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end
    // of the statement, and the bytes are on disk when the method returns.
    void writePackage(const std::string& bytes)
    {
        std::ofstream(package_, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Binary mode keeps the bytes as they are on every platform. A file that can't be opened gives
    // an empty string.
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Looks the layer up afresh on each call, so the result also tells whether the layer is still
    // there. Null means no login menu, no child called "update", or a child of another type.
    QM::QMUpdate* update() const
    {
        engine::Node* menu = engine::UiFinder::findAny("GameMenu/GameMenu");
        return menu != nullptr ? dynamic_cast<QM::QMUpdate*>(menu->getChildByName("update")) : nullptr;
    }
    // The client keeps the published file name and puts the package into its own "update" folder,
    // apart from "published".
    fs::path downloaded() const { return folder_ / "update" / "velmora-2.0.0.apk"; }

    fs::path package_;
    bool forced_ = true;
};

class OptionalUpdateJourneyTest : public UpdateJourneyTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, whose server configuration copies the flag; a later
        // change would leave the update forced.
        forced_ = false;
        UpdateJourneyTest::SetUp();
    }
};

TEST_F(UpdateJourneyTest, AForcedUpdateDownloadsWithProgressAndHandsTheCheckedPackageToTheHost)
{
    launch(true);
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::textIs("Text_prompt", "发现新版本，更新进入游戏")}));
    EXPECT_FALSE(engine::UiFinder::findVisible("Button_cancel")) << "a forced update has one button";
    ASSERT_NE(update(), nullptr);
    // The back key does nothing while the check is shown.
    ASSERT_PASSES(drive({UiStep::key("back"), UiStep::sleep(0.3)}));
    // Had the back key been let through, the exit panel would exist by now, even if it were
    // hidden.
    EXPECT_EQ(engine::UiFinder::findAny("Panel_Exit"), nullptr);

    // Kept for reading the progress below. It is used only right after update() has returned
    // non-null in the same pass, since the layer goes away when the download ends.
    QM::QMUpdate* layer = update();
    float lastPercent = 0;
    std::string lastLabel;
    ASSERT_PASSES(drive({UiStep::click("Button_sure")}));
    // Samples the layer on each pass until it is gone. The highest percentage is kept, so a bar
    // that is set back cannot hide progress already seen, and the label keeps its last text from
    // before the layer went.
    runUntil([&] {
        if (update() == nullptr) {
            return true;
        }
        lastPercent = std::max(lastPercent, layer->progressBar()->getPercent());
        lastLabel = layer->statusLabel()->getString();
        return false;
    });
    EXPECT_EQ(update(), nullptr) << "the layer goes when the host has the package";
    EXPECT_GT(lastPercent, 0.0f);
    // Only the total is compared: how much had arrived at the last sample depends on timing.
    EXPECT_NE(lastLabel.find("KB / 300.00KB"), std::string::npos) << lastLabel;
    // Compares the whole list, so a second request for the same package would fail as well.
    ASSERT_EQ(desktop_->installRequests(), std::vector<std::string>{downloaded().string()});
    EXPECT_EQ(read(downloaded()), read(package_)) << "in the user's data folder, byte for byte";
    EXPECT_EQ(runningScene(), "GameMenu") << "the desktop installs nothing; the login screen stays";
}

TEST_F(UpdateJourneyTest, APackageThatDoesNotMatchItsDigestIsDeletedAndReportedAsAFailedUpdate)
{
    launch(true);
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::textIs("Text_prompt", "发现新版本，更新进入游戏")}));
    // The file changes between the publication and the download (a tampered package): same size, other bytes.
    writePackage(std::string(300 * 1024, 'x'));
    // With the size unchanged, the size check passes and only the SHA-256 can tell the two
    // packages apart.
    ASSERT_PASSES(drive({UiStep::click("Button_sure"), UiStep::textIs("Text_prompt", "更新失败！安装包校验失败", 30)}));
    EXPECT_TRUE(desktop_->installRequests().empty()) << "the host never gets it";
    EXPECT_FALSE(fs::exists(downloaded())) << "and it is deleted";
    // The button that started the download now dismisses the failure message, and the layer goes
    // with it.
    ASSERT_PASSES(drive({UiStep::click("Button_sure"), UiStep::sleep(0.3)}));
    EXPECT_EQ(update(), nullptr);
}

TEST_F(OptionalUpdateJourneyTest, AnOptionalUpdateCanBeDeclinedOrTaken)
{
    launch(true);
    // The optional prompt has two buttons, Button_cancel and Button_sure2, where the forced one
    // has only Button_sure.
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::textIs("Text_prompt", "发现新版本，是否现在下载？"),
                         UiStep::click("Button_cancel"), UiStep::sleep(0.3)}));
    EXPECT_EQ(update(), nullptr);
    EXPECT_TRUE(desktop_->installRequests().empty());
    // Declining closed the layer, so the offer has to come from a new start. That it appears again
    // shows that the refusal was not remembered.
    restart(true);
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::textIs("Text_prompt", "发现新版本，是否现在下载？"),
                         UiStep::click("Button_sure2")}));
    // Waits for the request to the host itself, which comes only after the download and its
    // checks.
    runUntil([&] { return !desktop_->installRequests().empty(); });
    EXPECT_EQ(desktop_->installRequests().size(), 1u);
}

TEST_F(UpdateJourneyTest, ThePublishedVersionBeingTheInstalledOneShowsNothing)
{
    // The installed version is set to the published 2.0.0 both in the fixture and in the channel,
    // before the launch, so the two versions are equal when the client starts.
    clientVersion_ = "2.0.0";
    QM::QMDesktopChannel::Options same;
    same.dataFolder = (folder_ / "data").string();
    same.version = "2.0.0";
    QM::Market::sharedMarket()->setChannel(std::make_shared<QM::QMDesktopChannel>(same));
    launch(true);
    runUntil([&] { return update() == nullptr; });
    EXPECT_EQ(update(), nullptr);
    EXPECT_EQ(prompt(), nullptr);
}

// The failures of the check itself, against a web server that answers as the case says.
class BrokenUpdateJourneyTest : public JourneyTest
{
protected:
    // Registers the route once. The handler reads `body_` at each request, so a test can change
    // the answer between two starts of the client without touching the route.
    void SetUp() override
    {
        JourneyTest::SetUp();
        web_.server().Post("/Public/AppInfo.ashx", [this](const httplib::Request&, httplib::Response& res) {
            // The web server answers on its own threads while the test thread writes `body_`.
            std::lock_guard lock(mutex_);
            res.set_content(body_, "application/json");
        });
    }
    // Sets the answer for the next query. The first call also starts the server and points the
    // client at it; later calls only swap the body.
    void answerWith(const std::string& body)
    {
        {
            // The lock ends with this inner block, so the server start and the reload below run
            // without holding the mutex that the handler needs.
            std::lock_guard lock(mutex_);
            body_ = body;
        }
        if (!started_) {
            started_ = true;
            web_.start();
            // The port is known only after start(), so the address can't be set earlier; reload()
            // then follows the change.
            setEnv("VELMORA_WEB_HOST", "127.0.0.1:" + std::to_string(web_.port()));
            reload();
        }
    }
    LocalHttpServer web_;
    std::mutex mutex_;
    std::string body_;
    bool started_ = false;
};

TEST_F(BrokenUpdateJourneyTest, EachFailureEndsInItsPromptAndTheLoginScreenGoesOn)
{
    // The first body fails to parse, so its prompt comes at once. The other two parse and offer an
    // update, but their last path parts, "package" and "velmora.apk.sh", do not end in .apk.
    const struct
    {
        const char* body;
        const char* prompt;
    } cases[] = {
        {"<html>busy</html>", "数据解析失败"},
        {R"({"content":[{"AndroidVersion":"9.9.9","AndroidName":"http://127.0.0.1:1/dl/package","AutoLaunch":true,
            "Sha256":"00","Size":1}]})",
         "文件名出错"},
        {R"({"content":[{"AndroidVersion":"9.9.9","AndroidName":"http://127.0.0.1:1/dl/../velmora.apk.sh",
            "AutoLaunch":true,"Sha256":"00","Size":1}]})",
         "文件名出错"},
    };
    bool first = true;
    for (const auto& c : cases) {
        answerWith(c.body);
        if (first) {
            // Only the first case launches the client; the later ones restart it, so that each
            // start asks again and gets the new body.
            launch(true);
        } else {
            restart(true);
        }
        first = false;
        std::vector<UiStep> steps = {UiStep::wait("GameMenu")};
        // The file name is judged only after the player agrees to the update, so these cases pass
        // the offer first. The comparison goes through std::string because two character pointers
        // would compare addresses, not text.
        if (std::string(c.prompt) == "文件名出错") {
            steps.push_back(UiStep::textIs("Text_prompt", "发现新版本，更新进入游戏"));
            steps.push_back(UiStep::click("Button_sure"));
        }
        steps.push_back(UiStep::textIs("Text_prompt", c.prompt));
        steps.push_back(UiStep::click("Button_sure"));
        steps.push_back(UiStep::sleep(0.3));
        steps.push_back(UiStep::click("Button_Quist_Game")); // the login screen takes touches again
        steps.push_back(UiStep::wait("GamePlatform", 30));
        ASSERT_PASSES(drive(steps)) << c.body;
    }
}

TEST_F(BrokenUpdateJourneyTest, APublicationWithoutADigestIsNotInstalled)
{
    // This first call is there to start the server: the real answer below contains its port, which
    // is unknown until then. The "{}" is replaced before the launch.
    answerWith("{}");
    // The package can really be downloaded, so the missing digest is the only thing that stops it.
    web_.server().Get("/dl/velmora-3.apk", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1000, 'q'), "application/octet-stream");
    });
    answerWith(R"({"content":[{"AndroidVersion":"3","AutoLaunch":true,"AndroidName":"http://127.0.0.1:)" +
               std::to_string(web_.port()) + R"(/dl/velmora-3.apk"}]})");
    launch(true);
    ASSERT_PASSES(
        drive({UiStep::wait("GameMenu"), UiStep::textIs("Text_prompt", "发现新版本，更新进入游戏"),
               UiStep::click("Button_sure"), UiStep::textIs("Text_prompt", "更新失败！安装包缺少校验信息", 30)}));
    EXPECT_TRUE(desktop_->installRequests().empty());
}

TEST_F(BrokenUpdateJourneyTest, AFailedQueryIsReportedWithItsReason)
{
    // A port nobody listens on.
    setEnv("VELMORA_WEB_HOST", "127.0.0.1:1");
    reload();
    launch(true);
    // Compares only the beginning, up to the opening bracket, since the reason that follows
    // depends on how the connection failed.
    ASSERT_PASSES(drive({UiStep::wait("GameMenu"), UiStep::contains("Text_prompt", "更新查询失败(", 30),
                         UiStep::click("Button_sure"), UiStep::sleep(0.3)}));
    EXPECT_EQ(engine::UiFinder::findAny("GameMenu/update"), nullptr);
}

} // namespace
} // namespace velmora::test
