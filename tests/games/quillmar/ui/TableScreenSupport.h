#pragma once
// What the table screen's suites share:
//   HeadlessEnvironment  one headless engine (manual clock, 1280 × 800) for the whole suite, made before the room
//                        session (a HeadlessApp clears the frame scheduler, which would drop the session's dispatch)
//   TableScreenTest      the room session connected to a scripted room peer, four users at desk 5 with the player at
//                        logic seat 2 (view seats: logic 2 -> 0, 3 -> 1, 0 -> 2, 1 -> 3), and the real table screen
//                        (GameTableUI) in a scene named "GameTableUI"; messages go into its table logic as the room
//                        session hands them over (feed) or over the wire (deliver)
//   ScreenState          what the screen shows, read from its nodes, to prove that a refused message changed nothing
//   node helpers         the cards of a panel, texts, visibility, the frame name of a card
//
// Thread safety: the test's thread (the UI thread) only.

#include "games/quillmar/ui/GameTableUI.h"

#include "common/audio/QMAudioEngine.h"
#include "engine/AudioHeadless.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "games/quillmar/ui/PokerCard.h"
#include "tests/support/TableTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tablescreen {

using namespace velmora::test::table;

class HeadlessEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { app = std::make_unique<engine::HeadlessApp>(); }
    void TearDown() override { app.reset(); }
    static inline std::unique_ptr<engine::HeadlessApp> app;
};

// Registered once for the whole suite, whichever of its files comes first.
[[maybe_unused]] inline ::testing::Environment* const gHeadless =
    ::testing::AddGlobalTestEnvironment(new HeadlessEnvironment);

inline engine::HeadlessApp& app()
{
    return *HeadlessEnvironment::app;
}

// The card atlas every card is drawn from (the table screen loads it; the parts' suites load it themselves).
inline bool loadCardAtlas()
{
    return engine::Director::getInstance()->getSpriteFrameCache()->addSpriteFramesWithFile(
        Quillmar::GameTableUI::kCardAtlas);
}

// ---- Reading nodes ------------------------------------------------------------------------------------------------

inline std::string textOf(const engine::Node* node)
{
    if (const auto* t = dynamic_cast<const engine::ui::Text*>(node)) {
        return t->getString();
    }
    return "<no text>";
}

// The cards directly under a node, in child order (z-order, then arrival).
inline std::vector<Quillmar::PokerCard*> cardsOf(const engine::Node* node)
{
    std::vector<Quillmar::PokerCard*> out;
    if (node == nullptr) {
        return out;
    }
    for (const auto& child : node->getChildren()) {
        if (auto* card = dynamic_cast<Quillmar::PokerCard*>(child.get())) {
            out.push_back(card);
        }
    }
    return out;
}

// The card bytes under a node, sorted by position: for rows the order in which they were laid out.
inline std::string cardBytesOf(const engine::Node* node)
{
    std::string out;
    for (Quillmar::PokerCard* card : cardsOf(node)) {
        out += (out.empty() ? "" : " ") + hex(card->getValue());
    }
    return out;
}

// The named children of a node anywhere below it.
inline int countNamed(const engine::Node* root, const std::string& name)
{
    int n = 0;
    for (const auto& child : root->getChildren()) {
        n += (child->getName() == name ? 1 : 0) + countNamed(child.get(), name);
    }
    return n;
}

// What the screen shows: every node's name, visibility, position, scale, opacity, text and card, depth first.
struct ScreenState
{
    std::vector<std::string> lines;

    static void walk(const engine::Node* node, const std::string& path, ScreenState& out)
    {
        char line[512];
        const auto* card = dynamic_cast<const Quillmar::PokerCard*>(node);
        std::snprintf(line, sizeof line, "%s v%d p(%.2f,%.2f) s(%.3f,%.3f) r%.1f o%d t%d c%s %s", path.c_str(),
                      node->isVisible() ? 1 : 0, node->getPosition().x, node->getPosition().y, node->getScaleX(),
                      node->getScaleY(), node->getRotation(), node->getOpacity(), node->getTag(),
                      card ? hex(card->getValue()).c_str() : "-", textOf(node).c_str());
        out.lines.emplace_back(line);
        for (const auto& child : node->getChildren()) {
            walk(child.get(), path + "/" + child->getName(), out);
        }
    }

    static ScreenState of(const engine::Node* root)
    {
        ScreenState s;
        walk(root, root->getName(), s);
        return s;
    }
    bool operator==(const ScreenState& o) const { return lines == o.lines; }
};

// ---- The fixture --------------------------------------------------------------------------------------------------

class TableScreenTest : public velmora::test::SettingsEnvironment
{
protected:
    static constexpr std::int32_t kMe = 1001;
    static constexpr std::uint8_t kDesk = 5;
    static constexpr std::uint8_t kMySeat = 2;

