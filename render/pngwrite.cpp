/*
 * Encodes 32-bit pixel words as a PNG in memory and optionally writes it to disk. The rows are
 * first flattened into one unfiltered byte stream, which zlib compresses as a whole into a single
 * IDAT chunk between IHDR and IEND. The file is opened only after encoding has succeeded, so a
 * failed encode leaves an existing file alone.
 */
#include "render/pngwrite.h"

#include <cstdio>
#include <vector>
#include <zlib.h>

// Most significant byte first, as PNG requires: 0x01020304 appends 1, 2, 3, 4.
void pngput32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void pngputchunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    pngput32(out, uint32_t(data.size()));
    // The CRC covers the type and the data but not the length, so the start is taken after the
    // length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    pngput32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

int encodepng(const uint32_t* pixels, int pitch, int width, int height, bool withalpha, std::vector<uint8_t>& out,
              int level)
{
    const int channels = withalpha ? 4 : 3;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(width * channels + 1) * size_t(height));
    for (int y = 0; y < height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitch));
        raw.push_back(0); // no filter
        for (int x = 0; x < width; x++) {
            // Alpha is the top byte of the word but goes last in the file: 0x80102030 becomes 10
            // 20 30 80 in hex.
            raw.insert(raw.end(), {uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])});
            if (withalpha)
                raw.push_back(uint8_t(row[x] >> 24));
        }
    }
    uLongf packedsize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedsize);
    if (compress2(packed.data(), &packedsize, raw.data(), uLong(raw.size()), level) != Z_OK)
        return 0;
    // compress2 has replaced the bound with the real size; without this cut the IDAT chunk would
    // carry unused trailing bytes.
    packed.resize(packedsize);

    out = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> header;
    pngput32(header, uint32_t(width));
    pngput32(header, uint32_t(height));
    header.insert(header.end(), {8, uint8_t(withalpha ? 6 : 2), 0, 0, 0}); // 8-bit RGB(A), not interlaced
    pngputchunk(out, "IHDR", header);
    pngputchunk(out, "IDAT", packed);
    pngputchunk(out, "IEND", {});
    return 1;
}

namespace {

int writefile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered data may fail only then.
    return fclose(f) == 0 && ok;
}

int writeencoded(const char* path, const uint32_t* pixels, int pitch, int width, int height, bool withalpha)
{
    std::vector<uint8_t> file;
    return encodepng(pixels, pitch, width, height, withalpha, file) && writefile(path, file);
}

} // namespace

int writepng(const char* path, const uint32_t* pixels, int pitch, int width, int height)
{
    return writeencoded(path, pixels, pitch, width, height, false);
}

int writepngalpha(const char* path, const uint32_t* pixels, int pitch, int width, int height)
{
    return writeencoded(path, pixels, pitch, width, height, true);
}
