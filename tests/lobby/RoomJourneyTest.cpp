// From the room-selection hub to the card table against the reference server: private rooms created with each set
// of options and joined by the keypad, the ordinary rooms' list and desk list, room and desk passwords, the queue
// room and the auto-desk room.

#include "lobby/ChooseRoom.h"
#include "lobby/GameDesk.h"
#include "lobby/GameRoom.h"
#include "server/room/PrivateRoomRegistry.h"
#include "tests/lobby/JourneySupport.h"

namespace velmora::test {
namespace {

using engine::UiStep;

// The tests start from the hub's cells: Panel_Cell1 creates a private room, Panel_Cell2 opens the
// keypad and Panel_Cell lists the ordinary rooms. Each route ends in a refusal prompt or at the
// table, recognised by GameTableUI. What the screens show is compared with the six rooms that
// configureServer() sets up, and for private rooms also with the server's own records and the
// number kept in the user defaults. Players register their own accounts, and restart() comes
// between two players in one test, because the first is already seated at a table.
class RoomJourneyTest : public JourneyTest
{
protected:
    void configureServer(server::ServerConfig& c) override
    {
        using Kind = server::RoomSettings::Kind;
        // The first two numbers are the least and the greatest money allowed, with 0 for no limit;
        // the fourth is the number of desks, and the last value is the room's password. So {1000,
        // 50000, 2, 6, {}} shows as "1000-50000" and has six desks.
        server::RoomSettings open{0, 0, 1, 8, {}};
        // Desk passwords are keyed from zero while the screen counts from one: key 2 is the desk
        // shown as Desk_3.
        open.deskPasswords = {{2, "168"}};
        server::RoomSettings limited{1000, 50000, 2, 6, {}};
        server::RoomSettings rich{20000, 0, 5, 4, {}};
        server::RoomSettings friends{0, 0, 1, 4, "8888"};
        server::RoomSettings queue{0, 0, 1, 8, {}};
        queue.kind = Kind::Queue;
        server::RoomSettings quick{0, 0, 1, 8, {}};
        quick.kind = Kind::AutoDesk;
        // The order matters: the first entry is Room_1 on screen and the last is Room_6. With four
        // rooms to a page, the queue and auto-desk rooms fall on the second page, where their test
        // drags to find them. Adding or moving an entry changes those names and the page counts
        // expected below.
        c.rooms = {open, limited, rich, friends, queue, quick};
    }

    // The private rooms the server holds now.
    std::vector<server::PrivateRoom> privateRooms()
    {
        std::vector<server::PrivateRoom> rooms;
        // The registry is read on the server's thread, and the rooms are copied, so the test can
        // go through the result after the call while the server carries on.
        server_->call([&] {
            // Ids are probed one by one and those without a room are skipped. Only 1 to 63 are
            // tried, which bounds how many rooms a test here may create.
            for (std::uint32_t id = 1; id < 64; ++id) {
                if (const server::PrivateRoom* r = server_->privateRooms().byId(id)) {
                    rooms.push_back(*r);
                }
            }
        });
        return rooms;
    }

