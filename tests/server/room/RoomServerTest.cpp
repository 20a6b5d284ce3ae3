/*
 * Drives a running room server through client connections and checks the messages it answers with,
 * as typed records and in places as bytes at fixed offsets. Tests log players in, seat them with
 * sit(), start rounds with agree(), then let play() pump each TablePlayer, which gathers what it
 * hears in seen for count() and the checks to search. Server time is a manual clock moved by
 * advance(), so time-outs are tested to the millisecond, while wall time only bounds the waiting.
 * A request must be known to have been handled before the clock moves, which is why many tests
 * wait for its answer first. Derived fixtures differ only in their timing settings.
 */
#include "server/room/RoomServer.h"

#include "server/db/ServerStore.h"
#include "tests/server/support/TablePlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>

namespace velmora::server::test {
namespace {

namespace Q = Quillmar;

class RoomServerTest : public ServerFixture
{
protected:
    // The first-round test depends on this value: it advances 2999 ms, expects no robot, then adds
    // 1 ms. Fixtures that override configure() again replace this setting, since they do not call
    // this version.
    void configure(ServerConfig& c) override { c.robotWait = std::chrono::milliseconds(3000); }

    int roomPort(std::size_t i = 0) const { return server_->ports().rooms[i]; }

    // Only sends the request. The answer comes back under the same pair, 102/2, or as 102/8 when
    // the seat is refused, and is left for the caller to read, so two calls in a row leave two
    // answers waiting.
    static void sit(Player& p, std::uint8_t desk, std::uint8_t seat)
    {
        QM::MSG_GR_S_UserSit r{};
        r.bDeskIndex = desk;
        r.bDeskStation = seat;
        p.room->sendRecord(102, 2, r);
    }
    // The agree goes out as 180/1 but is announced as 103/3, which is the message tests wait for
    // before they move the clock.
    static void agree(Player& p) { p.room->send(180, 1); }

    // Steps every player until `done` holds; when nobody hears anything, moves the manual clock by `tick` (when not
    // zero). False after `limit` of wall time.
    bool play(const std::vector<TablePlayer*>& players, const std::function<bool()>& done,
              std::chrono::milliseconds tick = std::chrono::milliseconds(0),
              std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The limit is wall time, not server time: it only stops a test that hangs, and has no
        // bearing on how far the manual clock may be moved in the meantime.
        while (std::chrono::steady_clock::now() < end) {
            if (done()) {
                return true;
            }
            bool heard = false;
            for (TablePlayer* p : players) {
                // Empties one player before turning to the next, and tests the condition after
                // each step that heard something, so that play() stops as soon as it holds.
                // Messages behind that point stay unread on the connection for the test to fetch
                // directly.
                while (p->step(std::chrono::milliseconds(2))) {
                    heard = true;
                    if (done()) {
                        return true;
                    }
                }
            }
            // Time moves only after a pass in which nobody heard anything, so messages already
            // under way are handled before the next time-out can fall due. With a tick of zero the
            // clock stands still and the loop merely waits.
            if (!heard && tick.count() > 0) {
                server_->advance(tick);
            }
        }
        // The last step or clock move may have met the condition just as the limit ran out.
        return done();
    }

