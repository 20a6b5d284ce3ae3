// Locked desks, desk passwords and the seating kinds of the ordinary rooms, over loopback against a real server.

#include "server/room/DeskAccess.h"

#include "server/room/RoomServer.h"

#include "tests/server/support/ServerFixture.h"

#include <gtest/gtest.h>

namespace velmora::server::test {
namespace {

using namespace std::chrono_literals;

// Desk bits run from the lowest bit of each byte upwards. Desk 2 at offset 100 is byte 100 shifted
// right by 2; desk 9 would be bit 1 of byte 101. The shift binds tighter than the mask, so no
// brackets are needed.
bool bitOf(const Bytes& status, std::size_t offset, int desk)
{
    return (status[offset + static_cast<std::size_t>(desk) / 8] >> (desk % 8) & 1) != 0;
}

class DeskAccessTest : public ServerFixture
{
protected:
    void configure(ServerConfig& c) override
    {
        c.robotWait = std::chrono::milliseconds(-1); // no robots: the desks stay as the players leave them
        RoomSettings guarded{0, 0, 1, 8, {}};
        // Desk indexes count from 0, so index 1 is the desk that the messages below call desk 2.
        guarded.lockedDesks = {1};
        guarded.deskPasswords = {{2, "168"}};
        RoomSettings queue{0, 0, 1, 8, {}};
        queue.kind = RoomSettings::Kind::Queue;
        RoomSettings quick{0, 0, 1, 8, {}};
        quick.kind = RoomSettings::Kind::AutoDesk;
        // The order matters: the tests pick a room by its index here, 0 for the guarded one, 1 for
        // the queue and 2 for the automatic desks.
        c.rooms = {guarded, queue, quick};
    }

    // Only sends the request. The caller has to read the outcome with answerOf before the next
    // try, or the answers get mixed up.
    static void sit(Player& p, std::uint8_t desk, std::uint8_t seat, const std::string& password = "")
    {
        QM::MSG_GR_S_UserSit r{};
        r.bDeskIndex = desk;
        r.bDeskStation = seat;
        QM::setRecordText(r.szPassword, password);
        p.room->sendRecord(102, 2, r);
    }

    // The sit answer (102/2) or the sit error (102/8) that follows a sit request: its handle code and lock flag.
    static std::pair<std::uint32_t, int> answerOf(Player& p)
    {
        // Other messages are skipped until the answer turns up. If nothing more can be read the
        // result is {0, -1}, which matches no expected code, so the test fails instead of looping
        // on.
        while (true) {
            const std::optional<Message> m = p.room->read();
            if (!m) {
                return {0, -1};
            }
            if (!m->is(102, 2) && !m->is(102, 8)) {
                continue;
            }
            if (m->is(102, 8)) {
                return {m->handleCode(), -1};
            }
            const auto s = m->as<QM::tagMSG_GR_R_UserSit>();
            // A 102/2 can name another player in the room, so only the one with this player's id
            // counts.
            if (s.dwUserID == p.id) {
                return {m->handleCode(), s.bLock};
            }
        }
    }