    // Presses the keypad's keys one after another.
    static std::vector<UiStep> keys(const std::string& sequence)
    {
        std::vector<UiStep> steps;
        for (const char k : sequence) {
            // Each key's button is named by its single character, so "12" becomes a click on "1"
            // and then a click on "2".
            steps.push_back(UiStep::click(std::string(1, k)));
        }
        return steps;
    }
};

// Every row uses its own account, because the room is later picked out by its owner among all
// those the server holds.
TEST_F(RoomJourneyTest, APrivateRoomIsCreatedWithEachSetOfOptionsAndOpensTheTable)
{
    const struct
    {
        const char* account;
        std::vector<const char*> taps;
        // Button_JuShu2 moves option from 1 to 2 and rounds from 8 to 16 together. gameSet joins
        // two independent choices: Button_Zhuang2 adds 0x10 and Button_HuPai1 removes the 0x01 set
        // by default. Tapping only Button_Zhuang2 therefore gives 0x11, and only Button_HuPai1
        // gives 0x00.
        int option, rounds, gameSet;
    } cases[] = {
        {"create01", {}, 1, 8, 0x01},                                                    // the dialog as it opens
        {"create02", {"Button_JuShu2", "Button_Zhuang2", "Button_HuPai1"}, 2, 16, 0x10}, // the other three
        {"create03", {"Button_Zhuang2"}, 1, 8, 0x11},
        {"create04", {"Button_JuShu2", "Button_HuPai1"}, 2, 16, 0x00},
    };
    launch();
    bool first = true;
    for (const auto& c : cases) {
        // The row before ended at the card table, so the client is restarted to reach the login
        // screen again; the first row already has its launch.
        if (!first) {
            restart();
        }
        first = false;
        ASSERT_PASSES(registerAndEnter(c.account, "create99"));
        std::vector<UiStep> steps = {UiStep::click("Panel_Cell1"), UiStep::wait("GameSetUpRoomLayer")};
        for (const char* tap : c.taps) {
            steps.push_back(UiStep::click(tap));
        }
        steps.push_back(UiStep::click("Button_Create"));
        steps.push_back(UiStep::wait("GameTableUI", 30));
        ASSERT_PASSES(drive(steps)) << c.account;
        const int me = QM::QMPlatformLogic::getInstance()->loginResult.userId;
        // Without this flag, a room missing from the server would let the row pass, since the
        // checks in the loop would simply not run.
        bool found = false;
        for (const server::PrivateRoom& r : privateRooms()) {
            if (r.owner == me) {
                found = true;
                EXPECT_EQ(r.option, c.option) << c.account;
                EXPECT_EQ(r.rounds, c.rounds) << c.account;
                EXPECT_EQ(r.gameSet, c.gameSet) << c.account;
                EXPECT_EQ(engine::UserDefaults::shared().getInt("Password", 0), static_cast<int>(r.number))
                    << "the room number is kept for the table";
            }
        }
        EXPECT_TRUE(found) << c.account;
    }
}

TEST_F(RoomJourneyTest, TheKeypadSendsTheSixDigitsAndAKnownNumberOpensTheTable)
{
    launch();
    ASSERT_PASSES(registerAndEnter("owner001", "owner001"));
    ASSERT_PASSES(
        drive({UiStep::click("Panel_Cell1"), UiStep::click("Button_Create"), UiStep::wait("GameTableUI", 30)}));
    const int number = engine::UserDefaults::shared().getInt("Password", 0);
    // A number of at least 100000 has six digits and no leading zero, so its decimal text can be
    // keyed in as it stands.
    ASSERT_GE(number, 100000);

    // The second player comes in after the owner's client has gone, so the room has to live on at
    // the server for the last step to succeed.
    restart();
    ASSERT_PASSES(registerAndEnter("joiner01", "joiner01"));
    std::vector<UiStep> steps = {UiStep::click("Panel_Cell2"), UiStep::wait("GameJoinRoomLayer")};
    // The x key takes back the last digit: 1, 2, 3, x leaves 12, and 4, 5, 6, 7 make it 124567.
    // The sixth digit sends the number by itself, as no confirming button is pressed.
    for (UiStep& s : keys("123x4567")) {
        steps.push_back(std::move(s));
    }
    steps.push_back(UiStep::textIs("Text_prompt", "房间不存在"));
    ASSERT_PASSES(drive(steps));
    // The number is stored even though the server refuses it, and the hub's flow holds the same
    // value.
    EXPECT_EQ(engine::UserDefaults::shared().getInt("Password", 0), 124567) << "the number as it was sent";
    auto* hub = dynamic_cast<QM::ChooseRoom*>(engine::UiFinder::findAny("ChooseRoomLayer"));
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->flow().roomNumber(), 124567);

    // The prompt is closed first so that the keypad can be used again. After c, the six digits of
    // the real number are enough to send it.
    steps = {UiStep::click("Button_sure"), UiStep::sleep(0.2), UiStep::click("c")};
    for (UiStep& s : keys(std::to_string(number))) {
        steps.push_back(std::move(s));
    }
    steps.push_back(UiStep::wait("GameTableUI", 30));
    ASSERT_PASSES(drive(steps));
    EXPECT_EQ(engine::UserDefaults::shared().getInt("Password", 0), number);
}

TEST_F(RoomJourneyTest, TheOrdinaryRoomsShowPagesLimitsAndDesksAndADeskSeatsThePlayer)
{
    launch();
    ASSERT_PASSES(registerAndEnter("ordinary", "ordinary"));
    // The three texts cover the forms of a limit: none for 0 and 0, a range for 1000 and 50000,
    // and a minimum alone for 20000 and 0.
    ASSERT_PASSES(drive({UiStep::click("Panel_Cell"), UiStep::wait("gameRoomLayer"), UiStep::sleep(0.4),
                         UiStep::wait("PageIndicator_1"), UiStep::textIs("Room_1/Text_MoneyLimit", "无限制"),
                         UiStep::textIs("Room_2/Text_MoneyLimit", "1000-50000准入"),
                         UiStep::textIs("Room_3/Text_MoneyLimit", "20000准入")}));
    auto* rooms = dynamic_cast<QM::GameRoom*>(engine::UiFinder::findAny("gameRoomLayer"));
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->pageCount(), 2u) << "six rooms, four to a page";
    EXPECT_EQ(rooms->indicatorCount(), 2u);
    EXPECT_FALSE(engine::UiFinder::findVisible("Panel_Page")) << "the hub's page hides under the list";

