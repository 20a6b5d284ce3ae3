/*
 * Fills the end-of-round and end-of-game screens with data and checks what their named child nodes
 * then show. The fixture is the table these screens report to: a tapped button comes back as one
 * of the three do...Event calls, which is appended to calls as text such as "round 0", so both the
 * action and the order can be compared. A screen is created, added to the running scene, filled
 * and then examined; those closed by a button must also have left their parent one frame later.
 * The card row is tested alone first, then as part of the round result.
 */
#include "games/quillmar/ui/GameResultRound.h"

#include "engine/ui/ImageView.h"
#include "engine/ui/LabelWidget.h"
#include "engine/ui/Text.h"
#include "games/quillmar/ui/GameHePaiDialog.h"
#include "games/quillmar/ui/GameResultFinish.h"
#include "games/quillmar/ui/HeadPicture.h"
#include "games/quillmar/ui/PokerCard.h"
#include "games/quillmar/ui/ResultRoundCardList.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::CFinishEndData;
using Quillmar::CRoundEndData;
using Quillmar::GameResultFinish;
using Quillmar::GameResultRound;
using Quillmar::ResultRoundCardList;

// Labels come as two unrelated widget types, so both are tried. Any other node, or null, gives a
// marker text that no expected string equals, so the comparison fails with a readable message
// instead of crashing.
std::string shownText(const engine::Node* node)
{
    if (const auto* t = dynamic_cast<const engine::ui::Text*>(node)) {
        return t->getString();
    }
    if (const auto* l = dynamic_cast<const engine::ui::LabelWidget*>(node)) {
        return l->getString();
    }
    return "<no text>";
}

class ResultScreensTest : public ::testing::Test, public Quillmar::IGameResultTable
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadCardAtlas());
        scene = engine::Scene::create();
        app().director().runWithScene(scene);
        app().runFrame();
    }
    // An empty scene takes over before the fixture goes away, because the screens were created
    // with the fixture as their table and must not go on running without it.
    void TearDown() override
    {
        app().director().runWithScene(engine::Scene::create());
        app().runFrame();
    }
    void doGameRoundEndEvent(int action) override { calls.push_back("round " + std::to_string(action)); }
    void doGameFinishEndEvent(int action) override { calls.push_back("finish " + std::to_string(action)); }
    void doUserHePaiEvent(int choice) override { calls.push_back("hepai " + std::to_string(choice)); }

    engine::Ptr<engine::Scene> scene;
    std::vector<std::string> calls;
};

// ---- The card row -------------------------------------------------------------------------------------------------

