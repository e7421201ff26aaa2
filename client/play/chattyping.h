#pragma once
// Chat typing in the frame's key step.

#include <cstdint>

// Chat with the frame's typed-text event (platform/input.h, 0 for none):
// answers 1 when the key step ends here (typing, or chat just opened).
int handlechat(uint32_t event);
