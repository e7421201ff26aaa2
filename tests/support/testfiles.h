#pragma once
// Files in tests: a whole file read into memory, the names in a folder, and
// a process's resident size from its status file.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The bytes of the file, or an empty vector when it cannot be read.
std::vector<uint8_t> readfile(const std::string& path);
// The names in a folder, sorted, without those starting with a dot; empty
// when it cannot be read.
std::vector<std::string> filesinfolder(const std::string& path);

// Resident memory of a process in KiB, -1 when unknown.
long residentkib(pid_t pid);
