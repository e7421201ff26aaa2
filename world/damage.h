#pragma once
// Block damage marks (client): darkened blocks that recover their colour.

// Drops the mark of a voxel without restoring its colour (a block is built there).
void damageforget(int x, int y, int z);
