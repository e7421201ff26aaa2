#pragma once
// Files in tests: a whole file read into memory.
#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file, or an empty vector when it cannot be read.
std::vector<uint8_t> readfile(const std::string& path);
// The names in a folder, sorted, without those starting with a dot; empty
// when it cannot be read.
std::vector<std::string> filesinfolder(const std::string& path);
