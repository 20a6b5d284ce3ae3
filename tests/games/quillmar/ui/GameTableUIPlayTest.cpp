// The table screen's play flow at a table of a scripted room peer: the deal, the flights with their start points,
// scales and rotations, the discard rows and groups by their layout, the operation bar, the coins of the score
// changes, expressions, the end of a round, and the resets that stop what still flies.

#include "games/quillmar/ui/GameTableUI.h"

#include "engine/AnimatedSprite.h"
#include "engine/ui/ImageView.h"
#include "games/quillmar/ui/GameResultRound.h"
#include "games/quillmar/ui/HandCardPanel.h"
#include "tests/games/quillmar/ui/TableScreenSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tablescreen;
using Quillmar::GameTableUI;
using Quillmar::HandCardPanel;
using Quillmar::PokerCard;

// The largest discard count, 38 by the last check of the discard test, so its final card has index
// 37.
constexpr int kMaxDiscard = Quillmar::kMaxDiscardCards;
// The deal test's checks rest on there being fourteen entries: fourteen flights, fourteen cards in
// the hand at 0.94 s and fourteen deal sounds. Changing the length means reworking its time table.
const Bytes kFourteen = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x05, 0x05, 0x15, 0x07, 0x17, 0x1A, 0x0A, 0x08};

// The helpers find a flight by its name among the direct children of main(). A flight that has
// landed is taken out of that list, so an empty result means that nothing of that name is in the
// air.
class TablePlay : public TableScreenTest
{
protected:
    // The deal test sets the frame interval to 0.01 s. Other tests here count frames as time, for
    // instance nine frames as 0.15 s, so the interval goes back to 1/60 s after each test.
    void TearDown() override
    {
        app().loop().setFrameInterval(1.0 / 60.0);
        TableScreenTest::TearDown();
    }

    // Returns plain pointers in child order. They don't keep the nodes alive: a test that looks at
    // a node after its flight has ended must first take a shared pointer to it.
    std::vector<engine::Node*> flying(const std::string& name) const
    {
        std::vector<engine::Node*> out;
        for (const auto& child : main()->getChildren()) {
            if (child->getName() == name) {
                out.push_back(child.get());
            }
        }
        return out;
    }
    // A wrong count is reported without stopping the test. With several matches the first is
    // returned, and with none the result is null, which is why most callers assert on it before
    // going on.
    engine::Node* one(const std::string& name) const
    {
        auto all = flying(name);
        EXPECT_EQ(all.size(), 1u) << name;
        return all.empty() ? nullptr : all[0];
    }
    // The card shown in front of a seat and the frame behind it ("" when none).
    std::string currentCard(int view) const
    {
        engine::Node* panel = table->getDiscardPanel(view);
        if (!panel->isVisible()) {
            return "";
        }
        auto* card = dynamic_cast<PokerCard*>(panel->getChildByName("imgCard"));
        auto* frame = dynamic_cast<engine::Sprite*>(panel->getChildByName("imgFrame"));
        // The result is the card's value in hex followed by the frame, such as "07 frame2" for a
        // played card or "1a frame1" for a turned-up one. A visible panel without a card gives
        // "?".
        std::string out = card ? hex(card->getValue()) : "?";
        // The frame is recognised by comparing its sprite frame with the cached frame1.png.
        // Anything else counts as frame2, so that word means "a frame, but not frame1".
        if (frame != nullptr &&
            frame->getSpriteFrame() ==
                engine::Director::getInstance()->getSpriteFrameCache()->getSpriteFrameByName("frame1.png")) {
            out += " frame1";
        } else if (frame != nullptr) {
            out += " frame2";
        }
        return out;
    }
};

// ---- The deal -----------------------------------------------------------------------------------------------------

