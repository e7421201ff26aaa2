#pragma once
// Whole files in memory: the one way the programs read a file at once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads the rest of an open stream, which it then closes, into a buffer from
// malloc with a spare NUL byte past the end (an empty file still gets one).
// 0 with *bytes (the caller frees it) and *length; -1 when the stream is
// missing, cannot be read to its end or memory runs out.
int readwholestream(FILE* f, uint8_t** bytes, size_t* length);
// The same for the file at path, opened for binary reading.
int readwholefile(const char* path, uint8_t** bytes, size_t* length);
// The same into a vector, which is left empty when the file cannot be read.
int readwholefile(const char* path, std::vector<uint8_t>* out);

// The folder the running program lies in (from /proc/self/exe), "." when
// it cannot be read.
std::string programfolder();
