#pragma once
// What a TableView tells its owner about touches on its cells. Every call
// has an empty default. Not owned by the table.

namespace engine {

class TableView;
class TableViewCell;

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A tap: the finger went down and up on the cell without dragging.
    virtual void tableCellTouched(TableView*, TableViewCell*) {}
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    // The cell scrolled out of view and goes to the reuse queue.
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

}  // namespace engine
