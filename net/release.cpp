#include "net/release.h"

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
    FILE* f = fopen(path, "rb");
    if (!f)
        return -1;
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        length = ftell(f);
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return -1;
    }
    void* bytes = malloc(size_t(length) + 1);
    size_t got = bytes ? fread(bytes, 1, size_t(length), f) : 0;
    fclose(f);
    int result = -1;
    if (bytes && got == size_t(length)) {
        *value = releasevalue(bytes, got);
        result = 0;
    }
    free(bytes);
    return result;
}
