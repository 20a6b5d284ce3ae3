/*
 * Drives the base class of a card table with messages from a scripted peer and checks what reaches
 * the game and what is sent back. TableLogic turns each hook call into a string, so a test can
 * compare the calls, their order and the state during the call in one list. Users are normally
 * seated first and the logic is created afterwards, because it takes its seats from the user
 * table; messages are then delivered, and requests are collected by sending a marker and looking
 * at what came before it. The later tests cover the dissolve vote through a fake dialog and the
 * return from the background.
 */
#include "room/QMGameLogicBase.h"

#include "common/config/AppLifecycle.h"
#include "common/util/QMConverCode.h"
#include "tests/room/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmora::test::room;
using QM::QMGameLogicBase;

// The desk the logic is created for in most tests. It is deliberately not 0, so a desk number that
// was left at zero does not match by accident.
constexpr std::uint8_t kDesk = 5;

// A table logic that records its hooks.
class TableLogic final : public QMGameLogicBase
{
public:
    TableLogic(unsigned char desk, int players, QM::IQMGameLogicBase* owner, QM::IQMDissolveVoteUI* ui = nullptr)
        : QMGameLogicBase(desk, players, true, owner)
    {
        // May be null: tests that do not touch the dissolve vote pass no dialog.
        setDissolveVoteUI(ui);
    }

    void dealGameStationResp(void*, int size) override { hooks.push_back("station(" + std::to_string(size) + ")"); }
    void dealGameMessage(QM::tagNetMessageHead* head, void*, int size) override
    {
        hooks.push_back("message(" + std::to_string(head->bAssistantID) + "," + std::to_string(size) + ")");
    }
    void dealGameStartResp(unsigned char desk) override { hooks.push_back("start(" + std::to_string(desk) + ")"); }
    void dealGameEndResp(unsigned char desk) override
    {
        // Records the number of table users at the moment of the hook, which tells whether the
        // base class clears them before or after the game hears of the end.
        hooks.push_back("end(" + std::to_string(desk) + "," + std::to_string(tableUsers().size()) + ")");
    }
    void dealUserAgreeResp(QM::tagMSG_GR_R_UserAgree* a) override
    {
        hooks.push_back("agree(" + std::to_string(a->bDeskStation) + ")");
    }
    void dealUserSitResp(QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct*) override
    {
        hooks.push_back("sit(" + std::to_string(a->dwUserID) + "," + std::to_string(a->bDeskStation) + ")");
    }
    void dealUserUpResp(QM::tagMSG_GR_R_UserSit* a, const QM::tagUserInfoStruct*) override
    {
        // The own seat is read during the call, since the point is whether the base class has
        // already given it up by then.
        hooks.push_back("up(" + std::to_string(a->dwUserID) + ",mySeat=" + std::to_string(getMySeatNo()) + ")");
    }
    void dealQueueUserSitMessage(unsigned char desk, const std::vector<QM::QUEUE_USER_SIT_RESULT*>& s) override
    {
        hooks.push_back("queue(" + std::to_string(desk) + "," + std::to_string(s.size()) + ")");
    }
    void dealGameInfoResp(QM::tagMSG_GM_S_GameInfo*) override
    {
        // Reads the members of the base class and not the message, so the string shows that they
        // are filled in before the hook runs.
        hooks.push_back("info(" + std::to_string(gameInfoA_) + "," + std::to_string(gameInfoB_) + "," +
                        std::to_string(gameInfoC_) + ")");
    }
    void dealUserCutMessageResp(int id, unsigned char seat) override
    {
        hooks.push_back("cut(" + std::to_string(id) + "," + std::to_string(seat) + ")");
    }
    void dealGamePointResp(void*, int size) override { hooks.push_back("point(" + std::to_string(size) + ")"); }
    void dealUserChatMessage(QM::MSG_GR_RS_NormalTalk* talk) override
    {
        hooks.push_back("chat(" + std::to_string(talk->dwSendID) + "," + QM::recordText(talk->szMessage) + ")");
    }
    void dealGameUserContset(QM::tagMSG_GR_ContestChange*) override { hooks.push_back("contest"); }
    void dealGameContestKick() override { hooks.push_back("kick"); }
    void dealWeiXinGetRoom() override { hooks.push_back("weixin"); }
    void dealDisMissRoomResult(bool d) override { hooks.push_back("dismissed(" + std::to_string(d) + ")"); }
    void dealOpenRoomFinish(void*, int size) override { hooks.push_back("finish(" + std::to_string(size) + ")"); }
    void dealGameResetResult(bool found) override
    {
        // Adds the desk number as it is during the hook, which can differ from the one the logic
        // holds after the message has been handled.
        hooks.push_back("reset(" + std::to_string(found) + ",desk=" + std::to_string(getDeskNo()) + ")");
    }
    void dealGameInline(bool queued) override { hooks.push_back("inline(" + std::to_string(queued) + ")"); }
    // Answer to the base class asking whether a game has been played; it influences which question
    // the dissolve prompt shows.
    bool isGameHasPlayed() override { return played; }

    std::vector<std::string> hooks;
    bool played = false;
};

class Owner final : public QM::IQMGameLogicBase
{
public:
    void onGameDisconnect() override
    {
        ++disconnects;
        // Reads the connection state inside the call, because a check made later could not tell
        // whether the connection was closed before or after the owner was told.
        connectedDuringCall = QM::QMRoomLogic::getInstance()->isConnect();
    }
    int disconnects = 0;
    // Starts as true, so only a call made with the connection closed can turn it to false.
    bool connectedDuringCall = true;
};

