/*
 * Drives a BotTable through a real room session whose server side is a scripted peer, and checks
 * what the bot sends back and what it tells its listener. A test delivers server messages with
 * deliver() or game(), which run frames until the message has been handled, and then collects the
 * bot's replies with sentSoFar(). Each collection uses up what it reads, so a test has to take
 * expected messages off the connection before it checks the next step. The session and the user
 * and room modules are shared by the whole process, so SetUp and TearDown put them back to a known
 * state.
 */
#include "bots/BotTable.h"

#include "bots/BotStrategy.h"
#include "tests/support/TableTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velmora::test::table;
using namespace Quillmar;
using velmora::bot::BotTable;

// What the table tells its owner.
class Listener final : public velmora::bot::IBotTableListener
{
public:
    // Keeps the scores and delays of the latest round only, while the round numbers add up. The
    // returned value decides whether the table agrees to another round.
    bool onTableRoundEnd(int round, const CRoundEndData& data, const std::vector<std::int64_t>& latencies) override
    {
        rounds.push_back(round);
        lastScores = {data.iScore[0], data.iScore[1], data.iScore[2], data.iScore[3]};
        lastLatencies = latencies;
        return wantMore;
    }
    void onTableFinalTally(const std::array<std::int64_t, 4>& totals) override { tally = totals; }
    void onTableLost(const std::string& message) override { lost.push_back(message); }
    void onTableStation(int station) override { stations.push_back(station); }

    bool wantMore = true;
    std::vector<int> rounds;
    std::array<std::int64_t, 4> lastScores{};
    std::vector<std::int64_t> lastLatencies;
    // Empty until a tally arrives, so a test can tell no tally from one that is all zeros.
    std::optional<std::array<std::int64_t, 4>> tally;
    std::vector<std::string> lost;
    std::vector<int> stations;
};

