// The lobby's three lists against the reference server: the notice list, the ranking and the game records.

#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "lobby/GameRankingList.h"
#include "lobby/GameRecordLists.h"
#include "lobby/NoticeList.h"
#include "server/db/Database.h"
#include "tests/lobby/ServiceScreenSupport.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using engine::UiStep;

// Drives the notice list, the ranking and the record list against a live server. A test logs a
// player in, writes its rows straight into the server's store through onServer, opens one list and
// waits until the answer has reached it. It then compares the list's own data with the widgets
// built from it. Rows must be in the store before the list is opened, and the server is stopped
// only after the login, because the login needs it.
class GameListsServiceTest : public ServiceScreenTest
{
protected:
    // A player with `coins` in hand, made on the server.
    std::int32_t rich(const std::string& name, std::int64_t coins)
    {
        // Filled inside the lambda through a reference, so the value returned is right only
        // because onServer has finished the work when it comes back.
        std::int32_t id = 0;
        onServer([&](velmora::server::VelmoraServer& s) {
            // The digest of a filler password completes the account. The tests never log in as a
            // player made here; these accounts only fill the lists.
            s.store().createAccount(name, QM::MD5_CTX::MD5String("x"), 0, coins, 0, id);
        });
        return id;
    }
    void setCoins(std::int32_t id, std::int64_t delta)
    {
        onServer([&](velmora::server::VelmoraServer& s) {
            velmora::server::MoneyRequest r;
            r.key = s.store().newKey("test");
            r.reason = velmora::server::reason::kRound;
            r.postings = {{id, velmora::server::Asset::Coins, delta, delta < 0}};
            s.store().money().apply(r);
        });
    }
    static std::string textOf(engine::Node* n)
    {
        auto* t = dynamic_cast<engine::ui::Text*>(n);
        // A cast of a null node gives null too, so a widget that was not found or is no Text gives
        // a readable mismatch instead of a crash.
        return t != nullptr ? t->getString() : "<none>";
    }
};

TEST_F(GameListsServiceTest, TheNoticeListShowsEveryNoticeInAnswerOrder)
{
    ASSERT_TRUE(login("reader"));
    onServer([](velmora::server::VelmoraServer& s) {
        for (const char* title : {"维护通知", "活动预告"}) {
            // Both rows carry the same time, so time cannot decide between them: the one inserted
            // second, 活动预告, is expected first.
            velmora::server::Statement insert = s.store().database().prepare(
                "INSERT INTO notices (title, content, added) VALUES (?1, ?2, '2024-03-01 12:00:00')");
            const std::string content = std::string("内容：") + title;
            // The bound views point into title and content, which both outlive run().
            insert.bind(1, std::string_view(title)).bind(2, std::string_view(content)).run();
        }
    });
    QM::NoticeList* list = show(QM::NoticeList::create(), 104);
    ASSERT_NE(list, nullptr);
    // Two notices come from the insert above. The third is already in a fresh server and is
    // checked below as the last entry.
    ASSERT_TRUE(until([list] { return list->notices().size() == 3; }));
    EXPECT_EQ(list->notices()[0].title, "活动预告") << "newest first, as the server answers";
    EXPECT_EQ(list->notices()[0].content, "内容：活动预告");
    EXPECT_EQ(list->notices()[2].content, "欢迎来到碰胡！");
    EXPECT_EQ(list->table()->numberOfCells(), 3);
    // No cell is tapped first: the newest notice's title must be found as soon as the list is
    // filled. Only the date part of the time is compared. The pause after the return button lets
    // the dialog leave the scene before the next lookup.
    EXPECT_PASSES(drive({UiStep::textIs("Text_title", "活动预告"), UiStep::contains("Text_time", "2024-03-01"),
                         UiStep::click("Button_return"), UiStep::sleep(0.3)}));
    EXPECT_EQ(scene_->findChildByName("Image_noticeBj"), nullptr) << "closed";
}

TEST_F(GameListsServiceTest, AFailedTransferOfTheNoticesSaysSo)
{
    ASSERT_TRUE(login("offline"));
    server_->stop();
    ASSERT_NE(show(QM::NoticeList::create(), 104), nullptr);
    EXPECT_PASSES(drive({UiStep::textIs("Text_prompt", "数据查询失败")}));
}

TEST_F(GameListsServiceTest, TheRankingShowsTheRichestAndThePlayersOwnPlace)
{
    ASSERT_TRUE(login("third")); // 10000 coins
    rich("first", 90000);
    rich("second", 50000);
    rich("broke", 0);
    QM::GameRankingList* rank = show(QM::GameRankingList::create(), 104);
    ASSERT_NE(rank, nullptr);
    // The place stays -1 until the answer is in, so waiting for another value also guarantees that
    // the rows below are filled.
    ASSERT_TRUE(until([rank] { return rank->ownPosition() != -1; }));
    // 90000 and 50000 lie above the player's 10000, which makes the place 3.
    EXPECT_EQ(rank->ownPosition(), 3);
    ASSERT_EQ(rank->rows().size(), 3u) << "the account without coins is not listed";
    EXPECT_EQ(std::string(rank->rows()[0].nickName), "first");
    EXPECT_EQ(rank->rows()[0].money, 90000);
    // The player's own row is a panel beside the table, and it shares widget names such as
    // myNameText with the cells. Each lookup therefore starts from the panel or from a cell, not
    // from the scene.
    engine::Node* own = rank->getChild("Panel_Cell");
    EXPECT_EQ(textOf(own->findChildByName("myrankingText")), "3");
    EXPECT_TRUE(own->findChildByName("Image_Oder")->isVisible()) << "the copper medal";
    EXPECT_EQ(textOf(own->findChildByName("mymoneyText")), "10000");
    EXPECT_EQ(textOf(own->findChildByName("myNameText")), "third");
    EXPECT_EQ(rank->table()->numberOfCells(), 3);
    engine::ui::TableViewCell* gold = rank->table()->cellAtIndex(0);
    ASSERT_NE(gold, nullptr);
    auto* name = gold->findChildByName<engine::ui::Text>("myNameText");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "first");
    EXPECT_EQ(name->getTextColor().r, 255) << "the first three in gold";
    // Row 0 belongs to another account; the player is in row 2, so the mark for the own row must
    // be hidden here.
    EXPECT_FALSE(gold->findChildByName("Image_Self")->isVisible());
}