// The vote screens as the logic drives them.
class FakeVoteUI final : public QM::IQMDissolveVoteUI
{
public:
    void showConfirmPrompt(const std::string& text, Callable onConfirm) override
    {
        prompts.push_back(text);
        // Nothing is shown or answered here. The test keeps the callback and runs it when it wants
        // the player to press the button, possibly after the table has gone.
        confirmPrompt = std::move(onConfirm);
    }
    bool hasVoteDialog() override { return open; }
    bool createVoteDialog() override
    {
        ++created;
        open = true;
        // A new dialog starts without rows, so nothing from an earlier vote can satisfy a
        // comparison.
        rows.clear();
        return true;
    }
    void setVoteText(const std::string& t) override { voteText = t; }
    void setVoteSelf(bool s) override { self = s; }
    void setVoteCallbacks(Callable c, Callable x) override
    {
        agree = std::move(c);
        refuse = std::move(x);
    }
    void updateVoteRow(const QM::DisRoomData& row) override
    {
        // Updates without an open dialog are dropped. Rows are keyed by number, so a second update
        // for the same row replaces the first and the map always shows the latest state.
        if (open) {
            rows[row.row] = row.name + (row.agreed ? ":yes" : ":wait");
        }
    }
    void closeVoteDialog() override
    {
        open = false;
        ++closed;
    }

    std::vector<std::string> prompts;
    Callable confirmPrompt;
    bool open = false;
    int created = 0;
    int closed = 0;
    std::string voteText;
    bool self = false;
    Callable agree;
    Callable refuse;
    std::map<int, std::string> rows;
};

class GameLogicBase : public RoomSessionTest
{
protected:
    void SetUp() override
    {
        RoomSessionTest::SetUp();
        // Connects only after the base fixture has set up its session and peer.
        connectSession();
    }

    // The room being entered: `desks` desks of `seats` seats, with automatic desks (rule 0x10000).
    void enterAutoDeskRoom(std::uint32_t seats, std::uint32_t desks)
    {
        auto room = zeroed<QM::tagComRoomInfo>();
        room.deskPeopleCount = seats;
        room.deskCount = desks;
        session->setCurrentRoom(&room);
        session->roomRule = 0x10000;
    }

    // Four players at the desk; the player at `mySeat`.
    void seatFour(int mySeat, std::uint8_t state = QM::USER_STATE_SIT)
    {
        for (int s = 0; s < 4; ++s) {
            // The player gets kMe and the others 500 plus their seat. With mySeat 1 the ids for
            // seats 0 to 3 are 500, kMe, 502 and 503, and the names p0 to p3 follow the seats.
            const std::int32_t id = s == mySeat ? kMe : 500 + s;
            addUser(makeUser(id, kDesk, static_cast<std::uint8_t>(s), state, ("p" + std::to_string(s)).c_str()));
        }
    }

    // Creates the logic for desk kDesk. Users have to be seated before this call if the test
    // expects their seats to be known from the start. The owner is a fixture member and outlives
    // the logic.
    std::unique_ptr<TableLogic> makeLogic(int players = 4, QM::IQMDissolveVoteUI* ui = nullptr)
    {
        return std::make_unique<TableLogic>(kDesk, players, &owner, ui);
    }

    // What the client sent up to (not including) a marker sent now: the marker is a force quit (150/3).
    std::vector<velmora::test::ScriptedPeer::Message> sentBeforeMarker(QMGameLogicBase& logic)
    {
        return velmora::test::room::sentBeforeForceQuit(logic, peer);
    }

    Owner owner;
};

// ---- Seat mapping and seat flags -------------------------------------------------------------------------------

TEST_F(GameLogicBase, MapsSeatsSoThePlayersSeatIsViewSeatZero)
{
    seatFour(3);
    auto logic = makeLogic();
    EXPECT_EQ(logic->getMySeatNo(), 3);
    // The offset is minus the own seat. Seat 0 maps to (0 - 3 + 4) % 4 = 1, and back again with (1
    // + 3) % 4 = 0.
    EXPECT_EQ(logic->getSeatOffset(), -3);
    EXPECT_EQ(logic->logicToViewSeatNo(3), 0);
    EXPECT_EQ(logic->logicToViewSeatNo(0), 1);
    EXPECT_EQ(logic->viewToLogicSeatNo(1), 0);
    EXPECT_EQ(logic->viewToLogicSeatNo(0), 3);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(logic->isSeatTaken(static_cast<unsigned char>(s)));
        // Going to the view seat and back must return the same seat for all four, whatever the
        // offset.
        EXPECT_EQ(logic->viewToLogicSeatNo(logic->logicToViewSeatNo(static_cast<unsigned char>(s))), s);
    }
}