    // Counts over everything the player has heard since it was made, not since the last call, so a
    // condition such as == 1 means the first such message of the whole test.
    static int count(const TablePlayer& p, std::uint32_t mainId, std::uint32_t assistantId)
    {
        int n = 0;
        for (const Message& m : p.seen) {
            n += m.is(mainId, assistantId) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(RoomServerTest, RoomLoginSendsTheResultTheUsersTheDeskStatusAndTheFinishInOrder)
{
    Player a = makePlayer("roomer");
    // Logs in by hand instead of through enterRoom(), because the order and the bytes of the login
    // messages are what is being checked.
    a.room = roomClient(roomPort());
    QM::MSG_GR_S_RoomLogon r{};
    r.uNameID = 10100104;
    r.dwUserID = a.id;
    QM::setRecordText(r.szMD5Pass, a.digest);
    a.room->sendRecord(100, 5, r);
    std::vector<Message> seen;
    // Collects the messages that come before the closing 100/4. The closing message itself is not
    // in seen, so seen.back() is the desk status, 101/3.
    ASSERT_TRUE(a.room->waitFor(100, 4, ServerTestClient::kTimeout, &seen));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(seen[0].is(100, 2));
    EXPECT_EQ(seen[0].handleCode(), 1u);
    EXPECT_TRUE(seen[1].is(101, 1));
    EXPECT_TRUE(seen.back().is(101, 3));
    for (const Message& m : seen) {
        EXPECT_EQ(conformance(m), "");
    }
    const auto result = seen[0].as<QM::MSG_GR_R_LogonResult>();
    EXPECT_EQ(result.dwRoomFlags & QM::kRoomFlagOpenRoom, 0u);
    // The unary plus makes a plain value of the field. The gtest macros take their arguments by
    // reference, and record fields can lie at unaligned offsets, such as userIP at 183 within the
    // user's record.
    EXPECT_EQ(+result.pUserInfoStruct.userId, a.id);
    EXPECT_EQ(result.pUserInfoStruct.deskNo, 255);
    EXPECT_EQ(result.pUserInfoStruct.userState, QM::USER_STATE_STAND);
    EXPECT_EQ(QM::recordText(result.pUserInfoStruct.nickName), "roomer");
    EXPECT_EQ(+result.pUserInfoStruct.money, config_.initialMoney);
    EXPECT_EQ(+result.pUserInfoStruct.userIP, 0x7F000001u);
    // The same fields in the server's bytes, at the offsets of the client's records.
    const Bytes& b = seen[0].body;
    // Reading raw offsets catches a layout error that writing and reading through the same struct
    // would hide. The user's record starts at byte 20, so money, at 20 within it, is at byte 40 of
    // the body, and deskNo at 20 + 178 = 198.
    ASSERT_EQ(b.size(), 1260u);
    EXPECT_EQ(u32At(b, 8), 0u);                               // dwRoomFlags
    EXPECT_EQ(static_cast<std::int32_t>(u32At(b, 20)), a.id); // the user's record from 20: userId
    EXPECT_EQ(i64At(b, 20 + 20), config_.initialMoney);       // money
    EXPECT_EQ(b[20 + 178], 255);                              // deskNo
    EXPECT_EQ(b[20 + 179], 255);                              // deskStation
    EXPECT_EQ(b[20 + 180], QM::USER_STATE_STAND);             // userState
    EXPECT_EQ(u32At(b, 20 + 183), 0x7F000001u);               // userIP
    EXPECT_EQ(textAt(b, 20 + 188, 61), "roomer");             // nickName
    // The user list is a run of 767-byte records with nothing between them, so the body must
    // divide evenly. The first record is the user's own.
    ASSERT_EQ(seen[1].body.size() % 767, 0u);
    EXPECT_EQ(static_cast<std::int32_t>(u32At(seen[1].body, 0)), a.id);
    EXPECT_EQ(seen.back().body.size(), 700u); // the desk status
}

TEST_F(RoomServerTest, RoomLoginIsRefusedByHandleCode)
{
    Player a = makePlayer("refused");
    // Each attempt uses a fresh connection and returns the refusal's handle code. Other outcomes
    // map to numbers no expected code uses: an accepted login, 100/2, gives 1002, and no message
    // at all gives 9999, so a failed check shows what came instead.
    const auto attempt = [&](int port, std::int32_t id, const std::string& digest) -> std::uint32_t {
        auto c = roomClient(port);
        QM::MSG_GR_S_RoomLogon r{};
        r.uNameID = 10100104;
        r.dwUserID = id;
        QM::setRecordText(r.szMD5Pass, digest);
        c->sendRecord(100, 5, r);
        const std::optional<Message> m = c->read();
        if (!m || !m->is(100, 3)) {
            return m ? 1000 + m->assistantId() : 9999;
        }
        return m->handleCode();
    };
    // A wrong digest and an unknown user id get the same code, so the answer does not tell which
    // of the two was wrong.
    EXPECT_EQ(attempt(roomPort(), a.id, digestOf("guess")), 3u);
    EXPECT_EQ(attempt(roomPort(), 424242, a.digest), 3u);
    // Money below the room's minimum (room 3 asks for 20000, a new account has 10000).
    EXPECT_EQ(attempt(roomPort(2), a.id, a.digest), 0u);
    // This connection must stay open for the two attempts after it. They are refused because the
    // account is already in a room, and the code depends on whether the second login aims at the
    // same room or another one.
    enterRoom(a, roomPort());
    EXPECT_EQ(attempt(roomPort(), a.id, a.digest), 9u);  // the account is in use there
    EXPECT_EQ(attempt(roomPort(1), a.id, a.digest), 8u); // and it is in another room
}

TEST_F(RoomServerTest, SitAnswersGoToTheWholeRoomAndSitErrorsCarryTheirCodes)
{
    Player a = makePlayer("sitter");
    Player b = makePlayer("watcher");
    enterRoom(a, roomPort());
    enterRoom(b, roomPort());
    a.room->drain(50ms);
    sit(a, 0, 0);
    for (Player* p : {&a, &b}) {
        const std::optional<Message> m = p->room->waitFor(102, 2);
        ASSERT_TRUE(m.has_value());
        // Code 50 marks success for sitting down and, further on, for standing up. Refusals come
        // as 102/8 with a code of their own.
        EXPECT_EQ(m->handleCode(), 50u);
        const auto s = m->as<QM::tagMSG_GR_R_UserSit>();
        EXPECT_EQ(+s.dwUserID, a.id);
        EXPECT_EQ(s.bDeskIndex, 0);
        EXPECT_EQ(s.bDeskStation, 0);
        EXPECT_EQ(s.bUserState, QM::USER_STATE_SIT);
        ASSERT_EQ(m->body.size(), 9u);
        EXPECT_EQ(static_cast<std::int32_t>(u32At(m->body, 0)), a.id); // dwUserID
        EXPECT_EQ(m->body[5], 0);                                      // bDeskIndex
        EXPECT_EQ(m->body[6], 0);                                      // bDeskStation
        EXPECT_EQ(m->body[7], QM::USER_STATE_SIT);                     // bUserState
    }
    // This seat is still held by the other player, so the request must come before that player
    // stands up below.
    sit(b, 0, 0);
    std::optional<Message> error = b.room->waitFor(102, 8);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->handleCode(), 52u); // taken
    sit(b, 200, 0);
    error = b.room->waitFor(102, 8);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->handleCode(), 61u); // no such desk
    // Standing up needs no body. The announcement still names the desk that was left, so the
    // others know which seat became free.
    a.room->send(102, 1);
    const std::optional<Message> up = b.room->waitFor(102, 1);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->handleCode(), 50u);
    const auto u = up->as<QM::tagMSG_GR_R_UserSit>();
    EXPECT_EQ(+u.dwUserID, a.id);
    EXPECT_EQ(u.bDeskIndex, 0);
    EXPECT_EQ(u.bUserState, QM::USER_STATE_STAND);
    // A standing user who leaves is gone for the others.
    a.room->close();
    const std::optional<Message> left = b.room->waitFor(102, 6);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(+left->as<QM::MSG_GR_R_UserLeft>().dwUserID, a.id);
}

TEST_F(RoomServerTest, OnePlayerAndThreeRobotsPlayAWholeRoundWhoseMessagesAllFitTheClientsRecords)
{
    Player a = makePlayer("solo");
    enterRoom(a, roomPort());
    a.room->drain(50ms);
    sit(a, 0, 0);
    agree(a);
    // From here the connection is read through t, which keeps every message in t.seen. A message
    // fetched directly from a.room would be missing from the counts.
    TablePlayer t(*a.room, a.id);
    t.seat = 0;
    // Waits until the sit and the agree have been handled. If the clock moved earlier, part of the
    // 2999 ms could pass before the robot wait had begun.
    ASSERT_TRUE(play({&t}, [&] { return count(t, 103, 3) == 1; }));
    server_->advance(std::chrono::milliseconds(2999));
    // Gives a robot that came too early 100 ms of wall time to show up. Without the wait, the
    // check for none could pass merely because nothing had been read yet.
    t.step(100ms);
    EXPECT_EQ(count(t, 102, 5), 0) << "no robot before the robot wait has passed";
    server_->advance(std::chrono::milliseconds(1));
    // No tick is given: once the robots are there, this fixture's round runs to its end without
    // the clock moving.
    ASSERT_TRUE(play({&t}, [&] { return count(t, 103, 5) == 1; }));
    EXPECT_EQ(count(t, 102, 5), 3); // three robots came
    EXPECT_EQ(count(t, 103, 4), 1); // the game began
    EXPECT_EQ(t.roundsEnded, 1);
    EXPECT_TRUE(t.problems.empty()) << t.problems.front();
    const std::array<std::int64_t, 4> scores = {t.lastRoundEnd.iScore[0], t.lastRoundEnd.iScore[1],
                                                t.lastRoundEnd.iScore[2], t.lastRoundEnd.iScore[3]};
    // The round is zero-sum: what one seat wins the others lose. The starting value is 64-bit
    // because std::accumulate sums in the type of that value.
    EXPECT_EQ(std::accumulate(scores.begin(), scores.end(), std::int64_t{0}), 0);
    // Points after the round: one 69-byte record per seat; the player's own one carries its score.
    int points = 0;
    for (const Message& m : t.seen) {
        if (m.is(103, 6)) {
            ++points;
            EXPECT_EQ(m.handleCode(), 0u);
            const auto p = m.as<QM::MSG_GR_R_UserPoint>();
            if (p.dwUserID == a.id) {
                EXPECT_EQ(+p.dwPoint, scores[0]);
                // Money is the score times the room's base: with a base of 10, a score of -6 would
                // be -60. The same product is checked against the stored account at the end.
                EXPECT_EQ(+p.dwMoney, scores[0] * config_.rooms[0].base);
                ASSERT_EQ(m.body.size(), 69u);
                EXPECT_EQ(i64At(m.body, 4), scores[0]);                          // dwPoint
                EXPECT_EQ(i64At(m.body, 12), scores[0] * config_.rooms[0].base); // dwMoney
                EXPECT_EQ(m.body[28] + m.body[29] + m.body[30], 1);              // one of win, loss, draw
            }
        }
    }
    // Reading stopped once 103/5 was seen, so all four points must have arrived by then.
    EXPECT_EQ(points, 4);
    // Between rounds the station is 22 with the last round's result.
    a.room->send(150, 1, Bytes{0});
    const std::optional<Message> waiting = a.room->waitFor(150, 2);
    ASSERT_TRUE(waiting.has_value());
    ASSERT_EQ(waiting->body.size(), sizeof(Q::CMD_S_StationHead));
    EXPECT_EQ(waiting->body[0], 22);
    EXPECT_EQ(static_cast<std::int64_t>(waiting->as<Q::CMD_S_StationHead>().iTotalScore[0]), scores[0]);
    std::optional<Account> stored;
    // The lambda fills a local that is read on the next line, so the test relies on call() having
    // run it before returning.
    server_->call([&] { stored = server_->store().accountById(a.id); });
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->money, config_.initialMoney + scores[0] * config_.rooms[0].base);
}

// A player who re-sits on its own seat as fast as it can: the repeats are answered to it alone and counted against
// its seat budget, so it is closed; the other players of the room hear nothing of it and their round plays on.
TEST_F(RoomServerTest, AReSitFloodClosesTheSenderAndLeavesTheOtherTablesPlaying)
{
    Player attacker = makePlayer("re-sitter");
    Player victim = makePlayer("bystander");
    enterRoom(attacker, roomPort());
    enterRoom(victim, roomPort());
    sit(attacker, 0, 0);
    // The first sit must be complete before the burst, so that every request in the burst repeats
    // a seat the sender already holds.
    ASSERT_TRUE(attacker.room->waitFor(102, 2));
    sit(victim, 1, 0);
    agree(victim);
    TablePlayer v(*victim.room, victim.id);
    v.seat = 0;
    ASSERT_TRUE(play({&v}, [&] { return count(v, 103, 3) >= 1; }));
    server_->advance(config_.robotWait); // robots fill the bystander's desk: its round begins
    ASSERT_TRUE(play({&v}, [&] { return count(v, 103, 4) == 1; }));

    QM::MSG_GR_S_UserSit again{};
    again.bDeskIndex = 0;
    again.bDeskStation = 0;
    Bytes burst;
    // Builds 5000 complete messages in one buffer so that they go out back to back, without
    // waiting for answers. uTotalSize counts the 20-byte head as well as the body, so message i
    // starts at i * (20 + sizeof again).
    for (int i = 0; i < 5000; ++i) {
        QM::tagNetMessageHead h;
        h.uTotalSize = 20 + sizeof again;
        h.bMainID = 102;
        h.bAssistantID = 2;
        h.bCheckCode = attacker.room->checkCode();
        const std::size_t at = burst.size();
        burst.resize(at + h.uTotalSize);
        h.write(burst.data() + at);
        std::memcpy(burst.data() + at + 20, &again, sizeof again);
    }
    // Only what the bystander hears after this mark is searched for sits, so earlier announcements
    // cannot disturb the count.
    const std::size_t before = v.seen.size();
    attacker.room->sendRaw(burst);
    EXPECT_TRUE(attacker.room->closedByServer()) << "the flood's sender is closed";

    ASSERT_TRUE(play({&v}, [&] { return v.roundsEnded == 1; })) << "the bystander's round goes on to its end";
    int sitsOfTheAttacker = 0;
    for (std::size_t i = before; i < v.seen.size(); ++i) {
        const Message& m = v.seen[i];
        // The message pair is tested first, so that only a 102/2 body is read as a sit record. The
        // conditional applies to the whole && expression, adding 1 or 0.
        sitsOfTheAttacker += m.is(102, 2) && m.as<QM::tagMSG_GR_R_UserSit>().dwUserID == attacker.id ? 1 : 0;
    }
    EXPECT_EQ(sitsOfTheAttacker, 0) << "no re-sit was announced to the room";
    EXPECT_TRUE(victim.room->isOpen());
    std::size_t most = 0;
    server_->call([&] { most = server_->room(0).service().mostQueuedBytes(); });
    // The high mark must stay within 262144 bytes, however many of the 5000 repeats were handled
    // before the close.
    EXPECT_LE(most, 256u * 1024);
}

// A seat that never agrees: at an ordinary desk it is stood up after the agree time-out, so that the desk is free
// for players who want to play.
class AgreeTimeoutRoomTest : public RoomServerTest
{
protected:
    void configure(ServerConfig& c) override
    {
        // Replaces the 3000 ms of the base fixture. The fixtures that seat all their players
        // themselves use a negative robot wait.
        c.robotWait = std::chrono::milliseconds(-1);
        c.agreeTimeout = std::chrono::seconds(30);
    }
};

TEST_F(AgreeTimeoutRoomTest, ASeatThatDoesNotAgreeIsStoodUpAfterTheTimeOut)
{
    Player lazy = makePlayer("lazy");
    Player ready = makePlayer("ready");
    enterRoom(lazy, roomPort());
    enterRoom(ready, roomPort());
    sit(lazy, 0, 0);
    sit(ready, 0, 1);
    agree(ready);
    // The agree must be in before the clock moves, or the ready player could be stood up as well.
    ASSERT_TRUE(ready.room->waitFor(103, 3)) << "the ready player's agree";
    server_->advance(std::chrono::seconds(29));
    // 29 s is one second short of the 30 s set above. The next advance reaches it exactly, so a
    // time-out that is early by a second fails here.
    EXPECT_FALSE(ready.room->waitFor(102, 1, 100ms)) << "not before the time-out";
    server_->advance(std::chrono::seconds(1));
    const std::optional<Message> up = ready.room->waitFor(102, 1);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(+up->as<QM::tagMSG_GR_R_UserSit>().dwUserID, lazy.id);
    const std::optional<Message> own = lazy.room->waitFor(102, 1);
    ASSERT_TRUE(own.has_value()) << "the lazy player learns it too";
    // Twice the time-out passes again: agreeing frees a seat from the time-out for good, even
    // while the desk is not full.
    server_->advance(std::chrono::seconds(60));
    EXPECT_FALSE(ready.room->waitFor(102, 1, 100ms)) << "a seat that agreed keeps it";
}

class FourPlayerRoomTest : public RoomServerTest
{
protected:
    void configure(ServerConfig& c) override { c.robotWait = std::chrono::milliseconds(-1); }
};

TEST_F(FourPlayerRoomTest, FourScriptedPlayersPlayAWholeRoundWithPrivateHands)
{
    std::vector<Player> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(makePlayer("four" + std::to_string(i)));
        enterRoom(players.back(), roomPort());
    }
    std::vector<std::unique_ptr<TablePlayer>> table;
    std::vector<TablePlayer*> all;
    for (int i = 0; i < 4; ++i) {
        // The table players are made after all four logins. They are held by pointer, so the raw
        // pointers in all stay valid while the table vector grows.
        table.push_back(std::make_unique<TablePlayer>(*players[static_cast<std::size_t>(i)].room,
                                                      players[static_cast<std::size_t>(i)].id));
        table.back()->seat = static_cast<std::uint8_t>(i);
        all.push_back(table.back().get());
        sit(players[static_cast<std::size_t>(i)], 3, static_cast<std::uint8_t>(i));
        agree(players[static_cast<std::size_t>(i)]);
    }
    // Each player has its own connection and may hear the end at a different moment, so the test
    // waits for all four before comparing their records.
    ASSERT_TRUE(play(all, [&] {
        return std::all_of(all.begin(), all.end(), [](const TablePlayer* t) { return t->roundsEnded == 1; });
    }));
    std::int64_t sum = 0;
    for (const TablePlayer* t : all) {
        EXPECT_TRUE(t->problems.empty()) << t->problems.front();
        // All seats get the same round-end record, byte for byte. This also makes the sum below
        // meaningful: each player adds its own seat's score, for example 6 - 2 - 2 - 2 = 0.
        EXPECT_EQ(std::memcmp(&t->lastRoundEnd, &all[0]->lastRoundEnd, sizeof t->lastRoundEnd), 0);
        EXPECT_EQ(count(*t, 103, 4), 1);
        sum += t->lastRoundEnd.iScore[t->seat];
    }
    EXPECT_EQ(sum, 0);
    EXPECT_GT(all[0]->cardsPlayed + all[1]->cardsPlayed + all[2]->cardsPlayed + all[3]->cardsPlayed, 0);
}

