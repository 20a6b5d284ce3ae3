/*
 * Checks the user table singleton through its public calls and through the events it sends to
 * observers. The fixture empties the shared table and registers an EventLog, so each test reads
 * both the stored records and the order and content of the events. Later tests change the observer
 * list or the table from inside an event, which the table must survive in the middle of its own
 * notification. The last two tests leave the table aside and check the byte layout of a user
 * record and its fixed-size text fields.
 */
#include "platform/QMUserInfoModule.h"

#include "tests/support/UserRecordSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using QM::IUserInfoChangedEvent;
using QM::QMUserInfoModule;
using QM::tagUserInfoStruct;

using velmora::test::makeUser;

// Records every event with what the user record held at that moment.
class EventLog final : public IUserInfoChangedEvent
{
public:
    struct Event
    {
        COMMAND command;
        std::int32_t userId; // -2 for a null user
        std::int64_t money;
    };
    std::vector<Event> events;
    // Runs after the event is stored, so a test can change the table from within a notification.
    // Left empty by default, which is why the call is guarded.
    std::function<void(tagUserInfoStruct*, COMMAND)> also;

    void onChanged(tagUserInfoStruct* user, COMMAND command) override
    {
        // Copies the values out instead of keeping the pointer: after a REMOVE the record is gone
        // by the time the test looks at the log. CLEAR passes a null user, recorded as -2, which
        // differs from the -1 of an invalid id.
        events.push_back({command, user != nullptr ? user->userId : -2, user != nullptr ? user->money : 0});
        if (also) {
            also(user, command);
        }
    }
};

class UserInfoModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is a singleton, so records may be left from an earlier test. Clearing before
        // the log is registered keeps that CLEAR out of the log.
        table.clear();
        table.addObserver(&log);
        log.events.clear();
    }
    void TearDown() override
    {
        // The log is a member of the fixture and dies with it, while the table lives on, so it
        // must be unregistered here.
        table.removeObserver(&log);
        table.clear();
    }

    QMUserInfoModule& table = *QMUserInfoModule::getInstance();
    EventLog log;
};

TEST_F(UserInfoModuleTest, AddingAnIdThatIsStoredChangesNothingAndSendsNoEvent)
{
    tagUserInfoStruct first = makeUser(7);
    first.money = 100;
    table.addUser(&first);
    tagUserInfoStruct again = makeUser(7);
    again.money = 999;
    table.addUser(&again);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].command, IUserInfoChangedEvent::ADD);
    // The unary plus makes a copy of the value. EXPECT_EQ binds its arguments to references, which
    // is not possible for a field of a packed record.
    EXPECT_EQ(+table.findUser(7)->money, 100);
}

TEST_F(UserInfoModuleTest, NullAndMinusOneAreNeverStored)
{
    table.addUser(nullptr);
    tagUserInfoStruct nobody = makeUser(-1);
    table.addUser(&nobody);
    table.updateUser(&nobody);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(UserInfoModuleTest, UpdateOfANewIdAddsItAndOfAStoredIdReplacesIt)
{
    tagUserInfoStruct user = makeUser(3);
    table.updateUser(&user);
    user.money = 50;
    table.updateUser(&user);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].command, IUserInfoChangedEvent::ADD);
    EXPECT_EQ(log.events[1].command, IUserInfoChangedEvent::UPDATE);
    EXPECT_EQ(+log.events[1].money, 50);
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(UserInfoModuleTest, RemovalIsAnnouncedWhileTheRecordIsStillReadable)
{
    tagUserInfoStruct user = makeUser(9);
    user.money = 1234;
    table.addUser(&user);
    log.events.clear();
    EXPECT_TRUE(table.removeUser(9));
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].command, IUserInfoChangedEvent::REMOVE);
    // The money is read inside the event, so 1234 shows that REMOVE is sent before the record is
    // erased. The lookup below shows that it is gone afterwards.
    EXPECT_EQ(+log.events[0].money, 1234);
    EXPECT_EQ(table.findUser(9), nullptr);
    EXPECT_FALSE(table.removeUser(9));
}

TEST_F(UserInfoModuleTest, ClearAnnouncesANullUser)
{
    tagUserInfoStruct user = makeUser(1);
    table.addUser(&user);
    table.clear();
    EXPECT_EQ(log.events.back().command, IUserInfoChangedEvent::CLEAR);
    EXPECT_EQ(+log.events.back().userId, -2);
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(UserInfoModuleTest, DeskQueriesFilterByState)
{
    struct Row
    {
        std::int32_t id;
        std::uint8_t desk;
        std::uint8_t station;
        std::uint8_t state;
    };
    const Row rows[] = {{1, 4, 0, QM::USER_STATE_SIT},     {2, 4, 1, QM::USER_STATE_ARGEE},
                        {3, 4, 2, QM::USER_STATE_WATCH},   {4, 4, 3, QM::USER_STATE_STAND},
                        {5, 4, 3, QM::USER_STATE_PLAYING}, {6, 4, 2, QM::USER_STATE_CUT},
                        {7, 5, 0, QM::USER_STATE_SIT}};
    for (const Row& r : rows) {
        tagUserInfoStruct u = makeUser(r.id, r.desk, r.station, r.state);
        table.addUser(&u);
    }
    auto ids = [](const std::vector<tagUserInfoStruct*>& users) {
        std::vector<std::int32_t> out;
        for (auto* u : users) {
            out.push_back(+u->userId);
        }
        return out;
    };
    std::vector<tagUserInfoStruct*> out{nullptr}; // cleared by every query
    table.findDeskUsers(4, out);
    // User 4 stands and user 3 watches, so neither counts as a desk user. User 6 is cut: it still
    // belongs to the desk, but the game query below drops it.
    EXPECT_EQ(ids(out), (std::vector<std::int32_t>{1, 2, 5, 6}));
    table.findGameUsers(4, out);
    EXPECT_EQ(ids(out), (std::vector<std::int32_t>{1, 2, 5}));
    table.findLooker(4, out);
    EXPECT_EQ(ids(out), (std::vector<std::int32_t>{3}));
    // The seat lookup ignores lookers and standing users on the same seat.
    ASSERT_NE(table.findUser(std::uint8_t{4}, std::uint8_t{3}), nullptr);
    // Users 4 and 5 share seat 3. User 4 comes first in the table but is standing, so the playing
    // user 5 is the answer.
    EXPECT_EQ(+table.findUser(std::uint8_t{4}, std::uint8_t{3})->userId, 5);
    EXPECT_EQ(+table.findUser(std::uint8_t{4}, std::uint8_t{2})->userId, 6);
    EXPECT_EQ(table.findUser(std::uint8_t{9}, std::uint8_t{0}), nullptr);

    std::vector<std::pair<std::int32_t, int>> seen;
    table.transform(std::uint8_t{5}, [&](tagUserInfoStruct* u, int index) { seen.emplace_back(+u->userId, index); });
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, int>>{{7, 6}})); // the index is the place in the table
}