TEST_F(GameLogicBase, MapsLogicalSeatsInSeatOrderFromThePlayers)
{
    seatFour(2);
    auto logic = makeLogic();
    // Seats are listed starting with the player's own seat 2 and wrapping after 3, so the view
    // seats must come out as 0, 1, 2, 3.
    const std::vector<int> views = {logic->logicToViewSeatNo(2), logic->logicToViewSeatNo(3),
                                    logic->logicToViewSeatNo(0), logic->logicToViewSeatNo(1)};
    EXPECT_EQ(views, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(GameLogicBase, MappingIsTheIdentityUntilThePlayerIsFound)
{
    addUser(makeUser(600, kDesk, 1, QM::USER_STATE_SIT));
    auto logic = makeLogic();
    // 255 stands for no seat. Without an own seat there is no offset, and both mappings return
    // their input.
    EXPECT_EQ(logic->getMySeatNo(), 255);
    for (unsigned char s = 0; s < 4; ++s) {
        EXPECT_EQ(logic->logicToViewSeatNo(s), s);
        EXPECT_EQ(logic->viewToLogicSeatNo(s), s);
    }
    EXPECT_TRUE(logic->isSeatTaken(1));
    EXPECT_FALSE(logic->isSeatTaken(0));
    EXPECT_EQ(logic->getUserId(1), 600);
    EXPECT_EQ(logic->getUserId(0), -1);
    // An out-of-range seat is answered like an empty one, with -1, so 255 can be passed without a
    // check by the caller.
    EXPECT_EQ(logic->getUserId(255), -1);
    EXPECT_TRUE(logic->getUserIsBoy(0)) << "an empty seat counts as a boy";
}

TEST_F(GameLogicBase, WithPlayerCountMinusOneThePlayersSeatComesFromItsRecord)
{
    addUser(makeUser(kMe, kDesk, 2, QM::USER_STATE_SIT));
    addUser(makeUser(600, kDesk, 0, QM::USER_STATE_SIT));
    // With -1 players the loop over the seats has nothing to do, so seat flags and offset keep
    // their start values. The own seat is still found, because it is read from the player's
    // record.
    auto logic = makeLogic(-1);
    EXPECT_EQ(logic->getMySeatNo(), 2);
    EXPECT_EQ(logic->getSeatOffset(), 0) << "no seat is walked, so no offset";
    EXPECT_FALSE(logic->isSeatTaken(0));
}

// One starting seat with the seats in play, and the expected neighbour in each direction. 255
// means that there is none.
struct NeighbourCase
{
    unsigned char from;
    std::vector<int> inGame; // seats with a user and the in-game flag
    int next;
    int last;
};

class GameLogicBaseNeighbour : public GameLogicBase, public ::testing::WithParamInterface<NeighbourCase>
{};

TEST_P(GameLogicBaseNeighbour, FindsTheNextAndPreviousSeatInGame)
{
    const NeighbourCase& c = GetParam();
    // All four seats are occupied, so the flags set below are the only difference between the
    // cases.
    seatFour(0);
    auto logic = makeLogic();
    for (int s : c.inGame) {
        logic->setSeatInGame(static_cast<unsigned char>(s), true);
    }
    EXPECT_EQ(logic->getNextUserSeatNo(c.from), c.next);
    EXPECT_EQ(logic->getLastUserSeatNo(c.from), c.last);
}

// From seat 3 with 0 and 2 in play, the next is 0 after wrapping and the previous is 2. With only
// seat 1 in play, starting at 1 goes all the way round and returns 1 itself. The starting seat 200
// lies outside the table and still leads to the one seat in play.
INSTANTIATE_TEST_SUITE_P(Seats, GameLogicBaseNeighbour,
                         ::testing::Values(NeighbourCase{3, {}, 255, 255}, NeighbourCase{3, {1}, 1, 1},
                                           NeighbourCase{3, {0, 2}, 0, 2}, NeighbourCase{0, {0, 1, 2, 3}, 1, 3},
                                           NeighbourCase{1, {1}, 1, 1}, NeighbourCase{200, {2}, 2, 2}));

TEST_F(GameLogicBase, NoPlayersMeansNoNeighbours)
{
    // Zero players is the edge case for any calculation modulo the player count; the calls must
    // answer with 255, or with the unchanged seat for the mapping.
    auto logic = makeLogic(0);
    EXPECT_EQ(logic->getNextUserSeatNo(0), 255);
    EXPECT_EQ(logic->getLastUserSeatNo(0), 255);
    EXPECT_EQ(logic->logicToViewSeatNo(3), 3);
}

// ---- sendUserSit ------------------------------------------------------------------------------------------------

struct SitCase
{
    const char* name;
    std::vector<int> taken;
    unsigned char seat;
    // unused
    int sent; // -1: nothing
};

class GameLogicBaseSendUserSit : public GameLogicBase, public ::testing::WithParamInterface<SitCase>
{};

TEST_P(GameLogicBaseSendUserSit, WalksToTheNextFreeSeatOfTheDesk)
{
    const SitCase& c = GetParam();
    for (int s : c.taken) {
        // The occupants have ids from 700 up, so none of them is the player.
        addUser(makeUser(700 + s, kDesk, static_cast<std::uint8_t>(s), QM::USER_STATE_SIT));
    }
    auto logic = makeLogic();
    logic->sendUserSit(c.seat);
    // The marker is sent after the request, so whatever stands before it is the complete output of
    // the call; an empty list really means that nothing was sent.
    const auto sent = sentBeforeMarker(*logic);
    if (c.sent < 0) {
        EXPECT_TRUE(sent.empty());
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 102u);
    EXPECT_EQ(sent[0].head.bAssistantID, 2u);
    // The body starts with the desk and the seat that was finally chosen, which need not be the
    // one asked for.
    ASSERT_EQ(sent[0].body.size(), 63u);
    EXPECT_EQ(sent[0].body[0], kDesk);
    EXPECT_EQ(sent[0].body[1], c.sent);
    EXPECT_EQ(sent[0].body[2], 0);
}

// For twoTaken the walk starts at 1, finds 1 and 2 occupied and ends at 3. For wrapsRound seat 3
// is taken and the walk goes on at 0. On a full desk it comes back to its start and sends nothing,
// and 255, no seat, sends nothing either.
INSTANTIATE_TEST_SUITE_P(Desks, GameLogicBaseSendUserSit,
                         ::testing::Values(SitCase{"free", {}, 2, 2}, SitCase{"twoTaken", {1, 2}, 1, 3},
                                           SitCase{"wrapsRound", {3}, 3, 0}, SitCase{"full", {0, 1, 2, 3}, 1, -1},
                                           SitCase{"none", {}, 255, -1}, SitCase{"fullFromBeyond", {0, 1, 2, 3}, 4, 4}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Requests -----------------------------------------------------------------------------------------------

TEST_F(GameLogicBase, SendsTheTableRequestsOfTheFramework)
{
    seatFour(0);
    // Four different bytes make the byte order visible: the key must appear as 4, 3, 2, 1, low
    // byte first, behind the vote byte.
    session->WeiXinRoomInfo.roomKey = 0x01020304;
    auto logic = makeLogic();
    logic->sendGameInfo();
    logic->sendUserUp();
    logic->sendAgreeGame();
    logic->questionDisMissRoom(true);
    logic->questionDisMissRoom(false);
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].head.bMainID, 150u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u);
    EXPECT_EQ(sent[0].body, (Bytes{0}));
    EXPECT_EQ(sent[1].head.bMainID, 102u);
    EXPECT_EQ(sent[1].head.bAssistantID, 1u);
    EXPECT_TRUE(sent[1].body.empty());
    EXPECT_EQ(sent[2].head.bMainID, 180u);
    EXPECT_EQ(sent[2].head.bAssistantID, 1u);
    EXPECT_TRUE(sent[2].body.empty());
    EXPECT_EQ(sent[3].head.bMainID, 121u);
    EXPECT_EQ(sent[3].head.bAssistantID, 2u);
    // First the vote, 1 for yes and 0 for no, and then the room key. Both answers use the same
    // message and differ only in this first byte.
    EXPECT_EQ(sent[3].body, (Bytes{1, 4, 3, 2, 1}));
    EXPECT_EQ(sent[4].body, (Bytes{0, 4, 3, 2, 1}));
}

TEST_F(GameLogicBase, ChatRecordCarriesTheLengthThePlayersIdTwiceNoExpressionAndTheText)
{
    auto logic = makeLogic();
    logic->sendChatMsg("abc");
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 150u);
    EXPECT_EQ(sent[0].head.bAssistantID, 4u);
    // The record has a fixed size whatever the length of the text: the text field starts at offset
    // 18 and takes the other 501 bytes, room for 500 bytes and a terminator.
    ASSERT_EQ(sent[0].body.size(), 519u);
    const auto talk = recordFrom<QM::MSG_GR_RS_NormalTalk>(sent[0].body);
    EXPECT_EQ(+talk.iLength, 3);
    EXPECT_EQ(+talk.dwSendID, kMe);
    EXPECT_EQ(+talk.dwTargetID, kMe);
    EXPECT_EQ(+talk.nDefaultIndex, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0].body[18]), 4), std::string("abc\0", 4));
    // The text takes offsets 18 to 20 and its terminator 21, so from 22 on the field must be zero
    // and carry no leftover memory.
    EXPECT_TRUE(std::all_of(sent[0].body.begin() + 22, sent[0].body.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(sent[0].body.begin(), sent[0].body.begin() + 4, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(GameLogicBase, ChatTextIsConvertedToGbkAndCutOnACharacterAt500Bytes)
{
    auto logic = makeLogic();
    std::string text;
    // 300 characters are 900 bytes in UTF-8 and 600 in GBK, which is more than the 500 bytes the
    // text field can carry.
    for (int i = 0; i < 300; ++i) {
        text += "你"; // 2 GBK bytes each: 600 bytes
    }
    logic->sendChatMsg(text);
    logic->sendVoiceChatMsg("好的");
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 2u);
    const auto talk = recordFrom<QM::MSG_GR_RS_NormalTalk>(sent[0].body);
    EXPECT_EQ(+talk.iLength, text.size()) << "the length of the text as passed in";
    const std::string gbk = QM::recordText(talk.szMessage);
    EXPECT_EQ(gbk.size(), 500u);
    // 500 GBK bytes are 250 whole characters, or 750 bytes of the UTF-8 input. Converting back
    // would not match if the cut had split a character.
    EXPECT_EQ(QM::QMConverCode::GB2312ToUtf8(gbk), text.substr(0, 250 * 3));

    EXPECT_EQ(sent[1].head.bMainID, 180u);
    EXPECT_EQ(sent[1].head.bAssistantID, 201u);
    ASSERT_EQ(sent[1].body.size(), 261u);
    EXPECT_TRUE(std::all_of(sent[1].body.begin(), sent[1].body.begin() + 5, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(
        QM::QMConverCode::GB2312ToUtf8(QM::recordText(recordFrom<QM::MSG_GR_RS_VoiceChat>(sent[1].body).szMessage)),
        "好的");
}

TEST_F(GameLogicBase, ResetClearsTheSeatStateAndStandsThePlayerUp)
{
    seatFour(1);
    auto logic = makeLogic();
    // Set by hand so that the check below sees the reset clear it; seating a user does not set
    // this flag here.
    logic->setSeatInGame(2, true);
    logic->sendResetGame(true);
    EXPECT_TRUE(logic->getResetFlag());
    EXPECT_EQ(logic->getSeatOffset(), 0);
    EXPECT_FALSE(logic->isSeatTaken(1));
    EXPECT_FALSE(logic->isSeatInGame(2));
    EXPECT_EQ(logic->tableUsers().size(), 0u);
    // The reset sends only the stand-up. Looking for a new desk has to wait until the server has
    // answered it, as the later reset tests show.
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 102u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u);
}

// ---- Events -------------------------------------------------------------------------------------------------

TEST_F(GameLogicBase, EventsOfOtherDesksCallNoHook)
{
    seatFour(0, QM::USER_STATE_PLAYING);
    // Desk 6 has a user of its own, so the messages below are valid for that desk and are turned
    // down only because of the desk number.
    addUser(makeUser(900, 6, 0, QM::USER_STATE_PLAYING));
    session->roomRule = 0x40000;
    auto logic = makeLogic();
    auto agree = zeroed<QM::tagMSG_GR_R_UserAgree>();
    agree.bDeskNO = 6;
    deliver(103, 3, 0, bytesOf(agree));
    // Game start and game end carry the desk in the message head and have no body, unlike the
    // agree message above, where it is a field of the body.
    deliver(103, 4, 6);
    deliver(103, 5, 6);
    deliver(102, 7, 0, cutBody(900, 6, 0));
    EXPECT_TRUE(logic->hooks.empty());
    // The end of the game at desk 6 must leave the users of this desk alone too.
    EXPECT_EQ(logic->tableUsers().size(), 4u);
}

TEST_F(GameLogicBase, EventsOfTheDeskReachTheirHooks)
{
    seatFour(0);
    auto logic = makeLogic();
    auto agree = zeroed<QM::tagMSG_GR_R_UserAgree>();
    agree.bDeskNO = kDesk;
    agree.bDeskStation = 2;
    deliver(103, 3, 0, bytesOf(agree));
    deliver(103, 4, kDesk);
    // The three bytes reach the game information members in this order, which the info hook then
    // reads as 7, 22 and 9.
    deliver(150, 1, 0, Bytes{7, 22, 9});
    deliver(150, 2, 0, Bytes(108, 0));
    deliver(180, 59, 0, Bytes(10, 0));
    deliver(102, 7, 0, cutBody(502, kDesk, 2));
    addUser(makeUser(kMe));
    deliver(103, 6, 11, [] {
        auto p = zeroed<QM::MSG_GR_R_UserPointValue>();
        p.dwUserID = kPlayerId;
        return bytesOf(p);
    }());
    auto contest = zeroed<QM::tagMSG_GR_ContestChange>();
    contest.dwUserID = kMe;
    deliver(103, 17, 0, bytesOf(contest));
    deliver(103, 21);
    deliver(121, 4, 1, Bytes(28, 0));
    deliver(121, 7, 0, Bytes(44, 0));
    Bytes chat(519, 0);
    // Builds the chat record by hand: the sender's id goes to offset 6 and the text to 18. The
    // zeros already in the buffer end the text after "ok".
    std::memcpy(&chat[6], &kPlayerId, 4);
    chat[18] = 'o';
    chat[19] = 'k';
    deliver(150, 4, 0, chat);
    // Delivered last, so that the number of users in the end hook and the one after it can be
    // compared.
    deliver(103, 5, kDesk);
    // One entry for each delivered message, in the order of delivery. This also shows that no
    // message reaches two hooks.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"agree(2)", "start(5)", "info(7,22,9)", "station(108)",
                                                      "message(59,10)", "cut(502,2)", "point(12)", "contest", "kick",
                                                      "weixin", "finish(44)", "chat(1001,ok)", "end(5,4)"}));
    EXPECT_EQ(logic->tableUsers().size(), 4u) << "an ordinary room keeps the desk's users after a game";
}