TEST_F(TablePlay, DealFliesFourteenCardsFourHundredthsApartAndEndsAtTwentyThree)
{
    // Frames of 0.01 s, so the deal's steps fall on frames.
    app().loop().setFrameInterval(0.01);
    Quillmar::CMD_S_GameBegin begin;
    // The player is the banker here, so the arrow that marks the end of the deal is the one of
    // view 0, imgArrow0.
    begin.bBankerSeat = kMySeat;
    feed(Quillmar::ASS_GAME_BEGIN, begin);
    feed(Quillmar::ASS_SEND_CARD, dealRecord(kMySeat, kFourteen));
    // The first card leaves the wall at once, face down, fading.
    ASSERT_EQ(flying(GameTableUI::kSendCardMoving).size(), 1u);
    auto* first = dynamic_cast<PokerCard*>(one(GameTableUI::kSendCardMoving));
    ASSERT_NE(first, nullptr);
    // The drawn value is the back, 0x00, while the tag is 0x01, the same as the first entry of
    // kFourteen.
    EXPECT_EQ(first->getValue(), 0x00);
    EXPECT_EQ(first->getTag(), 0x01);
    EXPECT_EQ(first->getSize(), Quillmar::CARD_IMG_MEDIUM);
    EXPECT_EQ(first->getPosition(), node("CardBoxPanel")->getPosition());
    EXPECT_TRUE(table->getHandCardPanel()->getCards().empty());

    // Halfway between steps: k + 1 cards have left, and those older than 0.35 s have landed in the hand.
    struct Check
    {
        // Card k leaves at 0.04 * k s and lands 0.35 s later. At 0.50 s, cards 0 to 12 have left
        // (the last at 0.48 s) and cards 0 to 3 have landed (the last at 0.47 s), which gives 9
        // flying and 4 in hand. The last card leaves at 0.52 s and lands at 0.87 s, so 0.94 s
        // finds all fourteen in the hand.
        double at;
        std::size_t flyingCards, inHand;
    } checks[] = {{0.02, 1, 0}, {0.14, 4, 0}, {0.34, 9, 0},  {0.38, 9, 1},  {0.50, 9, 4},
                  {0.54, 9, 5}, {0.58, 8, 6}, {0.78, 3, 11}, {0.86, 1, 13}, {0.94, 0, 14}};
    double now = 0;
    for (const Check& c : checks) {
        // The table holds times since the deal began, but runFor takes a duration, so each step
        // runs just the difference from the previous check.
        app().runFor(c.at - now);
        now = c.at;
        EXPECT_EQ(flying(GameTableUI::kSendCardMoving).size(), c.flyingCards) << "at " << c.at;
        EXPECT_EQ(table->getHandCardPanel()->getCards().size(), c.inHand) << "at " << c.at;
    }
    // Each card landed at its deal place: ten on the bottom row, four above; the wall shows 23.
    const auto& cards = table->getHandCardPanel()->getCards();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->getPosition(), HandCardPanel::getNextSendPos(static_cast<int>(i)));
        EXPECT_EQ(cards[i]->getValue(), logic->bHandList[kMySeat][i]) << "in the order of the logic's hand list";
        // Cards can't be touched while the deal runs. They become touchable once the logic has
        // heard the end of it and the hand has been arranged, as checked below.
        EXPECT_FALSE(cards[i]->isTouchable());
    }
    EXPECT_EQ(textOf(node("txtBackCount")), "23");
    EXPECT_TRUE(node("CardBoxPanel")->isVisible());
    // 0.5 s after the last step the logic hears the end: the banker's arrow and the arranged hand.
    EXPECT_FALSE(node("imgArrow0")->isVisible());
    app().runFor(0.5);
    EXPECT_TRUE(node("imgArrow0")->isVisible());
    ASSERT_FALSE(table->getHandCardPanel()->getCards().empty());
    EXPECT_TRUE(table->getHandCardPanel()->getCards()[0]->isTouchable());
    // Fourteen deal sounds.
    int deals = 0;
    for (const std::string& e : takeEffects()) {
        // Counted by name, because the effects taken here may include sounds other than those of
        // the deal.
        deals += e == "Quillmar/Audio/takecard.mp3" ? 1 : 0;
    }
    EXPECT_EQ(deals, 14);
}

TEST_F(TablePlay, AResetStopsTheDealSoNothingOfItRunsLater)
{
    feed(Quillmar::ASS_GAME_BEGIN, Quillmar::CMD_S_GameBegin{});
    feed(Quillmar::ASS_SEND_CARD, dealRecord(kMySeat, kFourteen));
    // At 0.2 s cards are in the air but none has landed, since a flight takes 0.35 s. The hand is
    // still empty, so a card found in it later could come only from a flight that outlived the
    // reset.
    app().runFor(0.2);
    ASSERT_FALSE(flying(GameTableUI::kSendCardMoving).empty());
    table->resetTableUI(false);
    EXPECT_TRUE(flying(GameTableUI::kSendCardMoving).empty());
    EXPECT_TRUE(table->getSendCardQueue().empty());
    // Long enough for the whole deal to have finished, had it gone on: the last card would land at
    // 0.87 s, and the logic would hear the end well before 2 s.
    app().runFor(2.0);
    EXPECT_TRUE(table->getHandCardPanel()->getCards().empty()) << "no flight of the old deal lands";
    EXPECT_FALSE(node("imgArrow0")->isVisible()) << "the old deal's end never reaches the logic";
}

// ---- Flights of single cards --------------------------------------------------------------------------------------

TEST_F(TablePlay, PlayedCardsStartAtTheSeatAndTurnedUpCardsAtTheWall)
{
    startRound(kFourteen);
    // The player's own card starts where it was released.
    table->getHandCardPanel()->setCanOutCard(true);
    // The hand panel's permission and the logic's operation state are both set by hand, in place
    // of a turn given by a server message, so that the drag counts as playing a card.
    logic->bOperateState = Quillmar::GameTableLogic::kOperateOutCard;
    PokerCard* card = table->getHandCardPanel()->getCards().front();
    const engine::Vec2 release(700, 520);
    app().drag(engine::HeadlessApp::centreOf(card), release);
    // The drop point is kept in main()'s coordinates, the space in which flights are placed. The
    // case for view 0 relies on it: its flight must start at 700, 520, where the card was
    // released, while the other views have fixed start points.
    EXPECT_EQ(table->getDropPoint(), main()->convertToNodeSpace(release));

    struct Case
    {
        int view;
        // Views 0 and 2 turn their flying cards by 90 degrees, views 1 and 3 leave them upright.
        // The turned-up card follows the same rule.
        float x, y, rotation;
    } cases[] = {{0, 700, 520, 90}, {1, 200, 450, 0}, {2, 640, 620, 90}, {3, 1080, 480, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("view " + std::to_string(c.view));
        table->onUserOutCardRltCallback(static_cast<std::uint8_t>(c.view), 0x07);
        // A flight's name ends in its view seat, so flights of different seats can be told apart.
        engine::Node* f = one(GameTableUI::kUserOutCard + std::to_string(c.view));
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->getPositionX(), c.x);
        EXPECT_FLOAT_EQ(f->getPositionY(), c.y);
        EXPECT_FLOAT_EQ(f->getScale(), 0);
        EXPECT_FLOAT_EQ(f->getRotation(), c.rotation);
        EXPECT_EQ(dynamic_cast<PokerCard*>(f)->getSize(), Quillmar::CARD_IMG_LARGE);
        // At 0.1 s the card is still in flight and has grown from nothing. After 0.25 s in all it
        // has been removed, and the card in front of the seat has taken its place.
        app().runFor(0.1);
        EXPECT_GT(f->getScale(), 0.2f);
        app().runFor(0.15);
        EXPECT_TRUE(flying(GameTableUI::kUserOutCard + std::to_string(c.view)).empty());
        // A played card gets the second frame. Cards turned up from the wall or shown by the
        // banker get frame1, so the frame tells where the current card came from.
        EXPECT_EQ(currentCard(c.view), "07 frame2");

        table->onShowSendOneCardCallback(static_cast<std::uint8_t>(c.view), 0x1A, true);
        engine::Node* t = one(GameTableUI::kSendOneCard + std::to_string(c.view));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getPosition(), node("CardBoxPanel")->getPosition());
        EXPECT_FLOAT_EQ(t->getScale(), 0.4f);
        EXPECT_FLOAT_EQ(t->getRotation(), c.rotation);
        app().runFor(0.25);
        EXPECT_EQ(currentCard(c.view), "1a frame1");

        // Face down: the back flies and stays.
        table->onShowSendOneCardCallback(static_cast<std::uint8_t>(c.view), 0x1A, false);
        EXPECT_EQ(dynamic_cast<PokerCard*>(one(GameTableUI::kSendOneCard + std::to_string(c.view)))->getValue(), 0);
        app().runFor(0.25);
        EXPECT_EQ(currentCard(c.view), "00 frame1");

        // The banker shows a card: from the seat to the wall, then shown in front of the seat.
        table->onNTShowCardCallback(static_cast<std::uint8_t>(c.view), 0x03);
        engine::Node* s = one(GameTableUI::kNTShowCard + std::to_string(c.view));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getPosition(), table->getDiscardPanel(c.view)->getPosition());
        EXPECT_FLOAT_EQ(s->getScale(), 0.4f);
        app().runFor(0.1);
        // The distances on both axes are added up because the wall may lie mostly along one of
        // them, depending on the seat.
        EXPECT_GT(std::abs(s->getPositionX() - table->getDiscardPanel(c.view)->getPositionX()) +
                      std::abs(s->getPositionY() - table->getDiscardPanel(c.view)->getPositionY()),
                  1.0f)
            << "it moves towards the wall";
        app().runFor(0.15);
        EXPECT_EQ(currentCard(c.view), "03 frame1");
    }
}