TEST_F(ResultScreensTest, CardRowPlacesHandGroupsAndTheWinningCard)
{
    auto row = ResultRoundCardList::create();
    ASSERT_NE(row, nullptr);
    Quillmar::HandColumns hand{};
    // Columns of two, one and three cards, six in all, so both the column step and the row step
    // are exercised.
    hand[0][0] = 0x01;
    hand[0][1] = 0x11;
    hand[1][0] = 0x02;
    hand[2][0] = 0x03;
    hand[2][1] = 0x13;
    hand[2][2] = 0x03;
    row->doDrawHandCard(hand);
    std::int32_t types[Quillmar::kRoundEndGroups] = {Quillmar::OPERATE_PENG, Quillmar::OPERATE_TI_LONG};
    std::uint8_t groups[Quillmar::kRoundEndGroups][Quillmar::kMaxGroupCards];
    // 0xFF marks the unused places of a group. The first group fills three of its places and the
    // second four, so seven large cards are expected.
    std::memset(groups, 0xFF, sizeof groups);
    std::memset(groups[0], 0x05, 3);
    std::memset(groups[1], 0x19, 4);
    // The 2 is the number of groups to draw; the remaining entries of types are zero and their
    // cards are 0xFF.
    row->doDrawShowCard(types, groups, 2);
    row->doDrawHuCard(0x1A);

    std::vector<float> medium, large;
    std::vector<std::pair<float, float>> icons;
    const engine::Node* frame = nullptr;
    // Sorts the row's direct children into hand cards, group cards, the winning-card frame and, as
    // the remainder, the group icons. The winning card is a child of the frame and not of the row,
    // so it does not mix with the large cards and is checked on its own below.
    for (const auto& child : row->getChildren()) {
        if (auto* card = dynamic_cast<Quillmar::PokerCard*>(child.get())) {
            EXPECT_FLOAT_EQ(card->getScale(), 0.5f);
            if (card->getSize() == Quillmar::CARD_IMG_MEDIUM) {
                medium.push_back(card->getPositionX());
                // The row is recovered from the z-order, which is 2 minus the row: z-order 1 means
                // row 1 and y = 26.75 + 35 = 61.75.
                EXPECT_FLOAT_EQ(card->getPositionY(), 26.75f + 35.0f * (2 - card->getLocalZOrder()));
            } else {
                large.push_back(card->getPositionX());
                EXPECT_FLOAT_EQ(card->getPositionY(), 59.75f);
            }
        } else if (child->getName() == ResultRoundCardList::kHuFrameName) {
            frame = child.get();
        } else {
            icons.emplace_back(child->getPositionX(), child->getPositionY());
        }
    }
    // Cards of one column share an x, and unique drops only neighbouring duplicates, so the sort
    // has to come first. The six cards shrink to three column positions, 38 apart.
    std::sort(medium.begin(), medium.end());
    medium.erase(std::unique(medium.begin(), medium.end()), medium.end());
    EXPECT_EQ(medium, (std::vector<float>{37.5f, 75.5f, 113.5f}));
    std::sort(large.begin(), large.end());
    // Cards in a group are 40 apart, and 50 separates the last card of one group from the first of
    // the next: 246.5 to 296.5. Halves are exact in float, so plain equality works here.
    EXPECT_EQ(large, (std::vector<float>{166.5f, 206.5f, 246.5f, 296.5f, 336.5f, 376.5f, 416.5f}));
    std::sort(icons.begin(), icons.end());
    // Each icon sits over the middle of its group, half a unit to the left: the second group runs
    // from 296.5 to 416.5, centre 356.5, and its icon is at 356.
    EXPECT_EQ(icons, (std::vector<std::pair<float, float>>{{206, 120}, {356, 120}}));
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->getPositionX(), 483);
    EXPECT_FLOAT_EQ(frame->getPositionY(), 69);
    EXPECT_FLOAT_EQ(frame->getScale(), 0.55f);
    const auto inFrame = cardsOf(frame);
    ASSERT_EQ(inFrame.size(), 1u);
    EXPECT_EQ(inFrame[0]->getValue(), 0x1A);
    EXPECT_FLOAT_EQ(inFrame[0]->getPositionX(), 52.5f);
    EXPECT_FLOAT_EQ(inFrame[0]->getPositionY(), 134.5f);
}

TEST(ResultRoundCardList, GroupIcons)
{
    // Several types share an icon: 101 with 104, and 102 with 106. Types without a picture of
    // their own, here 0, 1 and 4, get the null icon and not an empty name.
    struct Case
    {
        std::int32_t type;
        const char* icon;
    } cases[] = {{2, "imgIconChi"},  {3, "imgIconPeng"},  {100, "imgIconKan"}, {101, "imgIconTi"},
                 {104, "imgIconTi"}, {102, "imgIconSao"}, {106, "imgIconSao"}, {103, "imgIconPao"},
                 {1, "imgIconNull"}, {4, "imgIconNull"},  {0, "imgIconNull"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ResultRoundCardList::getShowTypeFile(c.type), std::string("Quillmar/RltRound/") + c.icon + ".png")
            << c.type;
    }
}

// ---- The round result ---------------------------------------------------------------------------------------------

struct MarkCase
{
    const char* name;
    // Seats run from 0 to 3; a winner of 4 means that nobody won. A ziMo other than 0 means the
    // winner drew the card himself.
    std::uint8_t banker, winner, provider, ziMo;
    std::int32_t huType;
    int marks[4]; // per logic seat: the mark shown, 0 none
};

class RoundResultMarks : public ResultScreensTest, public ::testing::WithParamInterface<MarkCase>
{};

