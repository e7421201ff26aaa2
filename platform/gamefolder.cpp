/*
 * Decides from the executable's path whether the program runs from a build or from an
 * installation, and moves the process into the matching folder. enterplayerfolder drives it:
 * without an installed data folder it enters the program's own folder; otherwise it derives the
 * player folder from the environment and fills it. Filling makes and enters that folder first,
 * because the later steps use names relative to the current directory.
 */
#include "platform/gamefolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* PROGRAMS_TAIL = "/lib/brickfray";
constexpr const char* DATA_TAIL = "/share/brickfray";
constexpr const char* LINKED_FOLDERS[] = {"kv6", "png", "wav"};

int isfolder(const char* path)
{
    struct stat s;
    return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

// mkdir -p for an absolute path; new folders are the user's alone.
int makefolders(const char* path)
{
    char partial[FOLDER_PATH_SIZE];
    size_t length = strlen(path);
    if (length == 0 || length >= sizeof partial)
        return -1;
    memcpy(partial, path, length + 1);
    // Cuts the path at each slash and at the final NUL: "/a/b" makes "/a" at i = 2, then "/a/b" at
    // i = 4. Starting at 1 skips the leading slash, which would leave an empty name.
    for (size_t i = 1; i <= length; i++) {
        if (partial[i] != '/' && partial[i] != 0)
            continue;
        char kept = partial[i];
        partial[i] = 0;
        if (mkdir(partial, 0700) != 0 && errno != EEXIST)
            return -1;
        partial[i] = kept;
    }
    // mkdir reports EEXIST for a plain file of that name as well, hence the check.
    return isfolder(path) ? 0 : -1;
}

// Copies from into to (which must not exist) through to.new and a rename, so
// that a start cut short never leaves half a file.
int copyfile(const char* from, const char* to)
{
    char temporary[FOLDER_PATH_SIZE];
    if (snprintf(temporary, sizeof temporary, "%s.new", to) >= int(sizeof temporary))
        return -1;
    FILE* in = fopen(from, "rb");
    if (!in)
        return -1;
    FILE* out = fopen(temporary, "wb");
    if (!out) {
        fclose(in);
        return -1;
    }
    char block[4096];
    size_t n;
    int ok = 1;
    while ((n = fread(block, 1, sizeof block, in)) > 0)
        ok &= fwrite(block, 1, n, out) == n;
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
    ok &= !ferror(in);
    fclose(in);
    // Buffered bytes may be written only now, so a full disk can first show here.
    ok &= fclose(out) == 0;
    if (!ok || rename(temporary, to) != 0) {
        unlink(temporary);
        return -1;
    }
    return 0;
}

// name links to target: made when missing, replaced when it is a link
// elsewhere; anything else of that name is the player's and stays.
int linkfolder(const char* name, const char* target)
{
    struct stat s;
    // lstat sees the link itself, so one whose target has gone is still found and replaced;
    // symlink would fail on an existing name.
    if (lstat(name, &s) == 0) {
        if (!S_ISLNK(s.st_mode))
            return 0;
        char current[FOLDER_PATH_SIZE];
        ssize_t n = readlink(name, current, sizeof current - 1);
        if (n >= 0) {
            current[n] = 0;
            if (strcmp(current, target) == 0)
                return 0;
        }
        if (unlink(name) != 0)
            return -1;
    }
    return symlink(target, name);
}

// data is used after the chdir and becomes part of the links' targets, so it must be absolute. A
// failed config.ini copy or vxl folder is only printed; a failed link ends the set-up with -1.
int setupplayerfolder(const char* data, const char* folder)
{
    if (makefolders(folder) != 0) {
        fprintf(stderr, "cannot make the player folder %s: %s\n", folder, strerror(errno));
        return -1;
    }
    if (chdir(folder) != 0) {
        fprintf(stderr, "cannot enter %s: %s\n", folder, strerror(errno));
        return -1;
    }
    char path[FOLDER_PATH_SIZE];
    if (access("config.ini", F_OK) != 0) {
        if (snprintf(path, sizeof path, "%s/config.ini", data) >= int(sizeof path) || copyfile(path, "config.ini") != 0)
            fprintf(stderr, "cannot copy %s into %s: %s\n", path, folder, strerror(errno));
    }
    if (mkdir("vxl", 0700) != 0 && errno != EEXIST)
        fprintf(stderr, "cannot make %s/vxl: %s\n", folder, strerror(errno));
    for (const char* name : LINKED_FOLDERS) {
        if (snprintf(path, sizeof path, "%s/%s", data, name) >= int(sizeof path) || linkfolder(name, path) != 0) {
            fprintf(stderr, "cannot link %s/%s to %s: %s\n", folder, name, path, strerror(errno));
            return -1;
        }
    }
    return 0;
}

} // namespace

int ownexecutable(char* path, size_t size)
{
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
    // readlink cuts a long path without saying so, so a result that fills the buffer is refused.
    if (n <= 0 || size_t(n) >= size - 1)
        return -1;
    path[n] = 0;
    return 0;
}

int programfolder(const char* exepath, char* folder, size_t size)
{
    const char* slash = strrchr(exepath, '/');
    if (!slash)
        return -1;
    // A program in / keeps its slash.
    size_t length = size_t(slash - exepath) + (slash == exepath);
    if (length >= size)
        return -1;
    memcpy(folder, exepath, length);
    folder[length] = 0;
    return 0;
}

int installeddatafolder(const char* exepath, char* data, size_t size)
{
    char folder[FOLDER_PATH_SIZE];
    if (programfolder(exepath, folder, sizeof folder) != 0)
        return 0;
    size_t length = strlen(folder), tail = strlen(PROGRAMS_TAIL);
    // The tail's leading slash keeps "/opt/mylib/brickfray" out. For "/usr/lib/brickfray", 18 - 14
    // leaves the 4 characters of "/usr", which gives "/usr/share/brickfray".
    if (length < tail || strcmp(folder + length - tail, PROGRAMS_TAIL) != 0)
        return 0;
    int prefix = int(length - tail);
    if (snprintf(data, size, "%.*s%s", prefix, folder, DATA_TAIL) >= int(size))
        return 0;
    return isfolder(data);
}

int playerfolder(char* folder, size_t size)
{
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME used instead. A path too long for folder gives
    // -1, not a shortened name.
    if (xdg && xdg[0] == '/')
        return snprintf(folder, size, "%s/brickfray", xdg) < int(size) ? 0 : -1;
    const char* home = getenv("HOME");
    if (!home || !home[0])
        return -1;
    return snprintf(folder, size, "%s/.local/share/brickfray", home) < int(size) ? 0 : -1;
}

int enterplayerfolder(const char* exepath)
{
    char data[FOLDER_PATH_SIZE], folder[FOLDER_PATH_SIZE];
    if (!installeddatafolder(exepath, data, sizeof data)) {
        if (programfolder(exepath, folder, sizeof folder) != 0)
            return 0; // no folder named: the current one it is
        if (chdir(folder) != 0) {
            fprintf(stderr, "cannot enter %s: %s\n", folder, strerror(errno));
            return -1;
        }
        return 0;
    }
    if (playerfolder(folder, sizeof folder) != 0) {
        fprintf(stderr, "neither XDG_DATA_HOME nor HOME is set: no folder for the player's files\n");
        return -1;
    }
    return setupplayerfolder(data, folder);
}