// The room session connected to a scripted room peer, four users at desk 5 with the player at logic seat 2, and the
// bot's table for the desk (no round running yet).
class BotTableTest : public velmora::test::SettingsEnvironment
{
protected:
    static constexpr std::int32_t kMe = 1001;
    static constexpr std::uint8_t kDesk = 5;
    static constexpr std::uint8_t kMySeat = 2;
    static constexpr std::uint8_t kUpperSeat = 1; // plays before the player

    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        ASSERT_TRUE(peer.listening());
        session = QM::QMRoomLogic::getInstance();
        // The session is a singleton and may still hold state from an earlier test.
        session->reset();
        QM::QMSocketProtocolData::GameCheckCode.store(-1);
        QM::QMUserInfoModule::getInstance()->clear();
        QM::QMRoomInfoModule::getInstance()->clear();
        QM::QMPlatformLogic::getInstance()->loginResult = {};
        QM::QMPlatformLogic::getInstance()->loginResult.userId = kMe;
        // User id, desk and seat here must match the record that the loop below adds for kMySeat,
        // so that the session and the user list describe the same player.
        session->ownUser().userId = kMe;
        session->ownUser().deskNo = kDesk;
        session->ownUser().deskStation = kMySeat;
        ASSERT_TRUE(session->connect(peer.address(), peer.port()));
        ASSERT_TRUE(peer.accept());
        Bytes connect(8, 0);
        // The peer plays the server's half of the handshake; frames have to run before the session
        // handles this message and reports itself connected.
        ASSERT_TRUE(peer.sendMessage(1, 2, 0, connect));
        ASSERT_TRUE(frames.runUntil([&] { return session->isConnect(); }));
        for (int s = 0; s < kSeatCount; ++s) {
            QM::tagUserInfoStruct u;
            std::memset(&u, 0, sizeof u);
            // The other seats get ids 500, 501 and 503, none of which equals kMe.
            u.userId = s == kMySeat ? kMe : 500 + s;
            u.deskNo = kDesk;
            u.deskStation = static_cast<std::uint8_t>(s);
            u.userState = QM::USER_STATE_ARGEE;
            QM::QMUserInfoModule::getInstance()->updateUser(&u);
        }
        table = std::make_unique<BotTable>(listener, kDesk);
        // Entering sends the request for the game state. It is read here so that the first
        // sentSoFar() of a test does not count it.
        table->enter();
        auto info = nextSent();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->head.bMainID, 150u) << "the table asks for the game state";
        EXPECT_EQ(info->head.bAssistantID, 1u);
    }

    void TearDown() override
    {
        // The table goes first, while the session it was using is still set up.
        table.reset();
        session->reset();
        QM::QMUserInfoModule::getInstance()->clear();
        session->dispatchGameMessage([](QM::IGameMessageDelegate*) {});
        // Waits for the connection's reader to finish, so that it does not run on into the next
        // test.
        EXPECT_TRUE(session->socketLogic().connection().waitForReaderEnd(std::chrono::seconds(15)));
        velmora::test::SettingsEnvironment::TearDown();
    }

    // Sends a message and runs frames until it has been handled, then one more frame for the table's posted step.
    void deliver(std::uint32_t mainId, std::uint32_t assistantId, const Bytes& body, std::uint32_t handle = 0)
    {
        // The marker 199/199 follows on the same connection. Messages are handled in order, so
        // once its selector has fired, this message has been handled too.
        ASSERT_TRUE(peer.sendMessage(mainId, assistantId, handle, body));
        bool seen = false;
        session->addEventSelector(199, 199, [&seen](QM::QMSocketMessage*) {
            seen = true;
            return true;
        });
        ASSERT_TRUE(peer.sendMessage(199, 199));
        ASSERT_TRUE(frames.runUntil([&] { return seen; }));
        // The selector holds a reference to the local variable seen and must not outlive this
        // call.
        session->removeEventSelector(199, 199);
        frames.runFrames(2);
    }
    template <class Record>
    void game(std::uint32_t assistantId, const Record& record)
    {
        deliver(180, assistantId, bodyOf(record));
    }

    // Everything the client sent before a marker the table's logic sends now (a force quit, 150/3), probes aside.
    std::vector<velmora::test::ScriptedPeer::Message> sentSoFar()
    {
        // The marker travels behind everything already sent, so reading up to it gives a complete
        // list without waiting for a timeout. That is what lets a test prove that nothing was
        // sent. The marker itself is not returned.
        table->logic().sendForceQuit();
        std::vector<velmora::test::ScriptedPeer::Message> out;
        for (;;) {
            auto m = nextSent();
            if (!m) {
                ADD_FAILURE() << "marker not seen";
                return out;
            }
            if (m->head.bMainID == 150 && m->head.bAssistantID == 3) {
                return out;
            }
            out.push_back(*m);
        }
    }
    std::optional<velmora::test::ScriptedPeer::Message> nextSent()
    {
        for (;;) {
            auto m = peer.readMessage();
            // Messages with main id 1 are skipped; an empty result means that the peer had no
            // message to return.
            if (!m || m->head.bMainID != 1) {
                return m;
            }
        }
    }

    // A round under way: game begin (the player is banker) and the deal of `hand`.
    void dealRound(const Bytes& hand, std::uint8_t banker = kMySeat)
    {
        // The begin message names the banker before the cards arrive, and the banker decides
        // whether a he-pai answer follows the deal.
        game(ASS_GAME_BEGIN, CMD_S_GameBegin{banker, 1});
        game(ASS_SEND_CARD, dealRecord(kMySeat, hand));
        if (banker == kMySeat) {
            // The banker's client declines he-pai once its deal "animation" is over.
            const auto sent = sentSoFar();
            // Taking this answer off the connection here lets the tests count only the messages of
            // their own steps.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].head.bAssistantID, static_cast<std::uint32_t>(ASS_HE_PAI));
        }
    }

    velmora::test::FrameStepper frames;
    velmora::test::ScriptedPeer peer;
    QM::QMRoomLogic* session = nullptr;
    // Declared before table, so it is still there while the table is being destroyed.
    Listener listener;
    std::unique_ptr<BotTable> table;
};

