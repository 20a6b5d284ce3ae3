// What reaches the table screen from outside: server messages of a wrong size or with values out of range (the screen
// draws nothing from a refused record), voice identifiers that are another player's text, and head pictures from
// the web that fail to download, are no picture, or arrive after the screen has gone.

#include "games/quillmar/ui/GameTableUI.h"

#include "engine/HttpClient.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"
#include "engine/TextureCache.h"
#include "games/quillmar/ui/HeadPicture.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"
#include "tests/support/AudioTestFiles.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::GameTableUI;

const Bytes kHand = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x05, 0x05, 0x15, 0x07, 0x17, 0x1A, 0x0A, 0x08};

class TableInput : public TableScreenTest
{
protected:
    // A round in play: the hand laid out, discards and a group on the table, a card in front of seat 1.
    void midRound()
    {
        startRound(kHand, 1);
        feed(Quillmar::ASS_SEND_ONE_CARD, turnUpRecord(0x05, 1, 0x09, 3, 22));
        feed(Quillmar::ASS_SEND_ONE_CARD, turnUpRecord(0x09, 3, 0x04, 0, 21));
        feed(Quillmar::ASS_SYSTEM_LK_RESULT, kanResult(0, 0x06));
        app().runFor(1.0);
    }
    ScreenState state() const { return ScreenState::of(table.get()); }
};

TEST_F(TableInput, RefusedMessagesChangeNothingOnTheScreen)
{
    midRound();
    const ScreenState before = state();
    ASSERT_FALSE(cardsOf(table->getOutPanel(viewOf(1))).empty()) << "the round shows discards";

    // Every game message one byte short and one byte long.
    for (std::uint32_t id = Quillmar::ASS_GAME_BEGIN; id <= Quillmar::ASS_ROUND_END; ++id) {
        const std::size_t size = Quillmar::ServerMessageSize(id);
        if (size == 0) {
            continue;
        }
        feed(id, Bytes(size - 1, 0x01));
        feed(id, Bytes(size + 1, 0x01));
    }
    // Seats, counts and indexes out of range.
    feed(Quillmar::ASS_SEND_ONE_CARD, turnUpRecord(0x04, 7, 0x02, 0, 20));
    feed(Quillmar::ASS_SEND_ONE_CARD, turnUpRecord(0x04, 0, 0x02, 9, 20));
    Quillmar::CMD_S_UserOutCard played;
    played.bCardData = 0x02;
    played.bSeatNo = 4;
    feed(Quillmar::ASS_OUT_CARD_RESULT, played);
    auto deal = dealRecord(kMySeat, kHand);
    deal.bCardCount[0] = 16;
    feed(Quillmar::ASS_SEND_CARD, deal);
    auto peng = pengResult(kMySeat, 1, 0x05, 2);
    peng.bRemoveCount = 11;
    feed(Quillmar::ASS_USER_OPERATE, peng);
    Quillmar::CMD_S_SystemWPTResult grow;
    grow.bSeatNo = 0;
    grow.iOperateType = Quillmar::OPERATE_PAO;
    grow.bCardCount = 0;
    grow.bOperateCard = 0x06;
    grow.iGroupIndex = 3; // seat 0 has one group
    feed(Quillmar::ASS_SYSTEM_WPT_RESULT, grow);
    Quillmar::CMD_S_ShowCardOver over;
    over.bCardData = 0x01;
    over.bSeatNo = 200;
    feed(Quillmar::ASS_SHOW_CARD_OVER, over);
    // A voice record too short to hold an identifier, a station record of no known size, and the same over the wire.
    feed(Quillmar::ASS_GAME_VOICE, Bytes(5, 0x41));
    Bytes station(33, 0);
    station[0] = 21;
    logic->dealGameStationResp(station.data(), static_cast<int>(station.size()));
    deliver(180, Quillmar::ASS_OUT_CARD_RESULT, Bytes(2, 0x01));
    deliver(180, Quillmar::ASS_SEND_ONE_CARD, bodyOf(turnUpRecord(0x04, 5, 0x02, 0, 20)));

    app().runFor(1.0);
    const ScreenState after = state();
    ASSERT_EQ(after.lines.size(), before.lines.size());
    for (std::size_t i = 0; i < after.lines.size(); ++i) {
        EXPECT_EQ(after.lines[i], before.lines[i]);
    }
    // A well-formed one moves the table on, so the comparison can fail.
    feed(Quillmar::ASS_SEND_ONE_CARD, turnUpRecord(0x04, 0, 0x02, 1, 20));
    app().runFor(1.0);
    EXPECT_FALSE(state() == before);
}

