/*
 * Checks the two web requests that list a player's finished rooms and show one room's rounds. The
 * fixture's helpers post them with the session token kept for the player, and the answers come
 * back as JSON. No game is played: the test writes rooms, seats and round rows straight into the
 * store, so these must be in place before the first request. The room id from the store then ties
 * the list to the detail request.
 */
#include "server/records/RecordsApi.h"

#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>

namespace velmora::server::test {
namespace {

class RecordsApiTest : public ServerFixture
{
protected:
    WebAnswer records(const Player& p, int nameId = 10100104)
    {
        WebTestClient w = web();
        return w.post("/Public/xmlhttpuser.aspx",
                      "type=GetUserGameRecord&userId=" + std::to_string(p.id) + "&nameId=" + std::to_string(nameId) +
                          "&gameType=1",
                      webTokens_[p.id]);
    }
    WebAnswer detail(const Player& p, const std::string& index)
    {
        WebTestClient w = web();
        return w.post("/Public/xmlhttpuser.aspx",
                      "type=GetUserGameRecordDetail&userId=" + std::to_string(p.id) + "&recordIndex=" + index,
                      webTokens_[p.id]);
    }
};

TEST_F(RecordsApiTest, EveryFinishedPrivateRoomOfThePlayerWithItsSeatsTotalsAndRounds)
{
    Player a = makePlayer("rec-a");
    Player b = makePlayer("rec-b");
    Player outsider = makePlayer("rec-c");
    std::int64_t played = 0;
    server_->call([&] {
        ServerStore& s = server_->store();
        // This id keys the seats, rounds and state below and comes back as RecordIndex. The number
        // 123456 comes back as RoomName.
        played = s.createPrivateRoom(123456, a.id, 8, 0, 1);
        s.setPrivateSeat(played, 0, a.id);
        s.setPrivateSeat(played, 1, b.id);
        s.setPrivateSeat(played, 2, 2000000001); // a robot kept the seat
        // Scores are in seat order, and the list shows each seat's sum over the rounds: seat 0 has
        // 5 - 1 = +4, seat 1 has -2 + 3 = +1, seat 2 has -2 - 1 = -3.
        s.addRoundRecord(played, 1, 0, 3, {5, -2, -2, -1});
        s.addRoundRecord(played, 2, 1, 1, {-1, 3, -1, -1});
        s.setPrivateRoomState(played, "finished");
        // Dissolved before its first round: nothing to show.
        const std::int64_t empty = s.createPrivateRoom(654321, a.id, 8, 0, 1);
        s.setPrivateSeat(empty, 0, a.id);
        s.setPrivateRoomState(empty, "dissolved");
        // Still being played: not finished yet.
        const std::int64_t open = s.createPrivateRoom(111111, a.id, 8, 0, 1);
        s.setPrivateSeat(open, 0, a.id);
        s.addRoundRecord(open, 1, 0, 3, {1, 1, -1, -1});
    });
    const WebAnswer list = records(a);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.text("rs"), "1");
    ASSERT_EQ(list.json["List"].Size(), 1u);
    const auto& room = list.json["List"][0];
    EXPECT_EQ(std::string(room["RecordIndex"].GetString()), std::to_string(played));
    EXPECT_EQ(std::string(room["RoomName"].GetString()), "123456");
    EXPECT_EQ(std::string(room["EndTime"].GetString()).size(), 19u);
    // Seat 3 has scores in both rounds but was never given a player, so it has no entry.
    ASSERT_EQ(room["Record"].Size(), 3u);
    EXPECT_EQ(std::string(room["Record"][0]["UserID"].GetString()), std::to_string(a.id));
    EXPECT_EQ(std::string(room["Record"][0]["NickName"].GetString()), "rec-a");
    EXPECT_EQ(std::string(room["Record"][0]["ChangePoint"].GetString()), "+4");
    EXPECT_EQ(std::string(room["Record"][1]["ChangePoint"].GetString()), "+1");
    EXPECT_EQ(std::string(room["Record"][2]["ChangePoint"].GetString()), "-3");
    EXPECT_EQ(records(b).json["List"].Size(), 1u);
    EXPECT_EQ(records(outsider).json["List"].Size(), 0u);
    EXPECT_EQ(records(a, 10100003).text("rs"), "0") << "another game";

    const WebAnswer rounds = detail(a, std::to_string(played));
    EXPECT_EQ(rounds.text("rs"), "1");
    ASSERT_EQ(rounds.json["List"].Size(), 2u);
    EXPECT_EQ(std::string(rounds.json["List"][1]["Round"].GetString()), "2");
    EXPECT_EQ(std::string(rounds.json["List"][1]["Scores"][1].GetString()), "+3");
    // The outsider sends a token of their own, so the refusal comes from not having had a seat.
    EXPECT_EQ(detail(outsider, std::to_string(played)).text("rs"), "0") << "only for who sat in it";
    // Same request as the first one, but posted with no token argument.
    WebTestClient w = web();
    EXPECT_EQ(w.post("/Public/xmlhttpuser.aspx",
                     "type=GetUserGameRecord&userId=" + std::to_string(a.id) + "&nameId=10100104&gameType=1")
                  .text("rs"),
              "0")
        << "without the session";
}

} // namespace
} // namespace velmora::server::test
