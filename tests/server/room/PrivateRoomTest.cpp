/*
 * Plays private rooms from end to end: they are opened and joined over the web API, then entered
 * and played over sockets against a running server. The base fixture gathers a table of four
 * players and steps them until a condition holds; each derived fixture changes a few settings and
 * calls the base configure first. A player must be named to the room by the web API before
 * entering it by id, and a round starts once the fourth seat is taken. Time limits are tested by
 * advancing the server's clock, not by waiting for them. What the players have read is kept in
 * their logs, which most checks search.
 */
#include "server/room/PrivateRoomRegistry.h"

#include "server/db/ServerStore.h"
#include "server/room/RoomServer.h"
#include "tests/server/support/TablePlayer.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>

#include <numeric>

namespace velmora::server::test {
namespace {

namespace Q = Quillmar;

class PrivateRoomTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        // The web option counts from 1 and this array from 0: option 1 is a room of 2 rounds,
        // option 2 one of 3. Small numbers keep the full games short.
        c.privateRounds[0] = 2;
        c.privateRounds[1] = 3;
    }

    // Keeps the players together with the objects that play for them. Each of those works on its
    // player's connection, so the two lists must live equally long and stay in the same order.
    struct Table
    {
        std::vector<Player> players;
        std::vector<std::unique_ptr<TablePlayer>> seats;
        std::uint32_t roomId = 0;
        std::string number;
        QM::MSG_GR_R_WeiXinRoomInfo record{};

        // Plain pointers for play and the lambdas. They are valid only as long as the table is.
        std::vector<TablePlayer*> all()
        {
            std::vector<TablePlayer*> out;
            for (auto& s : seats) {
                out.push_back(s.get());
            }
            return out;
        }
    };

    // Logs the player into the private-room server and enters the room by its id (as the client does after the
    // web answer): returns the private-room record.
    QM::MSG_GR_R_WeiXinRoomInfo enterPrivate(Player& p, std::uint32_t roomId)
    {
        p.room = roomClient(server_->ports().privateRoom);
        QM::MSG_GR_S_RoomLogon r{};
        r.uNameID = 10100104;
        r.dwUserID = p.id;
        QM::setRecordText(r.szMD5Pass, p.digest);
        p.room->sendRecord(100, 5, r);
        const std::optional<Message> ok = p.room->waitFor(100, 2);
        // EXPECT is used here and below because googletest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_TRUE(ok && (ok->as<QM::MSG_GR_R_LogonResult>().dwRoomFlags & QM::kRoomFlagOpenRoom) != 0);
        EXPECT_TRUE(p.room->waitFor(100, 4));
        QM::MSG_GR_S_EnterOpenRoom enter{};
        enter.dwRoomID = roomId;
        p.room->sendRecord(121, 4, enter);
        const std::optional<Message> record = p.room->waitFor(121, 4);
        EXPECT_TRUE(record && record->handleCode() == 1 && record->body.size() == 28);
        // The raw bytes are kept beside the decoded record, so that a test can check the offsets
        // without relying on the shared struct.
        if (record && record->body.size() == 28) {
            lastRecordBytes = record->body;
        }
        return record ? record->as<QM::MSG_GR_R_WeiXinRoomInfo>() : QM::MSG_GR_R_WeiXinRoomInfo{};
    }