// The flight starts at the current card and goes 130 units towards the seat's own edge: down for
// view 0, left for view 1, up for view 2 and right for view 3.
TEST_F(TablePlay, TheShownCardGoesIntoTheBankersHand)
{
    struct Case
    {
        int view;
        float dx, dy, rotation;
    } cases[] = {{0, 0, -130, 90}, {1, -130, 0, 0}, {2, 0, 130, 90}, {3, 130, 0, 0}};
    for (const Case& c : cases) {
        table->onNTShowCardOverCallback(static_cast<std::uint8_t>(c.view), 0x04);
        engine::Node* f = one(GameTableUI::kNTShowCardOver + std::to_string(c.view));
        ASSERT_NE(f, nullptr);
        // Keeps the node alive after the screen has removed it, so that its parent can still be
        // asked for below.
        const engine::Ptr<engine::Node> hold = f->shared_from_this();
        const engine::Vec2 start = table->getDiscardPanel(c.view)->getPosition();
        EXPECT_EQ(f->getPosition(), start);
        EXPECT_FLOAT_EQ(f->getRotation(), c.rotation);
        app().runFrames(9); // 0.15 s of 0.2: three quarters of the way, scale 1 -> 0.4
        // For view 0 that is 0.75 * -130 = -97.5 in y. The scale has lost three quarters of 0.6 by
        // then: 1 - 0.45 = 0.55.
        EXPECT_NEAR(f->getPositionX(), start.x + 0.75f * c.dx, 0.5f) << c.view;
        EXPECT_NEAR(f->getPositionY(), start.y + 0.75f * c.dy, 0.5f) << c.view;
        EXPECT_NEAR(f->getScale(), 0.55f, 0.01f);
        // Thirteen frames are about 0.217 s, just past the end of the 0.2 s flight.
        app().runFrames(4);
        EXPECT_EQ(hold->getParent(), nullptr) << "removed when it arrives";
    }
    // A card that is no real card is not shown in front of a seat without animation.
    table->onShowGetOrOutCardCallback(1, 0x00, true);
    EXPECT_FALSE(table->getDiscardPanel(1)->isVisible());
    table->onShowGetOrOutCardCallback(1, 0x12, false);
    EXPECT_TRUE(table->getDiscardPanel(1)->isVisible());
    table->onClearUserDiscardCardCallback(1);
    EXPECT_FALSE(table->getDiscardPanel(1)->isVisible());
    // Clearing does more than hide the panel: the card and its frame are removed too, so nothing
    // old reappears when the panel is next shown.
    EXPECT_EQ(table->getDiscardPanel(1)->getChildrenCount(), 0u);
}

// ---- Discard rows and groups --------------------------------------------------------------------------------------