// The four rows are checked against one case, including that the banker icon, the winner's
// background and the winning card appear in no other row. With winner 4 no seat matches, so
// neither the background nor the winning card may show anywhere.
TEST_P(RoundResultMarks, ShowTheRulesMarks)
{
    const MarkCase& c = GetParam();
    auto result = GameResultRound::create(this);
    ASSERT_NE(result, nullptr);
    scene->addChild(result);
    CRoundEndData data;
    data.bBankerSeat = c.banker;
    data.bWinSeat = c.winner;
    data.bProvideSeat = c.provider;
    data.bZiMo = c.ziMo;
    data.iHuType = c.huType;
    data.bHuCard = 0x07;
    // Positive, negative and zero scores, so the label has to keep the sign: seat 1 reads "-4胡".
    data.iScore[0] = 12;
    data.iScore[1] = -4;
    data.iScore[2] = -8;
    data.iScore[3] = 0;
    data.bHandCard[1][0][0] = 0x03;
    result->doSetResultInfo(data);
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        engine::Node* row = result->getRow(seat);
        auto* mark = dynamic_cast<engine::ui::ImageView*>(row->findChildByName("imgRltType"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->isVisible(), c.marks[seat] != 0);
        if (c.marks[seat] != 0) {
            EXPECT_EQ(mark->getImageName(), GameResultRound::markFile(c.marks[seat]));
        }
        EXPECT_EQ(row->findChildByName("imgBankerIcon")->isVisible(), seat == c.banker);
        EXPECT_EQ(row->findChildByName("imgHuBack")->isVisible(), seat == c.winner);
        engine::Node* score = row->findChildByName("txtFntRltScore");
        EXPECT_TRUE(score->isVisible());
        EXPECT_EQ(shownText(score), std::to_string(data.iScore[seat]) + "胡");
        const engine::Node* cards = row->findChildByName(GameResultRound::kCardListName);
        ASSERT_NE(cards, nullptr);
        EXPECT_FLOAT_EQ(cards->getPositionX(), 180);
        EXPECT_EQ(cards->getChildByName(ResultRoundCardList::kHuFrameName) != nullptr, seat == c.winner)
            << "only the winner's row holds the winning card";
    }
    // Without a winner the value is 4, for which there is no row to look at.
    if (c.winner < 4) {
        EXPECT_EQ(shownText(result->getRow(c.winner)->findChildByName("txtHuType")),
                  GameResultRound::getHuTypeName(c.huType));
    }
}

// With no winner the banker gets mark 1. Otherwise the seat that provided the card gets mark 2,
// also when it is the banker. A self-drawn win shows no mark although provider still names seat 2.
// Hu type 0x10000 moves the mark: the banker in seat 1 gets mark 3 and the provider in seat 2 gets
// none.
INSTANTIATE_TEST_SUITE_P(Cases, RoundResultMarks,
                         ::testing::Values(MarkCase{"NoWinner", 1, 4, 2, 0, 0, {0, 1, 0, 0}},
                                           MarkCase{"Dianpao", 1, 0, 2, 0, 0x0001, {0, 0, 2, 0}},
                                           MarkCase{"BankerGaveTheCard", 1, 0, 1, 0, 0x0001, {0, 2, 0, 0}},
                                           MarkCase{"SelfDrawn", 1, 0, 2, 1, 0x0001, {0, 0, 0, 0}},
                                           MarkCase{"BankerMarkHuType", 1, 0, 2, 0, 0x10000, {0, 3, 0, 0}}),
                         [](const ::testing::TestParamInfo<MarkCase>& p) { return std::string(p.param.name); });