TEST_F(GameLogicBase, GameEndInQueueRoomsClearsTheDesksUsersAfterTheHook)
{
    seatFour(0, QM::USER_STATE_PLAYING);
    session->roomRule = 0x100000;
    auto logic = makeLogic();
    deliver(103, 5, kDesk);
    // The hook still sees all four users, so a game can show its results, and only afterwards is
    // the list emptied.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"end(5,4)"}));
    EXPECT_EQ(logic->tableUsers().size(), 0u);
}

TEST_F(GameLogicBase, SitAnswersMarkSeatsOnlyWithinTheDeskAndIgnoreWatchers)
{
    auto logic = makeLogic();
    // The users need a record in the table first: a sit answer names only the id, and the hook is
    // given the record.
    addUser(makeUser(501));
    addUser(makeUser(502));
    addUser(makeUser(503));
    deliver(102, 2, 50, sitBody(501, kDesk, 1, QM::USER_STATE_SIT));
    deliver(102, 2, 50, sitBody(502, kDesk, 2, QM::USER_STATE_WATCH));
    // A seat byte beyond the game's seats changes no flag (and is no index into them).
    deliver(102, 2, 50, sitBody(503, kDesk, 200, QM::USER_STATE_SIT));
    deliver(102, 2, 50, sitBody(777, kDesk, 3, QM::USER_STATE_SIT)); // not in the table: no record
    // The watcher and the unknown user reach no hook. User 503 does although its seat is out of
    // range, so a game must check the seat itself before using it as an index.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"sit(501,1)", "sit(503,200)"}));
    EXPECT_TRUE(logic->isSeatTaken(1));
    EXPECT_FALSE(logic->isSeatTaken(2));
    EXPECT_FALSE(logic->isSeatTaken(3));
    EXPECT_FALSE(logic->isSeatTaken(200));
    EXPECT_NE(logic->getUserBySeatNo(1), nullptr) << "the desk's view follows the sit";
}

