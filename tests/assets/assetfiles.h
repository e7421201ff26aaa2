#pragma once
// Reading the baked game folder in the asset tests.
#include <cstdint>
#include <string>
#include <vector>

#include "testfiles.h"
inline std::string gamefile(const std::string& relative)
{
    return std::string(GAME_DIR) + "/" + relative;
}
