/*
 * Computes a CRC-32 with ENet over bytes in memory; the file variant loads the whole file first
 * and hashes it the same way, so equal contents give equal values.
 */
#include "net/release.h"
#include "platform/filebytes.h"

#include <cstdio>
#include <cstdlib>

#include <enet/enet.h>

uint32_t releasevalue(const void* bytes, size_t length)
{
    ENetBuffer buffer;
    buffer.data = const_cast<void*>(bytes);
    buffer.dataLength = length;
    // enet_crc32 already answers in network byte order (it swaps its result).
    return enet_crc32(&buffer, 1);
}

int releasevalueoffile(const char* path, uint32_t* value)
{
    uint8_t* bytes;
    size_t length;
    if (readwholefile(path, &bytes, &length) != 0)
        return -1;
    *value = releasevalue(bytes, length);
    free(bytes);
    return 0;
}
