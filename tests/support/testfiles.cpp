/*
 * Reads file bytes, folder listings and Linux process status for tests; a folder or status file
 * that cannot be opened shows only in the returned value.
 */
#include "testfiles.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>

#include "platform/filebytes.h"

std::vector<uint8_t> readfile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    readwholefile(path.c_str(), &bytes);
    return bytes;
}

std::vector<std::string> filesinfolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

long residentkib(pid_t pid)
{
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    // Stays -1 when no VmRSS line matches, as for a zombie process.
    long kib = -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    fclose(f);
    return kib;
}