TEST_F(FourPlayerRoomTest, DuringTheDealTheStationTellsTheBankerToAnswerHePai)
{
    // Four players who answer nothing: the round waits for the banker's he-pai answer (no time-out is set).
    std::vector<Player> players;
    std::vector<std::unique_ptr<TablePlayer>> table;
    std::vector<TablePlayer*> all;
    for (int i = 0; i < 4; ++i) {
        players.push_back(makePlayer("deal" + std::to_string(i)));
        enterRoom(players.back(), roomPort());
        // The players vector may move its elements as it grows. The table player is given the
        // connection that room points to, which does not move with them.
        table.push_back(std::make_unique<TablePlayer>(*players.back().room, players.back().id));
        table.back()->seat = static_cast<std::uint8_t>(i);
        table.back()->answers = false;
        all.push_back(table.back().get());
        sit(players.back(), 5, static_cast<std::uint8_t>(i));
        agree(players.back());
    }
    ASSERT_TRUE(play(all, [&] {
        return std::all_of(all.begin(), all.end(), [](const TablePlayer* t) { return t->cardsInHand() == 14; });
    }));
    const std::uint8_t banker = all[0]->banker;
    // Who is banker is not fixed by the test: the first player's view is taken and must then agree
    // with the station sent to every seat. The bound catches a value that is no seat.
    ASSERT_LT(banker, 4);
    for (int i = 0; i < 4; ++i) {
        Player& p = players[static_cast<std::size_t>(i)];
        p.room->send(150, 1, Bytes{0});
        const std::optional<Message> info = p.room->waitFor(150, 1);
        ASSERT_TRUE(info.has_value());
        // The station number is byte 1 of this answer: 20 during the deal and 21 while cards are
        // played. The station record itself follows as 150/2.
        EXPECT_EQ(info->body[1], 20);
        const std::optional<Message> station = p.room->waitFor(150, 2);
        ASSERT_TRUE(station.has_value());
        ASSERT_EQ(station->body.size(), sizeof(Q::CMD_S_StationSendCard));
        const auto s = station->as<Q::CMD_S_StationSendCard>();
        EXPECT_EQ(Q::StationSeatByte(s.iBankerSeat), banker);
        EXPECT_EQ(static_cast<std::int32_t>(s.iNextStep), i == banker ? static_cast<std::int32_t>(Q::ASS_HE_PAI) : 0)
            << "seat " << i;
        EXPECT_EQ(s.bCardCount[i], 14);
        // Four hands of 14 cards and 24 left over make 80 cards in all.
        EXPECT_EQ(s.bLeftCount, 24);
        for (int other = 0; other < 4; ++other) {
            // The test on other skips the asking player's own row. The other three rows must be
            // zero in all 15 places, so that the record gives away no other hand.
            for (int c = 0; c < 15 && other != i; ++c) {
                EXPECT_EQ(s.bCardList[other][c], 0);
            }
        }
    }
}