    // Four players: the first opens the room over the web API, the others join by its number.
    Table openTable(const std::string& prefix, int option, int gameSet)
    {
        Table t;
        WebTestClient w = web();
        // All players are created before the loop below takes references to them, as push_back may
        // move the elements.
        for (int i = 0; i < 4; ++i) {
            t.players.push_back(makePlayer(prefix + std::to_string(i)));
        }
        EXPECT_EQ(w.isUserInRoom(t.players[0].id).text("rs"), "0");
        const WebAnswer opened = w.openRoom(t.players[0].id, option, gameSet);
        EXPECT_EQ(opened.text("rs"), "1");
        EXPECT_EQ(opened.text("RoomID"), "100");
        EXPECT_EQ(opened.text("NameID"), "10100104");
        EXPECT_EQ(opened.text("ServerIP"), "127.0.0.1");
        EXPECT_EQ(opened.text("SocketPort"), std::to_string(server_->ports().privateRoom));
        t.number = opened.text("Password");
        EXPECT_EQ(t.number.size(), 6u);
        // An empty id is read as 0. Otherwise a failed opening would end in an exception from
        // std::stoul and hide the failures already noted above.
        t.roomId = static_cast<std::uint32_t>(std::stoul(opened.text("ID").empty() ? "0" : opened.text("ID")));
        for (int i = 0; i < 4; ++i) {
            Player& p = t.players[static_cast<std::size_t>(i)];
            // The first player opened the room and needs no further permission. The others have to
            // give its number first, or the server refuses them when they enter by id.
            if (i > 0) {
                const WebAnswer joined = w.enterRoom(p.id, t.number);
                EXPECT_EQ(joined.text("rs"), "1");
                EXPECT_EQ(joined.text("ID"), std::to_string(t.roomId));
            }
            const QM::MSG_GR_R_WeiXinRoomInfo record = enterPrivate(p, t.roomId);
            // The owner's record is the one kept in the table, while lastRecordBytes ends up with
            // that of the fourth player.
            if (i == 0) {
                t.record = record;
            }
            // Created only after the entry, so messages already read while entering are not in
            // this player's log.
            t.seats.push_back(std::make_unique<TablePlayer>(*p.room, p.id));
        }
        return t;
    }

    Bytes lastRecordBytes; // the last private-room record's bytes

    // Steps the given players in turn, each until it has nothing more to read for 2 ms, and stops
    // as soon as the condition holds. The condition is tested after every step and once more per
    // pass, so it is noticed even when no message arrives. After 20 seconds it gives up and
    // returns false. Players not in the list neither read nor play.
    bool play(const std::vector<TablePlayer*>& players, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            for (TablePlayer* p : players) {
                while (p->step(std::chrono::milliseconds(2))) {
                    if (done()) {
                        return true;
                    }
                }
            }
            if (done()) {
                return true;
            }
        }
        return false;
    }

    // Returns the first match from the given position on, or null. The pointer leads into the
    // player's log, which can move when it grows, so it must not be kept across another step.
    static const Message* find(const TablePlayer& p, std::uint32_t mainId, std::uint32_t assistantId,
                               std::size_t from = 0)
    {
        for (std::size_t i = from; i < p.seen.size(); ++i) {
            if (p.seen[i].is(mainId, assistantId)) {
                return &p.seen[i];
            }
        }
        return nullptr;
    }
};

