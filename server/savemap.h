#pragma once
// The console's "savemap NAME": the world as it is now into vxl/NAME.vxl.
#include <cstddef>

constexpr int SAVEMAP_NAME_MAX = 31;

// 1 for a plain file name: 1..31 letters, digits, '_' and '-' (so no path,
// no "..", no hidden file).
int savemapnamevalid(const char* name);
// Writes the map; the console line saying what happened goes to reply.
// 1 when written.
int savemap(const char* name, char* reply, size_t replysize);
