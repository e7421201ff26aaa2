// Writes the seed corpus of the demo fuzzer into the folder given: the sample
// demo of the tests, the same cut short, with a damaged byte, and of another
// version.
#include <cstdio>
#include <string>

#include "demobuild.h"

namespace {

void write(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fprintf(stderr, "demo_seeds: cannot write %s\n", path.c_str());
        return;
    }
    fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: demo_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    SampleDemo d = sampledemo();
    write(folder, "sample.demo", d.bytes);
    std::vector<uint8_t> cut(d.bytes.begin(), d.bytes.begin() + long(d.chunkends[4] + 9));
    write(folder, "sample_cut.demo", cut);
    std::vector<uint8_t> damaged = d.bytes;
    damaged[d.chunkends[2] + 30] ^= 0x10;
    write(folder, "sample_damaged.demo", damaged);
    write(folder, "version2.demo", sampleheader(2));
    std::vector<uint8_t> noworld(d.bytes.begin(), d.bytes.begin() + long(DEMO_HEADER_BYTES));
    noworld.insert(noworld.end(), d.bytes.begin() + long(d.chunkends[0]), d.bytes.end());
    write(folder, "sample_noworld.demo", noworld);
    return 0;
}
