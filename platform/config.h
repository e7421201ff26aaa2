#pragma once
#include <cstdio>

// The longest key and value words of a config.ini line.
constexpr int CONFIG_KEY_MAX = 15;
constexpr int CONFIG_VALUE_MAX = 63;

// Looks up key in "config.ini" in the current directory. Each line, however
// long, holds a key word and a value word, and further words are ignored;
// the first line whose key matches exactly wins and its value word is copied
// to value (cut to valuesize - 1 characters). A matching line whose value is
// longer than CONFIG_VALUE_MAX is reported and passed over. Returns 1 when
// found, 0 when the file or the key is missing.
int readconfigvalue(const char* key, char* value, int valuesize);

// The same lookup over an explicit file; readconfigvalue uses "config.ini".
int readconfigvaluefrom(const char* path, const char* key, char* value, int valuesize);

// Where the reader's reports go (standard error until set; nullptr: nowhere).
void configreportto(FILE* stream);
