#include "widgets/ScrollRows.h"

#include <algorithm>
#include <cmath>

using namespace engine;

ScrollRows* ScrollRows::create(Size viewSize, Node* pContainer) {
    return Factory::make<ScrollRows>(viewSize, pContainer);
}

void ScrollRows::SetRows(size_t nRows, float fPitch, float fFirstInset, RowMaker make) {
    ReleaseRowsOutside(0, 0);
    m_nRows = nRows;
    m_fPitch = fPitch;
    m_fFirstInset = fFirstInset;
    m_make = std::move(make);
    onScrolled();
}

Node* ScrollRows::GetRow(size_t nIndex) const {
    auto it = m_mapRows.find(nIndex);
    return it == m_mapRows.end() ? nullptr : it->second.get();
}

// Also called while the scroll view is being set up, before there are rows.
void ScrollRows::onScrolled() {
    if (!m_make || m_fPitch <= 0) return;
    const auto [nFirst, nEnd] = WantedRows();
    ReleaseRowsOutside(nFirst, nEnd);
    MakeRowsWithin(nFirst, nEnd);
}

// Row i spans, in the view, from its top (content height − inset − i·pitch
// + offset) one pitch down; those that meet the view, plus the margin.
std::pair<size_t, size_t> ScrollRows::WantedRows() const {
    const float fFirstTop = contentSize().height - m_fFirstInset + contentOffset().y;
    const float fAbove = std::floor((fFirstTop - viewSize().height) / m_fPitch);
    const float fBelow = std::floor(fFirstTop / m_fPitch) + 1;
    const float fMargin = static_cast<float>(kMarginRows);
    const float fRows = static_cast<float>(m_nRows);
    const float fFirst = std::clamp(fAbove - fMargin, 0.0f, fRows);
    const float fEnd = std::clamp(fBelow + fMargin, fFirst, fRows);
    return {static_cast<size_t>(fFirst), static_cast<size_t>(fEnd)};
}

void ScrollRows::ReleaseRowsOutside(size_t nFirst, size_t nEnd) {
    for (auto it = m_mapRows.begin(); it != m_mapRows.end();) {
        if (it->first >= nFirst && it->first < nEnd) {
            ++it;
            continue;
        }
        it->second->removeFromParent();
        it = m_mapRows.erase(it);
    }
}

void ScrollRows::MakeRowsWithin(size_t nFirst, size_t nEnd) {
    const float fTop = contentSize().height - m_fFirstInset;
    for (size_t i = nFirst; i < nEnd; ++i) {
        if (m_mapRows.count(i)) continue;
        Node* pRow = m_make(i, fTop - m_fPitch * static_cast<float>(i));
        if (pRow) m_mapRows.emplace(i, pRow);
    }
}