TEST_F(PrivateRoomTest, FourPlayersPlayTheRoomsRoundsToItsFinalTally)
{
    // Option 1 and the dialog bits 0x11 come back in the record as 2 rounds and as the game type.
    Table t = openTable("room", 1, 0x11);
    EXPECT_EQ(+t.record.totalCount, 2);
    EXPECT_EQ(+t.record.playCount, 0);
    EXPECT_EQ(static_cast<std::int32_t>(t.record.ownerUserId), t.players[0].id);
    EXPECT_EQ(+t.record.gameType, 0x11u);
    // The last player's record in its bytes: rounds, owner, key, the create dialog's bits, the room number.
    const Bytes& r = lastRecordBytes;
    EXPECT_EQ(u16At(r, 0), 0u);
    EXPECT_EQ(u16At(r, 2), 2u);
    EXPECT_EQ(static_cast<std::int32_t>(u32At(r, 8)), t.players[0].id);
    EXPECT_EQ(u32At(r, 12), +t.record.roomKey);
    EXPECT_EQ(u32At(r, 16), 0x11u);
    EXPECT_EQ(std::to_string(u32At(r, 24)), t.number);
    std::vector<TablePlayer*> all = t.all();
    // Seats in order of entry; a private-room seat counts as ready, so the fourth one begins the round.
    ASSERT_TRUE(play(all, [&] { return all[3]->seat == 3 && find(*all[0], 103, 4) != nullptr; }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i)]->seat, i);
    }
    WebTestClient w = web();
    EXPECT_EQ(w.isUserInRoom(t.players[2].id).text("ID"), std::to_string(t.roomId));

    // Adds up the round results as the first player saw them, to compare with the server's own
    // tally at the end.
    std::array<std::int64_t, 4> totals{};
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(play(all,
                         [&] {
                             // Equality works here because the next round does not begin until the
                             // players get ready, which they do only after this wait.
                             return std::all_of(all.begin(), all.end(),
                                                [round](TablePlayer* p) { return p->roundsEnded == round; });
                         }))
            << "round " << round;
        for (int s = 0; s < 4; ++s) {
            totals[static_cast<std::size_t>(s)] += all[0]->lastRoundEnd.iScore[s];
        }
        // After the round's result the client gets ready by itself.
        for (Player& p : t.players) {
            p.room->send(180, 1);
        }
    }
    ASSERT_TRUE(play(all, [&] { return find(*all[1], 121, 7) != nullptr; }));
    const auto tally = find(*all[1], 121, 7)->as<Q::CMD_S_RoomFinish>();
    const Bytes& tallyBytes = find(*all[1], 121, 7)->body;
    // 12 bytes of counts and four scores of 8 bytes. The scores are compared twice, once through
    // the struct and once at their offsets, so a struct with a wrong layout cannot confirm itself.
    ASSERT_EQ(tallyBytes.size(), 44u);
    std::int64_t sum = 0;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(tally.iTotalScore[s], totals[static_cast<std::size_t>(s)]);
        EXPECT_EQ(i64At(tallyBytes, 12 + 8 * static_cast<std::size_t>(s)), totals[static_cast<std::size_t>(s)]);
        sum += tally.iTotalScore[s];
    }
    // What one seat wins the others lose, so the total over all rounds is zero as well.
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(find(*all[0], 103, 4, 0) != nullptr, true);
    for (TablePlayer* p : all) {
        // The text behind << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(p->problems.empty()) << p->problems.front();
    }
    // The owner paid the room card of option 1 when the first round began; the room is over for everyone.
    EXPECT_EQ(w.userProps(t.players[0].id).json["PropList"][0]["HoldCount"].GetString(),
              std::to_string(config_.initialRoomCards - config_.roomCardCost[0]));
    // The other three players still have all the cards they started with.
    EXPECT_EQ(w.userProps(t.players[1].id).json["PropList"][0]["HoldCount"].GetString(),
              std::to_string(config_.initialRoomCards));
    EXPECT_EQ(w.isUserInRoom(t.players[0].id).text("rs"), "0");
    int records = 0;
    server_->call([&] { records = server_->store().roundRecordCount(t.roomId); });
    // One row per round played.
    EXPECT_EQ(records, 2);
}

