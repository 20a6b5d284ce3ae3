/*
 * Shows up to three linked lists of three-card choices and reports each click to the table. init
 * loads the scene, hides the panels and takes one button from a panel as the template for its
 * items. Each doAdd method clears its own level and those after it, then has fill clone the items;
 * a click goes through select, which marks the item and tells the table. Inside, levels are array
 * indices, while the public methods and the table count from 1.
 */
#include "games/quillmar/ui/WantEatCardList.h"

#include "base/QMLog.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "games/quillmar/ui/PokerCard.h"
#include "games/quillmar/ui/SceneRoot.h"

namespace Quillmar {

namespace {
constexpr const char* kPanelNames[3] = {"EatCardPanel", "ComparePanel1", "ComparePanel2"};
constexpr const char* kItemName = "btnItem";
constexpr const char* kShadeName = "imgShade";
// The first card of a row sits highest, the next two 55 lower each.
constexpr float kCardY[3] = {165.0f, 110.0f, 55.0f};
constexpr float kCloseAt = 0.98f; // of the options panel's width
} // namespace

engine::Ptr<WantEatCardList> WantEatCardList::create(IWantEatTable* table)
{
    auto layer = std::make_shared<WantEatCardList>();
    if (!layer->init(table)) {
        return nullptr;
    }
    return layer;
}

bool WantEatCardList::init(IWantEatTable* table)
{
    if (!QMLayer::init()) {
        return false;
    }
    table_ = table;
    engine::Node* main = SceneRoot::load(this, kSceneFile, true);
    if (main == nullptr) {
        return false;
    }
    for (int level = 0; level < 3; ++level) {
        panels_[level] = dynamic_cast<engine::ui::Layout*>(main->findChildByName(kPanelNames[level]));
        if (panels_[level] == nullptr) {
            QM::QMLog::logError("chi lists: %s has no %s", kSceneFile, kPanelNames[level]);
            return false;
        }
        panels_[level]->setVisible(false);
        auto* item = dynamic_cast<engine::ui::Button*>(panels_[level]->getChildByName(kItemName));
        // A panel without an item button is no failure yet; the check after the loop demands only
        // the templates that fill uses.
        if (item != nullptr) {
            // Held as a template: copies of it become the items.
            templates_[level] = std::static_pointer_cast<engine::ui::Button>(item->shared_from_this());
            // The shared pointer above must be held first, since leaving the parent could
            // otherwise destroy the button.
            item->removeFromParent();
        }
    }
    close_ = dynamic_cast<engine::ui::Button*>(panels_[kEat]->getChildByName("btnClose"));
    if (!templates_[kEat] || !templates_[kCompare1] || close_ == nullptr) {
        QM::QMLog::logError("chi lists: %s lacks an item template or the close button", kSceneFile);
        return false;
    }
    close_->addClickEventListener([this](engine::ui::Widget*) {
        if (table_ != nullptr) {
            // Level 0 marks the close button; items report 1 to 3.
            table_->doWantEatCardListEvent(0, 0);
        }
    });
    return true;
}

engine::ui::Layout* WantEatCardList::getPanel(int level) const
{
    return level >= 1 && level <= 3 ? panels_[level - 1] : nullptr;
}

const std::vector<engine::ui::Button*>& WantEatCardList::getItems(int level) const
{
    // A static empty list gives an out-of-range level something to refer to after the return.
    static const std::vector<engine::ui::Button*> kNone;
    return level >= 1 && level <= 3 ? items_[level - 1] : kNone;
}

void WantEatCardList::fill(int level, engine::ui::Button* model, int count, const ChiListRows& rows,
                           void (WantEatCardList::*click)(engine::ui::Widget*))
{
    engine::ui::Layout* panel = panels_[level];
    // The same width formula is used for the close button and for centring the first compare list,
    // so the three must change together.
    const float width = kItemStep * static_cast<float>(count) + kPanelExtra;
    panel->setContentSize({width, kPanelHeight});
    for (int i = 0; i < count; ++i) {
        auto item = std::dynamic_pointer_cast<engine::ui::Button>(model->clone());
        if (!item) {
            // A failed clone leaves its place empty; the others keep their position and tag.
            continue;
        }
        item->setName(kItemName);
        // The tag is the row's index in rows, which select later hands to the table, so it must
        // not be renumbered.
        item->setTag(i);
        item->setVisible(true);
        item->setAnchorPoint({0, 0.5f});
        item->setPositionX(kItemStep * static_cast<float>(i) + kItemX);
        item->addClickEventListener([this, click](engine::ui::Widget* sender) { (this->*click)(sender); });
        panel->addChild(item);
        // The panel owns the item; this list only points to it, and clearLevel empties both
        // together.
        items_[level].push_back(item.get());
        doAddCard(item.get(), rows[i]);
    }
}

void WantEatCardList::doAddWantEatCardList(int count, const ChiListRows& rows)
{
    // A bad count returns before anything is cleared, so the lists on screen stay as they are.
    if (count < 1 || count > kMaxRows) {
        return;
    }
    doClearAllList(3);
    const engine::Size visible = getLayerSize();
    panels_[kEat]->setVisible(true);
    panels_[kEat]->setPositionX(visible.width / 2);
    fill(kEat, templates_[kEat].get(), count, rows, &WantEatCardList::onBtnEatCardEvent);
    close_->setPositionX(kCloseAt * (kItemStep * static_cast<float>(count) + kPanelExtra));
}

void WantEatCardList::doAddCompareCardList1(int count, const ChiListRows& rows)
{
    if (count < 1 || count > kMaxRows) {
        return;
    }
    // Drops both compare lists but keeps the first list, whose choice led here.
    doClearAllList(2);
    const float width = kItemStep * static_cast<float>(count) + kPanelExtra;
    panels_[kCompare1]->setVisible(true);
    panels_[kCompare1]->setPositionX((getLayerSize().width - width) / 2);
    fill(kCompare1, templates_[kCompare1].get(), count, rows, &WantEatCardList::onBtnCompareCard1Event);
}

void WantEatCardList::doAddCompareCardList2(int count, const ChiListRows& rows)
{
    if (count < 1 || count > kMaxRows) {
        return;
    }
    doClearAllList(1);
    // Reads the width that fill gave the first compare panel, so that list must be filled before
    // this one. With a layer 1000 wide and a first width of 300, the first panel is at x 350 and
    // this one at 650, exactly one first width further on.
    const auto firstWidth = static_cast<int>(panels_[kCompare1]->getContentSize().width);
    panels_[kCompare2]->setVisible(true);
    panels_[kCompare2]->setPositionX((getLayerSize().width + static_cast<float>(firstWidth)) / 2);
    // The second level's items are copies of the first level's template.
    fill(kCompare2, templates_[kCompare1].get(), count, rows, &WantEatCardList::onBtnCompareCard2Event);
}

void WantEatCardList::clearLevel(int level)
{
    panels_[level]->setVisible(false);
    for (engine::ui::Button* item : items_[level]) {
        item->removeAllChildren();
        item->removeFromParent();
    }
    items_[level].clear();
}

void WantEatCardList::doClearAllList(int level)
{
    // The levels add up from the last list back: 1 clears the second compare list, 2 both compare
    // lists, 3 everything, and 0 nothing.
    if (level >= 1) {
        clearLevel(kCompare2);
    }
    if (level >= 2) {
        clearLevel(kCompare1);
    }
    if (level >= 3) {
        clearLevel(kEat);
    }
}

void WantEatCardList::doAddCard(engine::Node* item, const std::uint8_t (&cards)[3])
{
    if (item == nullptr) {
        return;
    }
    const float x = item->getContentSize().width / 2;
    for (int k = 0; k < 3; ++k) {
        engine::Ptr<PokerCard> card = PokerCard::create(cards[k], CARD_IMG_MEDIUM);
        if (!card) {
            // The height comes from k, so a card that cannot be created leaves a gap and the
            // others do not shift.
            continue;
        }
        card->setScale(kCardScale);
        card->setPosition(x, kCardY[k]);
        item->addChild(card);
    }
}

void WantEatCardList::doRemoveSelectShade(engine::Node* panel)
{
    if (panel == nullptr) {
        return;
    }
    for (const engine::Ptr<engine::Node>& child : panel->getChildren()) {
        // Only the items are searched, so other children of the panel, such as the close button,
        // are left alone. Removing a shade changes the item's children, not the list being walked.
        if (child->getName() == kItemName) {
            child->removeChildByName(kShadeName);
        }
    }
}

void WantEatCardList::select(int level, engine::ui::Widget* item)
{
    if (item == nullptr) {
        return;
    }
    // The old shade goes first, so at most one item per panel is marked, and clicking the same
    // item again does not stack shades.
    doRemoveSelectShade(panels_[level]);
    if (engine::Ptr<engine::Sprite> shade = engine::Sprite::create(kShadeFile)) {
        const engine::Size size = item->getContentSize();
        shade->setPosition(size.width / 2, size.height / 2);
        item->addChild(shade, 10, kShadeName);
    }
    if (table_ != nullptr) {
        // Comes last, so the item is not used again here if the table clears or refills the lists
        // in response. It is sent even when the shade picture fails to load. An item tagged 1 at
        // index 0 is reported as (1, 1).
        table_->doWantEatCardListEvent(level + 1, item->getTag());
    }
}

void WantEatCardList::onBtnEatCardEvent(engine::ui::Widget* item)
{
    select(kEat, item);
}

void WantEatCardList::onBtnCompareCard1Event(engine::ui::Widget* item)
{
    select(kCompare1, item);
}

void WantEatCardList::onBtnCompareCard2Event(engine::ui::Widget* item)
{
    select(kCompare2, item);
}

} // namespace Quillmar