TEST_F(TablePlay, DiscardRowsFiveToALineBySeat)
{
    // Views 0 and 2 fill a line along x and stack lines along y; views 1 and 3 fill along y and
    // stack along x. The steps are 41 in x and 38 in y, from 20, 19. Card 5 starts the second
    // line: 20, 57 for view 0 but 61, 19 for view 1. Card 12 is the third card of the third line,
    // which gives 102, 95 either way.
    struct Case
    {
        int view;
        int index;
        float x, y; // W, H = the panel's size: written as offsets from the far edges below
        // The corner where a row begins differs by seat: view 0 bottom left, view 1 top left, view
        // 2 top right, view 3 bottom right. Offsets from a far edge are subtracted from the
        // panel's size.
        bool fromRight, fromTop;
    } cases[] = {
        {0, 0, 20, 19, false, false},   {0, 4, 184, 19, false, false}, {0, 5, 20, 57, false, false},
        {0, 12, 102, 95, false, false}, {1, 0, 20, 19, false, true},   {1, 4, 20, 171, false, true},
        {1, 5, 61, 19, false, true},    {1, 12, 102, 95, false, true}, {2, 0, 20, 19, true, true},
        {2, 4, 184, 19, true, true},    {2, 12, 102, 95, true, true},  {3, 0, 20, 19, true, false},
        {3, 4, 20, 171, true, false},   {3, 12, 102, 95, true, false},
    };
    std::uint8_t row[kMaxDiscard];
    for (int i = 0; i < kMaxDiscard; ++i) {
        // Values run from 0x01 to 0x0A and then repeat, so neighbouring cards always differ and a
        // card in its neighbour's place fails the value check.
        row[i] = static_cast<std::uint8_t>(0x01 + i % 10);
    }
    for (int view = 0; view < 4; ++view) {
        // Thirteen cards make index 12, the highest in the cases, the last one drawn.
        table->onDrawOutCardListCallback(static_cast<std::uint8_t>(view), row, 13);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("view " + std::to_string(c.view) + " card " + std::to_string(c.index));
        engine::Node* panel = table->getOutPanel(c.view);
        const engine::Size size = panel->getContentSize();
        const engine::Vec2 expected(c.fromRight ? size.width - c.x : c.x, c.fromTop ? size.height - c.y : c.y);
        EXPECT_EQ(table->outCardPlace(c.view, c.index), expected);
        bool found = false;
        for (PokerCard* card : cardsOf(panel)) {
            // Cards are looked up by their place, so the test doesn't depend on the order in which
            // the panel holds its children.
            if (card->getPosition() == expected) {
                found = true;
                EXPECT_EQ(card->getValue(), row[c.index]);
                EXPECT_EQ(card->getSize(), Quillmar::CARD_IMG_SMALL);
            }
        }
        EXPECT_TRUE(found);
    }
    // Drawn again with fewer: the row holds exactly those; none empties it.
    table->onDrawOutCardListCallback(2, row, 3);
    EXPECT_EQ(cardsOf(table->getOutPanel(2)).size(), 3u);
    table->onDrawOutCardListCallback(2, row, 0);
    EXPECT_TRUE(cardsOf(table->getOutPanel(2)).empty());
    // A whole row of 38 fits its lines: the last card of view 0 on line 8.
    table->onDrawOutCardListCallback(0, row, kMaxDiscard);
    EXPECT_EQ(cardsOf(table->getOutPanel(0)).size(), static_cast<std::size_t>(kMaxDiscard));
    // Index 37 is 7 * 5 + 2: the third card of the eighth line, at x = 20 + 82 = 102 and y = 19 +
    // 266 = 285.
    EXPECT_EQ(table->outCardPlace(0, 37), engine::Vec2(20 + 41 * 2, 19 + 38 * 7));
}

TEST_F(TablePlay, GroupsByTheirLayoutWithTheTakenCardTinted)
{
    Quillmar::ShowGroups groups;
    // 0xFF marks an empty slot. It can't be zero, because 0x00 is a card lying face down and is
    // drawn.
    std::memset(groups, 0xFF, sizeof groups);
    Quillmar::ShowGroupTypes types{};
    const std::uint8_t chi[4] = {0x02, 0x07, 0x0A, 0xFF};
    const std::uint8_t ti[4] = {0x00, 0x00, 0x00, 0x15};
    std::memcpy(groups[0], chi, 4);
    std::memcpy(groups[1], ti, 4);
    types[0] = Quillmar::OPERATE_CHI;
    types[1] = Quillmar::OPERATE_TI;
    for (int view = 0; view < 4; ++view) {
        SCOPED_TRACE("view " + std::to_string(view));
        engine::Node* panel = table->getShowPanel(view);
        const float width = panel->getContentSize().width;
        // Drawn twice: one set of cards.
        table->onDrawShowCardListCallback(static_cast<std::uint8_t>(view), groups, 2, types);
        table->onDrawShowCardListCallback(static_cast<std::uint8_t>(view), groups, 2, types);
        const auto cards = cardsOf(panel);
        // Three cards of the chi and four of the ti, whose face-down cards count as well. A second
        // drawing that didn't replace the first would give fourteen.
        ASSERT_EQ(cards.size(), 7u);
        // The panel's tag holds the number of groups drawn. The flight test below uses it to find
        // the next free place in the row.
        EXPECT_EQ(panel->getTag(), 2);
        std::map<std::pair<float, float>, PokerCard*> at;
        for (PokerCard* card : cards) {
            at[{card->getPositionX(), card->getPositionY()}] = card;
        }
        // Views 1 and 2 add groups from the left edge rightwards, views 0 and 3 from the right
        // edge leftwards, 41 apart. Cards within a group always go upwards from 19 in steps of 38.
        const bool fromLeft = view == 1 || view == 2;
        for (int g = 0; g < 2; ++g) {
            const float x = fromLeft ? 20.0f + 41.0f * g : width - 20.0f - 41.0f * g;
            EXPECT_FLOAT_EQ(table->showGroupX(view, g), x);
            for (int j = 0; j < 4; ++j) {
                auto it = at.find({x, 19.0f + 38.0f * j});
                EXPECT_EQ(it != at.end(), groups[g][j] != 0xFF) << "group " << g << " row " << j;
                if (it != at.end()) {
                    EXPECT_EQ(it->second->getValue(), groups[g][j]);
                    // In a chi the card in the third slot, here 0x0A, is drawn grey. The ti has no
                    // tinted card.
                    const bool tinted = g == 0 && j == 2;
                    EXPECT_EQ(it->second->getColor().r, tinted ? 170 : 255);
                }
            }
        }
    }
    // No groups draws nothing: the panel keeps what it shows.
    table->onDrawShowCardListCallback(0, groups, 0, types);
    // This differs from the discard row, where a count of zero empties the panel.
    EXPECT_EQ(cardsOf(table->getShowPanel(0)).size(), 7u);
}

