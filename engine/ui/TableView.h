#pragma once
// A scrolling table of cells that a data source makes on demand: only the cells in view (and those the data
// source keeps) exist; cells that scroll out are kept for dequeueCell(). Vertical, filled from the top down (or from
// the bottom up), each cell at the size the data source gives.
//
// Lifetime: the data source and the delegate are not owned; they must outlive the table (a screen that is both
// owns the table as a child, which is safe).
// Thread safety: UI thread only.

#include <deque>
#include <map>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class TableView;

class TableViewCell : public Node
{
public:
    static Ptr<TableViewCell> create();
    TableViewCell();
    long getIdx() const { return idx_; }
    void setIdx(long idx) { idx_ = idx; }
    // Called before a cell is queued for reuse.
    virtual void reset() { idx_ = -1; }

private:
    long idx_ = -1;
};

class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, long idx);
    virtual Size cellSizeForTable(TableView* /*table*/) { return {}; }
    virtual Ptr<TableViewCell> tableCellAtIndex(TableView* table, long idx) = 0;
    virtual long numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
};

class TableView : public ScrollView
{
public:
    enum class VerticalFillOrder
    {
        TOP_DOWN,
        BOTTOM_UP,
    };

    static Ptr<TableView> create(TableViewDataSource* dataSource, const Size& size);
    bool init() override;

    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    TableViewDataSource* getDataSource() const { return dataSource_; }
    void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Asks the data source again for the count, the sizes and the cells in view; the view goes to the first cell.
    void reloadData();
    // A cell that scrolled out, for the data source to fill again; none when there is none.
    Ptr<TableViewCell> dequeueCell();
    // The cell showing `idx`, when it exists.
    TableViewCell* cellAtIndex(long idx) const;
    void updateCellAtIndex(long idx);
    long numberOfCells() const { return static_cast<long>(offsets_.empty() ? 0 : offsets_.size() - 1); }

protected:
    void onScrolled() override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;

private:
    void placeCells();
    float cellY(long idx) const;

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::TOP_DOWN;
    std::vector<float> offsets_; // offsets_[i]: distance of cell i's edge from the fill start; one more than cells
    std::vector<float> heights_;
    std::map<long, Ptr<TableViewCell>> used_;
    std::deque<Ptr<TableViewCell>> free_;
    Vec2 pressAt_;
    bool placing_ = false;
};

} // namespace engine::ui
