#pragma once
// Pieces of the editor shared between its own source files.
#include "world/edit.h"

ColorSource editcolorsource();
void buildcolorreset();