TEST_F(TablePlay, NewGroupsFlyFromTheCurrentCardToTheirPlaceAndRedrawTheRow)
{
    startRound(kFourteen);
    const std::uint8_t groups[2][4] = {{0x06, 0x06, 0x06, 0xFF}, {0x16, 0x16, 0x16, 0x16}};
    struct Case
    {
        int view;
        // The two columns stand one column width, 75, apart. View 3 puts the second to the left of
        // the first, the other views to the right: -38 and 37 for view 0, 13 and -62 for view 3.
        float firstDx, secondDx; // from the current card's x
    } cases[] = {{0, -75 + 37, 37}, {1, -13, 62}, {2, -75 + 37, 37}, {3, 13, -62}};
    for (const Case& c : cases) {
        SCOPED_TRACE("view " + std::to_string(c.view));
        // The reverse of viewOf: with the player in logic seat 2, view 3 is (3 + 2) % 4 = logic
        // seat 1.
        const auto logicSeat = static_cast<std::uint8_t>((c.view + kMySeat) % 4);
        table->onShowShowCardActionCallback(logicSeat, static_cast<std::uint8_t>(c.view), groups, 2);
        const auto columns = flying(GameTableUI::kShowCardAction + std::to_string(c.view));
        ASSERT_EQ(columns.size(), 2u);
        const engine::Vec2 discard = table->getDiscardPanel(c.view)->getPosition();
        EXPECT_FLOAT_EQ(columns[0]->getPositionX(), discard.x + c.firstDx);
        EXPECT_FLOAT_EQ(columns[1]->getPositionX(), discard.x + c.secondDx);
        EXPECT_FLOAT_EQ(columns[0]->getPositionY(), discard.y);
        EXPECT_EQ(columns[0]->getContentSize(), engine::Size(75, 332));
        const auto cards = cardsOf(columns[1]);
        ASSERT_EQ(cards.size(), 4u);
        for (PokerCard* card : cards) {
            EXPECT_FLOAT_EQ(card->getPositionX(), 37);
            EXPECT_EQ(card->getSize(), Quillmar::CARD_IMG_MEDIUM);
        }
        EXPECT_EQ(cardsOf(columns[0]).size(), 3u) << "an empty slot is skipped";
        const engine::Ptr<engine::Node> second = columns[1]->shared_from_this();
        const engine::Vec2 start = second->getPosition();
        const engine::Node* row = table->getShowPanel(c.view);
        // The target is worked out before the flight runs, because it uses the row's current tag.
        // The tag is the number of groups already there, so the first new group takes that index
        // and the second, followed here, the one after it.
        const engine::Vec2 target =
            row->getPosition() + engine::Vec2(table->showGroupX(c.view, row->getTag() + 1), 75.5f);
        app().runFrames(21); // 0.35 s of 0.7: halfway, scale 1 -> 0.5
        EXPECT_NEAR(second->getPositionX(), (start.x + target.x) / 2, 0.5f);
        EXPECT_NEAR(second->getPositionY(), (start.y + target.y) / 2, 0.5f);
        EXPECT_NEAR(second->getScale(), 0.75f, 0.01f);
        // Forty-three frames are about 0.717 s, just past the 0.7 s flight. The shared pointer
        // taken above lets the removed column still be asked for its parent.
        app().runFrames(22);
        EXPECT_EQ(second->getParent(), nullptr);
        EXPECT_TRUE(flying(GameTableUI::kShowCardAction + std::to_string(c.view)).empty());
    }
}

// ---- The operation bar, chi lists, animations ---------------------------------------------------------------------

TEST_F(TablePlay, OperationBarEnablesItsButtonsByTheOffer)
{
    struct Case
    {
        bool chi, peng, hu;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        table->onShowOperateBtnCallback(c.chi, c.peng, c.hu);
        // Any offer also enables passing, btnGuo. With no offer the whole bar is hidden and its
        // buttons are disabled.
        const bool any = c.chi || c.peng || c.hu;
        EXPECT_EQ(node("OperatePanel")->isVisible(), any);
        EXPECT_EQ(static_cast<engine::ui::Button*>(node("btnChi"))->isEnabled(), c.chi);
        EXPECT_EQ(static_cast<engine::ui::Button*>(node("btnPeng"))->isEnabled(), c.peng);
        EXPECT_EQ(static_cast<engine::ui::Button*>(node("btnHu"))->isEnabled(), c.hu);
        EXPECT_EQ(static_cast<engine::ui::Button*>(node("btnGuo"))->isEnabled(), any);
    }
    // The tags of chi, peng and hu are the same numbers as the operation types that the animation
    // test below passes for them, so button and operation have to stay in step.
    EXPECT_EQ(node("btnGuo")->getTag(), 1);
    EXPECT_EQ(node("btnChi")->getTag(), 2);
    EXPECT_EQ(node("btnPeng")->getTag(), 3);
    EXPECT_EQ(node("btnHu")->getTag(), 4);
}

