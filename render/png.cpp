// PNG decoding: chunk walk, inflation of the IDAT stream row by row (zlib
// does the DEFLATE part), unfiltering, Adam7 pass layout and the conversion
// of each row to 0xAARRGGBB words.
#include "render/png.h"
#include "platform/filebytes.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace {

constexpr int MAX_ROW_BYTES = 65535;

struct PngHeader {
    uint32_t width, height;
    int depth, colortype, interlace;
    int samples; // per pixel
};

// Decoder state; decoding is not re-entrant.
struct PngState {
    PngHeader header;
    bool haveheader;
    uint32_t palette[256];
    int palettesize;
    bool havekey;
    uint32_t colorkey; // 0x00RRGGBB of the transparent RGB colour
    // Current and previous row, filter byte first; the padding lets the
    // unfilter loops load a whole 4-byte pixel at the end of a row.
    uint8_t rows[2][MAX_ROW_BYTES + 1 + 4];
    uint8_t staged[1 << 14]; // one inflation step waiting to be split into rows
};
PngState png;

uint32_t bigendian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool chunkis(const uint8_t* type, const char* name)
{
    return memcmp(type, name, 4) == 0;
}

int readheader(const uint8_t* data, uint32_t length)
{
    if (length < 13)
        return -1;
    PngHeader& h = png.header;
    h.width = bigendian(data);
    h.height = bigendian(data + 4);
    h.depth = data[8];
    h.colortype = data[9];
    h.interlace = data[12];
    if (h.width < 1 || h.width > 0x7FFFFFFF || h.height < 1 || h.height > 0x7FFFFFFF)
        return -1;
    if (data[10] != 0 || data[11] != 0 || h.interlace > 1)
        return -1;
    if (h.depth != 1 && h.depth != 2 && h.depth != 4 && h.depth != 8)
        return -1;
    switch (h.colortype) {
    case 0: h.samples = 1; break;
    case 3: h.samples = 1; break;
    case 2: h.samples = 3; break;
    case 4: h.samples = 2; break;
    case 6: h.samples = 4; break;
    default: return -1;
    }
    // Colour, grey + alpha and RGBA samples exist in 8 (and 16) bits only.
    if (h.samples > 1 && h.depth != 8)
        return -1;
    for (int i = 0; i < 256; i++)
        png.palette[i] = 0xFF000000;
    png.palettesize = 0;
    if (h.colortype == 0 || h.colortype == 4) {
        int levels = 1 << h.depth;
        int stepg = 255 / (levels - 1);
        for (int i = 0; i < levels; i++) {
            uint32_t g = uint32_t(i * stepg);
            png.palette[i] = 0xFF000000 | g << 16 | g << 8 | g;
        }
        png.palettesize = levels;
    }
    png.havekey = false;
    png.haveheader = true;
    return 0;
}

void readpalette(const uint8_t* data, uint32_t length)
{
    // Grey images keep their grey levels; a suggested palette of a colour
    // image is never used.
    if (png.header.colortype != 3)
        return;
    uint32_t n = length / 3;
    if (n > 256)
        n = 256;
    for (uint32_t i = 0; i < n; i++)
        png.palette[i] = 0xFF000000 | uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
    png.palettesize = int(n);
}

void readtransparency(const uint8_t* data, uint32_t length)
{
    const PngHeader& h = png.header;
    if (h.colortype == 3) {
        for (uint32_t i = 0; i < length && i < uint32_t(png.palettesize); i++)
            png.palette[i] = (png.palette[i] & 0x00FFFFFF) | uint32_t(data[i]) << 24;
    } else if (h.colortype == 0 && length >= 2) {
        png.palette[data[1]] &= 0x00FFFFFF;
    } else if (h.colortype == 2 && length >= 6) {
        png.havekey = true;
        png.colorkey = uint32_t(data[1]) << 16 | uint32_t(data[3]) << 8 | data[5];
    }
}

// Loads and stores one pixel of up to 4 bytes as 16-bit lanes.
inline __m128i loadpixel(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}

inline void storepixel(uint8_t* p, __m128i v, int bytes)
{
    uint32_t packed = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
    memcpy(p, &packed, size_t(bytes));
}

inline __m128i absolute(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Paeth and average filters, one pixel at a time with its bytes in parallel
// lanes (each pixel depends on the one to its left).
void unpaeth(uint8_t* cur, const uint8_t* up, size_t bytes, int pixelbytes)
{
    const __m128i mask = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < bytes; i += size_t(pixelbytes)) {
        __m128i b = loadpixel(up + i);
        __m128i pa = absolute(_mm_sub_epi16(b, c));
        __m128i pb = absolute(_mm_sub_epi16(a, c));
        __m128i pc = absolute(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
        // a when pa <= pb and pa <= pc, else b when pb <= pc, else c.
        __m128i usea = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), mask);
        __m128i useb = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), mask);
        __m128i notb = _mm_or_si128(_mm_and_si128(useb, b), _mm_andnot_si128(useb, c));
        __m128i predictor = _mm_or_si128(_mm_and_si128(usea, a), _mm_andnot_si128(usea, notb));
        __m128i out = _mm_and_si128(_mm_add_epi16(loadpixel(cur + i), predictor), mask);
        storepixel(cur + i, out, pixelbytes);
        a = out;
        c = b;
    }
}

