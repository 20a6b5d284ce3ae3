/*
 * Shows a ranking page that requests its data while it is being built and slides in and out by
 * moving its parent. init() builds the table and sends the request; onAnswer() fills rows_ and
 * ownPosition_, has the player's own row drawn into cellTemplate_ and then reloads the table,
 * which calls back here for cell counts, sizes and contents. List cells are clones of
 * cellTemplate_ in its filled state, so tableCellAtIndex() has to undo what showOwnRow() put
 * there.
 */
#include "lobby/GameRankingList.h"

#include "base/QMLog.h"
#include "common/ui/CirCularNode.h"
#include "common/ui/QMUiColors.h"
#include "common/ui/QMUiSound.h"
#include "common/util/QMConverCode.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/ServiceText.h"
#include "network/QMSocketMessage.h"
#include "platform/QMPlatformLogic.h"

#include <cstring>

namespace QM {

namespace S = ServiceMsg;

namespace {

constexpr float kSlideSeconds = 0.3f;
constexpr int kRows = 20;

void setText(engine::Node* parent, const char* name, const std::string& text)
{
    if (auto* t = parent->findChildByName<engine::ui::Text>(name)) {
        t->setString(text);
    }
}

// The medal picture of a 1-based position, or none.
const char* medalOf(int position)
{
    switch (position) {
    case 1:
        return GameRankingList::kGold;
    case 2:
        return GameRankingList::kSilver;
    case 3:
        return GameRankingList::kCopper;
    default:
        return nullptr;
    }
}

// Sets picture and visibility on both paths, because a list row is a clone of the player's row and
// inherits its medal. With the player in position 2, the clone for position 4 starts out with the
// silver medal showing and must have it hidden.
void showMedal(engine::Node* row, int position)
{
    auto* medal = row->findChildByName<engine::ui::ImageView>("Image_Oder");
    if (medal == nullptr) {
        return;
    }
    if (const char* picture = medalOf(position)) {
        medal->loadTexture(picture);
        medal->setVisible(true);
    } else {
        medal->loadTexture(GameRankingList::kBlossom);
        medal->setVisible(false);
    }
}

} // namespace

engine::Ptr<GameRankingList> GameRankingList::create()
{
    // Shared ownership from the start is needed because openRank() and closeRanking() call
    // shared_from_this() and weak_from_this(). A failed init() drops the layer and the caller gets
    // null.
    auto layer = std::make_shared<GameRankingList>();
    return layer->init() ? layer : nullptr;
}

GameRankingList::~GameRankingList()
{
    // The registered handler captures a raw this, so it must be gone before the object is.
    // selector_ is still false when init() failed before sending, and then there is nothing to
    // remove.
    if (selector_) {
        QMPlatformLogic::getInstance()->removeEventSelector(S::kMainRanking, S::kAssRanking);
    }
}

bool GameRankingList::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(100, false));
    ownPosition_ = -1;
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameRankingList: %s cannot be loaded", kSceneFile);
        return false;
    }
    auto* close = getChild<engine::ui::Widget>("Button_Close");
    engine::Node* panel = getChild("Panel_Table");
    cellTemplate_ = getChild("Panel_Cell");
    // The other methods use cellTemplate_ and table_ without a null check, so a scene without
    // these widgets has to fail here, before the table can ask for a cell size.
    if (close == nullptr || panel == nullptr || cellTemplate_ == nullptr) {
        QMLog::logError("GameRankingList: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    addPressFeedback(close, [this](engine::ui::Widget*) { closeRanking(); });
    const engine::Size size = panel->getContentSize();
    auto table = engine::ui::TableView::create(this, size);
    table->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(engine::ui::TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(this);
    table->setAnchorPoint({0, 0.5f});
    table->setPosition(0, size.height / 2);
    table->setName("TableView_rank");
    panel->addChild(table);
    table_ = table.get();
    table_->reloadData();

    MSG_GP_S_MoneyPaiHangBang request{};
    request.count = S::kRankingRows;
    selector_ = true;
    QMPlatformLogic::getInstance()->sendData(S::kMainRanking, S::kAssRanking, &request, sizeof request,
                                             [this](QMSocketMessage* m) { return m == nullptr || onAnswer(*m); });
    return true;
}

void GameRankingList::openRank(engine::Node* parent, const engine::Vec2& position, int zOrder, int tag)
{
    if (parent == nullptr || getParent() != nullptr) {
        return;
    }
    // The position is in the parent's coordinates and travels with it: on a screen 1280 wide, a
    // page placed at x = 1280 reaches x = 0 on screen once an unscaled parent has moved from 0 to
    // -1280.
    setPosition(position);
    parent->addChild(shared_from_this(), zOrder, tag);
    const float width = engine::Director::getInstance()->getVisibleSize().width;
    parent->runAction(engine::MoveBy::create(kSlideSeconds, {-width, 0}));
}

void GameRankingList::closeRanking()
{
    if (closing_ || getParent() == nullptr) {
        return;
    }
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    const float width = engine::Director::getInstance()->getVisibleSize().width;
    // The action runs on the parent, which can outlive the page, so it holds a weak pointer and
    // does nothing if the page is already gone. The page stays attached during the slide and is
    // removed after it.
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    getParent()->runAction(
        engine::Sequence::create({engine::MoveBy::create(kSlideSeconds, {width, 0}), engine::CallFunc::create([weak] {
                                      if (auto self = weak.lock()) {
                                          self->removeFromParent();
                                      }
                                  })}));
}

bool GameRankingList::onAnswer(const QMSocketMessage& m)
{
    if (m.messageHead.bHandleCode != S::kHandleOk) {
        showServicePrompt("查询失败!");
        return true;
    }
    // Names are compared in their received bytes; conversion to UTF-8 happens where they are
    // shown.
    const std::string mine = recordText(QMPlatformLogic::getInstance()->loginResult.nickName);
    rows_.clear();
    for (int slot = 0; slot < kRows; ++slot) {
        // A slot past the received body reads as zero: the pooled record's body is zero after its size.
        MSG_GP_MoneyPaiHangBang_Item item{};
        std::memcpy(&item, m.body + static_cast<std::size_t>(slot) * sizeof item, sizeof item);
        // Guarantees a terminator, so strcmp and later readers of the name stop inside the field
        // even if the sender filled it completely.
        item.nickName[sizeof item.nickName - 1] = '\0';
        if (item.money >= 1) {
            rows_.push_back(item);
        }
        if (std::strcmp(item.nickName, mine.c_str()) == 0) {
            ownPosition_ = slot + 1;
        }
    }
    // Must come before the reload, since the new cells are cloned from the template this call
    // fills.
    showOwnRow();
    table_->reloadData();
    return true;
}

void GameRankingList::showOwnRow()
{
    const MSG_GP_R_LoginResult& me = QMPlatformLogic::getInstance()->loginResult;
    cellTemplate_->setVisible(true);
    engine::Node* head = cellTemplate_->findChildByName("myHead");
    // The round head is added once and found by name on later calls. myHead is hidden but stays in
    // the tree, as its width is still needed to shift the name.
    if (head != nullptr && head->getParent()->getChildByName("myCircleHead") == nullptr) {
        auto picture =
            engine::Sprite::create(me.isMale != 0 ? "platform/head/men_head.png" : "platform/head/women_head.png");
        auto circular = CirCularNode::create(30, picture);
        if (circular) {
            circular->setName("myCircleHead");
            head->setVisible(false);
            head->getParent()->addChild(circular);
        }
    }
    setText(cellTemplate_, "myrankingText",
            ownPosition_ >= 1 && ownPosition_ <= kRows ? intText(ownPosition_) : std::string("20+"));
    showMedal(cellTemplate_, ownPosition_);
    auto* name = cellTemplate_->findChildByName<engine::ui::Text>("myNameText");
    if (name != nullptr) {
        std::string shown = QMConverCode::GB2312ToUtf8(recordText(me.nickName));
        if (shown.empty()) {
            shown = "未知";
        }
        // The half-width shift goes with a change of text, so calling this again with the same
        // name does not push the label further right. A head 60 wide moves it by 30.
        if (name->getString() != shown) {
            name->setString(shown);
            if (head != nullptr) {
                name->setPositionX(name->getPositionX() + head->getContentSize().width / 2);
            }
        }
        if (auto* circular = head != nullptr ? head->getParent()->getChildByName("myCircleHead") : nullptr) {
            // The offset grows with the UTF-8 byte length, not the number of characters. At font
            // size 20, a name of three Chinese characters has 9 bytes, so the head sits 20 * 9 /
            // 2.5 = 72 to the left of the name's position.
            circular->setPosition(name->getPositionX() - name->getFontSize() * static_cast<float>(shown.size()) / 2.5f,
                                  name->getPositionY());
        }
    }
    setText(cellTemplate_, "mymoneyText", lldText(me.money));
    if (auto* self = cellTemplate_->findChildByName("Image_Self")) {
        self->setVisible(true);
    }
}

engine::Size GameRankingList::tableCellSizeForIndex(engine::ui::TableView*, long)
{
    return cellTemplate_->getContentSize();
}

engine::Ptr<engine::ui::TableViewCell> GameRankingList::tableCellAtIndex(engine::ui::TableView* table, long idx)
{
    engine::Ptr<engine::ui::TableViewCell> cell = table->dequeueCell();
    if (!cell) {
        cell = engine::ui::TableViewCell::create();
    }
    cell->removeAllChildren();
    if (idx < 0 || static_cast<std::size_t>(idx) >= rows_.size()) {
        return cell;
    }
    engine::Ptr<engine::Node> row = cellTemplate_->clone();
    row->setPosition(0, 0);
    row->setAnchorPoint({0, 0});
    row->setVisible(true);
    row->setName("RankRow");
    cell->addChild(row);
    const MSG_GP_MoneyPaiHangBang_Item& item = rows_[static_cast<std::size_t>(idx)];
    if (auto* chosen = row->findChildByName("Image_Chose")) {
        chosen->setVisible(false);
    }
    showMedal(row.get(), static_cast<int>(idx) + 1);
    setText(row.get(), "myrankingText", intText(idx + 1));
    auto* name = row->findChildByName<engine::ui::Text>("myNameText");
    auto* money = row->findChildByName<engine::ui::Text>("mymoneyText");
    engine::Node* head = row->findChildByName("myHead");
    // From here on the clone is turned back from the player's row into a list row: round head
    // removed, plain head shown, name moved back by half the head's width, own-row mark hidden.
    if (auto* circular = row->findChildByName("myCircleHead")) {
        circular->removeFromParent();
    }
    if (head != nullptr) {
        head->setVisible(true);
    }
    if (name != nullptr) {
        name->setString(QMConverCode::GB2312ToUtf8(recordText(item.nickName)));
        if (head != nullptr) {
            name->setPositionX(name->getPositionX() - head->getContentSize().width / 2);
        }
    }
    if (money != nullptr) {
        money->setString(lldText(item.money));
    }
    // idx is zero-based, so 0 to 2 are positions 1 to 3; later rows keep the template's colours.
    if (idx < 3) {
        if (name != nullptr) {
            name->setTextColor(engine::Color4B(colorGold.r, colorGold.g, colorGold.b, 255));
        }
        if (money != nullptr) {
            money->setTextColor(engine::Color4B(colorGold.r, colorGold.g, colorGold.b, 255));
        }
    }
    if (auto* self = row->findChildByName("Image_Self")) {
        self->setVisible(false);
    }
    return cell;
}

long GameRankingList::numberOfCellsInTableView(engine::ui::TableView*)
{
    return static_cast<long>(rows_.size());
}

} // namespace QM