TEST_F(TablePlay, OperationAnimationsByType)
{
    struct Case
    {
        // Plain numbers, cast to the enum at the call. Types 102 and 106 share one animation. The
        // types without an animation come last, so they must hide a node that an earlier case left
        // visible.
        std::int32_t type;
        const char* animation; // empty: the node is hidden
    } cases[] = {{2, "chi"},      {3, "peng"},       {4, "hu"}, {102, "sao"}, {106, "sao"}, {103, "pao"},
                 {104, "tilong"}, {-100, "dianpao"}, {100, ""}, {101, ""},    {1, ""}};
    for (const Case& c : cases) {
        table->onShowOperateAnimateCallback(1, static_cast<Quillmar::tagOperateTypeEnum>(c.type));
        engine::Node* holder = node("OperateAnimate1");
        EXPECT_EQ(holder->isVisible(), *c.animation != '\0') << c.type;
        if (*c.animation != '\0') {
            auto* anim = dynamic_cast<engine::AnimatedSprite*>(holder->getChildByName(GameTableUI::kArmatureName));
            ASSERT_NE(anim, nullptr);
            EXPECT_EQ(anim->getCurrentAnimation(), c.animation);
            EXPECT_TRUE(anim->isPlaying());
        }
    }
    // The word fades out and the node goes.
    table->onShowOperateAnimateCallback(1, Quillmar::OPERATE_PENG);
    app().runFor(2.0);
    EXPECT_FALSE(node("OperateAnimate1")->isVisible());

    table->onShowBaoJingAnimateCallback(3, true);
    auto* bao =
        dynamic_cast<engine::AnimatedSprite*>(node("BaoJingAnimate3")->getChildByName(GameTableUI::kArmatureName));
    ASSERT_NE(bao, nullptr);
    EXPECT_EQ(bao->getCurrentAnimation(), "baojing");
    // The operation word above is gone within 2 s, so an animation still playing after 3 s shows
    // that this one repeats until it is switched off.
    app().runFor(3.0);
    EXPECT_TRUE(bao->isPlaying()) << "bao-jing loops";
    table->onShowBaoJingAnimateCallback(3, false);
    EXPECT_FALSE(node("BaoJingAnimate3")->isVisible());
    // The sprite is still looked at through the earlier pointer: switching the warning off hides
    // its holder and stops the sprite but doesn't destroy it.
    EXPECT_FALSE(bao->isPlaying());

    // One call switches the line to drag across, the hint animation and the hand panel's
    // permission to play a card.
    table->onSetSelfCanOutCardCallback(true);
    EXPECT_TRUE(node("OutLinePanel")->isVisible());
    EXPECT_TRUE(node("OutCardAnimate")->isVisible());
    EXPECT_TRUE(table->getHandCardPanel()->getCanOutCard());
    table->onSetSelfCanOutCardCallback(false);
    EXPECT_FALSE(node("OutLinePanel")->isVisible());
    EXPECT_FALSE(table->getHandCardPanel()->getCanOutCard());
}

// ---- Score changes and coins --------------------------------------------------------------------------------------

struct CoinCase
{
    const char* name;
    std::int64_t deltas[4];                     // by logic seat
    std::multiset<std::pair<int, int>> flights; // (from view, to view), five coins each
};

// Runs the coin test once for each CoinCase. Deriving from TablePlay gives it the flight helpers.
class TableCoins : public TablePlay, public ::testing::WithParamInterface<CoinCase>
{};

// Changes are listed by logic seat, flights by view seat. In OneGainerOneLoser logic seat 2 loses
// 8 and logic seat 1 gains it, so the coins go from view 0 to view 3. With two gainers and two
// losers each loser pays one gainer, in seat order: logic 1 pays 0 and logic 3 pays 2.
TEST_P(TableCoins, FlyFromLosersToGainersBySplit)
{
    const CoinCase& c = GetParam();
    std::uint8_t views[4];
    std::int64_t totals[4];
    for (int i = 0; i < 4; ++i) {
        views[i] = static_cast<std::uint8_t>(viewOf(i));
        // The base of 100 keeps a total from looking like its change, so a seat that showed the
        // change instead of the total would fail the last check.
        totals[i] = 100 + c.deltas[i];
    }
    // Drops the sounds noted so far, so that the count at the end covers this score change alone.
    takeEffects();
    table->onShowSystemRltScoreCallback(views, c.deltas, totals);
    std::vector<engine::Ptr<engine::Node>> coins;
    for (engine::Node* coin : flying(GameTableUI::kCoinFly)) {
        // Shared pointers keep the coins readable whatever the screen does with them in the
        // meantime.
        coins.push_back(coin->shared_from_this());
    }
    ASSERT_EQ(coins.size(), 5 * c.flights.size());
    // Where each coin starts: a seat panel's position.
    auto seatAt = [&](const engine::Vec2& p) {
        for (int view = 0; view < 4; ++view) {
            if (table->getUserPanel(view)->getPosition().distance(p) < 1.0f) {
                return view;
            }
        }
        return -1;
    };
    std::vector<int> from;
    for (const auto& coin : coins) {
        EXPECT_FALSE(coin->isVisible()) << "each coin waits for its turn";
        // The start seat has to be read now, since the coins leave it during the frames that
        // follow.
        from.push_back(seatAt(coin->getPosition()));
    }
    // Shown one after another, 0.05 s apart; at 0.3 s every coin is on its way and none has landed (0.4 s at least).
    app().runFor(0.25);
    for (const auto& coin : coins) {
        EXPECT_TRUE(coin->isVisible());
    }
    app().runFor(0.05);
    std::multiset<std::pair<int, int>> seen;
    for (std::size_t k = 0; k < coins.size(); ++k) {
        ASSERT_NE(coins[k]->getParent(), nullptr);
        // The coin lies on the straight line from its seat to the panel it flies to.
        const engine::Vec2 a = table->getUserPanel(from[k])->getPosition();
        const engine::Vec2 p = coins[k]->getPosition();
        // A coin still near its start would have no clear direction to judge by.
        ASSERT_GT(p.distance(a), 5.0f);
        int best = -1;
        float bestError = 1e9f;
        for (int view = 0; view < 4; ++view) {
            if (view == from[k]) {
                continue;
            }
            const engine::Vec2 b = table->getUserPanel(view)->getPosition();
            // The cross product divided by the length of a to b is the coin's distance from that
            // line. A panel behind the coin's start could lie on the same line, so the dot product
            // must also be positive. The nearest line that passes both tests names the
            // destination.
            const float error = std::abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / b.distance(a);
            const bool ahead = (p - a).x * (b - a).x + (p - a).y * (b - a).y > 0;
            if (ahead && error < bestError) {
                bestError = error;
                best = view;
            }
        }
        EXPECT_LT(bestError, 1.0f);
        seen.insert({from[k], best});
    }
    std::multiset<std::pair<int, int>> expected;
    for (const auto& f : c.flights) {
        for (int k = 0; k < 5; ++k) {
            // Each flight stands for five coins, so its pair is entered five times. Comparing
            // multisets checks the number of coins per pair without depending on their order.
            expected.insert(f);
        }
    }
    EXPECT_EQ(seen, expected);
    // This brings the clock to 0.75 s, past the latest landing at 0.2 + 0.5 = 0.7 s.
    app().runFor(0.45); // the last coin leaves at 0.2 s and flies at most 0.5 s
    EXPECT_TRUE(flying(GameTableUI::kCoinFly).empty()) << "coins are removed when they land";
    const auto effects = takeEffects();
    // One sound covers the whole score change, however many coins fly, and there is none when no
    // coin flies.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "Quillmar/Audio/chips_to_table.mp3"),
              c.flights.empty() ? 0 : 1);
    // The floating changes, coloured by gain or loss, fade after 1.5 s; the totals stay.
    for (int i = 0; i < 4; ++i) {
        const int view = viewOf(i);
        // This txtWinScore belongs to the seat's panel and holds the running total. The floating
        // change is a separate node with the view in its name, such as txtWinScore0. In
        // OneGainerThreeLosers logic seat 0 ends with 130胡.
        EXPECT_EQ(textOf(seatNode(view, "txtWinScore")), std::to_string(totals[i]) + "胡");
    }
}