TEST_F(PrivateRoomTest, ADissolveVoteEndsTheRoomOnlyWhenEverySeatAgrees)
{
    Table t = openTable("vote", 2, 0);
    std::vector<TablePlayer*> all = t.all();
    // The round must have begun. Before that, the same request from the owner closes the room
    // without a vote.
    ASSERT_TRUE(play(all, [&] { return find(*all[3], 103, 4) != nullptr; }));
    // Players read at their own pace, so each vote is found by its request: the 121/1 naming the asker's seat.
    const auto vote = [&](int seat, bool yes, std::uint32_t key) {
        QM::MSG_GR_S_DismissVote v{};
        v.bAgree = yes ? 1 : 0;
        v.roomKey = key;
        t.players[static_cast<std::size_t>(seat)].room->sendRecord(121, 2, v);
    };
    // The messages of the vote asked by `asker` that `player` has read: 121/1, then its 121/2s and the 121/3.
    const auto ofVote = [&](std::size_t player, std::uint32_t asker) {
        std::vector<const Message*> out;
        const std::vector<Message>& seen = all[player]->seen;
        std::size_t i = 0;
        // Skips to the request that names this asker. Two votes are held in this test, by seats 0
        // and 2, and the seat in the request tells them apart in one log.
        while (i < seen.size() && !(seen[i].is(121, 1) && seen[i].handleCode() == asker)) {
            ++i;
        }
        for (; i < seen.size(); ++i) {
            // The room record is 121/4 and shares the main id, so the upper limit keeps it out of
            // the vote.
            if (seen[i].mainId() == 121 && seen[i].assistantId() <= 3) {
                out.push_back(&seen[i]);
                if (seen[i].assistantId() == 3) {
                    break;
                }
            }
        }
        return out;
    };
    // Null until the closing 121/3 has been read, so it can serve as a condition for play.
    const auto result = [&](std::size_t player, std::uint32_t asker) -> const Message* {
        const std::vector<const Message*> v = ofVote(player, asker);
        return !v.empty() && v.back()->assistantId() == 3 ? v.back() : nullptr;
    };

    t.players[0].room->send(121, 1);
    // Only player 1 is checked here, because it is the first to vote.
    ASSERT_TRUE(play(all, [&] { return !ofVote(1, 0).empty(); }));
    vote(1, true, t.record.roomKey + 1); // a wrong key counts for nothing
    vote(1, true, t.record.roomKey);
    vote(2, true, t.record.roomKey);
    // Had the wrong key counted, the third message would be a second vote of seat 1, and the check
    // of the body {1, 2} would fail.
    ASSERT_TRUE(play(all, [&] { return ofVote(0, 0).size() == 3; })); // the ask and two votes
    const std::vector<const Message*> first = ofVote(0, 0);
    // The first byte is the answer and the second the seat: yes from seat 1, then yes from seat 2.
    EXPECT_EQ(first[1]->body, (Bytes{1, 1}));
    EXPECT_EQ(first[2]->body, (Bytes{1, 2}));
    vote(3, false, t.record.roomKey);
    ASSERT_TRUE(play(all, [&] { return result(2, 0) != nullptr; }));
    EXPECT_EQ(result(2, 0)->handleCode(), 0u); // refused: the room plays on
    EXPECT_EQ(ofVote(2, 0).size(), 5u);        // ask, yes, yes, no, result

    t.players[2].room->send(121, 1);
    ASSERT_TRUE(play(all, [&] { return !ofVote(0, 2).empty() && !ofVote(1, 2).empty() && !ofVote(3, 2).empty(); }));
    // The asker sends no vote of its own: asking already counts as agreeing, so three votes
    // complete the four.
    for (int seat : {0, 1, 3}) {
        vote(seat, true, t.record.roomKey);
    }
    ASSERT_TRUE(play(all, [&] { return result(3, 2) != nullptr; }));
    EXPECT_EQ(result(3, 2)->handleCode(), 1u);
    WebTestClient w = web();
    EXPECT_EQ(w.isUserInRoom(t.players[0].id).text("rs"), "0");
}

TEST_F(PrivateRoomTest, BeforeTheFirstRoundTheOwnerClosesTheRoomAtOnceAndPaysNothing)
{
    WebTestClient w = web();
    Player owner = makePlayer("early");
    // Option 2 first and option 1 afterwards, so the 2 rounds in the record below show which of
    // the two rooms was entered.
    const WebAnswer opened = w.openRoom(owner.id, 2, 0x10);
    ASSERT_EQ(opened.text("rs"), "1");
    // Opening again before anyone entered gives a new room in its place.
    const WebAnswer again = w.openRoom(owner.id, 1, 0x10);
    ASSERT_EQ(again.text("rs"), "1");
    EXPECT_NE(again.text("ID"), opened.text("ID"));
    // The replaced room's number is no longer accepted, not even from its owner.
    EXPECT_EQ(w.enterRoom(owner.id, opened.text("Password")).text("rs"), "0");
    const auto record = enterPrivate(owner, static_cast<std::uint32_t>(std::stoul(again.text("ID"))));
    EXPECT_EQ(+record.totalCount, 2);
    // The request that starts a vote during a game brings the result straight away here: no round
    // has begun.
    owner.room->send(121, 1);
    const std::optional<Message> result = owner.room->waitFor(121, 3);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->handleCode(), 1u);
    EXPECT_EQ(w.isUserInRoom(owner.id).text("rs"), "0");
    // The card is paid when the first round begins, so the owner still has all of them.
    EXPECT_EQ(w.userProps(owner.id).json["PropList"][0]["HoldCount"].GetString(),
              std::to_string(config_.initialRoomCards));
}