    ASSERT_PASSES(drive({UiStep::click("Room_1"), UiStep::wait("gameDeskLayer", 30)}));
    auto* desks = dynamic_cast<QM::GameDesk*>(engine::UiFinder::findAny("gameDeskLayer"));
    ASSERT_NE(desks, nullptr);
    EXPECT_EQ(desks->pageTotal(), 2u) << "eight desks, six to a page";
    // This has to be checked straight after the desk layer appears, before more frames run. The
    // sleep of 0.45 in the next steps then passes the 0.4 s mark, and the count becomes 2.
    EXPECT_EQ(desks->pagesBuilt(), 1u) << "the second page is built 0.4 s later";
    ASSERT_PASSES(
        drive({UiStep::sleep(0.45), UiStep::wait("PageIndicator_1"), UiStep::textIs("Desk_1/Text_deskName", "1号桌"),
               UiStep::textIs("Desk_1/Text_Limit", "无限制"), UiStep::textIs("Desk_1/Text_count", "0 / 4")}));
    EXPECT_EQ(desks->pagesBuilt(), 2u);
    // Desks without a password have the lock image too, only hidden, so the test finds the node
    // and asks for its visibility.
    EXPECT_TRUE(engine::UiFinder::findAny("Desk_3/Image_Lock")->isVisible()) << "desk 3 has a password";
    EXPECT_FALSE(engine::UiFinder::findAny("Desk_1/Image_Lock")->isVisible());
    // Desk 1 has no password, so the click leads to the table without a question in between.
    ASSERT_PASSES(drive({UiStep::click("Desk_1"), UiStep::wait("GameTableUI", 30)}));
}

// Each password is tried wrong and then right. A refusal closes the input, so the room or desk is
// clicked again before the second try. The desk's wrong value "16" is the start of the right one,
// "168", which shows that a partial match is not accepted.
TEST_F(RoomJourneyTest, DeskAndRoomPasswordsAreCheckedRightAndWrong)
{
    launch();
    ASSERT_PASSES(registerAndEnter("password", "password"));
    // The room with a password (the fourth) asks for it.
    ASSERT_PASSES(drive({UiStep::click("Panel_Cell"), UiStep::wait("gameRoomLayer"), UiStep::click("Room_4"),
                         UiStep::wait("GamePasswordInput"), UiStep::type("TextField_password", "1234"),
                         UiStep::click("Button_enter"), UiStep::textIs("Text_prompt", "房间密码错误"),
                         UiStep::click("Button_sure"), UiStep::sleep(0.2), UiStep::click("Room_4"),
                         UiStep::wait("GamePasswordInput"), UiStep::type("TextField_password", "8888"),
                         UiStep::click("Button_enter"), UiStep::wait("gameDeskLayer", 30)}));
    // Back to the hub (the exit button closes the list), then the first room's desk with a password.
    ASSERT_PASSES(drive({UiStep::sleep(0.6),
                         UiStep::click("Button_exit"),
                         UiStep::sleep(0.6),
                         UiStep::wait("Panel_Page"),
                         UiStep::click("Panel_Cell"),
                         UiStep::wait("gameRoomLayer"),
                         UiStep::click("Room_1"),
                         UiStep::wait("gameDeskLayer", 30),
                         UiStep::click("Desk_3"),
                         UiStep::wait("GamePasswordInput"),
                         UiStep::type("TextField_password", "16"),
                         UiStep::click("Button_enter"),
                         UiStep::textIs("Text_prompt", "游戏桌密码错误,请在游戏设置中重新设置您的携带密码!"),
                         UiStep::click("Button_sure"),
                         UiStep::sleep(0.2),
                         UiStep::click("Desk_3"),
                         UiStep::wait("GamePasswordInput"),
                         UiStep::type("TextField_password", "168"),
                         UiStep::click("Button_enter"),
                         UiStep::wait("GameTableUI", 30)}));
}

// No step touches a desk: the click on the room alone must lead to the table. The drag to the left
// brings up the second page, and the sleep lets it settle before the room is clicked.
TEST_F(RoomJourneyTest, TheQueueRoomAndTheAutoDeskRoomSeatThePlayerWithoutADeskList)
{
    launch();
    ASSERT_PASSES(registerAndEnter("queuer01", "queuer01"));
    // The fifth and sixth rooms are on the second page.
    ASSERT_PASSES(
        drive({UiStep::click("Panel_Cell"), UiStep::wait("gameRoomLayer"), UiStep::drag("PageView_Room", -700, 0),
               UiStep::sleep(0.5), UiStep::click("Room_5"), UiStep::wait("GameTableUI", 30)}));
    // The first player is now seated, so the other kind of room is tried by a new account after a
    // restart.
    restart();
    ASSERT_PASSES(registerAndEnter("autodesk", "autodesk"));
    ASSERT_PASSES(
        drive({UiStep::click("Panel_Cell"), UiStep::wait("gameRoomLayer"), UiStep::drag("PageView_Room", -700, 0),
               UiStep::sleep(0.5), UiStep::click("Room_6"), UiStep::wait("GameTableUI", 30)}));
}

// Room_3 asks for at least 20000, so this test relies on a new account starting with less than
// that.
TEST_F(RoomJourneyTest, ARoomAboveThePlayersMoneyIsRefusedWithItsLimit)
{
    launch();
    ASSERT_PASSES(registerAndEnter("poorman1", "poorman1"));
    // The limit in the prompt is the room's own minimum, so it changes with the third entry in
    // configureServer().
    ASSERT_PASSES(drive({UiStep::click("Panel_Cell"), UiStep::wait("gameRoomLayer"), UiStep::click("Room_3"),
                         UiStep::textIs("Text_prompt", "您的金币小于20000, 不能进入房间, 请到商店充值。")}));
}

} // namespace
} // namespace velmora::test
