/*
 * Gathers a stream of unknown length into one growing malloc buffer; both path forms go through
 * that loop, the vector one copying the result and freeing it. The program's folder comes from the
 * /proc link to the executable.
 */
#include "platform/filebytes.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int readwholestream(FILE* f, uint8_t** bytes, size_t* length)
{
    if (!f)
        return -1;
    size_t size = 0, capacity = 65536;
    auto* buffer = static_cast<uint8_t*>(malloc(capacity + 1));
    while (buffer) {
        size += fread(buffer + size, 1, capacity - size, f);
        // A short count means end of file or an error, which ferror tells apart before fclose.
        // Exactly 65536 bytes fill the first buffer, so it doubles once and the next fread returns
        // 0.
        if (size < capacity)
            break;
        capacity *= 2;
        auto* grown = static_cast<uint8_t*>(realloc(buffer, capacity + 1));
        if (!grown)
            free(buffer);
        buffer = grown;
    }
    bool failed = !buffer || ferror(f);
    fclose(f);
    if (failed) {
        free(buffer);
        return -1;
    }
    buffer[size] = 0;
    *bytes = buffer;
    *length = size;
    return 0;
}

int readwholefile(const char* path, uint8_t** bytes, size_t* length)
{
    // A failed fopen passes null on, which readwholestream answers with -1.
    return readwholestream(fopen(path, "rb"), bytes, length);
}

int readwholefile(const char* path, std::vector<uint8_t>* out)
{
    uint8_t* bytes;
    size_t length;
    out->clear();
    if (readwholefile(path, &bytes, &length) != 0)
        return -1;
    out->assign(bytes, bytes + length);
    free(bytes);
    return 0;
}

std::string programfolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (slash)
        *slash = 0;
    return path;
}
