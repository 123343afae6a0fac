#pragma once
// A vertical list of rows in a ScrollView, row 0 at the top. Only the rows
// that intersect the view exist as cells in the tree; rows that scroll out
// hand their cells to a reuse queue, which the data source draws from with
// dequeueCell(). The container is taken to be unscaled.
//
// A tap on a row highlights it while the finger is down and reports it as
// touched when the finger lifts without having dragged; a drag unhighlights
// it and scrolls.

#include <map>
#include <utility>
#include <vector>
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableViewCell.h"
#include "engine/ui/TableViewDataSource.h"
#include "engine/ui/TableViewDelegate.h"

namespace engine {

// Where reloadData leaves the list.
enum class TableReload { ShowTop, KeepOffset };

class TableView : public ScrollView {
public:
    // The data source is not asked anything until reloadData or until the
    // table enters the stage, whichever comes first.
    static TableView* create(TableViewDataSource* dataSource, Size viewSize, Node* container = nullptr);

    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }  // not owned
    TableViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }  // not owned

    // Asks the data source again for the rows, their sizes and the visible cells.
    void reloadData(TableReload position = TableReload::ShowTop);
    // Asks the data source again for one visible row's cell.
    void updateCellAtIndex(ssize_t idx);
    // A cell from the reuse queue, or null when the queue is empty.
    TableViewCell* dequeueCell();
    // The cell of a visible row; null for rows out of view.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    // As counted at the last reload.
    ssize_t numberOfCells() const { return static_cast<ssize_t>(m_rowTops.size()) - 1; }

    void onEnter() override;

protected:
    friend struct Factory;
    TableView() = default;
    using ScrollView::init;
    bool init(TableViewDataSource* dataSource, Size viewSize, Node* container);

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void onScrolled() override;

private:
    void measureRows();
    std::pair<ssize_t, ssize_t> visibleRows() const;  // first and last; first > last when none
    ssize_t rowAtDistanceFromTop(float distance) const;
    void layoutVisibleCells();
    void showCell(ssize_t idx);
    void placeCell(TableViewCell* cell, ssize_t idx);
    void forget(TableViewCell* cell);
    void recycle(const RefPtr<TableViewCell>& cell);
    void recycleAll();
    TableViewCell* cellAtWorldPoint(Vec2 point) const;
    void unhighlightTouchedCell();

    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    // Distance from the content's top edge to the top of each row, plus the total height.
    std::vector<float> m_rowTops{0.0f};
    std::map<ssize_t, RefPtr<TableViewCell>> m_cellsInUse;
    std::vector<RefPtr<TableViewCell>> m_reuseQueue;
    std::vector<RefPtr<TableViewCell>> m_handedOut;  // dequeued, alive until the data source returns
    RefPtr<TableViewCell> m_touchedCell;
    bool m_loaded = false;
};

}  // namespace engine