class PacedRoomTest : public RoomServerTest
{
protected:
    void configure(ServerConfig& c) override
    {
        // The tests of this fixture pass play() a tick of 500 ms, so six silent passes reach the
        // robot wait, and each further one is a single move pause.
        c.robotWait = std::chrono::milliseconds(3000);
        c.movePause = std::chrono::milliseconds(500); // robots move only when the test moves the clock
        c.playTimeout = std::chrono::milliseconds(5000);
    }
};

TEST_F(PacedRoomTest, ADroppedPlayersSeatIsPlayedByARobotAndTheStationRecordRestoresIt)
{
    Player a = makePlayer("dropper");
    Player b = makePlayer("stayer");
    enterRoom(a, roomPort());
    enterRoom(b, roomPort());
    sit(a, 1, 0);
    sit(b, 1, 1);
    agree(a);
    agree(b);
    // Held by pointer so that it can be destroyed before the connection it reads from is closed,
    // while the player itself lives on to log in again.
    auto ta = std::make_unique<TablePlayer>(*a.room, a.id);
    TablePlayer tb(*b.room, b.id);
    ta->seat = 0;
    tb.seat = 1;
    ASSERT_TRUE(play(
        {ta.get(), &tb}, [&] { return count(*ta, 180, Q::ASS_SHOW_CARD) == 1; }, std::chrono::milliseconds(500)));
    ta.reset();
    a.room->close();
    std::size_t mark = tb.seen.size();
    // Finds the newest matching message heard since mark. The index runs one ahead, so the
    // unsigned count never drops below zero: with mark 10 and 12 messages it looks at 11, then 10.
    // mark is captured by reference, so setting it anew moves the start of later searches. The
    // pointer is good only until seen grows.
    const auto last = [&tb, &mark](std::uint32_t mainId, std::uint32_t assistantId) -> const Message* {
        for (std::size_t i = tb.seen.size(); i > mark; --i) {
            if (tb.seen[i - 1].is(mainId, assistantId)) {
                return &tb.seen[i - 1];
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(play({&tb}, [&] { return last(102, 7) != nullptr; }));
    const auto c = last(102, 7)->as<QM::MSG_GR_R_UserCut>();
    EXPECT_EQ(+c.dwUserID, a.id);
    EXPECT_EQ(c.bDeskNO, 1);
    EXPECT_EQ(c.bDeskStation, 0);
    const Bytes& cutBytes = last(102, 7)->body;
    ASSERT_EQ(cutBytes.size(), 6u);
    EXPECT_EQ(static_cast<std::int32_t>(u32At(cutBytes, 0)), a.id);
    EXPECT_EQ(cutBytes[4], 1);
    EXPECT_EQ(cutBytes[5], 0);
    // The round goes on without the player: a robot answers for its seat.
    const std::size_t before = tb.seen.size();
    // Six more messages, or the end of the round, show that the table is not stuck waiting for the
    // absent player.
    ASSERT_TRUE(play(
        {&tb}, [&] { return tb.seen.size() >= before + 6 || tb.roundsEnded == 1; }, std::chrono::milliseconds(500)));
    // The seed is fixed: the round the player returns to is still running.
    ASSERT_EQ(tb.roundsEnded, 0) << "the round ended while the player was away";

    // From here only what comes after the return counts. Otherwise the search could find the sit
    // from the start of the test.
    mark = tb.seen.size();
    // The player only logs in and sends no sit. The login result already places it at its old desk
    // and seat, in the playing state.
    const QM::tagUserInfoStruct own = enterRoom(a, roomPort());
    EXPECT_EQ(own.deskNo, 1);
    EXPECT_EQ(own.deskStation, 0);
    EXPECT_EQ(own.userState, QM::USER_STATE_PLAYING);
    ASSERT_TRUE(play({&tb}, [&] {
        const Message* m = last(102, 2);
        return m != nullptr && m->as<QM::tagMSG_GR_R_UserSit>().dwUserID == a.id;
    }));
    EXPECT_EQ(last(102, 2)->as<QM::tagMSG_GR_R_UserSit>().bUserState, QM::USER_STATE_PLAYING);

    a.room->send(150, 1, Bytes{0});
    const std::optional<Message> info = a.room->waitFor(150, 1);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->body.size(), 3u);
    EXPECT_EQ(info->body[1], 21);
    const std::optional<Message> station = a.room->waitFor(150, 2);
    ASSERT_TRUE(station.has_value());
    ASSERT_EQ(station->body.size(), sizeof(Q::CMD_S_StationPlaying));
    const auto s = station->as<Q::CMD_S_StationPlaying>();
    EXPECT_EQ(s.bGameStation, 21);
    EXPECT_GT(s.bCardCount[0], 0);
    for (int seat = 1; seat < 4; ++seat) {
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(s.bCardList[seat][i], 0) << "the station shows seat " << seat << "'s hand";
        }
    }
    // The returning player plays on from the record to the round's end.
    TablePlayer again(*a.room, a.id);
    again.seat = 0;
    // The station record was fetched with waitFor(), so it never passed through this new player's
    // step(). It is handed over by hand because the player starts without any knowledge of the
    // round.
    again.handle(*station);
    ASSERT_TRUE(play(
        {&again, &tb}, [&] { return again.roundsEnded == 1 && tb.roundsEnded == 1; }, std::chrono::milliseconds(500)));
    EXPECT_TRUE(again.problems.empty()) << again.problems.front();
}

TEST_F(PacedRoomTest, AGameInfoRequestIsAnsweredWithTheStationAtAnyTime)
{
    Player a = makePlayer("asker");
    enterRoom(a, roomPort());
    a.room->send(150, 1, Bytes{0});
    EXPECT_TRUE(a.room->drain(100ms).empty()) << "no seat, no table";
    sit(a, 0, 2);
    ASSERT_TRUE(a.room->waitFor(102, 2));
    a.room->send(150, 1, Bytes{0});
    ASSERT_TRUE(a.room->waitFor(150, 1));
    // At a desk without a running round the station is a 34-byte record whose first byte is 0.
    // Once the round runs, the same request brings a 540-byte one.
    const std::optional<Message> free = a.room->waitFor(150, 2);
    ASSERT_TRUE(free.has_value());
    EXPECT_EQ(free->body.size(), 34u);
    EXPECT_EQ(free->body[0], 0);
    agree(a);
    TablePlayer t(*a.room, a.id);
    t.seat = 2;
    ASSERT_TRUE(play(
        {&t}, [&] { return count(t, 180, Q::ASS_SHOW_CARD) == 1; }, std::chrono::milliseconds(500)));
    // Asks twice to show that being answered does not use up the right to ask again.
    for (int i = 0; i < 2; ++i) {
        a.room->send(150, 1, Bytes{0});
        const std::optional<Message> station = a.room->waitFor(150, 2);
        ASSERT_TRUE(station.has_value());
        EXPECT_EQ(station->body.size(), 540u);
    }
}

TEST_F(PacedRoomTest, ASilentSeatIsPlayedForWhenItsTimeRunsOut)
{
    Player a = makePlayer("slowpoke");
    enterRoom(a, roomPort());
    sit(a, 0, 0);
    agree(a);
    TablePlayer t(*a.room, a.id);
    t.seat = 0;
    // The player reports that it is asked but never moves, which leaves the seat to the play
    // time-out.
    t.plays = false;
    ASSERT_TRUE(play(
        {&t}, [&] { return t.askedToPlay; }, std::chrono::milliseconds(500)));
    const auto played = [&] {
        for (const Message& m : t.seen) {
            if (m.is(180, Q::ASS_OUT_CARD_RESULT) && m.as<Q::CMD_S_UserOutCard>().bSeatNo == 0) {
                return true;
            }
        }
        return false;
    };
    server_->advance(std::chrono::milliseconds(4999));
    // Reads until 50 ms pass in silence, so that a card played too early would already be in
    // t.seen when it is checked. The last millisecond then completes the 5000 of the time-out.
    while (t.step(50ms)) {
    }
    EXPECT_FALSE(played());
    server_->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(play({&t}, played));
}

TEST_F(PacedRoomTest, WrongSizedMovesAndMovesForAnotherSeatAreRefusedWithoutEffect)
{
    Player a = makePlayer("mover");
    enterRoom(a, roomPort());
    sit(a, 0, 0);
    agree(a);
    TablePlayer t(*a.room, a.id);
    t.seat = 0;
    t.plays = false;
    ASSERT_TRUE(play(
        {&t}, [&] { return t.askedToPlay; }, std::chrono::milliseconds(500)));
    int card = 1;
    // Finds the lowest card the player holds: hand is indexed by card value and holds how many
    // there are. The loop needs a hand that is not empty, which is so once the player has been
    // asked to play.
    while (t.hand[static_cast<std::size_t>(card)] == 0) {
        ++card;
    }
    // A move is three bytes with the card first and the seat second. Each of these four requests
    // breaks one rule, while the card in the first two is really in the hand.
    a.room->send(180, Q::ASS_OUT_CARD, Bytes{static_cast<std::uint8_t>(card), 0});    // short
    a.room->send(180, Q::ASS_OUT_CARD, Bytes{static_cast<std::uint8_t>(card), 1, 0}); // another seat
    a.room->send(180, Q::ASS_OUT_CARD, Bytes{0x0B, 0, 0});                            // no card
    a.room->send(180, 99, Bytes{1, 2, 3});                                            // no such message
    EXPECT_TRUE(a.room->drain(150ms).empty()) << "nothing happened at the table";
    // The same card in a well-formed move is accepted, which shows that the refused ones took
    // neither the card nor the turn.
    a.room->send(180, Q::ASS_OUT_CARD, Bytes{static_cast<std::uint8_t>(card), 0, 0});
    const std::optional<Message> result = a.room->waitFor(180, Q::ASS_OUT_CARD_RESULT);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->as<Q::CMD_S_UserOutCard>().bCardData, card);
    EXPECT_EQ(result->as<Q::CMD_S_UserOutCard>().bSeatNo, 0);
}