TEST_F(GameListsServiceTest, APlayerOutsideTheTwentyShows20PlusAndNoMedal)
{
    // The 22 accounts hold 100000 to 100021 coins, two more than the list has room for, and all of
    // them have more than a new player's 10000.
    for (int i = 0; i < 22; ++i) {
        rich("whale" + std::to_string(i), 100000 + i);
    }
    ASSERT_TRUE(login("minnow"));
    QM::GameRankingList* rank = show(QM::GameRankingList::create(), 104);
    // This waits for the cells, not for ownPosition, because the position stays -1 for a player
    // outside the list and would never signal the answer.
    ASSERT_TRUE(until([rank] { return rank->table()->numberOfCells() == 20; }));
    engine::Node* own = rank->getChild("Panel_Cell");
    EXPECT_EQ(textOf(own->findChildByName("myrankingText")), "20+");
    EXPECT_FALSE(own->findChildByName("Image_Oder")->isVisible());
    EXPECT_EQ(rank->ownPosition(), -1);
}

TEST_F(GameListsServiceTest, TheRecordsShowEachFinishedRoomWithItsPlayersTwoToARow)
{
    ASSERT_TRUE(login("recorder"));
    const std::int32_t b = rich("partner", 0);
    const std::int32_t c = rich("third-seat", 0);
    const std::int32_t self = me();
    onServer([&](velmora::server::VelmoraServer& s) {
        velmora::server::ServerStore& store = s.store();
        const std::int64_t room = store.createPrivateRoom(246810, self, 8, 0, 1);
        store.setPrivateSeat(room, 0, self);
        store.setPrivateSeat(room, 1, b);
        store.setPrivateSeat(room, 2, c);
        // The points are in seat order. The fourth seat was never filled, so its 0 must not appear
        // as a fourth player.
        store.addRoundRecord(room, 1, 0, 3, {6, -2, -4, 0});
        // The state is changed last, when seats and points are complete, because the list shows
        // finished rooms.
        store.setPrivateRoomState(room, "finished");
    });
    QM::GameRecordLists* records = show(QM::GameRecordLists::create(), 104);
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(until([records] { return records->records().size() == 1; }));
    const QM::GameRecordLists::RecordList& r = records->records()[0];
    EXPECT_EQ(r.roomName, "246810");
    ASSERT_EQ(r.players.size(), 3u);
    EXPECT_EQ(r.players[0].changePoint, "+6");
    engine::ui::TableViewCell* cell = records->table()->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(textOf(cell->findChildByName("Text_name")), "房间号:246810");
    auto* people = cell->findChildByName<engine::ui::ListView>("ListView_People");
    ASSERT_NE(people, nullptr);
    ASSERT_EQ(people->getItems().size(), 2u) << "three players fill two rows";
    // Players fill the rows left to right in seat order: seats 0 and 1 share row 0, and seat 2
    // takes the left half of row 1, whose right half is hidden.
    EXPECT_TRUE(people->getItem(0)->findChildByName("Panel_Right")->isVisible());
    EXPECT_TRUE(people->getItem(1)->findChildByName("Panel_Left")->isVisible());
    EXPECT_FALSE(people->getItem(1)->findChildByName("Panel_Right")->isVisible());
    // Both halves of a row hold widgets of the same names, so the half is looked up first and the
    // text inside it second.
    EXPECT_EQ(textOf(people->getItem(1)->findChildByName("Panel_Left")->findChildByName("Text_Name")), "third-seat");
    EXPECT_EQ(textOf(people->getItem(0)->findChildByName("Panel_Left")->findChildByName("Text_Coin")), "+6");
}

TEST_F(GameListsServiceTest, NoRecordsYetIsAnEmptyListAndAFailedTransferAPrompt)
{
    ASSERT_TRUE(login("newcomer"));
    QM::GameRecordLists* records = show(QM::GameRecordLists::create(), 104);
    ASSERT_NE(records, nullptr);
    app_->runFrame();
    // An empty list looks the same before and after the answer, so there is no condition to wait
    // for; a fixed half second gives the answer time to arrive.
    EXPECT_PASSES(drive({UiStep::sleep(0.5)}));
    EXPECT_EQ(records->table()->numberOfCells(), 0);
    EXPECT_EQ(prompt(), nullptr);
    server_->stop();
    // The first list goes away so that the prompt can only come from the second one, which is
    // opened with the server already stopped.
    records->removeFromParent();
    ASSERT_NE(show(QM::GameRecordLists::create(), 104), nullptr);
    EXPECT_PASSES(drive({UiStep::textIs("Text_prompt", "查询失败！")}));
}

} // namespace
} // namespace velmora::test
