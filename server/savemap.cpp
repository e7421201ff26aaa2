/*
 * Checks a map name against a fixed set of characters, writes the current world under vxl/ and
 * reports the outcome in reply.
 */
#include "server/savemap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "world/mapfile.h"

int savemapnamevalid(const char* name)
{
    size_t n = strlen(name);
    if (n == 0 || n > size_t(SAVEMAP_NAME_MAX))
        return 0;
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return 0;
    }
    return 1;
}

int savemap(const char* name, char* reply, size_t replysize)
{
    if (!savemapnamevalid(name)) {
        snprintf(reply, replysize, "Map not saved: the name must be 1 to %d letters, digits, '_' or '-'",
                 SAVEMAP_NAME_MAX);
        return 0;
    }
    // The longest name fits: 4 + 31 + 4 characters and the terminator take 40 bytes.
    char path[48];
    snprintf(path, sizeof path, "vxl/%s.vxl", name);
    // An existing map of that name is overwritten.
    FILE* f = fopen(path, "wb");
    if (!f || !mapsave(f)) {
        // An errno of 0 would print as success, so EIO stands in for it.
        snprintf(reply, replysize, "Map not saved to %s: %s", path, strerror(errno ? errno : EIO));
        return 0;
    }
    snprintf(reply, replysize, "Map saved to %s", path);
    return 1;
}