TEST_F(TableInput, AVoiceIdentifierPlaysAsAnEffectOnlyWhenItIsAPlainName)
{
    // Every name below exists among the resources, so only the screen's own check can keep one from playing.
    velmora::test::SoundFolder sounds({"clip_42.wav", "sub/x.wav", "evil.wav"});
    struct Case
    {
        const char* id;
        bool played;
    } cases[] = {{"clip_42.wav", true},
                 {"sub/x.wav", false},
                 {"sub/../evil.wav", false},
                 {"..\\evil.wav", false},
                 {"./../evil.wav", false}};
    for (const Case& c : cases) {
        Quillmar::CMD_GameVoice voice;
        voice.bSeatNo = 3;
        std::strncpy(voice.szVoiceID, c.id, sizeof voice.szVoiceID - 1);
        audio->clear();
        table->onVoiceChatCallback(&voice);
        const auto effects = audio->effectsPlayed();
        EXPECT_EQ(effects.size(), c.played ? 1u : 0u) << c.id;
        EXPECT_TRUE(seatNode(viewOf(3), "voiceleft")->isVisible()) << "the speaker's mark shows while it plays";
    }
    // A record whose identifier fills the whole field still reads only inside it, and a seat that is no seat marks
    // nobody.
    Quillmar::CMD_GameVoice full;
    full.bSeatNo = 9;
    std::memset(full.szVoiceID, 'a', sizeof full.szVoiceID);
    table->onVoiceChatCallback(&full);
}

// ---- Head pictures ------------------------------------------------------------------------------------------------

class TableHeads : public TableScreenTest
{
protected:
    void prepareRoom() override
    {
        web.server().Post("/public/xmlhttpuser.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string uid = req.get_param_value("uid");
            std::string body;
            if (uid == "1001") {
                body = R"({"rs":"0","UserId":"1001"})";
            } else if (uid == "500") {
                // Answered for a user who is not at the table: nothing is fetched.
                body = R"({"rs":"1","UserId":"9999","HeadImg":")" + web.url("/head/9999.png") + R"("})";
            } else {
                body = R"({"rs":"1","UserId":")" + uid + R"(","HeadImg":")" + web.url("/head/" + uid + ".png") + "\"}";
            }
            res.set_content(body, "application/json");
        });
        web.server().Get("/head/503.png", [this](const httplib::Request&, httplib::Response& res) {
            if (gate) {
                reached = true;
                web.waitAtGate();
            }
            res.set_content(png(), "image/png");
        });
        web.server().Get("/head/501.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("this is no picture", "image/png");
        });
        web.server().Get("/head/9999.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("never asked", "text/plain");
        });
        web.start();
        setEnv("VELMORA_API_HOST", "127.0.0.1:" + std::to_string(web.port()));
        reload();
    }

    static std::string png()
    {
        engine::Image image(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                image.setPixel(x, y, {200, 40, 40, 255});
            }
        }
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine::PngCodec().encodePng(image, bytes));
        return std::string(bytes.begin(), bytes.end());
    }

    static engine::Texture* headOf(engine::Node* button)
    {
        const engine::Sprite* picture = Quillmar::HeadPicture::pictureOf(button->getChildByName("imgUserHead"));
        return picture ? picture->getTexture().get() : nullptr;
    }
    static engine::Ptr<engine::Texture> cached(const std::string& key)
    {
        return engine::Director::getInstance()->getTextureCache()->getTextureForKey(key);
    }
    bool fetched(const std::string& path) const
    {
        for (const auto& seen : web.seen()) {
            if (seen.path == path) {
                return true;
            }
        }
        return false;
    }
    // Frames until every transfer of the shared client has finished and its completion has run.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(engine::HttpClient::shared().waitIdle(10.0));
            app().runFrames(2);
        }
    }

    std::atomic<bool> gate{false};
    std::atomic<bool> reached{false};
    velmora::test::LocalHttpServer web;
};

