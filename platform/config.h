#pragma once

// Looks up key in "config.ini" in the current directory. Each line holds a key
// word and a value word; the first line whose key matches exactly wins and its
// value word is copied to value (cut to valuesize - 1 characters). Returns 1
// when found, 0 when the file or the key is missing.
int readconfigvalue(const char* key, char* value, int valuesize);

// The same lookup over an explicit file; readconfigvalue uses "config.ini".
int readconfigvaluefrom(const char* path, const char* key, char* value, int valuesize);
