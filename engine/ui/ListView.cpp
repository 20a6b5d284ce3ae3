/*
 * Stacks items inside the scroll container and keeps the container's size in step with them. Items
 * live in two places, items_ for their order and inner_ as its children, and the insert and remove
 * methods change both before they call doLayout(). That method drops items that have left the
 * container, sums the lengths, resizes the container, places the items and finally restores the
 * scroll position.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Ptr<ListView> ListView::create()
{
    return makeInit<ListView>();
}

bool ListView::init()
{
    if (!ScrollView::init()) {
        return false;
    }
    setDirection(Direction::VERTICAL);
    return true;
}

void ListView::setItemsMargin(float margin)
{
    margin_ = margin;
    doLayout();
}

void ListView::pushBackDefaultItem()
{
    if (model_) {
        pushBackCustomItem(model_->clone());
    }
}

void ListView::pushBackCustomItem(const Ptr<Node>& item)
{
    insertCustomItem(item, items_.size());
}

void ListView::insertCustomItem(const Ptr<Node>& item, std::size_t index)
{
    // A node that already has a parent is refused, since it would otherwise have to sit in two
    // trees at once.
    if (!item || item->getParent() != nullptr) {
        return;
    }
    // An index past the end appends.
    index = std::min(index, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    inner_->addChild(item);
    doLayout();
}

void ListView::removeItem(std::size_t index)
{
    if (index >= items_.size()) {
        return;
    }
    // Holds the item while it leaves the vector, so the pointer handed to removeChild() stays
    // valid.
    Ptr<Node> item = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    inner_->removeChild(item.get());
    doLayout();
}

void ListView::removeLastItem()
{
    if (!items_.empty()) {
        removeItem(items_.size() - 1);
    }
}

void ListView::removeAllItems()
{
    for (auto& item : items_) {
        inner_->removeChild(item.get());
    }
    items_.clear();
    doLayout();
}

Node* ListView::getItem(std::size_t index) const
{
    return index < items_.size() ? items_[index].get() : nullptr;
}

long ListView::getIndex(const Node* item) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void ListView::doLayout()
{
    if (!inner_) {
        return;
    }
    // Items removed by other means (removeFromParent) leave the list.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [this](const Ptr<Node>& item) { return item->getParent() != inner_.get(); }),
                 items_.end());
    const Size view = getContentSize();
    // Directions other than HORIZONTAL, BOTH and NONE included, are laid out as a vertical list.
    const bool vertical = getDirection() != Direction::HORIZONTAL;
    float total = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Size s = items_[i]->getContentSize();
        total += vertical ? s.height * std::fabs(items_[i]->getScaleY()) : s.width * std::fabs(items_[i]->getScaleX());
        // The margin goes between items, not after the last: three items of 40 with a margin of 10
        // make 140.
        if (i + 1 < items_.size()) {
            total += margin_;
        }
    }
    // Keep the distance from the top (vertical) or the left while the content changes.
    const float fromTop = inner_->getContentSize().height - view.height + inner_->getPositionY();
    // The container is at least as large as the view, so a short list still starts at the top
    // edge. The distance above had to be read before this size replaces the old one.
    const Size innerSize =
        vertical ? Size(view.width, std::max(view.height, total)) : Size(std::max(view.width, total), view.height);
    inner_->setContentSize(innerSize);
    // In a vertical list the cursor is the top edge of the next item, since y grows upwards. From
    // 300, an item 40 high with its anchor at 0.5 gets y = 300 - 40 + 20 = 280, and with a margin
    // of 10 the next one starts at 250.
    float cursor = vertical ? innerSize.height : 0.0f;
    for (const auto& item : items_) {
        const Vec2 a = item->getAnchorPoint();
        const float w = item->getContentSize().width * std::fabs(item->getScaleX());
        const float h = item->getContentSize().height * std::fabs(item->getScaleY());
        const Vec2 pa = item->isIgnoreAnchorPointForPosition() ? Vec2(0, 0) : a;
        if (vertical) {
            item->setPosition(pa.x * w, cursor - h + pa.y * h);
            cursor -= h + margin_;
        } else {
            item->setPosition(cursor + pa.x * w, pa.y * h);
            cursor += w + margin_;
        }
    }
    if (vertical) {
        // With a view 100 high, a container of 300 at y = -150 is 50 points from the top. If it
        // grows to 340, y becomes 100 - 340 + 50 = -190, still 50 from the top. The first layout
        // has no earlier position to keep and starts at the top.
        const float y = laidOut_ ? view.height - innerSize.height + fromTop : view.height - innerSize.height;
        setInnerContainerPosition({0, y});
    } else {
        setInnerContainerPosition({laidOut_ ? inner_->getPositionX() : 0.0f, 0});
    }
    laidOut_ = true;
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    doLayout();
}

Ptr<Node> ListView::createCloneInstance() const
{
    return ListView::create();
}

void ListView::copySpecialProperties(const Node& source)
{
    const auto& s = static_cast<const ListView&>(source);
    // Layout's copy is called, not ScrollView's: that one clones the container's children, and the
    // loop below would then add the items a second time.
    Layout::copySpecialProperties(source);
    setDirection(s.getDirection());
    setClippingEnabled(true);
    margin_ = s.margin_;
    // The model is shared with the source, not cloned.
    model_ = s.model_;
    for (const auto& item : s.items_) {
        if (auto copy = item->clone()) {
            // Added directly instead of through insertCustomItem(), so the layout runs once after
            // the loop and not per item.
            items_.push_back(copy);
            inner_->addChild(copy);
        }
    }
    // Makes the clone open at its start, whatever the source's scroll position.
    laidOut_ = false;
    doLayout();
}

} // namespace engine::ui
