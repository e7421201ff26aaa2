#pragma once
// Voxel models as the artists write them: a readable text file with a size,
// a pivot, a palette of one-character names and the model drawn slice by
// slice, one character per voxel.
//
//   # comment
//   size X Y Z            voxels along x (the model's left), y (forward), z (down)
//   pivot X Y Z           where the model is held or stands, in voxel units
//   colour c RRGGBB       palette entry c; 000000 marks the team-colour places
//   slices along y        how each slice is drawn (see below); default x
//   slice N               or N-M for a range of identical slices, then its rows
//
// Slices along x are side views (rows z top first, columns y), along y
// front views (rows z, columns x), along z plans (rows y, columns x).
// '.' is empty.
#include <cstdint>
#include <string>
#include <vector>

// A dense box of voxels; colour -1 is empty, otherwise 0xRRGGBB.
struct VoxelGrid {
    int xsize = 0, ysize = 0, zsize = 0;
    float xpivot = 0, ypivot = 0, zpivot = 0;
    std::vector<int32_t> cells; // index (x * ysize + y) * zsize + z

    bool inside(int x, int y, int z) const
    {
        return x >= 0 && y >= 0 && z >= 0 && x < xsize && y < ysize && z < zsize;
    }
    int32_t at(int x, int y, int z) const { return inside(x, y, z) ? cells[(size_t(x) * ysize + y) * zsize + z] : -1; }
    bool solid(int x, int y, int z) const { return at(x, y, z) >= 0; }
};

// Parses a model source. Answers 1, or 0 with problem naming the line and
// what is wrong with it.
int parsemodelsource(const std::string& text, VoxelGrid& grid, std::string& problem);
