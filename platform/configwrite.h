#pragma once
// Writing settings into a config.ini that a person may have edited: the
// lines of the settings change in place, missing ones go at the end, and
// every other line (comments, keys of other programs) stays byte for byte.
#include <string>

// A setting line: name is its leading words ("vol", or "bind forward" for a
// line of three words), value the rest.
struct ConfigEntry {
    const char* name;
    const char* value;
};

// The text with each entry's line put in: the first line whose leading
// words are the entry's name becomes "name value", keeping its line ending;
// an entry without such a line is added at the end.
std::string configwithentries(const std::string& text, const ConfigEntry* entries, int count);

// Puts the entries into the file at path (made when missing) by writing
// path + ".new" and renaming it over path, so that a write that fails
// half-way leaves the old file as it was. When path is a symbolic link the
// file it leads to is the one replaced (its ".new" beside it), and the link
// stays; a link that leads nowhere or round in a loop is refused. 0 on
// success; -1 with the reason in problem (when given) on failure, the new
// file removed again.
int writeconfigentries(const char* path, const ConfigEntry* entries, int count, char* problem, int problemsize);
