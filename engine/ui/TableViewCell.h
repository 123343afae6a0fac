#pragma once
// One row of a TableView. Cells scrolled out of view are reused for other
// rows, so a cell keeps no state of its row beyond what the data source sets.

#include <sys/types.h>
#include "engine/scene/Node.h"

namespace engine {

class TableViewCell : public Node {
public:
    static constexpr ssize_t kInvalidIndex = -1;

    static TableViewCell* create() { return Factory::make<TableViewCell>(); }

    // The row the cell shows now; kInvalidIndex while it waits for reuse.
    ssize_t idx() const { return m_idx; }
    void setIdx(ssize_t idx) { m_idx = idx; }
    // Called when the cell leaves its row for the reuse queue.
    virtual void reset() { m_idx = kInvalidIndex; }

protected:
    friend struct Factory;
    TableViewCell() = default;

private:
    ssize_t m_idx = kInvalidIndex;
};

}  // namespace engine
