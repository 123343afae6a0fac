#pragma once
// Where a TableView gets its rows from. Not owned by the table.

#include <sys/types.h>
#include "engine/base/Geometry.h"

namespace engine {

class TableView;
class TableViewCell;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size cellSize(TableView* table, ssize_t idx) = 0;
    // A cell for row `idx`: table->dequeueCell() when it gives one, else a new cell.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCells(TableView* table) = 0;
};

}  // namespace engine
