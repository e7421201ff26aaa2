#include "platform/config.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

FILE* reportstream = stderr;

// A line's first two words as the reader keeps them: each word's length is
// counted in full, its characters kept up to the room of its buffer.
struct ConfigLine {
    char key[CONFIG_KEY_MAX + 2];
    char value[CONFIG_VALUE_MAX + 2];
    size_t keylength, valuelength;
};

bool blank(int c)
{
    return c == 0 || (c != '\n' && isspace(c));
}

// Reads one word from f into word (room - 1 characters kept), stopping
// before the white space or line end after it; answers its whole length.
size_t readword(FILE* f, char* word, size_t room)
{
    int c;
    while ((c = getc(f)) != EOF && blank(c)) {
    }
    size_t length = 0;
    for (; c != EOF && c != '\n' && !blank(c); c = getc(f)) {
        if (length + 1 < room)
            word[length] = char(c);
        length++;
    }
    word[length + 1 < room ? length : room - 1] = 0;
    if (c != EOF)
        ungetc(c, f);
    return length;
}

// Reads the next line of f, however long: its first two words, the rest
// up to and including its line end passed over. 0 at end of file.
int readline(FILE* f, ConfigLine* line)
{
    int c = getc(f);
    if (c == EOF)
        return 0;
    ungetc(c, f);
    line->keylength = readword(f, line->key, sizeof line->key);
    line->valuelength = readword(f, line->value, sizeof line->value);
    while ((c = getc(f)) != EOF && c != '\n') {
    }
    return 1;
}

} // namespace

void configreportto(FILE* stream)
{
    reportstream = stream;
}

int readconfigvaluefrom(const char* path, const char* key, char* value, int valuesize)
{
    FILE* f = fopen(path, "r");
    if (!f)
        return 0;
    ConfigLine line;
    for (int number = 1; readline(f, &line); number++) {
        if (line.keylength == 0 || line.valuelength == 0 || line.keylength != strlen(key) ||
            strcmp(line.key, key) != 0)
            continue;
        if (line.valuelength > CONFIG_VALUE_MAX) {
            if (reportstream)
                fprintf(reportstream, "%s line %d: %s: the value is longer than %d characters; ignored\n", path,
                        number, key, CONFIG_VALUE_MAX);
            continue;
        }
        fclose(f);
        snprintf(value, size_t(valuesize), "%s", line.value);
        return 1;
    }
    fclose(f);
    return 0;
}

int readconfigvalue(const char* key, char* value, int valuesize)
{
    return readconfigvaluefrom("config.ini", key, value, valuesize);
}