TEST_F(PrivateRoomTest, ARoomIsEnteredByItsIdOnlyAfterTheWebApiNamedItWithItsNumber)
{
    WebTestClient w = web();
    Player owner = makePlayer("keeper");
    const WebAnswer opened = w.openRoom(owner.id, 1, 0);
    ASSERT_EQ(opened.text("rs"), "1");
    const auto id = static_cast<std::uint32_t>(std::stoul(opened.text("ID")));

    // A stranger who never typed the number tries the room's id (a row number anyone could count through).
    Player stranger = makePlayer("stranger");
    // Logs in by hand because enterPrivate expects the entry to succeed.
    stranger.room = roomClient(server_->ports().privateRoom);
    QM::MSG_GR_S_RoomLogon r{};
    r.uNameID = 10100104;
    r.dwUserID = stranger.id;
    QM::setRecordText(r.szMD5Pass, stranger.digest);
    stranger.room->sendRecord(100, 5, r);
    ASSERT_TRUE(stranger.room->waitFor(100, 4));
    QM::MSG_GR_S_EnterOpenRoom enter{};
    enter.dwRoomID = id;
    stranger.room->sendRecord(121, 4, enter);
    std::vector<Message> before;
    // Everything read before the refusal is collected, so a room record sent ahead of it would be
    // found below.
    const std::optional<Message> refused = stranger.room->waitFor(102, 8, ServerTestClient::kTimeout, &before);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->handleCode(), 61u);
    for (const Message& m : before) {
        EXPECT_FALSE(m.is(121, 4)) << "the room's record went to a stranger";
    }

    // With the number typed, the same player gets in.
    ASSERT_EQ(w.enterRoom(stranger.id, opened.text("Password")).text("rs"), "1");
    // Same connection and same request as before. The web call in between is the only difference,
    // so it is what grants the entry.
    stranger.room->sendRecord(121, 4, enter);
    const std::optional<Message> record = stranger.room->waitFor(121, 4);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->handleCode(), 1u);
}

TEST_F(PrivateRoomTest, AFullRoomOrAnUnknownNumberIsRefused)
{
    Table t = openTable("full", 1, 0);
    Player late = makePlayer("late");
    WebTestClient w = web();
    // The newcomer sits in no other room, so the refusal is due to the four seats being taken.
    EXPECT_EQ(w.enterRoom(late.id, t.number).text("rs"), "0");
    EXPECT_EQ(w.enterRoom(late.id, "000001").text("rs"), "0");
    EXPECT_EQ(w.openRoom(late.id, 3, 0).text("rs"), "0");    // no such rounds option
    EXPECT_EQ(w.openRoom(late.id, 1, 0x22).text("rs"), "0"); // bits the dialog never sets
}

} // namespace
} // namespace velmora::server::test

namespace velmora::server::test {
namespace {

// Two private-room servers with a single desk each, so the second room has to go to the second
// server and a third finds no place.
class SeveralPrivateServersTest : public PrivateRoomTest
{
protected:
    void configure(ServerConfig& c) override
    {
        PrivateRoomTest::configure(c);
        c.privateServers = 2;
        c.privateDesks = 1;
    }

