/*
 * Keeps cells only for the rows that meet the view. reloadData measures the rows into m_rowTops, a
 * running sum of heights that both the layout and the touch lookup search by bisection. Each
 * scroll then reaches layoutVisibleCells through onScrolled, which recycles the cells of rows that
 * left and asks the data source for rows without one. The data source and the delegate may call
 * back into the table, so the bookkeeping is updated before they run where it matters.
 */
#include "engine/ui/TableView.h"

#include <algorithm>
#include "engine/base/Log.h"

namespace engine {

TableView* TableView::create(TableViewDataSource* dataSource, Size viewSize, Node* container) {
    return Factory::make<TableView>(dataSource, viewSize, container);
}

bool TableView::init(TableViewDataSource* dataSource, Size viewSize, Node* container) {
    // The base's init already calls onScrolled; m_loaded is still false then, so no layout runs.
    if (!ScrollView::init(viewSize, container)) return false;
    m_dataSource = dataSource;
    setDirection(ScrollDirection::Vertical);
    return true;
}

void TableView::onEnter() {
    ScrollView::onEnter();
    if (!m_loaded && m_dataSource) reloadData();
}

// ---- rows

void TableView::reloadData(TableReload position) {
    RefPtr<TableView> protector(this);  // the data source runs application code
    m_loaded = false;  // no cells are laid out against half-measured rows
    recycleAll();
    measureRows();
    // Must precede setContentOffset, which lays out the cells through onScrolled even when the
    // offset stays the same.
    m_loaded = true;
    Vec2 top(0, minContainerOffset().y);
    setContentOffset(position == TableReload::ShowTop ? top : clampedOffset(contentOffset()));
}

void TableView::measureRows() {
    ssize_t count = m_dataSource ? std::max<ssize_t>(0, m_dataSource->numberOfCells(this)) : 0;
    // Holds one entry more than there are rows: heights 50, 70 and 30 give 0, 50, 120, 150.
    // Negative heights count as 0, which keeps the list sorted for the searches.
    m_rowTops.assign(1, 0.0f);
    float width = 0;
    for (ssize_t idx = 0; idx < count; ++idx) {
        Size size = m_dataSource->cellSize(this, idx);
        m_rowTops.push_back(m_rowTops.back() + std::max(0.0f, size.height));
        width = std::max(width, size.width);
    }
    setContentSize(Size(width, m_rowTops.back()));
}

// With tops 0, 50, 120, 150, distance 50 gives row 1. A point above the content gives -1 and one
// at 150 or below gives 3, the row count, so callers must expect both.
ssize_t TableView::rowAtDistanceFromTop(float distance) const {
    auto after = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), distance);
    return static_cast<ssize_t>(after - m_rowTops.begin()) - 1;
}

// With tops 0, 50, 120, 150, a view 60 high and offset -90, the view spans 0 to 60 and the rows
// are 0 and 1. lower_bound leaves out a row that only starts at the bottom edge.
std::pair<ssize_t, ssize_t> TableView::visibleRows() const {
    float height = m_rowTops.back();
    // The view's top and bottom edges, measured down from the content's top edge.
    float viewTop = height - viewSize().height + contentOffset().y;
    float viewBottom = height + contentOffset().y;
    if (numberOfCells() <= 0 || viewBottom <= 0 || viewTop >= height) return {0, -1};
    auto bottomRow = std::lower_bound(m_rowTops.begin(), m_rowTops.end(), viewBottom);
    ssize_t last = static_cast<ssize_t>(bottomRow - m_rowTops.begin()) - 1;
    // The limits matter when the offset is out of bounds and the view reaches past either end of
    // the content.
    return {std::max<ssize_t>(0, rowAtDistanceFromTop(viewTop)), std::min(last, numberOfCells() - 1)};
}

// ---- cells

void TableView::onScrolled() {
    if (m_loaded) layoutVisibleCells();
}

void TableView::layoutVisibleCells() {
    RefPtr<TableView> protector(this);
    auto [first, last] = visibleRows();
    // Cells leave the map before recycle calls the delegate, so a callback cannot upset this
    // iteration.
    std::vector<RefPtr<TableViewCell>> leaving;
    for (auto it = m_cellsInUse.begin(); it != m_cellsInUse.end();) {
        bool visible = it->first >= first && it->first <= last;
        if (!visible) leaving.push_back(it->second);
        it = visible ? std::next(it) : m_cellsInUse.erase(it);
    }
    for (auto& cell : leaving) recycle(cell);
    // m_dataSource is tested on each pass because the application code run by showCell may clear
    // it.
    for (ssize_t idx = first; idx <= last && m_dataSource; ++idx)
        if (!m_cellsInUse.count(idx)) showCell(idx);
}