TEST_F(GameLogicBase, PlayersSitAnswerMovesThePlayersDeskAndSeat)
{
    addUser(makeUser(kMe));
    // Created without a desk, as 255. The player's own sit answer is what gives the logic its desk
    // and seat.
    auto logic = std::make_unique<TableLogic>(255, 4, &owner);
    deliver(102, 2, 50, sitBody(kMe, 8, 2, QM::USER_STATE_SIT));
    EXPECT_EQ(logic->getDeskNo(), 8);
    EXPECT_EQ(logic->getMySeatNo(), 2);
    EXPECT_TRUE(logic->isSeatTaken(2));
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"sit(1001,2)"}));
}

TEST_F(GameLogicBase, StandUpClearsTheSeatAndThePlayerHasNoSeatWhenItsHookRuns)
{
    seatFour(1);
    auto logic = makeLogic();
    // Another player standing up frees the seat but leaves the own seat at 1, as the first hook
    // entry shows.
    deliver(102, 1, 50, sitBody(502, kDesk, 2, QM::USER_STATE_STAND));
    EXPECT_FALSE(logic->isSeatTaken(2));
    deliver(102, 1, 50, sitBody(kMe, kDesk, 1, QM::USER_STATE_STAND));
    // By the time the hook for the player runs, the own seat is already 255. A game that needs the
    // old seat has to take it from the message.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"up(502,mySeat=1)", "up(1001,mySeat=255)"}));
    EXPECT_EQ(logic->getDeskNo(), 255);
    deliver(102, 1, 50, sitBody(503, kDesk, 3, QM::USER_STATE_STAND));
    EXPECT_EQ(logic->hooks.size(), 2u) << "the logic's desk is none now";
}