    // Logs the player into the private-room server on `port` and asks to enter the room `id` there.
    std::optional<Message> enterOn(Player& p, int port, std::uint32_t id)
    {
        p.room = roomClient(port);
        QM::MSG_GR_S_RoomLogon r{};
        r.uNameID = 10100104;
        r.dwUserID = p.id;
        QM::setRecordText(r.szMD5Pass, p.digest);
        p.room->sendRecord(100, 5, r);
        EXPECT_TRUE(p.room->waitFor(100, 4));
        QM::MSG_GR_S_EnterOpenRoom enter{};
        enter.dwRoomID = id;
        p.room->sendRecord(121, 4, enter);
        std::vector<Message> seen;
        // A successful entry brings no 102/8, so this wait then runs out after 300 ms with the
        // record among the collected messages. The record is looked for first; otherwise the
        // refusal is returned, or nothing if neither came.
        const std::optional<Message> sitError = p.room->waitFor(102, 8, std::chrono::milliseconds(300), &seen);
        for (const Message& m : seen) {
            if (m.is(121, 4)) {
                return m;
            }
        }
        return sitError;
    }
};

TEST_F(SeveralPrivateServersTest, RoomsSpreadOverTheServersAndAreEnteredOnTheirOwnOnly)
{
    const std::vector<int>& ports = server_->ports().privateRooms;
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(server_->ports().privateRoom, ports[0]);
    WebTestClient w = web();
    Player first = makePlayer("first");
    Player second = makePlayer("second");
    Player third = makePlayer("third");
    const WebAnswer a = w.openRoom(first.id, 1, 0);
    const WebAnswer b = w.openRoom(second.id, 1, 0);
    ASSERT_EQ(a.text("rs"), "1");
    ASSERT_EQ(b.text("rs"), "1");
    // The room id is 100 plus the server's index, and the port belongs to the same server. The
    // client needs both to reach the right one.
    EXPECT_EQ(a.text("RoomID"), "100");
    EXPECT_EQ(a.text("SocketPort"), std::to_string(ports[0]));
    EXPECT_EQ(b.text("RoomID"), "101");
    EXPECT_EQ(b.text("SocketPort"), std::to_string(ports[1]));
    EXPECT_EQ(w.openRoom(third.id, 1, 0).text("rs"), "0") << "one desk on each server: both are taken";

    // The second room is played on the second server: the first one refuses it, the second seats its owner.
    const auto id = static_cast<std::uint32_t>(std::stoul(b.text("ID")));
    // The player has every right to this room and is refused only because it is held by the other
    // server. The next call logs in again over a new connection.
    const std::optional<Message> refused = enterOn(second, ports[0], id);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->is(102, 8));
    EXPECT_EQ(refused->handleCode(), 61u);
    const std::optional<Message> record = enterOn(second, ports[1], id);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->is(121, 4));
    EXPECT_EQ(record->handleCode(), 1u);
}

class IdlePrivateRoomTest : public PrivateRoomTest
{
protected:
    void configure(ServerConfig& c) override
    {
        PrivateRoomTest::configure(c);
        // A full minute of server time. The test moves the clock itself, so it does not take that
        // long.
        c.privateIdle = std::chrono::milliseconds(60000);
    }
};

TEST_F(IdlePrivateRoomTest, ARoomThatNobodyEntersOrEveryoneLeftClosesAfterTheIdleTime)
{
    WebTestClient w = web();
    Player lonely = makePlayer("lonely");
    const WebAnswer unentered = w.openRoom(lonely.id, 1, 0);
    ASSERT_EQ(unentered.text("rs"), "1");
    // Moves the clock by exactly the idle time, so the limit itself is already enough to close the
    // room.
    server_->advance(std::chrono::milliseconds(60000));
    EXPECT_EQ(w.enterRoom(lonely.id, unentered.text("Password")).text("rs"), "0");

    Table t = openTable("idle", 1, 0);
    std::vector<TablePlayer*> all = t.all();
    ASSERT_TRUE(play(all, [&] { return find(*all[3], 103, 4) != nullptr; }));
    for (Player& p : t.players) {
        // Only the connections are closed and nobody asks to stand up, so the seats remain taken
        // for now.
        p.room->close();
    }
    EXPECT_EQ(w.isUserInRoom(t.players[0].id).text("rs"), "1"); // the seats wait for their players
    // Moves on one second at a time and asks after each step, for at most 100 seconds, which is
    // well above the idle time of 60. The limit keeps the test from looping for good if the room
    // never closes.
    for (int i = 0; i < 100 && w.isUserInRoom(t.players[0].id).text("rs") == "1"; ++i) {
        server_->advance(std::chrono::milliseconds(1000)); // robots play on meanwhile
    }
    EXPECT_EQ(w.isUserInRoom(t.players[0].id).text("rs"), "0");
}

} // namespace
} // namespace velmora::server::test

