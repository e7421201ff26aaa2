/*
 * Reads the text form of a voxel model in one pass and fills a dense grid from it. The main loop
 * takes a line at a time and acts on its keyword, but a slice keyword makes it pull the picture's
 * rows from the same stream itself. Parser holds what these steps share: the grid, the palette,
 * the drawing axis and the line counter for error messages. Size has to come before the first
 * slice, the axis is fixed from that slice on, and a colour must be defined before a row uses it.
 * The first error ends the parse.
 */
#include "tools/bake/modelsource.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int MAX_SIZE = 256;

enum SliceAxis { ALONG_X, ALONG_Y, ALONG_Z };

struct Parser {
    VoxelGrid& grid;
    std::string& problem;
    // Indexed by the character's byte: -2 is undefined, -1 empty, anything else 0xRRGGBB.
    int32_t palette[256];
    SliceAxis axis = ALONG_X;
    int line = 0;

    // Returns false so a caller can report and leave in one statement; parsemodelsource hands it
    // on as its 0.
    bool fail(const std::string& what)
    {
        problem = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // Rows and columns of one slice picture for the chosen axis.
    int rows() const { return axis == ALONG_Z ? grid.ysize : grid.zsize; }
    int columns() const { return axis == ALONG_X ? grid.ysize : grid.xsize; }
    int slices() const { return axis == ALONG_X ? grid.xsize : axis == ALONG_Y ? grid.ysize : grid.zsize; }

    // Turns picture coordinates into grid ones. Along y, slice 2, row 5, column 3 is the voxel x
    // 3, y 2, z 5; along z the same numbers give x 3, y 5, z 2.
    void set(int slice, int row, int column, int32_t colour)
    {
        int x = axis == ALONG_X ? slice : column;
        int y = axis == ALONG_X ? column : axis == ALONG_Y ? slice : row;
        int z = axis == ALONG_Z ? slice : row;
        grid.cells[(size_t(x) * grid.ysize + y) * grid.zsize + z] = colour;
    }
};

// "4" gives 4 and 4, "2-6" gives 2 and 6; "2-" and "2-6x" are refused. Order and bounds are left
// to the caller, which also turns away the negative first that "-3" yields.
bool readrange(const std::string& word, int& first, int& last)
{
    char* end = nullptr;
    first = int(strtol(word.c_str(), &end, 10));
    if (end == word.c_str())
        return false;
    last = first;
    if (*end == '-') {
        const char* second = end + 1;
        last = int(strtol(second, &end, 10));
        if (end == second)
            return false;
    }
    return *end == 0;
}

} // namespace

int parsemodelsource(const std::string& text, VoxelGrid& grid, std::string& problem)
{
    grid = VoxelGrid{};
    Parser p{grid, problem, {}};
    // The initialiser leaves zeros, which would make every unknown character a solid 000000 voxel.
    for (int32_t& entry : p.palette)
        entry = -2; // undefined
    p.palette[uint8_t('.')] = -1;
    bool havesize = false, havepivot = false;
    std::vector<bool> drawn;

    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        p.line++;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        std::istringstream words(row);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "size") {
            if (!(words >> grid.xsize >> grid.ysize >> grid.zsize))
                return p.fail("size needs three numbers");
            if (grid.xsize < 1 || grid.ysize < 1 || grid.zsize < 1 || grid.xsize > MAX_SIZE || grid.ysize > MAX_SIZE ||
                grid.zsize > MAX_SIZE)
                return p.fail("sizes must be 1.." + std::to_string(MAX_SIZE));
            grid.cells.assign(size_t(grid.xsize) * grid.ysize * grid.zsize, -1);
            havesize = true;
        } else if (keyword == "pivot") {
            if (!(words >> grid.xpivot >> grid.ypivot >> grid.zpivot))
                return p.fail("pivot needs three numbers");
            havepivot = true;
        } else if (keyword == "colour") {
            std::string name, hex;
            if (!(words >> name >> hex) || name.size() != 1 || name == "." || hex.size() != 6 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return p.fail("colour needs a one-character name (not '.') and six hex digits");
            // Six checked digits give at most 0xFFFFFF, so a colour cannot collide with the
            // negative markers. Redefining a name affects only the rows read after it.
            p.palette[uint8_t(name[0])] = int32_t(strtol(hex.c_str(), nullptr, 16));
        } else if (keyword == "slices") {
            std::string along, axisname;
            if (!(words >> along >> axisname) || along != "along" || axisname.size() != 1 ||
                std::string("xyz").find(axisname) == std::string::npos)
                return p.fail("write slices along x, y or z");
            // The axis decides how many slices there are and what a row means, so it cannot change
            // once drawn has been sized.
            if (!drawn.empty())
                return p.fail("slices must be chosen before the first slice");
            p.axis = SliceAxis(axisname[0] - 'x');
        } else if (keyword == "slice") {
            if (!havesize)
                return p.fail("slice before size");
            std::string range;
            int first = 0, last = 0;
            if (!(words >> range) || !readrange(range, first, last) || first < 0 || last < first || last >= p.slices())
                return p.fail("slice needs N or N-M within 0.." + std::to_string(p.slices() - 1));
            if (drawn.empty())
                drawn.assign(size_t(p.slices()), false);
            // Marks the whole range before reading its rows, so overlaps are caught too: 3-5
            // followed by 5 fails.
            for (int s = first; s <= last; s++) {
                if (drawn[size_t(s)])
                    return p.fail("slice " + std::to_string(s) + " drawn twice");
                drawn[size_t(s)] = true;
            }
            // Rows are taken raw, without skipping comments or blank lines, so a '#' here is an
            // ordinary palette character.
            for (int r = 0; r < p.rows(); r++) {
                if (!std::getline(in, row))
                    return p.fail("slice " + range + " ends early");
                p.line++;
                if (!row.empty() && row.back() == '\r')
                    row.pop_back();
                if (int(row.size()) != p.columns())
                    return p.fail("row has " + std::to_string(row.size()) + " characters, expected " +
                                  std::to_string(p.columns()));
                for (int c = 0; c < p.columns(); c++) {
                    int32_t colour = p.palette[uint8_t(row[size_t(c)])];
                    if (colour == -2)
                        return p.fail(std::string("colour '") + row[size_t(c)] + "' is not in the palette");
                    for (int s = first; s <= last; s++)
                        p.set(s, r, c, colour);
                }
            }
        } else {
            return p.fail("unknown keyword '" + keyword + "'");
        }
    }
    // Errors about the whole file name the line after the last one.
    p.line++;
    if (!havesize || !havepivot)
        return p.fail("size and pivot are required");
    for (size_t s = 0; s < drawn.size(); s++)
        if (!drawn[s])
            return p.fail("slice " + std::to_string(s) + " is missing");
    // With no slice at all drawn is empty and the loop above finds nothing missing, so this needs
    // its own check.
    if (drawn.empty())
        return p.fail("no slices");
    return 1;
}
