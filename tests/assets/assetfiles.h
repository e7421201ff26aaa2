#pragma once
// Reading the baked game folder in the asset tests.
#include <cstdint>
#include <string>
#include <vector>

// The whole file, or an empty vector when it cannot be read.
std::vector<uint8_t> readfile(const std::string& path);
inline std::string gamefile(const std::string& relative)
{
    return std::string(GAME_DIR) + "/" + relative;
}