void unaverage(uint8_t* cur, const uint8_t* up, size_t bytes, int pixelbytes)
{
    const __m128i mask = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < bytes; i += size_t(pixelbytes)) {
        __m128i predictor = _mm_srli_epi16(_mm_add_epi16(a, loadpixel(up + i)), 1);
        __m128i out = _mm_and_si128(_mm_add_epi16(loadpixel(cur + i), predictor), mask);
        storepixel(cur + i, out, pixelbytes);
        a = out;
    }
}

// Undoes the filter of row (filter byte first) against the previous row of
// the same pass; false for an unknown filter type.
bool unfilter(uint8_t* row, const uint8_t* previous, size_t bytes, int pixelbytes, bool firstrow)
{
    uint8_t* cur = row + 1;
    const uint8_t* up = previous + 1;
    int filter = row[0];
    if (firstrow && (filter == 2 || filter == 3 || filter == 4)) {
        // The row above the first row counts as zeros.
        static const uint8_t zeros[MAX_ROW_BYTES + 1 + 4] = {};
        up = zeros + 1;
    }
    switch (filter) {
    case 0:
        break;
    case 1:
        for (size_t i = size_t(pixelbytes); i < bytes; i++)
            cur[i] = uint8_t(cur[i] + cur[i - pixelbytes]);
        break;
    case 2:
        for (size_t i = 0; i < bytes; i++)
            cur[i] = uint8_t(cur[i] + up[i]);
        break;
    case 3:
        unaverage(cur, up, bytes, pixelbytes);
        break;
    case 4:
        unpaeth(cur, up, bytes, pixelbytes);
        break;
    default:
        return false;
    }
    return true;
}

// Converts one unfiltered row of count pixels to words, writing pixel i to
// out[i * stride] for the first limit pixels.
void convertrow(const uint8_t* data, uint32_t count, uint32_t* out, uint32_t stride, uint32_t limit)
{
    const PngHeader& h = png.header;
    uint32_t n = count < limit ? count : limit;
    switch (h.colortype) {
    case 0:
    case 3:
        if (h.depth == 8) {
            for (uint32_t i = 0; i < n; i++)
                out[i * stride] = png.palette[data[i]];
        } else {
            int perbyte = 8 / h.depth, mask = (1 << h.depth) - 1;
            for (uint32_t i = 0; i < n; i++) {
                int shift = 8 - h.depth * (int(i % uint32_t(perbyte)) + 1);
                out[i * stride] = png.palette[(data[i / uint32_t(perbyte)] >> shift) & mask];
            }
        }
        break;
    case 2:
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t* p = data + 3 * i;
            uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            out[i * stride] = rgb | (png.havekey && rgb == png.colorkey ? 0 : 0xFF000000u);
        }
        break;
    case 4:
        for (uint32_t i = 0; i < n; i++)
            out[i * stride] = (png.palette[data[2 * i]] & 0x00FFFFFF) | uint32_t(data[2 * i + 1]) << 24;
        break;
    case 6:
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t* p = data + 4 * i;
            out[i * stride] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        break;
    }
}

struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass PLAIN = {0, 0, 1, 1};

// Feeds zlib the IDAT chunks one after another, starting with the chunk at
// pos. The two zlib header bytes are skipped (raw DEFLATE follows).
struct IdatStream {
    const uint8_t* bytes;
    size_t length;
    size_t next;     // offset of the next chunk header
    int headerskip;  // zlib header bytes still to skip
    z_stream z;

    // Gives zlib the next IDAT chunk's data; false when no IDAT follows.
    bool refill()
    {
        for (;;) {
            if (next > length || length - next < 8)
                return false;
            uint32_t size = bigendian(bytes + next);
            const uint8_t* type = bytes + next + 4;
            if (!chunkis(type, "IDAT") || size > length - next - 8)
                return false;
            const uint8_t* data = bytes + next + 8;
            next += size_t(size) + 12;
            while (size && headerskip) {
                data++;
                size--;
                headerskip--;
            }
            if (size) {
                z.next_in = const_cast<uint8_t*>(data);
                z.avail_in = size;
                return true;
            }
        }
    }

    // Inflated bytes not yet consumed. Inflating in steps of 16 KB keeps
    // zlib on its fast path; a step overshoots the requested rows by at most
    // its own size. Damage in the stream ends the inflation, but the bytes
    // inflated before it still count: only rows that need bytes past it
    // fail, so damage after the requested rows does no harm.
    uint8_t* staged;
    size_t stagedsize, stagedat, stagedend;
    bool ended, damaged;

