// The grid of member cells that the roll-call list and the records' member
// view share: four columns across the window less a margin of 20, each as
// wide as the integer part of a quarter of that; a section's first row
// centred 105 below where the section starts, each further row 210 lower.
// Where a screen puts its first column's centre, its headers and the end of
// a section is its own.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/Geometry.h"

namespace membergrid {

constexpr int kColumns = 4;
constexpr float kMargin = 20;
constexpr float kFirstRowDrop = 105;
constexpr float kRowPitch = 210;

// The width of one column in a window fWindowWidth wide.
float ColumnPitch(float fWindowWidth);
// The rows that nCells cells take.
size_t Rows(size_t nCells);
// Appends the centres of nCells cells, in reading order, of a section that
// starts at fStartY, with the first column's centre at fFirstX.
void PlaceCells(size_t nCells, float fPitch, float fFirstX, float fStartY, std::vector<engine::Vec2>& vecCells);

}  // namespace membergrid