namespace velmora::server::test {
namespace {

// A hostile member of a private room: a voice flood closes it and nobody else, and its leaving does not pass a
// dissolve vote until the vote's countdown ends.
class HostilePrivateRoomTest : public PrivateRoomTest
{
protected:
    void configure(ServerConfig& c) override
    {
        PrivateRoomTest::configure(c);
        c.dissolveTimeout = std::chrono::seconds(30);
    }

    // Builds one block of whole voice messages so they can be sent in a single go. Each has a
    // 20-byte head and an 8-byte id that ends in a zero, 28 bytes together; 60000 of them make
    // 1,680,000 bytes.
    static Bytes voiceBurst(const ServerTestClient& c, int count)
    {
        const Bytes id{'v', 'o', 'i', 'c', 'e', '-', '1', 0};
        Bytes burst;
        for (int i = 0; i < count; ++i) {
            QM::tagNetMessageHead h;
            h.uTotalSize = static_cast<std::uint32_t>(20 + id.size());
            h.bMainID = 180;
            h.bAssistantID = Q::ASS_GAME_VOICE;
            // Taken from the connection that will send the block, so the burst must not be used on
            // another one.
            h.bCheckCode = c.checkCode();
            const std::size_t at = burst.size();
            // The position is kept as an offset because resize may move the buffer. The write
            // pointer is worked out only after it.
            burst.resize(at + h.uTotalSize);
            h.write(burst.data() + at);
            std::copy(id.begin(), id.end(), burst.begin() + static_cast<std::ptrdiff_t>(at + 20));
        }
        return burst;
    }
};

TEST_F(HostilePrivateRoomTest, AVoiceFloodClosesItsSenderAndItsLeavingPassesNoVoteBeforeTheCountdown)
{
    Table t = openTable("hostile", 2, 0);
    std::vector<TablePlayer*> all = t.all();
    ASSERT_TRUE(play(all, [&] { return find(*all[3], 103, 4) != nullptr; }));
    const std::vector<TablePlayer*> others{all[1], all[2], all[3]};
    // Remembers how much each player had read before the flood, so only later voice messages are
    // counted.
    std::vector<std::size_t> before;
    for (TablePlayer* p : others) {
        before.push_back(p->seen.size());
    }
    t.players[0].room->sendRaw(voiceBurst(*t.players[0].room, 60000));
    ASSERT_TRUE(t.players[0].room->closedByServer()) << "the flood's sender is closed";

    // The three others play the round on (a robot plays the sender's seat) and none of them was dropped.
    ASSERT_TRUE(play(others, [&] {
        return std::all_of(others.begin(), others.end(), [](TablePlayer* p) { return p->roundsEnded == 1; });
    }));
    for (std::size_t i = 0; i < others.size(); ++i) {
        int voices = 0;
        for (std::size_t m = before[i]; m < others[i]->seen.size(); ++m) {
            voices += others[i]->seen[m].is(180, Q::ASS_GAME_VOICE) ? 1 : 0;
        }
        // A few messages may get through before the sender is cut off, but no more than the limit
        // for one minute.
        EXPECT_LE(voices, config_.voicePerMinute) << "player " << i + 1 << " heard the flood";
        // This list starts at seat 1, so entry i belongs to player i + 1.
        EXPECT_TRUE(t.players[i + 1].room->isOpen()) << "player " << i + 1 << " was dropped";
    }
    std::size_t most = 0;
    server_->call([&] { most = server_->privateServer().service().mostQueuedBytes(); });
    // The flood must not pile up for the receivers either: at most 256 KiB may ever have been
    // waiting to be sent.
    EXPECT_LE(most, 256u * 1024);

    // A dissolve asked now: the two others agree, the absent sender has not voted. Before the countdown ends the
    // room plays on; when it ends, the missing vote counts as agreed.
    t.players[1].room->send(121, 1);
    for (int seat : {2, 3}) {
        // Each voter waits until it has read the request, so no vote is sent before the one it
        // answers.
        ASSERT_TRUE(play(others, [&] { return find(*all[static_cast<std::size_t>(seat)], 121, 1) != nullptr; }));
        QM::MSG_GR_S_DismissVote v{};
        v.bAgree = 1;
        v.roomKey = t.record.roomKey;
        t.players[static_cast<std::size_t>(seat)].room->sendRecord(121, 2, v);
    }
    // Both votes have arrived at the asker. From here on only the absent seat's is missing.
    ASSERT_TRUE(play(others, [&] {
        int votes = 0;
        for (const Message& m : all[1]->seen) {
            votes += m.is(121, 2) ? 1 : 0;
        }
        return votes >= 2;
    }));
    // Reads until each player has been silent for 100 ms. A result already on its way would then
    // be in the log, which gives the null check below its meaning.
    for (TablePlayer* p : others) {
        while (p->step(100ms)) {
        }
    }
    EXPECT_EQ(find(*all[1], 121, 3), nullptr) << "the vote passed on the absent player's behalf";
    // Moves the clock to the end of the countdown without waiting the 30 seconds.
    server_->advance(config_.dissolveTimeout);
    ASSERT_TRUE(play(others, [&] { return find(*all[1], 121, 3) != nullptr; }));
    EXPECT_EQ(find(*all[1], 121, 3)->handleCode(), 1u) << "dissolved once the countdown ended";
}

} // namespace
} // namespace velmora::server::test