TEST_F(ResultScreensTest, RoundResultStartsHiddenFillsUsersAndClosesOnConfirm)
{
    EXPECT_EQ(GameResultRound::getHuTypeName(0x0400), "跑胡");
    // 0x0003 has two bits set and matches no single name, so the error text is returned.
    EXPECT_EQ(GameResultRound::getHuTypeName(0x0003), "错误胡牌");
    auto result = GameResultRound::create(this);
    ASSERT_NE(result, nullptr);
    scene->addChild(result);
    // Before any data arrives these parts must be hidden, though the score label already holds
    // "0胡".
    for (int seat = 0; seat < 4; ++seat) {
        engine::Node* row = result->getRow(seat);
        for (const char* name : {"imgHuBack", "imgRltType", "imgBankerIcon", "txtNickName", "txtFntRltScore"}) {
            EXPECT_FALSE(row->findChildByName(name)->isVisible()) << name;
        }
        EXPECT_EQ(shownText(row->findChildByName("txtFntRltScore")), "0胡");
    }
    // A seat's name (GBK) and the picture of its head button's "imgUserHead".
    auto headButton = engine::Node::create();
    headButton->addChild(Quillmar::HeadPicture::make(std::string(Quillmar::GameTableUI::kHeadGirl), 45));
    // The four bytes are two GBK characters; the label must hold the same name in UTF-8, so the
    // screen has to convert it. The picture is taken from the head node passed in as the last
    // argument.
    result->doSetUserInfo(2, "\xd5\xc5\xc8\xfd", false, headButton.get());
    engine::Node* row = result->getRow(2);
    EXPECT_TRUE(row->findChildByName("txtNickName")->isVisible());
    EXPECT_EQ(shownText(row->findChildByName("txtNickName")), "张三");
    engine::Node* head = row->findChildByName("imgHeadBack")->getChildByName("imgUserHead");
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->getPositionX(), 56);
    EXPECT_FLOAT_EQ(head->getPositionY(), 60);
    ASSERT_NE(Quillmar::HeadPicture::pictureOf(head), nullptr);
    // Again without a head: the old picture goes.
    result->doSetUserInfo(2, "x", true, nullptr);
    EXPECT_EQ(row->findChildByName("imgHeadBack")->getChildByName("imgUserHead"), nullptr);

    ASSERT_TRUE(app().tap(result->findChildByName("btnConfirm")));
    app().runFrame();
    // Comparing the whole list also proves that one tap reports exactly once.
    EXPECT_EQ(calls, std::vector<std::string>{"round 0"});
    EXPECT_EQ(result->getParent(), nullptr) << "the result removes itself";
}

// ---- The final tally ----------------------------------------------------------------------------------------------

struct TallyCase
{
    const char* name;
    std::int64_t totals[4];
    std::uint8_t pao[4];
    std::uint8_t mySeat;
    bool bigWinner[4];
    bool paoKing[4];
    bool won;
};

class FinalTallyMarks : public ResultScreensTest, public ::testing::WithParamInterface<TallyCase>
{};

TEST_P(FinalTallyMarks, GoToEverySeatThatTies)
{
    const TallyCase& c = GetParam();
    auto tally = GameResultFinish::create(this);
    ASSERT_NE(tally, nullptr);
    scene->addChild(tally);
    CFinishEndData data;
    data.Clear();
    data.bMySeat = c.mySeat;
    data.bOwnerSeat = 3;
    for (int i = 0; i < 4; ++i) {
        data.iTotalScore[i] = c.totals[i];
        // The counts differ from seat to seat, so values written into the wrong row are noticed:
        // seat 2 shows 3 wins and 4 turns as banker.
        data.bPaoCount[i] = c.pao[i];
        data.bHuCount[i] = static_cast<std::uint8_t>(i + 1);
        data.bBankerCount[i] = static_cast<std::uint8_t>(2 * i);
    }
    tally->doSetResultInfo(data);
    EXPECT_EQ(tally->findChildByName("imgShine")->isVisible(), c.won);
    auto* title = dynamic_cast<engine::ui::ImageView*>(tally->findChildByName("imgTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    // The title follows the local player's total, not the big-winner badge, so a player can hold
    // the badge and still see the loss title.
    EXPECT_EQ(title->getImageName(), c.won ? GameResultFinish::kTitleWin : GameResultFinish::kTitleLoss);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("seat " + std::to_string(i));
        engine::Node* row = tally->getRow(i);
        EXPECT_EQ(row->findChildByName("imgBigWinner")->isVisible(), c.bigWinner[i]);
        EXPECT_EQ(row->findChildByName("imgPaoWang")->isVisible(), c.paoKing[i]);
        EXPECT_EQ(row->findChildByName("imgOpenUser")->isVisible(), i == 3);
        // A row needs a total of at least 1 for the winning background; exactly 0 gets the losing
        // one.
        EXPECT_EQ(tally->getRowBackground(i), c.totals[i] >= 1 ? GameResultFinish::kWinBg : GameResultFinish::kLossBg);
        EXPECT_EQ(shownText(row->findChildByName("txtFtnHuCount")), std::to_string(i + 1));
        EXPECT_EQ(shownText(row->findChildByName("txtFtnZhuangCount")), std::to_string(2 * i));
        EXPECT_EQ(shownText(row->findChildByName("txtFtnPaoCount")), std::to_string(c.pao[i]));
        EXPECT_EQ(shownText(row->findChildByName("txtFtnWinScore")), std::to_string(c.totals[i]) + "胡");
    }
}

// The big-winner badge goes to all seats with the highest total, even when that is 0: four zeros
// give four badges but no win. The other badge goes to the highest pao count, but not when that is
// 0. In TwoTieForTheTop the totals 30, -50, 30, -10 mark seats 0 and 2, and the counts 1, 3, 0, 3
// mark seats 1 and 3. In the last case seat 3 has exactly 0 and loses.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalTallyMarks,
    ::testing::Values(
        TallyCase{"EveryTotalZero", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, {1, 1, 1, 1}, {0, 0, 0, 0}, false},
        TallyCase{"TwoTieForTheTop", {30, -50, 30, -10}, {1, 3, 0, 3}, 2, {1, 0, 1, 0}, {0, 1, 0, 1}, true},
        TallyCase{"OneWinner", {-5, 40, -20, -15}, {2, 0, 1, 0}, 1, {0, 1, 0, 0}, {1, 0, 0, 0}, true},
        TallyCase{"LocalTotalExactlyZeroLoses", {0, 10, -10, 0}, {0, 0, 0, 1}, 3, {0, 1, 0, 0}, {0, 0, 0, 1}, false}),
    [](const ::testing::TestParamInfo<TallyCase>& p) { return std::string(p.param.name); });

