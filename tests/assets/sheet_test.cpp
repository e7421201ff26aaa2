// The contact sheet: every model drawn from every angle shows up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "render/png.h"
#include "tests/assets/assetfiles.h"
#include "tools/bake/modelsheet.h"

namespace {

// Runs the sheet program on the baked game folder and counts pixels that differ from the
// background, so a model that is missing or drawn outside its cell leaves too few.
TEST(ModelSheet, EveryModelShowsInEveryView)
{
    std::string path = std::string(BUILD_DIR) + "/sheet-" + std::to_string(getpid()) + ".png";
    std::string command = "'" MODELSHEET_PROGRAM "' '" GAME_DIR "' '" + path + "'";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::vector<uint8_t> file = readfile(path);
    // Removed before the checks, so that a later fatal assertion leaves no file behind.
    unlink(path.c_str());
    const int entrywidth = SHEET_CELL_WIDTH * SHEET_VIEWS, entryheight = SHEET_CELL_HEIGHT + SHEET_LABEL_HEIGHT;
    // Rounds up so a partly filled last row counts: 7 entries at 3 to a row would give (7 + 2) / 3
    // = 3 rows.
    const int rows = (SHEET_ENTRIES + SHEET_ENTRIES_PER_ROW - 1) / SHEET_ENTRIES_PER_ROW;
    const int width = entrywidth * SHEET_ENTRIES_PER_ROW, height = entryheight * rows;
    std::vector<uint32_t> sheet(size_t(width) * size_t(height));
    ASSERT_EQ(pngdecode(file.data(), file.size(), sheet.data(), width * 4, width, height), 0);
    for (int entry = 0; entry < SHEET_ENTRIES; entry++)
        for (int view = 0; view < SHEET_VIEWS; view++) {
            // Entries run left to right, then down; the views of one entry lie side by side within
            // it.
            int left = (entry % SHEET_ENTRIES_PER_ROW) * entrywidth + view * SHEET_CELL_WIDTH;
            int top = (entry / SHEET_ENTRIES_PER_ROW) * entryheight;
            int drawn = 0, label = 0;
            for (int y = 0; y < SHEET_CELL_HEIGHT; y++)
                for (int x = 0; x < SHEET_CELL_WIDTH; x++)
                    drawn += (sheet[size_t(top + y) * size_t(width) + size_t(left + x)] & 0xFFFFFF) != SHEET_BACKGROUND;
            // The label strip lies directly below the cell, and just the part under this view is
            // counted.
            for (int y = SHEET_CELL_HEIGHT; y < entryheight; y++)
                for (int x = 0; x < SHEET_CELL_WIDTH; x++)
                    label += (sheet[size_t(top + y) * size_t(width) + size_t(left + x)] & 0xFFFFFF) != SHEET_BACKGROUND;
            EXPECT_GT(drawn, 60) << "entry " << entry << " view " << view;
            // The name is required under the second view alone; the other views' label counts are
            // ignored.
            if (view == 1) {
                EXPECT_GT(label, 20) << "entry " << entry << " is named";
            }
        }
}

} // namespace