TEST_F(GameLogicBase, StandUpOfAWatcherOrAtAnotherDeskIsIgnored)
{
    seatFour(1);
    auto logic = makeLogic();
    deliver(102, 1, 50, sitBody(502, kDesk, 2, QM::USER_STATE_WATCH));
    // User 503 sits at kDesk, but the message names the desk after it; the desk in the message
    // decides, and the seat stays taken.
    deliver(102, 1, 50, sitBody(503, kDesk + 1, 3, QM::USER_STATE_STAND));
    EXPECT_TRUE(logic->hooks.empty());
    EXPECT_TRUE(logic->isSeatTaken(2));
    EXPECT_TRUE(logic->isSeatTaken(3));
}

TEST_F(GameLogicBase, AfterAResetThePlayersStandUpMovesToTheFullestDeskWithRoomInAutoDeskRooms)
{
    // Four desks of four seats. Desk 0 has one user, desk 1 is locked, desk 2 has three and desk 3
    // none, so desk 2 is the fullest one that still has a free seat.
    enterAutoDeskRoom(4, 4);
    seatFour(0);
    addUser(makeUser(800, 0, 0, QM::USER_STATE_SIT));
    for (std::uint8_t s = 0; s < 3; ++s) {
        addUser(makeUser(810 + s, 2, s, QM::USER_STATE_SIT)); // desk 2: three users, seat 3 free
    }
    deliver(115, 1, 1); // desk 1 locked: counts as full
    auto logic = makeLogic();
    logic->sendResetGame(true);
    // The server stands the player up: its answer carries the desk the player left.
    deliver(102, 1, 50, sitBody(kMe, kDesk, 0, QM::USER_STATE_STAND));
    // The hook runs while the logic has no desk, and the new desk 2 is set only afterwards. A game
    // must therefore not read the desk number inside this hook.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"reset(1,desk=255)"}));
    EXPECT_EQ(logic->getDeskNo(), 2);
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u) << "the reset's stand-up";
    EXPECT_EQ(sent[1].head.bAssistantID, 2u);
    EXPECT_EQ(sent[1].body[0], 2);
    // Seats 0 to 2 of desk 2 are occupied, so the request asks for seat 3.
    EXPECT_EQ(sent[1].body[1], 3);

    // Seated there: with the reset flag the new desk's users are loaded, and the seat mapping follows.
    deliver(102, 2, 50, sitBody(kMe, 2, 3, QM::USER_STATE_SIT));
    EXPECT_EQ(logic->getMySeatNo(), 3);
    EXPECT_EQ(logic->getSeatOffset(), -3);
    EXPECT_EQ(logic->logicToViewSeatNo(3), 0);
    // These seats were taken before the player arrived and no sit answer was delivered for them,
    // so the flags can only come from loading the desk's users.
    EXPECT_TRUE(logic->isSeatTaken(0));
    EXPECT_TRUE(logic->isSeatTaken(2));
    EXPECT_EQ(logic->hooks.back(), "sit(1001,3)");
}

TEST_F(GameLogicBase, AfterAResetWithNoDeskWithRoomTheResetFails)
{
    enterAutoDeskRoom(2, 1);
    addUser(makeUser(kMe, kDesk, 0, QM::USER_STATE_SIT));
    addUser(makeUser(800, 0, 0, QM::USER_STATE_SIT));
    addUser(makeUser(801, 0, 1, QM::USER_STATE_SIT));
    auto logic = makeLogic();
    logic->sendResetGame(true);
    deliver(102, 1, 50, sitBody(kMe, kDesk, 0, QM::USER_STATE_STAND));
    // The player's own desk is empty now: desk 0 (full) is the only desk, so i = 1 and i = 0 find nothing.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"reset(0,desk=255)"}));
}