TEST_F(ResultScreensTest, FinalTallyButtonsAndHePaiDialog)
{
    auto tally = GameResultFinish::create(this);
    ASSERT_NE(tally, nullptr);
    scene->addChild(tally);
    EXPECT_FALSE(tally->findChildByName("imgShine")->isVisible());
    EXPECT_FALSE(tally->findChildByName("imgTitle")->isVisible());
    ASSERT_TRUE(app().tap(tally->findChildByName("btnShare")));
    app().runFrame();
    EXPECT_NE(tally->getParent(), nullptr) << "sharing keeps the tally";
    ASSERT_TRUE(app().tap(tally->findChildByName("btnReturn")));
    app().runFrame();
    EXPECT_EQ(tally->getParent(), nullptr);

    // The flag picks which of two panels is visible, and the panel and button together give the
    // choice: 1 and 2 from the first panel, 3 and 4 from the second.
    struct Case
    {
        bool hePai;
        const char* panel;
        const char* button;
        int choice;
    } cases[] = {{true, "HePaiPanel1", "btnCancel", 1},
                 {true, "HePaiPanel1", "btnConfirm", 2},
                 {false, "HePaiPanel2", "btnCancel", 3},
                 {false, "HePaiPanel2", "btnConfirm", 4}};
    for (const Case& c : cases) {
        auto dialog = Quillmar::GameHePaiDialog::create(this, c.hePai);
        ASSERT_NE(dialog, nullptr);
        scene->addChild(dialog);
        EXPECT_TRUE(dialog->findChildByName(c.panel)->isVisible());
        EXPECT_FALSE(dialog->findChildByName(c.hePai ? "HePaiPanel2" : "HePaiPanel1")->isVisible());
        // Both panels have buttons with the same names, so the search starts at the visible panel;
        // from the dialog itself it could find the hidden one.
        ASSERT_TRUE(app().tap(dialog->findChildByName(c.panel)->findChildByName(c.button)));
        app().runFrame();
        EXPECT_EQ(calls.back(), "hepai " + std::to_string(c.choice));
        EXPECT_EQ(dialog->getParent(), nullptr);
    }
    // The tally's two reports are still at the front, since the dialog's choices were appended
    // after them: share reports 1, return reports 0.
    EXPECT_EQ(calls.front(), "finish 1");
    EXPECT_EQ(calls[1], "finish 0");
}

} // namespace
