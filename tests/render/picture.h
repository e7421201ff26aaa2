#pragma once
// Test pictures written beside the test program for a look after a failure.
#include <string>
#include <vector>
#include <cstdint>

// Writes 0x00RRGGBB pixels as BUILD_DIR/name.png.
void savepicture(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height);
