// A vertical list in a scroll view whose rows exist only while they are in
// view or a few rows from it. A long list would otherwise hold a node tree
// and a rendered text picture for every row at once, which for thousands of
// rows is more memory than the phone gives the application. The content
// keeps the whole list's height, so the scroll range and every row's place
// are those of the list built whole; a row is made by the screen's maker as
// it comes near the view and removed from its parent when it moves away, so
// anything a row shows must be kept by the screen, not by the row.
#pragma once

#include <functional>
#include <map>

#include "engine/base/RefPtr.h"
#include "engine/ui/ScrollView.h"

class ScrollRows : public engine::ScrollView {
public:
    // Makes row nIndex with its top fTop above the container's bottom, adds
    // it where it belongs in the container and returns it (null: no row).
    using RowMaker = std::function<engine::Node*(size_t nIndex, float fTop)>;
    // Rows this many pitches beyond either edge of the view are made too, so
    // a short drag shows rows that are already there.
    static constexpr size_t kMarginRows = 2;

    static ScrollRows* create(engine::Size viewSize, engine::Node* pContainer);

    // nRows rows fPitch apart, the first one's top fFirstInset below the
    // content's top. Makes the rows in view now; the rows made before go.
    void SetRows(size_t nRows, float fPitch, float fFirstInset, RowMaker make);
    // The row of that index while it exists; null when it is far from view.
    engine::Node* GetRow(size_t nIndex) const;
    size_t MadeRowCount() const { return m_mapRows.size(); }

protected:
    friend struct engine::Factory;
    ScrollRows() = default;

    void onScrolled() override;

private:
    // First and one past the last index of the rows that should exist.
    std::pair<size_t, size_t> WantedRows() const;
    void ReleaseRowsOutside(size_t nFirst, size_t nEnd);
    void MakeRowsWithin(size_t nFirst, size_t nEnd);

    size_t m_nRows = 0;
    float m_fPitch = 0;
    float m_fFirstInset = 0;
    RowMaker m_make;
    std::map<size_t, engine::RefPtr<engine::Node>> m_mapRows;
};
