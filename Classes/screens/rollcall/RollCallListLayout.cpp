#include "screens/rollcall/RollCallListLayout.h"

#include <algorithm>

#include "widgets/MemberGrid.h"

namespace {

constexpr float kFirstHeaderY = -30;
constexpr float kHeaderGap = 10;  // between the two headers when no cell lies between them

// Where a section of nCells that starts at fStartY ends: below its last row.
float SectionEnd(float fStartY, size_t nCells) {
    return fStartY - membergrid::kRowPitch * static_cast<float>(membergrid::Rows(nCells));
}

}  // namespace

RollCallListLayout LayOutRollCallList(float fWindowWidth, size_t nAbsent, size_t nPresent) {
    RollCallListLayout layout;
    const float fPitch = membergrid::ColumnPitch(fWindowWidth);
    const float fFirstX = fPitch / 2 + membergrid::kMargin / 2;
    layout.m_fAbsentHeaderY = kFirstHeaderY;
    const float fAbsentStart = kFirstHeaderY - kRollCallHeaderToCells;
    membergrid::PlaceCells(nAbsent, fPitch, fFirstX, fAbsentStart, layout.m_vecAbsent);
    layout.m_fPresentHeaderY = std::min(SectionEnd(fAbsentStart, nAbsent) - kRollCallHeaderBelowCells,
                                        kFirstHeaderY - kRollCallHeaderHeight - kHeaderGap);
    const float fPresentStart = layout.m_fPresentHeaderY - kRollCallHeaderToCells;
    membergrid::PlaceCells(nPresent, fPitch, fFirstX, fPresentStart, layout.m_vecPresent);
    layout.m_fHeight = -SectionEnd(fPresentStart, nPresent);
    return layout;
}