// View seats at this table: logic 0 -> 2, 1 -> 3, 2 -> 0, 3 -> 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCoins,
    ::testing::Values(CoinCase{"OneGainerThreeLosers", {30, -10, -10, -10}, {{3, 2}, {0, 2}, {1, 2}}},
                      CoinCase{"TwoGainersOneLoser", {10, 10, -20, 0}, {{0, 2}, {0, 3}}},
                      CoinCase{"TwoAndTwo", {10, -10, 10, -10}, {{3, 2}, {1, 0}}},
                      CoinCase{"ThreeGainersOneLoser", {5, 5, 5, -15}, {{1, 2}, {1, 3}, {1, 0}}},
                      CoinCase{"OneGainerOneLoser", {0, 8, -8, 0}, {{0, 3}}}, CoinCase{"NoChange", {0, 0, 0, 0}, {}}),
    [](const ::testing::TestParamInfo<CoinCase>& p) { return std::string(p.param.name); });

// The entries are matched by index: the second gains 12 and sits at view 3, the third loses 12 and
// sits at view 0. A gain is written without a plus sign, so the colour is what sets it apart.
TEST_F(TablePlay, FloatingScoreChangeColouredThenFaded)
{
    std::uint8_t views[4] = {2, 3, 0, 1};
    std::int64_t deltas[4] = {0, 12, -12, 0};
    std::int64_t totals[4] = {0, 12, -12, 0};
    table->onShowSystemRltScoreCallback(views, deltas, totals);
    auto* gain = dynamic_cast<engine::ui::Text*>(node("txtWinScore3"));
    auto* loss = dynamic_cast<engine::ui::Text*>(node("txtWinScore0"));
    ASSERT_TRUE(gain && loss);
    EXPECT_TRUE(gain->isVisible());
    EXPECT_EQ(gain->getString(), "12胡");
    EXPECT_EQ(gain->getColor(), (engine::Color3B{250, 170, 90}));
    EXPECT_EQ(loss->getString(), "-12胡");
    EXPECT_EQ(loss->getColor(), (engine::Color3B{255, 90, 90}));
    EXPECT_FALSE(node("txtWinScore2")->isVisible()) << "no change, no text";
    app().runFor(1.4);
    // Still fully opaque just before the fade begins at 1.5 s. By 2.6 s the fade is over and the
    // text is hidden.
    EXPECT_EQ(gain->getOpacity(), 255);
    app().runFor(1.2);
    EXPECT_FALSE(gain->isVisible());
}

// ---- Expressions and chat -----------------------------------------------------------------------------------------

