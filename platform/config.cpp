#include "platform/config.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Copies the next white-space separated word of *cursor into out (at most
// outsize - 1 characters kept) and advances the cursor. Returns 0 at end of line.
int nextword(const char** cursor, char* out, int outsize)
{
    const char* p = *cursor;
    while (*p && isspace((unsigned char)*p))
        p++;
    if (!*p)
        return 0;
    int n = 0;
    while (*p && !isspace((unsigned char)*p)) {
        if (n < outsize - 1)
            out[n++] = *p;
        p++;
    }
    out[n] = 0;
    *cursor = p;
    return 1;
}

} // namespace

int readconfigvaluefrom(const char* path, const char* key, char* value, int valuesize)
{
    FILE* f = fopen(path, "r");
    if (!f)
        return 0;
    // Lines are taken 63 characters at a time; a longer line continues as the next one.
    char line[64];
    char word[64];
    char found[64];
    while (fgets(line, sizeof line, f)) {
        const char* cursor = line;
        if (!nextword(&cursor, word, sizeof word) || !nextword(&cursor, found, sizeof found))
            continue;
        if (strcmp(word, key) != 0)
            continue;
        fclose(f);
        snprintf(value, size_t(valuesize), "%s", found);
        return 1;
    }
    fclose(f);
    return 0;
}

int readconfigvalue(const char* key, char* value, int valuesize)
{
    return readconfigvaluefrom("config.ini", key, value, valuesize);
}
