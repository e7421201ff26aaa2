#pragma once
// The web page of the list (master/page/index.html), built into the program.
#include <cstddef>

extern const unsigned char MASTER_PAGE[];
extern const size_t MASTER_PAGE_SIZE;