    // Inflates the next step into the staging buffer; false when nothing
    // more can be inflated (the end of the stream, the end of the IDAT
    // chunks or damage).
    bool inflatestep()
    {
        stagedat = stagedend = 0;
        z.next_out = staged;
        z.avail_out = uInt(stagedsize);
        while (z.avail_out && !ended && !damaged) {
            if (!z.avail_in && !refill())
                break;
            int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK && !(result == Z_BUF_ERROR && !z.avail_in))
                damaged = true;
        }
        stagedend = stagedsize - z.avail_out;
        return stagedend > 0;
    }

    // The next count inflated bytes into out; false on any stream error, an
    // early end of the stream or the end of the IDAT chunks.
    bool read(uint8_t* out, size_t count)
    {
        while (count) {
            if (stagedat == stagedend && !inflatestep())
                return false;
            size_t n = stagedend - stagedat < count ? stagedend - stagedat : count;
            memcpy(out, staged + stagedat, n);
            stagedat += n;
            out += n;
            count -= n;
        }
        return true;
    }
};

int decodeimage(const uint8_t* bytes, size_t length, size_t idat, uint32_t* buffer, int pitch, int width,
                int height)
{
    const PngHeader& h = png.header;
    uint64_t bitsperpixel = uint64_t(h.samples) * uint64_t(h.depth);
    if ((uint64_t(h.width) * bitsperpixel + 7) / 8 + 1 > uint64_t(MAX_ROW_BYTES) + 1)
        return -1;
    int pixelbytes = int(bitsperpixel >= 8 ? bitsperpixel / 8 : 1);
    uint32_t wantwidth = uint32_t(width), wantheight = uint32_t(height);

    IdatStream stream{};
    stream.bytes = bytes;
    stream.length = length;
    stream.next = idat;
    stream.headerskip = 2;
    stream.staged = png.staged;
    stream.stagedsize = sizeof png.staged;
    if (inflateInit2(&stream.z, -15) != Z_OK)
        return -1;

    int passes = h.interlace ? 7 : 1;
    int lastpass = -1;
    for (int p = 0; p < passes; p++) {
        const Pass& pass = h.interlace ? ADAM7[p] : PLAIN;
        if (h.width > pass.x0 && h.height > pass.y0)
            lastpass = p;
    }
    int result = 0;
    for (int p = 0; p <= lastpass && result == 0; p++) {
        const Pass& pass = h.interlace ? ADAM7[p] : PLAIN;
        if (h.width <= pass.x0 || h.height <= pass.y0)
            continue;
        uint32_t passwidth = (h.width - pass.x0 + pass.dx - 1) / pass.dx;
        uint32_t passheight = (h.height - pass.y0 + pass.dy - 1) / pass.dy;
        size_t rowbytes = size_t((uint64_t(passwidth) * bitsperpixel + 7) / 8);
        for (uint32_t r = 0; r < passheight; r++) {
            uint32_t y = pass.y0 + r * pass.dy;
            // The last pass stops at the first row the caller did not ask for.
            if (p == lastpass && y >= wantheight)
                break;
            uint8_t* row = png.rows[r & 1];
            if (!stream.read(row, rowbytes + 1) || !unfilter(row, png.rows[(r & 1) ^ 1], rowbytes, pixelbytes, r == 0)) {
                result = -1;
                break;
            }
            if (y < wantheight && pass.x0 < wantwidth) {
                uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(buffer) + size_t(y) * size_t(pitch));
                uint32_t limit = (wantwidth - pass.x0 + pass.dx - 1) / pass.dx;
                convertrow(row + 1, passwidth, out + pass.x0, pass.dx, limit);
            }
        }
    }
    inflateEnd(&stream.z);
    return result;
}

} // namespace

int pngdecode(const uint8_t* bytes, size_t length, uint32_t* buffer, int pitch, int width, int height)
{
    if (!bytes || !buffer || width < 1 || height < 1 || pitch < 4 * width)
        return -1;
    png.haveheader = false;
    png.header = {};
    size_t at = 8; // the signature is not checked
    while (at <= length && length - at >= 8) {
        uint32_t size = bigendian(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (size > length - at - 8)
            return -1;
        const uint8_t* data = bytes + at + 8;
        if (chunkis(type, "IHDR")) {
            if (readheader(data, size) < 0)
                return -1;
        } else if (chunkis(type, "IDAT")) {
            if (!png.haveheader)
                return -1;
            return decodeimage(bytes, length, at, buffer, pitch, width, height);
        } else if (png.haveheader && chunkis(type, "PLTE")) {
            readpalette(data, size);
        } else if (png.haveheader && chunkis(type, "tRNS")) {
            readtransparency(data, size);
        }
        at += size_t(size) + 12;
    }
    return -1;
}

uint32_t* loadpng(FILE* file, int width, int height)
{
    uint8_t* bytes;
    size_t got;
    if (readwholestream(file, &bytes, &got) != 0)
        return nullptr;
    uint32_t* buffer = nullptr;
    if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= (uint64_t(1) << 28))
        buffer = static_cast<uint32_t*>(malloc(size_t(width) * size_t(height) * 4));
    if (buffer && pngdecode(bytes, got, buffer, width * 4, width, height) < 0) {
        free(buffer);
        buffer = nullptr;
    }
    free(bytes);
    return buffer;
}