    // The desk status block (101/3) of a room login.
    Bytes statusAtLogin(Player& p, int port)
    {
        // Logs in by hand because the block arrives during the login and its body has to be kept.
        // It is waited for before the 100/4 that the login is read up to.
        p.room = roomClient(port);
        QM::MSG_GR_S_RoomLogon r{};
        r.uNameID = 10100104;
        r.dwUserID = p.id;
        QM::setRecordText(r.szMD5Pass, p.digest);
        p.room->sendRecord(100, 5, r);
        const std::optional<Message> status = p.room->waitFor(101, 3);
        EXPECT_TRUE(status.has_value());
        p.room->waitFor(100, 4);
        return status ? status->body : Bytes{};
    }
};

TEST_F(DeskAccessTest, TheStatusBlockCarriesTheLockedDesksAndTheDesksWithAPassword)
{
    Player a = makePlayer("looker");
    const Bytes status = statusAtLogin(a, server_->ports().rooms[0]);
    // This has to stop the test on a wrong size, because bitOf reads the block without a range
    // check.
    ASSERT_EQ(status.size(), 700u);
    EXPECT_TRUE(bitOf(status, 600, 1)) << "desk 2 is locked";
    EXPECT_TRUE(bitOf(status, 100, 2)) << "desk 3 has a password";
    // Goes through the whole room, so a bit set for a wrong desk is noticed too.
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(bitOf(status, 600, d), d == 1) << d;
        EXPECT_EQ(bitOf(status, 100, d), d == 2) << d;
    }
}

TEST_F(DeskAccessTest, LockedDesksAndWrongPasswordsAreRefusedWithTheirCodes)
{
    Player a = makePlayer("guest01");
    enterRoom(a, server_->ports().rooms[0]);
    sit(a, 1, 0);
    EXPECT_EQ(answerOf(a).first, 61u) << "a locked desk";
    // The wrong password is the beginning of the right one, so a comparison that stops at the
    // shorter length would let it through.
    sit(a, 2, 0, "16");
    EXPECT_EQ(answerOf(a).first, 53u) << "the desk's password, wrong";
    sit(a, 2, 0);
    EXPECT_EQ(answerOf(a).first, 53u) << "no password at a desk that has one";
    sit(a, 2, 0, "168");
    const auto ok = answerOf(a);
    EXPECT_EQ(ok.first, 50u);
    EXPECT_EQ(ok.second, 1) << "the answer says the desk has a password";
}

TEST_F(DeskAccessTest, TheFirstPlayersPasswordGuardsTheDeskUntilItIsEmpty)
{
    Player a = makePlayer("first01");
    Player b = makePlayer("second01");
    enterRoom(a, server_->ports().rooms[0]);
    enterRoom(b, server_->ports().rooms[0]);
    // Desk 4 has no configured password. The one given by the first player to sit there becomes
    // the desk's, and the second player must repeat it.
    sit(a, 4, 0, "abc");
    const auto first = answerOf(a);
    EXPECT_EQ(first.first, 50u);
    EXPECT_EQ(first.second, 1);
    sit(b, 4, 1);
    EXPECT_EQ(answerOf(b).first, 53u);
    sit(b, 4, 1, "abc");
    EXPECT_EQ(answerOf(b).first, 50u);
    // Both stand up: the desk is empty and open to anyone again.
    a.room->send(102, 1);
    b.room->send(102, 1);
    // Reading on for a while gives the server time to handle both requests before the next login,
    // whose status block shows the desks as they are at that moment.
    a.room->drain(100ms);
    b.room->drain(100ms);
    Player c = makePlayer("third01");
    const Bytes status = statusAtLogin(c, server_->ports().rooms[0]);
    EXPECT_FALSE(bitOf(status, 100, 4));
    sit(c, 4, 0);
    const auto open = answerOf(c);
    EXPECT_EQ(open.first, 50u);
    EXPECT_EQ(open.second, 0);
}

TEST_F(DeskAccessTest, AnOperatorLocksAndUnlocksADeskAndTheRoomIsTold)
{
    Player a = makePlayer("player7");
    enterRoom(a, server_->ports().rooms[0]);
    ASSERT_TRUE(server_->lockDesk(0, 6, true));
    // The notice is awaited before sitting, so the lock is known to be in force. Handle code 1
    // means locked; after unlocking, the test only asks for a different code.
    std::optional<Message> lock = a.room->waitFor(115, 6);
    ASSERT_TRUE(lock.has_value());
    EXPECT_EQ(lock->handleCode(), 1u);
    sit(a, 6, 0);
    EXPECT_EQ(answerOf(a).first, 61u);
    ASSERT_TRUE(server_->lockDesk(0, 6, false));
    lock = a.room->waitFor(115, 6);
    ASSERT_TRUE(lock.has_value());
    EXPECT_NE(lock->handleCode(), 1u);
    sit(a, 6, 0);
    EXPECT_EQ(answerOf(a).first, 50u);
    EXPECT_FALSE(server_->lockDesk(0, 200, true)) << "no such desk";
    EXPECT_FALSE(server_->lockDesk(9, 0, true)) << "no such room";
}

TEST_F(DeskAccessTest, RoomRecordsCarryTheSeatingKindAndTheQueueSeatsThePlayer)
{
    std::uint32_t rules[3] = {};
    server_->call([&] {
        for (std::size_t i = 0; i < 3; ++i) {
            rules[i] = server_->room(i).record().roomRule;
        }
    });
    // The rule field is a set of bits, so only the seating bits are compared.
    EXPECT_EQ(rules[0] & (QM::kRoomRuleQueue | QM::kRoomRuleAutoDesk), 0u);
    EXPECT_EQ(rules[1] & QM::kRoomRuleQueue, QM::kRoomRuleQueue);
    EXPECT_EQ(rules[2] & QM::kRoomRuleAutoDesk, QM::kRoomRuleAutoDesk);

    Player a = makePlayer("queued01");
    enterRoom(a, server_->ports().rooms[1]);
    // No desk or seat is named here, yet the answer is the same 102/2 as for an ordinary sit
    // request.
    a.room->send(102, 11); // join the queue
    EXPECT_EQ(answerOf(a).first, 50u);
}

TEST(DeskAccess, AConfiguredPasswordStaysWhenTheDeskEmpties)
{
    RoomSettings s{0, 0, 1, 4, {}};
    s.deskPasswords = {{0, "x1"}};
    DeskAccess access(s);
    // The last argument says whether the player is the first at the desk. Only then can the
    // password become the desk's, and only if none is configured.
    access.seated(0, "x1", true);
    access.emptied(0);
    EXPECT_TRUE(access.hasPassword(0));
    EXPECT_EQ(access.check(0, "x1"), DeskAccess::Verdict::Allowed);
    // A player's own password does not replace a configured one.
    access.seated(0, "mine", true);
    EXPECT_EQ(access.check(0, "mine"), DeskAccess::Verdict::WrongPassword);
    // A later player's password is not the desk's.
    access.seated(1, "", true);
    // The first player gave no password, so the desk stays open whatever the second one sends.
    access.seated(1, "late", false);
    EXPECT_FALSE(access.hasPassword(1));
}

} // namespace
} // namespace velmora::server::test