TEST_F(TableHeads, ADownloadedPictureReplacesTheDefaultOnlyWhenItIsOne)
{
    settle();
    // 503 (logic seat 3, view 1) has a picture: it is cached under its key and drawn.
    const auto picture = cached("CustomHead/503.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(headOf(seatNode(viewOf(3), "btnUserHead")), picture.get());
    // 501 (view 3) answers with bytes that are no picture: the default head stays, nothing is cached.
    EXPECT_TRUE(fetched("/head/501.png"));
    EXPECT_EQ(cached("CustomHead/501.png"), nullptr);
    const auto girl = engine::Director::getInstance()->getTextureCache()->addImage(GameTableUI::kHeadGirl);
    EXPECT_EQ(headOf(seatNode(viewOf(1), "btnUserHead")), girl.get());
    // 502 is nobody's: the address of seat 2 (user 500) names a user who is not here and is never fetched.
    EXPECT_FALSE(fetched("/head/9999.png"));
    EXPECT_EQ(headOf(seatNode(viewOf(0), "btnUserHead")), girl.get());
    // The player has no picture of his own ("rs" 0).
    const auto boy = engine::Director::getInstance()->getTextureCache()->addImage(GameTableUI::kHeadBoy);
    EXPECT_EQ(headOf(seatNode(0, "btnUserHead")), boy.get());
    // The request carries the seats.
    bool asked = false;
    for (const auto& seen : web.seen()) {
        if (seen.method == "POST" && seen.params.count("uid") != 0 && seen.params.find("uid")->second == "503") {
            asked = true;
            EXPECT_EQ(seen.params.find("type")->second, "GetHeadImg");
            EXPECT_EQ(seen.params.find("DeskSeat")->second, "3");
            EXPECT_EQ(seen.params.find("ViewSeat")->second, std::to_string(viewOf(3)));
        }
    }
    EXPECT_TRUE(asked);
    // A failed download (no such picture: 404) leaves the head as it is.
    engine::Director::getInstance()->getTextureCache()->removeTextureForKey("CustomHead/503.png");
    engine::Texture* shown = headOf(seatNode(viewOf(3), "btnUserHead"));
    table->onHttpResponse("GetHeadImg", true, R"({"rs":"1","UserId":"503","HeadImg":")" + web.url("/none.png") + "\"}");
    settle();
    EXPECT_TRUE(fetched("/none.png"));
    EXPECT_EQ(cached("CustomHead/503.png"), nullptr);
    EXPECT_EQ(headOf(seatNode(viewOf(3), "btnUserHead")), shown);
    // Answers of other requests, failed transfers and bodies that are no JSON object are not head answers.
    table->onHttpResponse("GetUserProps", true, R"({"rs":"1","UserId":"503","HeadImg":"http://127.0.0.1:1/x"})");
    table->onHttpResponse("GetHeadImg", false, R"({"rs":"1","UserId":"503","HeadImg":"http://127.0.0.1:1/x"})");
    table->onHttpResponse("GetHeadImg", true, "[1,2]");
    table->onHttpResponse("GetHeadImg", true, "{");
    settle();
    EXPECT_EQ(headOf(seatNode(viewOf(3), "btnUserHead")), shown);
}

TEST_F(TableHeads, APictureThatArrivesAfterTheTableHasGoneIsDropped)
{
    settle();
    engine::Director::getInstance()->getTextureCache()->removeTextureForKey("CustomHead/503.png");
    gate = true;
    table->SendCheckUserHeadHttp(503, 3, static_cast<std::uint8_t>(viewOf(3)));
    // Frames until the web API's answer has been read and the picture's download reaches the server.
    ASSERT_TRUE(frames.runUntil([&] { return reached.load(); }));
    // The table goes while its download hangs.
    app().director().runWithScene(engine::Scene::create());
    app().runFrame();
    table.reset();
    web.openGate();
    settle();
    EXPECT_EQ(cached("CustomHead/503.png"), nullptr) << "the completion of a gone table never runs";
}

} // namespace
