#pragma once
// Files in tests: a whole file read into memory, and a process's resident
// size from its status file.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The bytes of the file, or an empty vector when it cannot be read.
std::vector<uint8_t> readfile(const std::string& path);

// Resident memory of a process in KiB, -1 when unknown.
long residentkib(pid_t pid);
