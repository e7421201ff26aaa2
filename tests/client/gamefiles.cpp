/*
 * Turns short descriptions of voxel models into file bytes, stores them on disk, and gives a test
 * a temporary directory to run in. Each description passes through the byte builder on its way to
 * a file under kv6/. Creating a scratch folder moves the whole process into it, so relative paths
 * resolve there until it is destroyed. A file that cannot be opened aborts the process.
 */
#include "gamefiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Low byte first on any host: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

void putfloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    put32(out, bits);
}

} // namespace

std::vector<uint8_t> kv6bytes(const ModelFile& m)
{
    // The voxels stand in column (0, 0) from the top down (at most zsize of
    // them); every other column is empty.
    int n = int(m.colors.size());
    std::vector<uint8_t> out = {'K', 'v', 'x', 'l'};
    put32(out, uint32_t(m.x));
    put32(out, uint32_t(m.y));
    put32(out, uint32_t(m.z));
    for (float p : m.pivot)
        putfloat(out, p);
    put32(out, uint32_t(n));
    for (int i = 0; i < n; i++) {
        put32(out, m.colors[size_t(i)]);
        // The height is one byte, and so is the column count below, so a model may hold at most
        // 255 voxels.
        out.push_back(uint8_t(i));
        out.push_back(0);
        out.push_back(63); // every face exposed
        out.push_back(0);
    }
    // Both tables must add up to n: with three colours and x = 4 the first reads 3, 0, 0, 0.
    for (int x = 0; x < m.x; x++)
        put32(out, x == 0 ? uint32_t(n) : 0);
    for (int c = 0; c < m.x * m.y; c++) {
        out.push_back(uint8_t(c == 0 ? n : 0));
        out.push_back(0);
    }
    return out;
}

std::vector<ModelFile> standardmodels()
{
    const std::vector<uint32_t> colors = {0x55000000, 0x7F010000, 0x7F808080};
    std::vector<ModelFile> files;
    auto add = [&](const char* name, int x, int y, int z) {
        files.push_back({name, x, y, z, colors, {float(x) / 2, float(y) / 2, float(z) / 2}});
    };
    for (const char* item : {"SPADE", "PICKAXE", "BLOCK", "SEMI", "SMG", "GRENADE", "INTEL", "CP", "TEAM", "TRACER"})
        add(item, 4, 4, 4);
    add("PLAYERHEAD", 6, 6, 6);
    add("PLAYERTORSO", 8, 4, 9);
    add("PLAYERTORSOC", 8, 8, 7);
    add("PLAYERARMS", 12, 10, 6);
    add("PLAYERLEG", 3, 5, 12);
    add("PLAYERLEGC", 3, 7, 8);
    add("PLAYERDEAD", 10, 12, 4);
    return files;
}

void writemodels(const std::string& dir, const std::vector<ModelFile>& files)
{
    mkdir((dir + "/kv6").c_str(), 0755);
    for (const ModelFile& m : files) {
        std::vector<uint8_t> bytes = kv6bytes(m);
        FILE* f = fopen((dir + "/kv6/" + m.name + ".kv6").c_str(), "wb");
        if (!f)
            abort();
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

ScratchFolder::ScratchFolder()
{
    char pattern[] = "/tmp/brickfray-client-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern has to be a writable array.
    path = mkdtemp(pattern);
    if (chdir(path.c_str()) != 0)
        abort();
}

ScratchFolder::~ScratchFolder()
{
    // Steps out of the folder before deleting it; the prefix test keeps rm -rf to paths that start
    // like the constructor's pattern.
    if (chdir("/tmp") == 0 && path.rfind("/tmp/brickfray-client-", 0) == 0)
        (void)!system(("rm -rf '" + path + "'").c_str());
}

void ScratchFolder::write(const std::string& name, const std::string& text) const
{
    FILE* f = fopen((path + "/" + name).c_str(), "wb");
    if (!f)
        abort();
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}
