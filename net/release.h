#pragma once
// The release value: the CRC-32 of the client executable in network byte
// order. A client connects with it and the server admits only an equal value.
#include <cstddef>
#include <cstdint>

uint32_t releasevalue(const void* bytes, size_t length);
// The release value of a file. 0 on success, -1 when it cannot be read.
int releasevalueoffile(const char* path, uint32_t* value);
