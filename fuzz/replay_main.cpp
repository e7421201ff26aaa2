// Replays every file of a corpus folder through the fuzz entry point.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

// Hands the contents of the files in one folder, one after another, to the fuzz entry point linked
// into this program, so that saved inputs can be run without a fuzzing engine. An input that
// breaks a check aborts the whole run at that file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    DIR* folder = opendir(argv[1]);
    if (!folder) {
        fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    int files = 0;
    while (dirent* entry = readdir(folder)) {
        // Leaves out "." and ".." along with hidden files.
        if (entry->d_name[0] == '.')
            continue;
        std::string path = std::string(argv[1]) + "/" + entry->d_name;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            continue;
        std::vector<uint8_t> bytes;
        uint8_t chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        files++;
    }
    closedir(folder);
    printf("%d files replayed\n", files);
    // A folder that yields no input counts as a failure.
    return files > 0 ? 0 : 1;
}
