/*
 * Shows a long column of rows while holding cells only for those that cross the view. reloadData()
 * turns the data source's row heights into running offsets and sizes the inner container from
 * them; placeCells() then compares the visible band with used_, moves cells that left it to free_
 * and asks the data source for the rows that came in. Scrolling leads to the same pass through
 * onScrolled(), and a tap is matched to a row with the same offsets. Until reloadData() has run
 * there are no rows to place.
 */
#include "engine/ui/TableView.h"

#include <algorithm>

#include "engine/Touch.h"

namespace engine::ui {

Ptr<TableViewCell> TableViewCell::create()
{
    return makeInit<TableViewCell>();
}

TableViewCell::TableViewCell()
{
    setAnchorPoint({0, 0});
}

Size TableViewDataSource::tableCellSizeForIndex(TableView* table, long /*idx*/)
{
    return cellSizeForTable(table);
}

Ptr<TableView> TableView::create(TableViewDataSource* dataSource, const Size& size)
{
    auto table = makeInit<TableView>();
    table->dataSource_ = dataSource;
    table->setContentSize(size);
    return table;
}

bool TableView::init()
{
    if (!ScrollView::init()) {
        return false;
    }
    setDirection(Direction::VERTICAL);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (fillOrder_ != order) {
        fillOrder_ = order;
        reloadData();
    }
}

void TableView::reloadData()
{
    for (auto& [idx, cell] : used_) {
        inner_->removeChild(cell.get());
        cell->reset();
        free_.push_back(cell);
    }
    used_.clear();
    // The list starts with 0 and gains one running sum per row: heights 40, 60, 50 give offsets 0,
    // 40, 100, 150. The last entry is thus the content height, and numberOfCells() is the size
    // less one.
    offsets_.assign(1, 0.0f);
    heights_.clear();
    const long count = dataSource_ != nullptr ? std::max(0L, dataSource_->numberOfCellsInTableView(this)) : 0;
    for (long i = 0; i < count; ++i) {
        const float h = std::max(0.0f, dataSource_->tableCellSizeForIndex(this, i).height);
        heights_.push_back(h);
        offsets_.push_back(offsets_.back() + h);
    }
    // No cell is placed until the view stands at its start.
    placing_ = true;
    setInnerContainerSize(Size(getContentSize().width, offsets_.back()));
    if (fillOrder_ == VerticalFillOrder::TOP_DOWN) {
        jumpToTop();
    } else {
        jumpToBottom();
    }
    placing_ = false;
    placeCells();
}

// Bottom edge of a row in the inner container, where y grows upwards. With heights 40 and 60 in a
// container 480 high, row 1 lies at 480 - 40 - 60 = 380 from the top down, and at 40 from the
// bottom up. The height is read back from the container because it may exceed the sum of the rows.
// `idx` is not checked here, so callers must pass an existing row.
float TableView::cellY(long idx) const
{
    const float innerH = getInnerContainerSize().height;
    const auto i = static_cast<std::size_t>(idx);
    if (fillOrder_ == VerticalFillOrder::TOP_DOWN) {
        return innerH - offsets_[i] - heights_[i];
    }
    return offsets_[i];
}

// Hands out the cell that has waited longest. The queue gives up its reference, so the caller
// holds the cell from here on.
Ptr<TableViewCell> TableView::dequeueCell()
{
    if (free_.empty()) {
        return nullptr;
    }
    Ptr<TableViewCell> cell = free_.front();
    free_.pop_front();
    return cell;
}

TableViewCell* TableView::cellAtIndex(long idx) const
{
    auto it = used_.find(idx);
    return it == used_.end() ? nullptr : it->second.get();
}

// Queues the row's cell, so that placeCells() finds the row without one and asks the data source
// again if it is in view. Heights are not asked for again; a row that changes size needs
// reloadData().
void TableView::updateCellAtIndex(long idx)
{
    if (dataSource_ == nullptr || idx < 0 || idx >= numberOfCells()) {
        return;
    }
    auto it = used_.find(idx);
    if (it != used_.end()) {
        Ptr<TableViewCell> old = it->second;
        used_.erase(it);
        inner_->removeChild(old.get());
        old->reset();
        free_.push_back(old);
    }
    placeCells();
}

void TableView::onScrolled()
{
    placeCells();
}

void TableView::placeCells()
{
    // Calls made from inside the loops below, by the data source for example, may lead back here;
    // placing_ turns them into no-ops, so that used_ does not change under the iterator.
    if (placing_ || dataSource_ == nullptr || !inner_) {
        return;
    }
    placing_ = true;
    // The container moves down to show higher content, so the sign flips: at y = -200 in a view
    // 300 high, the visible band is 200 to 500.
    const float bottom = -getInnerContainerPosition().y;
    const float top = bottom + getContentSize().height;
    // Cells that left the view are queued for reuse.
    for (auto it = used_.begin(); it != used_.end();) {
        const long idx = it->first;
        const bool valid = idx < numberOfCells();
        const float y = valid ? cellY(idx) : 0.0f;
        // A row that only touches an edge of the band counts as outside. `valid` is tested first,
        // since a stale index must not reach heights_.
        if (!valid || y + heights_[static_cast<std::size_t>(idx)] <= bottom || y >= top) {
            // This reference keeps the cell alive once the map and the container have let go of
            // it.
            Ptr<TableViewCell> cell = it->second;
            it = used_.erase(it);
            inner_->removeChild(cell.get());
            cell->reset();
            free_.push_back(cell);
        } else {
            ++it;
        }
    }
    for (long idx = 0; idx < numberOfCells(); ++idx) {
        const float y = cellY(idx);
        if (y + heights_[static_cast<std::size_t>(idx)] <= bottom || y >= top || used_.count(idx) != 0) {
            continue;
        }
        Ptr<TableViewCell> cell = dataSource_->tableCellAtIndex(this, idx);
        if (!cell) {
            // The row stays empty and is asked for again on the next pass.
            continue;
        }
        if (cell->getParent() != nullptr && cell->getParent() != inner_.get()) {
            continue; // a cell that belongs elsewhere is not taken
        }
        // The data source may hand back a queued cell; it leaves the queue.
        free_.erase(std::remove(free_.begin(), free_.end(), cell), free_.end());
        cell->setIdx(idx);
        cell->setPosition(0, y);
        // A cell that is still in the container only needed its new position.
        if (cell->getParent() == nullptr) {
            inner_->addChild(cell);
        }
        used_[idx] = cell;
    }
    placing_ = false;
}

bool TableView::onTouchBegan(Touch* touch)
{
    pressAt_ = touch->getLocation();
    return ScrollView::onTouchBegan(touch);
}

void TableView::onTouchEnded(Touch* touch)
{
    // Both flags describe the touch in progress, so they are read before the base class ends it.
    const bool dragged = isDragging();
    const bool stopped = touchStoppedMotion(); // a touch that stops a moving table is no tap on a cell
    ScrollView::onTouchEnded(touch);
    if (dragged || stopped || delegate_ == nullptr) {
        return;
    }
    const Vec2 local = inner_->convertToNodeSpace(touch->getLocation());
    for (auto& [idx, cell] : used_) {
        const float y = cellY(idx);
        // The lower edge belongs to the row and the upper one does not, so a tap on the line
        // between two rows picks just one.
        if (local.y >= y && local.y < y + heights_[static_cast<std::size_t>(idx)]) {
            // The delegate may drop the last outside reference to the table, so `keep` holds it
            // through the call. It may also reload the table, which is why the loop is left at
            // once afterwards.
            Ptr<Node> keep = shared_from_this();
            delegate_->tableCellTouched(this, cell.get());
            return;
        }
    }
}

} // namespace engine::ui