namespace velmora::server::test {
namespace {

class PrivateAgreeTimeoutTest : public PrivateRoomTest
{
protected:
    void configure(ServerConfig& c) override
    {
        PrivateRoomTest::configure(c);
        // The test advances the clock by the same 30 seconds, so the two values have to change
        // together.
        c.privateAgreeTimeout = std::chrono::seconds(30);
    }
};

// In a private room that has begun, the other three cannot leave: a seat that never agrees to the next round is
// agreed for after the time-out, and the next round begins.
TEST_F(PrivateAgreeTimeoutTest, ASeatThatDoesNotAgreeIsAgreedForAfterTheTimeOut)
{
    Table t = openTable("slow", 2, 0);
    std::vector<TablePlayer*> all = t.all();
    // Ends the first of the room's three rounds, so there is a next one to agree to.
    ASSERT_TRUE(play(
        all, [&] { return std::all_of(all.begin(), all.end(), [](TablePlayer* p) { return p->roundsEnded == 1; }); }));
    // The log already holds the 103/4 of the first round. Searching from this point on finds only
    // the start of the second.
    const std::size_t seen = all[1]->seen.size();
    // Seat 0 is the one that stays silent.
    for (int seat : {1, 2, 3}) {
        t.players[static_cast<std::size_t>(seat)].room->send(180, 1);
    }
    const auto begun = [&] {
        for (std::size_t i = seen; i < all[1]->seen.size(); ++i) {
            if (all[1]->seen[i].is(103, 4)) {
                return true;
            }
        }
        return false;
    };
    // Gives a round that started too early time to show up before the check that it has not.
    for (TablePlayer* p : all) {
        while (p->step(100ms)) {
        }
    }
    EXPECT_FALSE(begun()) << "the second round waits for the last seat";
    server_->advance(std::chrono::seconds(30));
    ASSERT_TRUE(play(all, begun)) << "the silent seat was agreed for";
}

} // namespace
} // namespace velmora::server::test
