// Fuzz entry point for map bytes. The input is validated as it is; then its
// complete column records, followed by filler columns up to a whole world
// (the first byte chooses how many fillers are heavily coloured, to bring the
// heap near its limit), go through validation, loading and saving. A map the
// validator accepts must load without ending the program and save to bytes
// that validate again and load and save to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

std::vector<uint8_t> saved()
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f || !mapsave(f))
        abort();
    std::vector<uint8_t> bytes(data, data + size);
    free(data);
    return bytes;
}

void appendfiller(std::vector<uint8_t>& map, bool heavy)
{
    int top = heavy ? 48 : 40;
    const uint8_t header[4] = {0, uint8_t(top), uint8_t(heavy ? 62 : top), 0};
    map.insert(map.end(), header, header + 4);
    for (int z = top; z <= header[2]; z++) {
        const uint8_t colour[4] = {0x30, 0x60, uint8_t(z), 0x7F};
        map.insert(map.end(), colour, colour + 4);
    }
}

void loadsavetwice(const std::vector<uint8_t>& map)
{
    if (!mapvalidate(map.data(), map.size(), nullptr))
        return;
    if (!mapplace(map.data(), map.size(), nullptr))
        abort();
    mapload();
    std::vector<uint8_t> first = saved();
    MapProblem problem;
    if (!mapplace(first.data(), first.size(), &problem)) {
        fprintf(stderr, "a loaded map saved to bytes that are refused: %s\n", problem.text);
        abort();
    }
    mapload();
    if (saved() != first) {
        fprintf(stderr, "a saved map loaded and saved again changed\n");
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    MapProblem problem{};
    int accepted = mapvalidate(bytes.data(), bytes.size(), &problem);
    if (!accepted && (problem.offset < 0 || size_t(problem.offset) > size))
        abort(); // a refusal names a place inside the data
    if (accepted) {
        loadsavetwice(bytes);
        return 0;
    }
    if (size < 1)
        return 0;
    std::vector<uint8_t> records(data + 1, data + size);
    if (mapvalidate(records.data(), records.size(), &problem) ||
        problem.offset != long(records.size()) || problem.column < 0)
        return 0; // not a run of whole records
    int heavy = MAP_COLUMNS / 16 * (data[0] & 15);
    std::vector<uint8_t> map = records;
    for (int column = problem.column; column < MAP_COLUMNS; column++)
        appendfiller(map, column < heavy);
    loadsavetwice(map);
    return 0;
}