// Holds the runs 0x01 to 0x03 and 0x12 to 0x14, the pair 0x05, the mixed triple 0x08 0x08 0x18,
// and 0x02 0x07 0x0A, which shares 0x02 with the first run. 0x19 completes no combination. The
// expected cards in the tests below depend on this make-up.
const Bytes kHand = {0x01, 0x02, 0x03, 0x05, 0x05, 0x19, 0x12, 0x13, 0x14, 0x08, 0x08, 0x18, 0x0A, 0x07};

TEST_F(BotTableTest, PlaysTheStrategysCardOnceEvenWhenTheGameStateAsksAgain)
{
    dealRound(kHand);
    game(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat});
    auto sent = sentSoFar();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bAssistantID, static_cast<std::uint32_t>(ASS_OUT_CARD));
    // The card leaves the hand with the server's result message, not when it is sent, so the
    // strategy can be asked again here and must give the same answer.
    const std::uint8_t expected = velmora::bot::BotStrategy::chooseCardToPlay(
        table->logic().m_GameLogic.m_HandCard[kMySeat]); // the hand has not changed yet
    EXPECT_EQ(sent[0].body, (Bytes{expected, kMySeat, 0}));
    EXPECT_EQ(expected, 0x19) << "玖 is the hand's lone card";

    // The answer to the table's game-state request arrives late, from before the card was played: it asks again.
    CMD_S_StationPlaying station;
    station.bGameStation = GS_PLAYING;
    station.iBankerSeat = kMySeat;
    station.iCurrentSeat = kMySeat;
    // With the player as current seat and the card request as last message, the record puts the
    // table logic back into the state of waiting for a card. The hand copied below still contains
    // the played 0x19.
    station.iLastMessage = ASS_OUT_CARD;
    station.bLeftCount = 23;
    for (int s = 0; s < kSeatCount; ++s) {
        station.bCardCount[s] = 14;
    }
    std::copy(kHand.begin(), kHand.end(), station.bCardList[kMySeat]);
    deliver(150, 2, bodyOf(station));
    // Shows that the request really was raised again; without this, the empty list below could
    // simply mean that nobody asked.
    EXPECT_EQ(table->logic().bOperateState, GameTableLogic::kOperateOutCard) << "the record did ask";
    EXPECT_EQ(listener.stations, (std::vector<int>{GS_PLAYING}));
    EXPECT_TRUE(sentSoFar().empty()) << "the card already played is not played twice";

    // The server's answer to the first card; then the next request is answered again.
    game(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{expected, kMySeat, 0});
    // A new request after the result must be answered, so the guard against playing twice may not
    // last beyond the first card.
    game(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat});
    sent = sentSoFar();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bAssistantID, static_cast<std::uint32_t>(ASS_OUT_CARD));
}

// One offer to the player and the answer expected for it.
struct OfferCase
{
    const char* name;
    // The flags stand in the order chi, peng, hu: {1, 1, 0} offers chi and peng but no hu.
    CMD_S_NotifyOperate offer;
    std::uint8_t card;   // the upper seat's played card the offer is about
    std::int32_t type;   // the operation sent
    // Zero and not checked for the other operations.
    std::uint8_t centre; // for a chi: the combination's centre card
};

class BotTableOffer : public BotTableTest, public ::testing::WithParamInterface<OfferCase>
{};

TEST_P(BotTableOffer, AnswersTheOfferTheWayTheStrategySays)
{
    const OfferCase& c = GetParam();
    // With the upper seat as banker the player sends nothing after the deal, so the only message
    // found below is the answer to the offer.
    dealRound(kHand, kUpperSeat);
    // Has to come before the offer, whose flags do not say which card they are about; the bot
    // knows it from this play.
    game(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{c.card, kUpperSeat, 0});
    game(ASS_NOTIFY_OPERATE, c.offer);
    const auto sent = sentSoFar();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].head.bAssistantID, static_cast<std::uint32_t>(ASS_USER_OPERATE));
    CMD_C_UserOperate op;
    ASSERT_TRUE(ReadRecord(sent[0].body.data(), sent[0].body.size(), op));
    EXPECT_EQ(op.bSeatNo, kMySeat);
    EXPECT_EQ(static_cast<std::int32_t>(op.iOperateType), c.type);
    if (c.type == OPERATE_CHI) {
        EXPECT_EQ(op.bOperateCard, c.card);
        // Fatal, as the next check reads the first combination. The centre card tells which one
        // was chosen: for 0x04 it is 0x04 in 三四五 but would be 0x03 in 二三四.
        ASSERT_EQ(op.bEatCount, 1);
        EXPECT_EQ(op.EatCard[0].bCenterCard, c.centre);
    } else {
        EXPECT_EQ(op.bEatCount, 0);
    }
}

