// Where everything of the roll-call list goes, for a window width and the
// numbers of absent and present members, in the list menu's coordinates
// before it is lifted: y starts under the list's top and goes down as the
// list grows. The absent header's centre stands 30 below the top; each
// section's cells start 10 below its header; the present header follows 30
// below the absent cells, or, with nobody absent, a header's height and 10
// below the absent header.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/Geometry.h"

struct RollCallListLayout {
    float m_fAbsentHeaderY = 0;
    std::vector<engine::Vec2> m_vecAbsent;  // the cells' centres, in list order
    float m_fPresentHeaderY = 0;
    std::vector<engine::Vec2> m_vecPresent;
    // The height the list takes, from its top to below its last row.
    float m_fHeight = 0;
};

// The header bars of the list are this high.
constexpr float kRollCallHeaderHeight = 55;
// A section's cells stand this far below the section's header.
constexpr float kRollCallHeaderToCells = 10;
// The next section's header centre stands this far below a section's cells.
constexpr float kRollCallHeaderBelowCells = 30;

RollCallListLayout LayOutRollCallList(float fWindowWidth, size_t nAbsent, size_t nPresent);