TEST_F(GameLogicBase, AfterAResetThePlayersStandUpRejoinsTheQueueInQueueRooms)
{
    // Both rules are set at once. The result shows that the queue rule comes first: the player
    // joins the queue and no desk is searched for.
    session->roomRule = 0x40000 | 0x10000;
    seatFour(0);
    auto logic = makeLogic();
    logic->sendResetGame(true);
    deliver(102, 1, 50, sitBody(kMe, kDesk, 0, QM::USER_STATE_STAND));
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"inline(1)"}));
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].head.bMainID, 102u);
    EXPECT_EQ(sent[1].head.bAssistantID, 11u);
    EXPECT_TRUE(sent[1].body.empty());
}

TEST_F(GameLogicBase, QueueSitMovesTheLogicToTheQueuesDeskAndFindsThePlayer)
{
    auto logic = std::make_unique<TableLogic>(255, 3, &owner);
    addUser(makeUser(kMe));
    addUser(makeUser(5));
    addUser(makeUser(6));
    auto q = zeroed<QM::MSG_GR_QueueUserSit>();
    q.dwDeskWord = 9;
    q.entries[0].dwUserID = 5;
    q.entries[1].dwUserID = 6;
    // The place in the list becomes the seat, so the player at entry 2 gets seat 2, and with an
    // offset of -2 that is view seat 0.
    q.entries[2].dwUserID = kMe;
    deliver(102, 13, 0, bytesOf(q));
    // The inline hook reports the end of waiting before the queue hook passes on the desk and its
    // three players.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"inline(0)", "queue(9,3)"}));
    EXPECT_EQ(logic->getDeskNo(), 9);
    EXPECT_EQ(logic->getMySeatNo(), 2);
    EXPECT_EQ(logic->logicToViewSeatNo(2), 0);
    EXPECT_EQ(logic->tableUsers().size(), 3u);

    q.entries[2].dwUserID = 7; // without the player
    deliver(102, 13, 0, bytesOf(q));
    // A list without the player concerns another group, so no hook runs and the count stays at
    // two.
    EXPECT_EQ(logic->hooks.size(), 2u);
}

TEST_F(GameLogicBase, LostConnectionIsClosedBeforeTheOwnerHears)
{
    auto logic = makeLogic();
    peer.close();
    // Runs frames until the owner has been told, since the closed connection is noticed only when
    // the session is processed.
    ASSERT_TRUE(frames.runUntil([&] { return owner.disconnects > 0; }));
    EXPECT_FALSE(owner.connectedDuringCall);
}

// ---- Dissolve vote ------------------------------------------------------------------------------------------

TEST_F(GameLogicBase, AskingWhilePlayingConfirmsThenSendsTheRequestAndOpensTheAskersDialog)
{
    seatFour(2, QM::USER_STATE_PLAYING);
    // Names are stored in GBK in the records, so the literal has to be converted first. The vote
    // text below shows it converted back.
    QM::setRecordText(session->ownUser().nickName, QM::QMConverCode::Utf8ToGB2312("小明"));
    FakeVoteUI ui;
    auto logic = makeLogic(4, &ui);
    logic->askDisMissRoom();
    ASSERT_EQ(ui.prompts, (std::vector<std::string>{"正在游戏中，是否确认解散房间？"}));
    EXPECT_TRUE(sentBeforeMarker(*logic).empty()) << "nothing before the confirmation";

    ui.confirmPrompt();
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 121u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u);
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_TRUE(ui.open);
    EXPECT_TRUE(ui.self);
    // The asker gets no buttons: asking already counts as agreeing, so there is nothing left to
    // vote on.
    EXPECT_FALSE(ui.agree);
    EXPECT_EQ(ui.voteText, "小明申请解散房间，是否同意？");
    // Rows follow the view seats. The player at seat 2 is row 0, and seats 3, 0 and 1 follow; only
    // the asker starts with yes.
    EXPECT_EQ(ui.rows, (std::map<int, std::string>{{0, "p2:yes"}, {1, "p3:wait"}, {2, "p0:wait"}, {3, "p1:wait"}}));

    // The server echoes the player's own request: no second dialog.
    deliver(121, 1, 2);
    // The dialog was opened when the player confirmed, before the server answered. A second one
    // would discard the votes already shown.
    EXPECT_EQ(ui.created, 1);
    EXPECT_TRUE(ui.self);
}

TEST_F(GameLogicBase, AskingBeforeAnyGameOnlySendsTheRequestAfterItsOwnPrompt)
{
    seatFour(0);
    FakeVoteUI ui;
    auto logic = makeLogic(4, &ui);
    logic->askDisMissRoom();
    ASSERT_EQ(ui.prompts, (std::vector<std::string>{"游戏开始前解散游戏不扣除房卡，是否确定解散？"}));
    ui.confirmPrompt();
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u);
    // Before the first game no vote is held, so the request is sent but no dialog opens.
    EXPECT_EQ(ui.created, 0);

    // The users' state still says sitting, as between two rounds; the played flag alone must
    // switch the prompt.
    logic->played = true;
    logic->askDisMissRoom();
    EXPECT_EQ(ui.prompts.back(), "正在游戏中，是否确认解散房间？") << "a played game counts as playing";
}