    static std::int32_t idAt(int seat) { return seat == kMySeat ? kMe : 500 + seat; }
    // The view seat of a logic seat at this table.
    static int viewOf(int logicSeat) { return (logicSeat - kMySeat + 4) % 4; }

    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        ASSERT_TRUE(peer.listening());
        audio = &engine::AudioPlayer::shared().useHeadlessBackend();
        QM::QMAudioEngine::getInstance()->setVoiceType(0);
        QM::QMAudioEngine::getInstance()->setSwitchOfEffect(true);
        QM::QMAudioEngine::getInstance()->setSwitchOfMusic(true);
        session = velmora::test::room::resetRoomSession(kMe);
        session->ownUser().userId = kMe;
        session->ownUser().deskNo = kDesk;
        session->ownUser().deskStation = kMySeat;
        prepareRoom();
        connectSession();
        for (int s = 0; s < Quillmar::kSeatCount; ++s) {
            addUser(idAt(s), static_cast<std::uint8_t>(s), QM::USER_STATE_SIT);
        }
        scene = engine::Scene::create();
        scene->setName(Quillmar::GameTableUI::kName);
        table = Quillmar::GameTableUI::create(kDesk, true);
        ASSERT_NE(table, nullptr) << "the table screen could not be built (its scene file or atlas is missing)";
        scene->addChild(table);
        app().director().runWithScene(scene);
        app().runFrame();
        logic = table->getLogic();
        ASSERT_NE(logic, nullptr);
    }

    void TearDown() override
    {
        // The old scene is cleaned up: the table unloads and its logic leaves the session.
        app().director().runWithScene(engine::Scene::create());
        app().runFrame();
        table.reset();
        scene.reset();
        session->reset();
        session->WeiXinRoomInfo = {};
        session->playedRounds = 0;
        QM::QMUserInfoModule::getInstance()->clear();
        QM::QMRoomInfoModule::getInstance()->clear();
        session->dispatchGameMessage([](QM::IGameMessageDelegate*) {});
        EXPECT_TRUE(session->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(15)));
        engine::AudioPlayer::shared().useHeadlessBackend();
        velmora::test::SettingsEnvironment::TearDown();
    }

    // A suite may make the room a private room before the table is built.
    virtual void prepareRoom() {}

    void addUser(std::int32_t id, std::uint8_t seat, std::uint8_t state, std::uint8_t desk = kDesk)
    {
        QM::tagUserInfoStruct u = velmora::test::makeUser(id, desk, seat, state, ("nick" + std::to_string(id)).c_str());
        u.isMale = id == kMe ? 1 : 0;
        u.points = 100 * seat;
        QM::QMUserInfoModule::getInstance()->updateUser(&u);
    }

    void connectSession()
    {
        ASSERT_TRUE(session->connect(peer.address(), peer.port()));
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(peer.sendMessage(1, 2, 0, velmora::test::room::connectBody(0x9E3779B9u)));
        ASSERT_TRUE(frames.runUntil([&] { return session->isConnect(); }));
    }

    // ---- Feeding ----------------------------------------------------------------------------------------------
    void feed(std::uint32_t assistantId, Bytes body)
    {
        QM::tagNetMessageHead head{};
        head.uTotalSize = static_cast<std::uint32_t>(20 + body.size());
        head.bMainID = 180;
        head.bAssistantID = assistantId;
        logic->dealGameMessage(&head, body.empty() ? nullptr : body.data(), static_cast<int>(body.size()));
    }
    template <class Record>
    void feed(std::uint32_t assistantId, const Record& record)
    {
        feed(assistantId, bodyOf(record));
    }
    void deliver(std::uint32_t mainId, std::uint32_t assistantId, const Bytes& body, std::uint32_t handle = 0)
    {
        ASSERT_TRUE(peer.sendMessage(mainId, assistantId, handle, body));
        ASSERT_TRUE(velmora::test::room::syncWithMarker(*session, peer, frames));
    }

    // A round's start: banker `banker`, the player's fourteen cards dealt, the deal's animation run to its end and
    // the banker's fifteenth card shown.
    void startRound(const Bytes& myCards, std::uint8_t banker = kMySeat, std::uint8_t shown = 0x05)
    {
        Quillmar::CMD_S_GameBegin begin;
        begin.bBankerSeat = banker;
        begin.bBankerCount = 1;
        feed(Quillmar::ASS_GAME_BEGIN, begin);
        feed(Quillmar::ASS_SEND_CARD, dealRecord(kMySeat, myCards));
        app().runFor(1.2);
        Quillmar::CMD_S_ShowCard show;
        show.bCardData = shown;
        show.bSeatNo = banker;
        show.bLeftCount = 23;
        feed(Quillmar::ASS_SHOW_CARD, show);
        app().runFor(0.3);
    }

    // Nodes of the screen.
    engine::Node* node(const std::string& name) const { return table->findChildByName(name); }
    engine::Node* seatNode(int view, const std::string& name) const
    {
        return table->getUserPanel(view)->findChildByName(name);
    }
    engine::Node* main() const { return table->getMainPanel(); }

    // The effects played since the last call.
    std::vector<std::string> takeEffects()
    {
        std::vector<std::string> out = audio->effectsPlayed();
        audio->clear();
        return out;
    }

    velmora::test::FrameStepper frames;
    velmora::test::ScriptedPeer peer;
    QM::QMRoomLogic* session = nullptr;
    engine::HeadlessAudioBackend* audio = nullptr;
    engine::Ptr<engine::Scene> scene;
    engine::Ptr<Quillmar::GameTableUI> table;
    Quillmar::GameTableLogic* logic = nullptr;
};

} // namespace tablescreen
