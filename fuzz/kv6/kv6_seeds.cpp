// Writes the seed corpus of the KV6 fuzzer: the test shapes as files, and a
// few of them cut short or with a count off, into the folder given.
#include <cstdio>
#include <string>

#include "kv6build.h"

namespace {

void write(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fprintf(stderr, "kv6_seeds: cannot write %s\n", path.c_str());
        return;
    }
    fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: kv6_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    write(folder, "single.kv6", kv6bytes(kv6file(singlevoxel(0x80A0C0), 0.5f, 0.5f, 0.5f)));
    write(folder, "hollowbox.kv6", kv6bytes(kv6file(hollowbox(5), 2.5f, 2.5f, 2.5f)));
    write(folder, "mushroom.kv6", kv6bytes(kv6file(mushroom(), 3.5f, 3.5f, 8)));
    write(folder, "plate.kv6", kv6bytes(kv6file(plate(6, 4), 3, 2, 0.5f)));
    write(folder, "empty.kv6", kv6bytes(kv6file(VoxelGrid(2, 3, 4), 0, 0, 0)));
    std::vector<uint8_t> cut = kv6bytes(kv6file(mushroom(), 3.5f, 3.5f, 8));
    cut.erase(cut.end() - 3, cut.end());
    write(folder, "mushroom_cut.kv6", cut);
    KV6File off = kv6file(hollowbox(4), 2, 2, 2);
    off.slicecounts[1]++;
    write(folder, "hollowbox_count.kv6", kv6bytes(off));
    KV6File deep = kv6file(plate(3, 3), 1.5f, 1.5f, 0.5f);
    deep.voxels[4].z = 7;
    write(folder, "plate_deep.kv6", kv6bytes(deep));
    return 0;
}
