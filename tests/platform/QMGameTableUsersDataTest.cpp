/*
 * Exercises a view of the users at one desk, which is filled from the user table on construction
 * and then follows the table's change events. The two paths differ: the first fill takes users by
 * desk and state, while an added user is taken by desk alone. The table is a singleton shared by
 * the tests, so the fixture empties it around each one.
 */
#include "platform/QMGameTableUsersData.h"

#include "tests/support/UserRecordSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using QM::QMGameTableUsersData;
using QM::QMUserInfoModule;
using QM::tagUserInfoStruct;

using velmora::test::makeUser;

class GameTableUsersDataTest : public ::testing::Test
{
protected:
    void SetUp() override { table.clear(); }
    void TearDown() override { table.clear(); }
    void add(std::int32_t id, std::uint8_t desk, std::uint8_t station, std::uint8_t state)
    {
        tagUserInfoStruct u = makeUser(id, desk, station, state);
        table.addUser(&u);
    }
    QMUserInfoModule& table = *QMUserInfoModule::getInstance();
};

TEST_F(GameTableUsersDataTest, UpdateTakesTheSeatedUsersOfItsDesk)
{
    add(1, 2, 0, QM::USER_STATE_SIT);
    add(2, 2, 1, QM::USER_STATE_WATCH);
    add(3, 2, 2, QM::USER_STATE_PLAYING);
    add(4, 3, 0, QM::USER_STATE_SIT);
    // Built after the users, so it has to read them from the table. User 2 is at the desk but
    // watches, and user 4 sits at desk 3, which leaves users 1 and 3.
    QMGameTableUsersData view(2);
    EXPECT_EQ(view.size(), 2u);
    EXPECT_EQ(+view.getUserByDeskStation(2)->userId, 3);
    EXPECT_EQ(view.getUserByUserID(4), nullptr);
    // Two users occupy indexes 0 and 1, so 2 is the first index past the end and gives null.
    EXPECT_EQ(view.getUserByIndex(2), nullptr);
    std::vector<tagUserInfoStruct*> out;
    view.findGameUsers(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(+out[0]->userId, 3);
    // The vector still holds user 3 from the call before. A size of 1 shows that the result
    // replaces old content, and that a playing user does not count as sitting.
    view.findSitUsers(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(+out[0]->userId, 1);
}

TEST_F(GameTableUsersDataTest, FollowsAdditionsRemovalsReplacementsAndClearing)
{
    // Built while the table is empty, so whatever it lists later came through events.
    QMGameTableUsersData view(2);
    add(1, 2, 0, QM::USER_STATE_WATCH); // changes do not re-test the state
    add(2, 5, 0, QM::USER_STATE_SIT);
    EXPECT_EQ(view.size(), 1u);

    tagUserInfoStruct moved = makeUser(2, 2, 1, QM::USER_STATE_SIT);
    table.updateUser(&moved); // comes to desk 2
    EXPECT_NE(view.getUserByUserID(2), nullptr);
    table.updateUser(&moved); // already listed: not twice
    EXPECT_EQ(view.size(), 2u);
    moved.deskNo = 7;
    table.updateUser(&moved); // leaves desk 2
    EXPECT_EQ(view.getUserByUserID(2), nullptr);

    table.removeUser(1);
    EXPECT_EQ(view.size(), 0u);
    add(3, 2, 0, QM::USER_STATE_SIT);
    table.clear();
    EXPECT_EQ(view.size(), 0u);
}

TEST_F(GameTableUsersDataTest, AViewOfDesk255IgnoresEveryAddition)
{
    QMGameTableUsersData view(QM::kInvalidDeskNo);
    // The user's desk number equals the view's, yet 255 stands for no desk and must not match.
    add(1, 255, 255, QM::USER_STATE_SIT);
    EXPECT_EQ(view.size(), 0u);
}

TEST_F(GameTableUsersDataTest, AViewDestroyedByAnEarlierObserverOfTheSameEventIsNotTold)
{
    struct Killer final : QM::IUserInfoChangedEvent
    {
        // Must be set before the first event, because onChanged() uses it without a null check.
        std::unique_ptr<QMGameTableUsersData>* view = nullptr;
        void onChanged(tagUserInfoStruct*, COMMAND) override { view->reset(); }
    };
    Killer killer;
    table.addObserver(&killer); // told before the view
    auto view = std::make_unique<QMGameTableUsersData>(2);
    killer.view = &view;
    // The killer destroys the view while the table is telling this addition; the view must not be told any more
    // (AddressSanitizer reports it otherwise).
    add(1, 2, 0, QM::USER_STATE_SIT);
    EXPECT_EQ(view, nullptr);
    // Removed while the killer still exists, since TearDown() changes the table again after this
    // local object is gone.
    table.removeObserver(&killer);
}

} // namespace