TEST_F(TablePlay, ExpressionsBounceFourTimesAndPhrasesShowForFourSeconds)
{
    engine::Node* express = seatNode(1, "imgExpress");
    // The bounce moves the node itself, so its place is remembered to check that it comes back
    // exactly. Otherwise each expression would start from a shifted position.
    const engine::Vec2 home = express->getPosition();
    table->onShowUserExpressActionCallback(1, 0);
    EXPECT_FALSE(express->isVisible()) << "a phrase chat (0) shows no picture";
    table->onShowUserExpressActionCallback(1, 99);
    EXPECT_FALSE(express->isVisible());
    // Valid picture codes run from 100 to 130, so 99 and 131 test both edges. The picture's number
    // is the code minus 99: 100 shows express1 and 130 shows express31.
    table->onShowUserExpressActionCallback(1, 131);
    EXPECT_FALSE(express->isVisible());
    table->onShowUserExpressActionCallback(1, 100);
    ASSERT_TRUE(express->isVisible());
    EXPECT_EQ(static_cast<engine::ui::ImageView*>(express)->getImageName(), "Games/Quillmar/Express/express1.png");
    // A bounce takes 0.5 s, so at 0.25 s the picture is at its highest, 10 above home. Four
    // bounces end at 2.0 s: it is still visible at 1.75 s and gone at 2.05 s.
    app().runFor(0.25);
    EXPECT_NEAR(express->getPositionY(), home.y + 10, 1);
    app().runFor(1.5);
    EXPECT_TRUE(express->isVisible());
    app().runFor(0.3);
    EXPECT_FALSE(express->isVisible());
    EXPECT_EQ(express->getPosition(), home);
    table->onShowUserExpressActionCallback(1, 130);
    EXPECT_EQ(static_cast<engine::ui::ImageView*>(express)->getImageName(), "Games/Quillmar/Express/express31.png");

    engine::Node* bubble = seatNode(2, "ChatStrPanel");
    table->onChatCallback(2, "hello");
    // Ordinary text, a code with two digits and a code without a number are all ignored, and the
    // bubble stays hidden.
    table->onChatCallback(2, "Chat_10");
    table->onChatCallback(2, "Chat_");
    EXPECT_FALSE(bubble->isVisible()) << "only the phrase codes are shown";
    table->onChatCallback(2, "Chat_7");
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(textOf(seatNode(2, "Text_Str_Say")), "不要走，决战到天亮。");
    // The speaker's panel is raised above the others so that they can't cover the bubble.
    EXPECT_EQ(table->getUserPanel(2)->getLocalZOrder(), 10000);
    app().runFor(0.5);
    EXPECT_EQ(bubble->getOpacity(), 255);
    // The checks fall at 0.5, 3.4 and 4.05 s: opaque at the first two and faded out by the third.
    // The opacity is checked because that is what the fade changes.
    app().runFor(2.9);
    EXPECT_EQ(bubble->getOpacity(), 255);
    app().runFor(0.65);
    EXPECT_EQ(bubble->getOpacity(), 0);
}

// ---- The end of a round -------------------------------------------------------------------------------------------

TEST_F(TablePlay, ARoundWithAWinnerShowsTheScoresAfterThreeSecondsAndTheResultAfterSix)
{
    startRound(kFourteen);
    takeEffects();
    Quillmar::CMD_S_RoundEnd end;
    end.bWinSeat = kMySeat;
    end.bProvideSeat = 0;
    end.bZiMo = 0;
    end.bHuCard = 0x07;
    end.iHuType = Quillmar::HU_PAO;
    // The scores add up to zero. The 9 is the player's and appears as 9胡 at view 0 once the scores
    // are shown.
    setScores(end, -6, 0, 9, -3);
    feed(Quillmar::ASS_ROUND_END, end);
    auto* result = dynamic_cast<Quillmar::GameResultRound*>(table->getChildByName(Quillmar::GameResultRound::kName));
    // The result dialog is already among the table's children when the round ends, but stays
    // hidden until its turn comes, so its presence alone doesn't mean that the player sees it.
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->isVisible());
    EXPECT_EQ(result->getTag(), 1) << "the player won";
    EXPECT_TRUE(node("OperateAnimate0")->isVisible()) << "hu over the winner";
    EXPECT_TRUE(node("OperateAnimate2")->isVisible()) << "dianpao over the seat that gave the card";
    auto effects = takeEffects();
    // The whole list is compared: the win is announced by one sound, although two animations
    // start, and the result's own sound hasn't played yet.
    EXPECT_EQ(effects, std::vector<std::string>{"Quillmar/Audio/Boy/PTH/paohu.mp3"});
    // The clock stands at 2.9 s, then 3.1 s, then 6.1 s, so the scores are checked on both sides
    // of their 3 s mark before the result is checked past its 6 s.
    app().runFor(2.9);
    EXPECT_FALSE(node("txtWinScore0")->isVisible());
    app().runFor(0.2);
    EXPECT_TRUE(node("txtWinScore0")->isVisible());
    EXPECT_EQ(textOf(node("txtWinScore0")), "9胡");
    EXPECT_FALSE(result->isVisible());
    app().runFor(3.0);
    EXPECT_TRUE(result->isVisible());
    effects = takeEffects();
    // Searched for rather than compared as a list, since the score change in between brings sounds
    // of its own.
    EXPECT_NE(std::find(effects.begin(), effects.end(), "Quillmar/Audio/win.mp3"), effects.end());
    // The rows carry the users and the result.
    EXPECT_EQ(textOf(result->getRow(kMySeat)->findChildByName("txtNickName")), "nick1001");
    EXPECT_TRUE(result->getRow(kMySeat)->findChildByName("imgHuBack")->isVisible());
}

TEST_F(TablePlay, ARoundWithoutAWinnerShowsTheResultAtOnce)
{
    startRound(kFourteen, 1);
    takeEffects();
    Quillmar::CMD_S_RoundEnd end;
    // Seats run from 0 to 3, so 4 stands for no winner.
    end.bWinSeat = 4;
    feed(Quillmar::ASS_ROUND_END, end);
    auto* result = table->getChildByName(Quillmar::GameResultRound::kName);
    ASSERT_NE(result, nullptr);
    // No frame has run since the message, so the dialog must have been made visible while the
    // message was being handled.
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(takeEffects(), std::vector<std::string>{"Quillmar/Audio/huangzhuang.mp3"});
    // Closing it in an ordinary room: the ready button.
    ASSERT_TRUE(app().tap(result->findChildByName("btnConfirm")));
    app().runFrame();
    // The dialog is looked up again by name, because the earlier pointer may no longer be valid
    // once it has been closed.
    EXPECT_EQ(table->getChildByName(Quillmar::GameResultRound::kName), nullptr);
    EXPECT_TRUE(node("btnGameReady")->isVisible());
}

} // namespace