TEST_F(GameLogicBase, AnotherPlayersRequestOpensAVoteDialogWhoseButtonsVote)
{
    seatFour(0, QM::USER_STATE_PLAYING);
    session->WeiXinRoomInfo.roomKey = 9;
    FakeVoteUI ui;
    auto logic = makeLogic(4, &ui);
    // The message head carries the seat of the asker, here 3, who is therefore shown as agreeing
    // at once.
    deliver(121, 1, 3);
    ASSERT_TRUE(ui.open);
    EXPECT_FALSE(ui.self);
    EXPECT_EQ(ui.voteText, "p3申请解散房间，是否同意？");
    EXPECT_EQ(ui.rows, (std::map<int, std::string>{{0, "p0:wait"}, {1, "p1:wait"}, {2, "p2:wait"}, {3, "p3:yes"}}));

    // Votes update the rows; a vote for an empty seat changes nothing.
    deliver(121, 2, 0, Bytes{1, 1});
    deliver(121, 2, 0, Bytes{0, 2});
    deliver(121, 2, 0, Bytes{1, 7});
    EXPECT_EQ(ui.rows, (std::map<int, std::string>{{0, "p0:wait"}, {1, "p1:yes"}, {2, "p2:wait"}, {3, "p3:yes"}}));

    ASSERT_TRUE(ui.agree && ui.refuse);
    ui.agree();
    EXPECT_TRUE(ui.open) << "agreeing keeps the dialog open";
    ui.refuse();
    EXPECT_FALSE(ui.open) << "refusing closes it";
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 2u);
    // The agree button sends 1 and the refuse button 0, each followed by the room key 9 in four
    // bytes, low byte first.
    EXPECT_EQ(sent[0].body, (Bytes{1, 9, 0, 0, 0}));
    EXPECT_EQ(sent[1].body, (Bytes{0, 9, 0, 0, 0}));
}

TEST_F(GameLogicBase, TheResultClosesTheDialogAndTellsTheGame)
{
    seatFour(0);
    FakeVoteUI ui;
    auto logic = makeLogic(4, &ui);
    deliver(121, 1, 1);
    deliver(121, 3, 1);
    EXPECT_FALSE(ui.open);
    EXPECT_EQ(ui.closed, 1);
    // A vote that arrives after the result finds no dialog and must not open one again.
    deliver(121, 2, 0, Bytes{1, 1}); // no dialog: nothing
    deliver(121, 3, 0);
    EXPECT_EQ(ui.closed, 1);
    // The game hears each result, also the second one that found no dialog to close.
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"dismissed(1)", "dismissed(0)"}));
}

TEST_F(GameLogicBase, ButtonsPressedAfterTheTableHasGoneSendNothing)
{
    seatFour(0);
    FakeVoteUI ui;
    auto logic = makeLogic(4, &ui);
    deliver(121, 1, 1);
    logic->askDisMissRoom();
    // Destroys the logic while the dialog and the prompt still hold callbacks made by it. They
    // must notice that it is gone and do nothing, instead of using the destroyed object.
    logic.reset();
    ui.agree();
    ui.refuse();
    ui.confirmPrompt();
    // A new logic is needed only to send the marker; an empty list before it shows that none of
    // the three buttons sent anything.
    auto marker = makeLogic();
    EXPECT_TRUE(sentBeforeMarker(*marker).empty());
}

// ---- Back from the background -------------------------------------------------------------------------------

TEST_F(GameLogicBase, ReturningToTheForegroundAfterADroppedGameMessageAsksForTheGameInfoOnce)
{
    auto& config = engine::Configuration::shared();
    auto logic = makeLogic();
    // Both settings are put in place before the message is sent, so the reader sees the app in the
    // background and drops the game message.
    config.setBool("bControl", true);
    config.setBool("bEnterBackground", true);
    ASSERT_TRUE(peer.sendMessage(180, 59, 0, Bytes(10, 0))); // dropped by the reader
    sync();                                                  // the drop has happened once the marker is through
    EXPECT_TRUE(logic->hooks.empty());

    QM::AppLifecycle::shared().enterForeground();
    // The note of a dropped message is used up by the first return, so the second one must not
    // send another request.
    QM::AppLifecycle::shared().enterForeground(); // nothing new was dropped
    const auto sent = sentBeforeMarker(*logic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.bMainID, 150u);
    EXPECT_EQ(sent[0].head.bAssistantID, 1u);
    EXPECT_EQ(sent[0].body, (Bytes{0}));

    // In the foreground game messages arrive again.
    deliver(180, 60, 0, Bytes(3, 0));
    EXPECT_EQ(logic->hooks, (std::vector<std::string>{"message(60,3)"}));
}

TEST_F(GameLogicBase, ForegroundWithoutADropAsksForNothing)
{
    auto logic = makeLogic();
    QM::AppLifecycle::shared().enterForeground();
    EXPECT_TRUE(sentBeforeMarker(*logic).empty());
}

TEST_F(GameLogicBase, TheTableRemovesItsForegroundCallbackOnlyWhileItIsStillInstalled)
{
    auto& lifecycle = QM::AppLifecycle::shared();
    {
        auto logic = makeLogic();
        EXPECT_TRUE(lifecycle.hasForegroundCallback());
    }
    // The destructor took the callback away, so the lifecycle object, which outlives the table,
    // does not call into a destroyed logic.
    EXPECT_FALSE(lifecycle.hasForegroundCallback());

    auto logic = makeLogic();
    int later = 0;
    // Installing replaces the callback of the logic. The returned id belongs to the new callback,
    // and the logic still holds its own older one, so its destructor finds no match and leaves the
    // new callback in place.
    const auto id = lifecycle.installForegroundCallback([&later] { ++later; });
    logic.reset();
    EXPECT_TRUE(lifecycle.hasForegroundCallback()) << "a later screen's callback stays";
    lifecycle.enterForeground();
    EXPECT_EQ(later, 1);
    // The callback holds a reference to a local variable, so it has to go before the test returns.
    lifecycle.uninstallForegroundCallback(id);
}

} // namespace
