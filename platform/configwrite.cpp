/*
 * Edits settings in a text held in memory, then swaps the result in for the file on disk.
 * writeconfigentries finds the real file behind path, reads its text, passes it through
 * configwithentries and writes a neighbour file. The rename comes last, so until it succeeds the
 * old file has not been altered.
 */
#include "platform/configwrite.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filebytes.h"

namespace {

// 1 when the line's first words are the words of name.
bool linenamed(const std::string& line, size_t begin, size_t end, const char* name)
{
    size_t at = begin;
    const char* want = name;
    // Words are compared whole, and the gaps between them may differ: "bind forward" matches "bind
    // forward w", while "vol" fails on "volume 5" because the lengths 3 and 6 differ. A line that
    // runs out of words yields length 0 and fails too.
    while (*want) {
        while (at < end && isspace((unsigned char)line[at]))
            at++;
        while (*want == ' ')
            want++;
        size_t wordend = at;
        while (wordend < end && !isspace((unsigned char)line[wordend]))
            wordend++;
        size_t wantlength = strcspn(want, " ");
        if (wordend - at != wantlength || line.compare(at, wantlength, want, wantlength) != 0)
            return false;
        at = wordend;
        want += wantlength;
    }
    return at == end || isspace((unsigned char)line[at]);
}

std::string entryline(const ConfigEntry& e)
{
    return std::string(e.name) + " " + e.value;
}

void sayproblem(char* problem, int problemsize, const char* what, const char* path)
{
    if (problem && problemsize > 0)
        snprintf(problem, size_t(problemsize), "%s %s: %s", what, path, strerror(errno));
}

// The file that path names: path itself, or the end of its chain of links,
// so that writing replaces the target and the links stay. -1 with errno for
// a link that ends nowhere or in a loop.
int filebehind(const char* path, std::string* target)
{
    struct stat link;
    // lstat looks at the link itself. A missing file also lands here, with path as the target, so
    // that it can be created.
    if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) {
        *target = path;
        return 0;
    }
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return -1;
    *target = resolved;
    free(resolved);
    return 0;
}

} // namespace

std::string configwithentries(const std::string& text, const ConfigEntry* entries, int count)
{
    std::string out = text;
    for (int i = 0; i < count; i++) {
        bool placed = false;
        for (size_t begin = 0; begin < out.size() && !placed;) {
            size_t newline = out.find('\n', begin);
            size_t end = newline == std::string::npos ? out.size() : newline;
            // A carriage return stays outside the replaced range: in "vol 3\r\n" end is 6 and
            // content 5, so the line ending survives.
            size_t content = end > begin && out[end - 1] == '\r' ? end - 1 : end;
            if (linenamed(out, begin, content, entries[i].name)) {
                out.replace(begin, content - begin, entryline(entries[i]));
                placed = true;
            }
            begin = end + 1;
        }
        if (placed)
            continue;
        // Without this, a last line lacking its newline would run into the new entry.
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += entryline(entries[i]) + "\n";
    }
    return out;
}

int writeconfigentries(const char* path, const ConfigEntry* entries, int count, char* problem, int problemsize)
{
    std::string target;
    if (filebehind(path, &target) != 0) {
        sayproblem(problem, problemsize, "cannot follow the link", path);
        return -1;
    }
    const char* file = target.c_str();
    std::string text;
    if (FILE* old = fopen(file, "rb")) {
        uint8_t* bytes;
        size_t length;
        // The stream is closed by this call even on failure, so no fclose follows.
        if (readwholestream(old, &bytes, &length) != 0) {
            sayproblem(problem, problemsize, "cannot read", file);
            return -1;
        }
        text.assign(reinterpret_cast<const char*>(bytes), length);
        free(bytes);
    } else if (errno != ENOENT) {
        // Only a missing file counts as empty text; going on after another error would replace
        // settings that could not be read.
        sayproblem(problem, problemsize, "cannot read", file);
        return -1;
    }
    std::string written = configwithentries(text, entries, count);
    std::string fresh = target + ".new";
    FILE* f = fopen(fresh.c_str(), "wb");
    if (!f) {
        sayproblem(problem, problemsize, "cannot write", fresh.c_str());
        return -1;
    }
    bool whole = fwrite(written.data(), 1, written.size(), f) == written.size();
    // Each call stands left of && so that it runs even after an earlier failure. fsync follows
    // fflush because it cannot reach bytes still in the stdio buffer.
    whole = fflush(f) == 0 && whole;
    whole = fsync(fileno(f)) == 0 && whole;
    whole = fclose(f) == 0 && whole;
    if (!whole || rename(fresh.c_str(), file) != 0) {
        // Reported before unlink, which could overwrite the errno of a failed rename.
        sayproblem(problem, problemsize, whole ? "cannot replace" : "cannot write", whole ? file : fresh.c_str());
        unlink(fresh.c_str());
        return -1;
    }
    return 0;
}
