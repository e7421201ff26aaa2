#pragma once
// Layout of the model sheet: entries of three views side by side, each view
// a cell with the entry's name under the three.
#include <cstdint>

constexpr int SHEET_CELL_WIDTH = 112, SHEET_CELL_HEIGHT = 100, SHEET_LABEL_HEIGHT = 12;
constexpr int SHEET_VIEWS = 3, SHEET_ENTRIES_PER_ROW = 3;
constexpr uint32_t SHEET_BACKGROUND = 0x9AAEC2;
// The seventeen models and a whole player of each team, standing and crouched.
constexpr int SHEET_ENTRIES = 21;