TEST_F(RoomServerTest, ChatIsRelayedToTheDeskWithTheSendersOwnId)
{
    Player a = makePlayer("talker");
    Player b = makePlayer("listener");
    enterRoom(a, roomPort());
    enterRoom(b, roomPort());
    sit(a, 2, 0);
    sit(b, 2, 1);
    // The listener hears two sits, the talker's and its own. Waiting for both ensures that both
    // are at the desk before anything is said.
    ASSERT_TRUE(b.room->waitFor(102, 2));
    ASSERT_TRUE(b.room->waitFor(102, 2));
    QM::MSG_GR_RS_NormalTalk talk{};
    talk.iLength = 5;
    talk.dwSendID = b.id; // pretending to be the other player
    talk.dwTargetID = b.id;
    QM::setRecordText(talk.szMessage, "hello");
    a.room->sendRecord(150, 4, talk);
    const std::optional<Message> heard = b.room->waitFor(150, 4);
    ASSERT_TRUE(heard.has_value());
    ASSERT_EQ(heard->body.size(), 519u);
    const auto t = heard->as<QM::MSG_GR_RS_NormalTalk>();
    EXPECT_EQ(+t.dwSendID, a.id);
    // The target is replaced too: it was sent as the listener's id and arrives as the talker's.
    EXPECT_EQ(+t.dwTargetID, a.id);
    EXPECT_EQ(QM::recordText(t.szMessage), "hello");

    // The sender gives only the text with its closing zero. The relayed record has the seat filled
    // in, so the sender does not choose it.
    a.room->send(180, Q::ASS_GAME_VOICE, Bytes{'v', 'o', 'x', 0});
    const std::optional<Message> voice = b.room->waitFor(180, Q::ASS_GAME_VOICE);
    ASSERT_TRUE(voice.has_value());
    ASSERT_EQ(voice->body.size(), sizeof(Q::CMD_GameVoice));
    const auto v = voice->as<Q::CMD_GameVoice>();
    EXPECT_EQ(v.bSeatNo, 0);
    EXPECT_STREQ(v.szVoiceID, "vox");
    // A voice body that is not one terminated text is refused.
    a.room->send(180, Q::ASS_GAME_VOICE, Bytes{'v', 'o'});
    EXPECT_TRUE(b.room->drain(100ms).empty());
}

TEST_F(RoomServerTest, MessagesBeforeTheRoomLoginAreRefused)
{
    auto c = roomClient(roomPort());
    c->send(102, 2, Bytes(63, 0));
    c->send(180, 1);
    EXPECT_TRUE(c->drain(100ms).empty());
    // The answered heartbeat shows that the connection is still open, so the silence before it
    // means the two requests were ignored, not that the server had hung up.
    c->send(1, 2);
    const std::optional<Message> beat = c->read();
    ASSERT_TRUE(beat.has_value());
    EXPECT_TRUE(beat->is(1, 2));
}

} // namespace
} // namespace velmora::server::test