// The last argument makes each case's name part of the test name, so names must be unique and
// contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Offers, BotTableOffer,
    ::testing::Values(OfferCase{"HuBeforeAll", {1, 1, 1}, 0x05, OPERATE_HU, 0},
                      OfferCase{"PengBeforeChi", {1, 1, 0}, 0x05, OPERATE_PENG, 0},
                      // 四: 二三四 would take 二 away from 一二三 and 二七十; 三四五 costs the hand less.
                      OfferCase{"ChiTheCheapestWay", {1, 0, 0}, 0x04, OPERATE_CHI, 0x04},
                      // 陆 fits no combination of this hand: the offer is passed.
                      OfferCase{"PassWhenNoChiCanBeMade", {1, 0, 0}, 0x16, OPERATE_GUO, 0}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(BotTableTest, AfterARoundAgreesToTheNextWhileTheListenerWantsMoreAndReportsTheMoveDelays)
{
    dealRound(kHand);
    game(ASS_OUT_CARD, CMD_S_OutCardNotify{kMySeat});
    ASSERT_EQ(sentSoFar().size(), 1u); // the card
    game(ASS_OUT_CARD_RESULT, CMD_S_UserOutCard{0x19, kMySeat, 0});

    CMD_S_RoundEnd end;
    end.bWinSeat = 0;
    end.iHuType = HU_PING;
    setScores(end, 12, -4, -4, -4);
    game(ASS_ROUND_END, end);
    EXPECT_EQ(listener.rounds, (std::vector<int>{1}));
    EXPECT_EQ(listener.lastScores, (std::array<std::int64_t, 4>{12, -4, -4, -4}));
    // The bot has sent two messages in this round, the he-pai answer and the card, but only the
    // card counts as a timed move.
    ASSERT_EQ(listener.lastLatencies.size(), 1u) << "one move, answered by one table message";
    EXPECT_GE(listener.lastLatencies[0], 0);
    auto sent = sentSoFar();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 180u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u) << "agree";

    listener.wantMore = false;
    // No new deal is needed for this: each round end message the table receives raises the round
    // number it reports.
    game(ASS_ROUND_END, end);
    EXPECT_EQ(listener.rounds, (std::vector<int>{1, 2}));
    EXPECT_TRUE(sentSoFar().empty()) << "no agree when no more rounds are wanted";
}

TEST_F(BotTableTest, TheFinalTallyAndALostConnectionReachTheListener)
{
    CMD_S_RoomFinish finish;
    finish.iTotalScore[0] = 30;
    finish.iTotalScore[1] = -10;
    finish.iTotalScore[2] = -25;
    finish.iTotalScore[3] = 5;
    deliver(121, 7, Bytes(10, 0)); // a short tally is ignored
    // The ten zero bytes must not show up as a tally of zeros, which the optional makes visible.
    EXPECT_FALSE(listener.tally);
    deliver(121, 7, bodyOf(finish));
    ASSERT_TRUE(listener.tally);
    EXPECT_EQ(*listener.tally, (std::array<std::int64_t, 4>{30, -10, -25, 5}));

    peer.close();
    // The loss is only noticed while frames run. The comparison with a one-element list also fails
    // if it is reported twice by then.
    ASSERT_TRUE(frames.runUntil([&] { return !listener.lost.empty(); }));
    EXPECT_EQ(listener.lost, (std::vector<std::string>{BotTable::kDisconnectText}));
}

} // namespace