TEST_F(UserInfoModuleTest, AnObserverAddedTwiceHearsTwiceAndIsRemovedEverywhere)
{
    EventLog twice;
    table.addObserver(&twice);
    table.addObserver(&twice);
    tagUserInfoStruct user = makeUser(2);
    table.addUser(&user);
    EXPECT_EQ(twice.events.size(), 2u);
    table.removeObserver(&twice);
    table.removeUser(2);
    EXPECT_EQ(twice.events.size(), 2u);
    table.removeObserver(&twice); // unknown now: ignored
}

TEST_F(UserInfoModuleTest, AnObserverMayRemoveAndDestroyItselfInsideItsEvent)
{
    struct Leaving final : IUserInfoChangedEvent
    {
        // Points to a counter in the test, because the observer deletes itself and cannot be asked
        // afterwards.
        int* calls = nullptr;
        void onChanged(tagUserInfoStruct*, COMMAND) override
        {
            ++*calls;
            // Unregisters before the delete, otherwise the table would keep a dangling pointer for
            // the next event.
            QMUserInfoModule::getInstance()->removeObserver(this);
            delete this;
        }
    };
    int calls = 0;
    auto* leaving = new Leaving;
    leaving->calls = &calls;
    EventLog after;
    table.addObserver(leaving);
    // Registered behind the leaving observer, so its two events show that the removal did not make
    // the table skip the next one in the list.
    table.addObserver(&after);
    tagUserInfoStruct first = makeUser(4);
    tagUserInfoStruct second = makeUser(5);
    table.addUser(&first);
    table.addUser(&second);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after.events.size(), 2u);
    table.removeObserver(&after);
}

TEST_F(UserInfoModuleTest, AnObserverThatRemovesTheUserBeingRemovedDoesNotCrashTheTable)
{
    for (std::int32_t id : {1, 2, 3}) {
        tagUserInfoStruct u = makeUser(id);
        table.addUser(&u);
    }
    log.also = [&](tagUserInfoStruct* u, IUserInfoChangedEvent::COMMAND c) {
        // The command is tested first since CLEAR comes with a null user. The nested removal
        // announces user 1, which does not match 2, so the nesting stops after one level.
        if (c == IUserInfoChangedEvent::REMOVE && u->userId == 2) {
            table.removeUser(1); // the table changes under the outer removal
        }
    };
    EXPECT_TRUE(table.removeUser(2));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_NE(table.findUser(3), nullptr);
}

TEST(UserRecordLayout, RecordIsSevenHundredSixtySevenBytesWithItsFieldsInPlace)
{
    // The static_asserts fix the offsets; this checks that a received body lands where it should.
    std::uint8_t body[767] = {};
    // The id is stored low byte first, so the single byte 0x2A followed by zeros reads as 42.
    body[0] = 0x2A;                 // userId 42
    body[178] = 3;                  // desk
    body[179] = 1;                  // station
    body[180] = QM::USER_STATE_SIT; // state
    // Five bytes are four bytes of text and the terminator of the literal.
    std::memcpy(body + 188, "\xD5\xC5\xC8\xFD", 5);
    tagUserInfoStruct user;
    std::memcpy(&user, body, sizeof user);
    EXPECT_EQ(+user.userId, 42);
    EXPECT_EQ(+user.deskNo, 3);
    EXPECT_EQ(+user.deskStation, 1);
    EXPECT_EQ(QM::recordText(user.nickName), "\xD5\xC5\xC8\xFD");
}

TEST(RecordText, ReadsToTheTerminatorOrTheEndOfTheFieldAndCutsWhenWriting)
{
    char field[4] = {'a', 'b', 'c', 'd'}; // no terminator
    EXPECT_EQ(QM::recordText(field), "abcd");
    QM::setRecordText(field, "wxyz!");
    // Four bytes hold three characters and a terminator, so "wxyz!" is cut to "wxy".
    EXPECT_EQ(std::string(field, 4), std::string("wxy\0", 4));
    QM::setRecordText(field, "q");
    // The shorter text also zeroes the rest of the field; nothing of "wxy" stays behind the
    // terminator.
    EXPECT_EQ(std::string(field, 4), std::string("q\0\0\0", 4));
}

} // namespace