void TableView::showCell(ssize_t idx) {
    RefPtr<TableViewCell> cell = m_dataSource->tableCellAtIndex(this, idx);
    // Only now may the dequeued cells go: the local reference holds the returned one, and the
    // others are released.
    m_handedOut.clear();
    // The data source may have reloaded the table to fewer rows during the call.
    if (!cell || idx >= numberOfCells()) return;
    if (cell->parent() && cell->parent() != container()) {
        logWarningOnce("TableView.cellParent", "TableView: a cell from the data source belongs to another node");
        return;
    }
    forget(cell.get());
    placeCell(cell.get(), idx);
    m_cellsInUse[idx] = cell;
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx) {
    cell->setIdx(idx);
    cell->setAnchorPoint(Vec2());
    // Positions count up from the content's bottom, so a row sits at the total minus the next
    // row's top: with tops 0, 50, 120, 150, row 0 is at 100 and row 2 at 0.
    cell->setPosition(0, m_rowTops.back() - m_rowTops[static_cast<size_t>(idx) + 1]);
    if (!cell->parent()) container()->addChild(cell);
}

// A data source that keeps its own cells may hand back one the table still files elsewhere.
void TableView::forget(TableViewCell* cell) {
    m_reuseQueue.erase(std::remove(m_reuseQueue.begin(), m_reuseQueue.end(), cell), m_reuseQueue.end());
    for (auto it = m_cellsInUse.begin(); it != m_cellsInUse.end();)
        it = it->second == cell ? m_cellsInUse.erase(it) : std::next(it);
}

// The caller has already taken the cell out of m_cellsInUse. The delegate is told first, while the
// cell still has its index and parent.
void TableView::recycle(const RefPtr<TableViewCell>& cell) {
    if (m_delegate) m_delegate->tableCellWillRecycle(this, cell.get());
    cell->removeFromParent();
    cell->reset();
    m_reuseQueue.push_back(cell);
}

void TableView::recycleAll() {
    std::map<ssize_t, RefPtr<TableViewCell>> cells;
    // The swap empties the member first, so delegate calls cannot change the map being walked.
    cells.swap(m_cellsInUse);
    for (auto& entry : cells) recycle(entry.second);
}

TableViewCell* TableView::dequeueCell() {
    if (m_reuseQueue.empty()) return nullptr;
    RefPtr<TableViewCell> cell = m_reuseQueue.front();
    m_reuseQueue.erase(m_reuseQueue.begin());
    // Once off the queue, the cell may have no other owner, and the caller gets a bare pointer.
    m_handedOut.push_back(cell);
    return cell.get();
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    auto it = m_cellsInUse.find(idx);
    return it == m_cellsInUse.end() ? nullptr : it->second.get();
}

void TableView::updateCellAtIndex(ssize_t idx) {
    if (!m_loaded || !m_dataSource || idx < 0 || idx >= numberOfCells()) return;
    RefPtr<TableView> protector(this);
    auto it = m_cellsInUse.find(idx);
    if (it == m_cellsInUse.end()) return;  // out of view: it is asked for when it scrolls in
    RefPtr<TableViewCell> cell = it->second;
    m_cellsInUse.erase(it);
    // Queued before showCell, so the data source can dequeue this very cell when no other is
    // waiting.
    recycle(cell);
    showCell(idx);
}

// ---- touches

TableViewCell* TableView::cellAtWorldPoint(Vec2 point) const {
    // Rows are bands across the whole content: cells often leave their own size unset.
    float distance = m_rowTops.back() - container()->convertToNodeSpace(point).y;
    // Distances outside the content give indices that have no cell, hence null.
    return cellAtIndex(rowAtDistanceFromTop(distance));
}

bool TableView::onTouchBegan(const Touch& touch) {
    if (!ScrollView::onTouchBegan(touch)) return false;
    m_touchedCell = cellAtWorldPoint(touch.location);
    RefPtr<TableView> protector(this);
    if (m_touchedCell && m_delegate) m_delegate->tableCellHighlight(this, m_touchedCell.get());
    return true;
}

void TableView::onTouchMoved(const Touch& touch) {
    ScrollView::onTouchMoved(touch);
    // Later moves of the same drag do nothing here, as the first one emptied m_touchedCell.
    if (isDragging()) unhighlightTouchedCell();
}

void TableView::onTouchEnded(const Touch& touch) {
    // Read before the base handler clears the dragging state. The distance test also rejects a
    // finger that lifted far away without a move being reported.
    bool tap = !isDragging() && touch.location.distance(touch.startLocation) <= kTapTolerance;
    ScrollView::onTouchEnded(touch);
    RefPtr<TableView> protector(this);
    RefPtr<TableViewCell> cell = m_touchedCell;
    unhighlightTouchedCell();
    // A reload while the finger was down may have moved the cell to the reuse queue.
    bool stillShown = cell && cellAtIndex(cell->idx()) == cell.get();
    if (tap && stillShown && m_delegate) m_delegate->tableCellTouched(this, cell.get());
}

void TableView::onTouchCancelled(const Touch& touch) {
    ScrollView::onTouchCancelled(touch);
    unhighlightTouchedCell();
}

void TableView::unhighlightTouchedCell() {
    // The member is emptied before the delegate runs, so a nested call does not unhighlight the
    // cell twice.
    RefPtr<TableViewCell> cell = std::move(m_touchedCell);
    m_touchedCell.reset();
    if (cell && m_delegate) m_delegate->tableCellUnhighlight(this, cell.get());
}

}  // namespace engine
