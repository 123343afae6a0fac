#include "widgets/MemberGrid.h"

#include <cmath>

namespace membergrid {

float ColumnPitch(float fWindowWidth) { return std::trunc((fWindowWidth - kMargin) / kColumns); }

size_t Rows(size_t nCells) { return (nCells + kColumns - 1) / kColumns; }

void PlaceCells(size_t nCells, float fPitch, float fFirstX, float fStartY, std::vector<engine::Vec2>& vecCells) {
    for (size_t i = 0; i < nCells; ++i) {
        const size_t nColumn = i % kColumns, nRow = i / kColumns;
        vecCells.emplace_back(fFirstX + fPitch * static_cast<float>(nColumn),
                              fStartY - kFirstRowDrop - kRowPitch * static_cast<float>(nRow));
    }
}

}  // namespace membergrid
