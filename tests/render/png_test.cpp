// The PNG decoder against libpng on the PNG suite, plus hand-made damaged files.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/png.h"
#include "render/pngwrite.h"
#include "testfiles.h"

namespace {

// The shared test data sits beside the project checkout (one level further
// up from a worktree).
std::string suitefolder()
{
    for (const char* path : {PROJECT_ROOT "/../shared/pngsuite/", PROJECT_ROOT "/../../shared/pngsuite/"})
        if (DIR* d = opendir(path)) {
            closedir(d);
            return path;
        }
    return PROJECT_ROOT "/../shared/pngsuite/";
}
const std::string SUITE = suitefolder();

struct Reference {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int depth = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB
};

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void readfrommemory(png_structp p, png_bytep out, png_size_t n)
{
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
    if (r->at + n > r->bytes->size())
        png_error(p, "read past the end");
    memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
}

// Decodes with libpng into 8-bit BGRA words: palette and low depths expanded,
// transparency turned into alpha, no gamma handling.
Reference referencedecode(const std::vector<uint8_t>& bytes)
{
    Reference r;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    MemoryReader reader{&bytes, 0};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        r.ok = false;
        return r;
    }
    png_set_read_fn(p, &reader, readfrommemory);
    png_read_info(p, info);
    r.width = png_get_image_width(p, info);
    r.height = png_get_image_height(p, info);
    r.depth = png_get_bit_depth(p, info);
    png_set_expand(p);
    png_set_strip_16(p);
    png_set_gray_to_rgb(p);
    png_set_add_alpha(p, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(p);
    png_set_interlace_handling(p);
    png_read_update_info(p, info);
    r.pixels.resize(size_t(r.width) * r.height);
    for (uint32_t y = 0; y < r.height; y++)
        rows.push_back(reinterpret_cast<png_bytep>(&r.pixels[size_t(y) * r.width]));
    png_read_image(p, rows.data());
    png_destroy_read_struct(&p, &info, nullptr);
    r.ok = true;
    return r;
}

// Bit depth from the file's IHDR.
int filedepth(const std::vector<uint8_t>& bytes) { return bytes.size() > 24 ? bytes[24] : 0; }

std::vector<std::string> suitefiles()
{
    std::vector<std::string> names;
    if (DIR* d = opendir(SUITE.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Decodes into a buffer with a guard word after every row and guard rows
// around it; answers the decoder's result and checks the guards.
int guardeddecode(const std::vector<uint8_t>& file, int width, int height, std::vector<uint32_t>* out)
{
    const uint32_t GUARD = 0xDEADBEEF;
    int stride = width + 1;
    std::vector<uint32_t> buffer(size_t(stride) * (height + 2), GUARD);
    // An exactly sized copy lets the address sanitizer see any read past the end.
    std::vector<uint8_t> bytes(file);
    int result = pngdecode(bytes.data(), bytes.size(), buffer.data() + stride, stride * 4, width, height);
    for (int x = 0; x < stride; x++) {
        EXPECT_EQ(buffer[x], GUARD);
        EXPECT_EQ(buffer[size_t(height + 1) * stride + x], GUARD);
    }
    out->assign(size_t(width) * height, 0);
    for (int y = 0; y < height; y++) {
        EXPECT_EQ(buffer[size_t(y + 1) * stride + width], GUARD);
        memcpy(&(*out)[size_t(y) * width], &buffer[size_t(y + 1) * stride], size_t(width) * 4);
    }
    return result;
}

// Decodes the file with ours and with libpng: 16-bit files are refused,
// every other one gives libpng's pixels. Counts what it did.
void expectsameaslibpng(const std::string& name, const std::vector<uint8_t>& file, int* compared, int* refused)
{
    Reference ref = referencedecode(file);
    ASSERT_TRUE(ref.ok) << name;
    std::vector<uint32_t> ours;
    int result = guardeddecode(file, int(ref.width), int(ref.height), &ours);
    if (filedepth(file) == 16) {
        EXPECT_EQ(result, -1) << name;
        ++*refused;
        return;
    }
    ASSERT_EQ(result, 0) << name;
    int bad = 0;
    for (size_t i = 0; i < ours.size() && bad < 5; i++) {
        uint32_t want = ref.pixels[i];
        // Fully transparent pixels: the colour bytes are free.
        bool same = ours[i] == want || ((want >> 24) == 0 && (ours[i] >> 24) == 0);
        if (!same) {
            bad++;
            ADD_FAILURE() << name << " pixel " << i % ref.width << "," << i / ref.width << std::hex << " ours "
                          << ours[i] << " libpng " << want;
        }
    }
    ++*compared;
}

// The suite is test data beside the checkout; a bare clone runs without it.
#define REQUIRE_SUITE()                                                                                        \
    if (suitefiles().empty())                                                                                  \
    GTEST_SKIP() << "no PNG suite in " << SUITE

TEST(PngSuite, SupportedImagesMatchLibpngAndSixteenBitIsRefused)
{
    REQUIRE_SUITE();
    std::vector<std::string> names = suitefiles();
    ASSERT_GT(names.size(), 150u) << SUITE;
    int compared = 0, refused = 0;
    for (const std::string& name : names) {
        if (name[0] == 'x')
            continue; // damaged on purpose, see below
        expectsameaslibpng(name, readfile(SUITE + name), &compared, &refused);
    }
    EXPECT_GT(compared, 120);
    EXPECT_GT(refused, 20);
}

// ---- A corpus written by libpng at run time ----

void writetomemory(png_structp p, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
    out->insert(out->end(), data, data + n);
}

void flushmemory(png_structp) {}

struct CorpusImage {
    int colortype, depth;
    bool transparency; // tRNS: palette alphas, or a grey or RGB key colour that occurs in the image
    bool interlaced;
    int filter; // PNG_FILTER_NONE .. PNG_FILTER_PAETH, used for every row
};

// A 37 x 23 picture of gradients and noise (so that every filter has work),
// written by libpng as the image describes.
std::vector<uint8_t> writecorpusimage(const CorpusImage& c, uint32_t seed)
{
    const int W = 37, H = 23;
    const int channels = c.colortype == PNG_COLOR_TYPE_RGB ? 3 : c.colortype == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : c.colortype == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    const uint32_t top = (1u << c.depth) - 1;
    std::vector<std::vector<uint32_t>> samples(H, std::vector<uint32_t>(size_t(W) * channels));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int k = 0; k < channels; k++) {
                seed = seed * 1103515245u + 12345u;
                uint32_t noise = (seed >> 16) & 7;
                samples[y][size_t(x) * channels + k] = (uint32_t(x * (k + 3) + y * (5 - k)) * 37 + noise) & top;
            }
    std::vector<uint8_t> file;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return {};
    }
    png_set_write_fn(p, &file, writetomemory, flushmemory);
    png_set_IHDR(p, info, W, H, c.depth, c.colortype, c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, c.filter);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (c.colortype == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t i = 0; i <= top; i++)
            palette.push_back({png_byte(i * 53), png_byte(255 - i * 17), png_byte(i * 91 + 7)});
        png_set_PLTE(p, info, palette.data(), int(palette.size()));
        if (c.transparency) {
            for (uint32_t i = 0; i <= top; i++)
                alphas.push_back(png_byte(i == 0 ? 0 : i == 1 ? 255 : i * 29));
            png_set_tRNS(p, info, alphas.data(), int(alphas.size()), nullptr);
        }
    } else if (c.transparency) {
        png_color_16 key{};
        const std::vector<uint32_t>& first = samples[H / 2];
        key.gray = png_uint_16(first[0]);
        key.red = png_uint_16(first[0]);
        key.green = png_uint_16(first[1 % channels]);
        key.blue = png_uint_16(first[2 % channels]);
        png_set_tRNS(p, info, nullptr, 0, &key);
    }
    png_write_info(p, info);
    const int rowbytes = (W * channels * c.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(H, std::vector<png_byte>(size_t(rowbytes), 0));
    for (int y = 0; y < H; y++)
        for (int i = 0; i < W * channels; i++) {
            uint32_t v = samples[y][size_t(i)];
            if (c.depth == 16) {
                rows[y][size_t(i) * 2] = png_byte(v >> 8);
                rows[y][size_t(i) * 2 + 1] = png_byte(v);
            } else if (c.depth == 8) {
                rows[y][size_t(i)] = png_byte(v);
            } else {
                int bit = i * c.depth;
                rows[y][size_t(bit / 8)] |= png_byte(v << (8 - c.depth - bit % 8));
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_write_image(p, pointers.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return file;
}

// Every colour type and bit depth, with and without transparency where the
// type allows it, interlaced and not, under each filter type: the same
// comparison with libpng as on the suite, with nothing outside the checkout.
TEST(PngCorpus, EveryKindOfImageMatchesLibpng)
{
    const struct {
        int colortype;
        std::vector<int> depths;
        bool keyed; // may carry tRNS
    } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},  {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},   {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    int compared = 0, refused = 0;
    uint32_t seed = 1;
    for (const auto& kind : kinds)
        for (int depth : kind.depths)
            for (int transparency = 0; transparency <= int(kind.keyed); transparency++)
                for (int interlaced = 0; interlaced < 2; interlaced++)
                    for (int filter : filters) {
                        CorpusImage c{kind.colortype, depth, transparency != 0, interlaced != 0, filter};
                        std::string name = "type " + std::to_string(c.colortype) + " depth " +
                                           std::to_string(depth) + (transparency ? " tRNS" : "") +
                                           (interlaced ? " interlaced" : "") + " filter " + std::to_string(filter);
                        std::vector<uint8_t> file = writecorpusimage(c, seed++);
                        ASSERT_FALSE(file.empty()) << name;
                        expectsameaslibpng(name, file, &compared, &refused);
                    }
    EXPECT_EQ(compared + refused, 260);
    EXPECT_EQ(refused, 60); // the 16-bit ones
}

TEST(PngSuite, DamagedFiles)
{
    REQUIRE_SUITE();
    // Broken headers and missing data are refused; the signature and the
    // CRCs are not checked, so files damaged only there decode.
    struct { const char* name; int result; } cases[] = {
        {"xc1n0g08.png", -1}, {"xc9n2c08.png", -1}, {"xd0n2c08.png", -1}, {"xd3n2c08.png", -1},
        {"xd9n2c08.png", -1}, {"xdtn0g01.png", -1}, {"xcrn0g04.png", 0},  {"xlfn0g04.png", -1},
        {"xs1n0g01.png", 0},  {"xs2n0g01.png", 0},  {"xs4n0g01.png", 0},  {"xs7n0g01.png", 0},
        {"xcsn0g01.png", 0},  {"xhdn0g08.png", 0},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> file = readfile(SUITE + c.name);
        ASSERT_FALSE(file.empty()) << c.name;
        std::vector<uint32_t> out;
        EXPECT_EQ(guardeddecode(file, 32, 32, &out), c.result) << c.name;
    }
}

TEST(PngSuite, PartialRequestsCropAndLeaveTheRest)
{
    REQUIRE_SUITE();
    for (const char* name : {"basn6a08.png", "basi6a08.png", "basn3p02.png", "basi0g04.png"}) {
        std::vector<uint8_t> file = readfile(SUITE + name);
        Reference ref = referencedecode(file);
        ASSERT_TRUE(ref.ok);
        // Top-left part.
        std::vector<uint32_t> small;
        ASSERT_EQ(guardeddecode(file, 13, 7, &small), 0) << name;
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 13; x++)
                EXPECT_EQ(small[size_t(y) * 13 + x], ref.pixels[size_t(y) * ref.width + x]) << name;
        // Bigger than the image: the rest keeps what the buffer held.
        const int W = 40, H = 37;
        std::vector<uint32_t> big(size_t(W) * H, 0x01020304);
        ASSERT_EQ(pngdecode(file.data(), file.size(), big.data(), W * 4, W, H), 0);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint32_t want = (uint32_t(x) < ref.width && uint32_t(y) < ref.height)
                                    ? ref.pixels[size_t(y) * ref.width + x] : 0x01020304u;
                EXPECT_EQ(big[size_t(y) * W + x], want) << name;
            }
    }
}

// ---- Hand-made files ----

std::vector<uint8_t> header(uint32_t w, uint32_t h, int depth, int colortype, int interlace = 0)
{
    std::vector<uint8_t> d;
    pngput32(d, w);
    pngput32(d, h);
    d.insert(d.end(), {uint8_t(depth), uint8_t(colortype), 0, 0, uint8_t(interlace)});
    return d;
}

const uint8_t SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A PNG whose image data is the given zlib stream, split into IDAT chunks of
// at most split bytes.
std::vector<uint8_t> makepng(const std::vector<uint8_t>& ihdr, const std::vector<uint8_t>& zdata, size_t split = 1 << 30,
                             const std::vector<std::vector<uint8_t>>& extra = {})
{
    std::vector<uint8_t> file(SIGNATURE, SIGNATURE + 8);
    pngputchunk(file, "IHDR", ihdr);
    for (size_t i = 0; i + 1 < extra.size(); i += 2)
        pngputchunk(file, reinterpret_cast<const char*>(extra[i].data()), extra[i + 1]);
    for (size_t at = 0; at < zdata.size(); at += split)
        pngputchunk(file, "IDAT", std::vector<uint8_t>(zdata.begin() + at, zdata.begin() + std::min(zdata.size(), at + split)));
    pngputchunk(file, "IEND", {});
    return file;
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

// Filtered rows of an RGBA image with every filter type in turn.
std::vector<uint8_t> rgbarows(int w, int h)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        for (int x = 0; x < w; x++)
            raw.insert(raw.end(), {uint8_t(x * 7 + y), uint8_t(y * 13), uint8_t(x ^ y), uint8_t(200 + (x & 3))});
    }
    return raw;
}

struct BitWriter {
    std::vector<uint8_t> bytes{0x78, 0x01};
    uint32_t acc = 0;
    int count = 0;
    void bits(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++) {
            acc |= ((v >> i) & 1) << count;
            if (++count == 8) {
                bytes.push_back(uint8_t(acc));
                acc = 0;
                count = 0;
            }
        }
    }
    void code(uint32_t v, int n) // Huffman codes go most significant bit first
    {
        for (int i = n - 1; i >= 0; i--)
            bits((v >> i) & 1, 1);
    }
    std::vector<uint8_t> done()
    {
        if (count)
            bytes.push_back(uint8_t(acc));
        return bytes;
    }
};

TEST(PngDecoder, GreyLevelsTransparencyAndKeys)
{
    // 1-bit and 2-bit grey: black/white and the four levels 0, 85, 170, 255.
    std::vector<uint32_t> out;
    ASSERT_EQ(guardeddecode(makepng(header(8, 1, 1, 0), compress({0, 0xA5})), 8, 1, &out), 0);
    const uint32_t B = 0xFF000000, Wh = 0xFFFFFFFF;
    EXPECT_EQ(out, (std::vector<uint32_t>{Wh, B, Wh, B, B, Wh, B, Wh}));
    ASSERT_EQ(guardeddecode(makepng(header(4, 1, 2, 0), compress({0, 0x1B})), 4, 1, &out), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
    // Palette with a short tRNS: the entries past it stay opaque.
    std::vector<uint8_t> plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::vector<uint8_t> trns = {0, 128};
    std::vector<uint8_t> file = makepng(header(3, 1, 8, 3), compress({0, 0, 1, 2}), 1 << 30,
                                        {{'P', 'L', 'T', 'E'}, plte, {'t', 'R', 'N', 'S'}, trns});
    ASSERT_EQ(guardeddecode(file, 3, 1, &out), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x000A141E, 0x8028323C, 0xFF46505A}));
    // RGB colour key: alpha 0 exactly on that colour.
    std::vector<uint8_t> key = {0, 1, 0, 2, 0, 3};
    file = makepng(header(3, 1, 8, 2), compress({0, 1, 2, 3, 1, 2, 4, 1, 2, 3}), 1 << 30, {{'t', 'R', 'N', 'S'}, key});
    ASSERT_EQ(guardeddecode(file, 3, 1, &out), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x00010203, 0xFF010204, 0x00010203}));
}

TEST(PngDecoder, StreamSplitAcrossIdatChunksAndEarlyStop)
{
    const int w = 20, h = 30;
    std::vector<uint8_t> z = compress(rgbarows(w, h));
    std::vector<uint32_t> whole, split;
    ASSERT_EQ(guardeddecode(makepng(header(w, h, 8, 6), z), w, h, &whole), 0);
    ASSERT_EQ(guardeddecode(makepng(header(w, h, 8, 6), z, 1), w, h, &split), 0);
    EXPECT_EQ(whole, split);
    EXPECT_EQ(whole[size_t(5) * w + 3], 0xCB1A4106u);
    // Only the first rows are asked for: a stream cut after them still decodes.
    std::vector<uint8_t> firstrows = rgbarows(w, 4);
    z_stream s{};
    deflateInit(&s, 9);
    std::vector<uint8_t> head(4096);
    s.next_in = firstrows.data();
    s.avail_in = uInt(firstrows.size());
    s.next_out = head.data();
    s.avail_out = uInt(head.size());
    deflate(&s, Z_SYNC_FLUSH);
    head.erase(head.end() - s.avail_out, head.end());
    deflateEnd(&s);
    std::vector<uint32_t> top;
    EXPECT_EQ(guardeddecode(makepng(header(w, h, 8, 6), head), w, 4, &top), 0);
    for (int i = 0; i < 4 * w; i++)
        EXPECT_EQ(top[i], whole[i]);
    EXPECT_EQ(guardeddecode(makepng(header(w, h, 8, 6), head), w, 5, &top), -1);
}

TEST(PngDecoder, DamageAfterTheRequestedRowsIsNeverReached)
{
    // 64 RGBA pixels a row, 257 bytes with the filter byte; 10 rows asked for.
    const int w = 64, h = 400, wanted = 10;
    const size_t ROW = 257;
    std::vector<uint8_t> raw = rgbarows(w, h);
    std::vector<uint32_t> reference, out;
    ASSERT_EQ(guardeddecode(makepng(header(w, h, 8, 6), compress(raw)), w, h, &reference), 0);
    // The inflated bytes after the requested rows at which the stream turns
    // into a block of the reserved type: right after them, within the same
    // 16 KB step, at and around a step's end, and further steps on.
    const size_t DISTANCES[] = {0, 1, 3 * ROW, 8000, 16384 - wanted * ROW, 16384, 20000, 40000, 70000};
    for (size_t distance : DISTANCES) {
        SCOPED_TRACE(distance);
        size_t good = wanted * ROW + distance;
        z_stream s{};
        ASSERT_EQ(deflateInit(&s, 6), Z_OK);
        std::vector<uint8_t> z(compressBound(uLong(good)) + 64);
        s.next_in = raw.data();
        s.avail_in = uInt(good);
        s.next_out = z.data();
        s.avail_out = uInt(z.size());
        ASSERT_EQ(deflate(&s, Z_FULL_FLUSH), Z_OK);
        z.resize(z.size() - s.avail_out);
        deflateEnd(&s);
        // Reserved block type, then bytes that were never a stream.
        z.insert(z.end(), {0x06, 0xFF, 0x13, 0x37, 0xFF, 0xFF, 0xFF, 0xFF});
        std::vector<uint8_t> file = makepng(header(w, h, 8, 6), z, 4096);
        ASSERT_EQ(guardeddecode(file, w, wanted, &out), 0);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin()));
        // A request that needs bytes past the damage fails.
        EXPECT_EQ(guardeddecode(file, w, int(good / ROW) + 1, &out), -1);
    }
}

TEST(PngDecoder, MalformedFilesAreRefused)
{
    const int w = 16, h = 16;
    std::vector<uint8_t> good = makepng(header(w, h, 8, 6), compress(rgbarows(w, h)), 200);
    std::vector<uint32_t> out, reference;
    ASSERT_EQ(guardeddecode(good, w, h, &reference), 0);

    // Truncated anywhere: refused, or (cut only in the trailing bytes that are
    // never needed) the same picture.
    size_t lastidat = 0;
    for (size_t at = 8; at + 8 <= good.size(); at += 12 + ((good[at] << 24) | (good[at + 1] << 16) | (good[at + 2] << 8) | good[at + 3]))
        if (memcmp(&good[at + 4], "IDAT", 4) == 0)
            lastidat = at;
    for (size_t cut = 0; cut < good.size(); cut++) {
        std::vector<uint8_t> file(good.begin(), good.begin() + cut);
        int result = guardeddecode(file, w, h, &out);
        if (cut < lastidat + 8) {
            EXPECT_EQ(result, -1) << cut;
        } else if (result == 0) {
            EXPECT_EQ(out, reference) << cut;
        }
    }

    struct Case { const char* what; std::vector<uint8_t> file; };
    std::vector<Case> cases;
    auto withlength = [&](size_t chunkat, uint32_t length) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; i++)
            f[chunkat + i] = uint8_t(length >> (24 - 8 * i));
        return f;
    };
    cases.push_back({"IHDR length past the end", withlength(8, 0xFFFFFFF0u)});
    cases.push_back({"IHDR too short", withlength(8, 4)});
    cases.push_back({"IDAT length past the end", withlength(33, 0x7FFFFFFFu)});
    cases.push_back({"sixteen bit", makepng(header(w, h, 16, 6), compress(rgbarows(w, h)))});
    cases.push_back({"width zero", makepng(header(0, h, 8, 6), compress(rgbarows(w, h)))});
    cases.push_back({"height too big", makepng(header(w, 0x80000000u, 8, 6), compress(rgbarows(w, h)))});
    cases.push_back({"rgb of depth 4", makepng(header(w, h, 4, 2), compress(rgbarows(w, h)))});
    cases.push_back({"interlace 2", makepng(header(w, h, 8, 6, 2), compress(rgbarows(w, h)))});
    cases.push_back({"row over 65535 bytes", makepng(header(20000, 1, 8, 6), compress(std::vector<uint8_t>(80001)))});
    std::vector<uint8_t> bad = rgbarows(w, h);
    bad[0] = 5;
    cases.push_back({"filter type 5", makepng(header(w, h, 8, 6), compress(bad))});
    cases.push_back({"no IDAT", makepng(header(w, h, 8, 6), {})});
    std::vector<uint8_t> noheader(SIGNATURE, SIGNATURE + 8);
    pngputchunk(noheader, "IDAT", compress(rgbarows(w, h)));
    cases.push_back({"IDAT before IHDR", noheader});
    // Stored block whose NLEN is not the complement of LEN.
    std::vector<uint8_t> stored = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFE, 0, 1, 2, 3, 4};
    cases.push_back({"bad stored block", makepng(header(1, 1, 8, 6), stored)});
    BitWriter reserved;
    reserved.bits(1, 1);
    reserved.bits(3, 2);
    reserved.bits(0, 16);
    cases.push_back({"reserved block type", makepng(header(1, 1, 8, 6), reserved.done())});
    BitWriter far;
    far.bits(1, 1);
    far.bits(1, 2);       // fixed codes
    far.code(1, 7);       // length 3
    far.code(0, 5);       // distance 1, before any output
    far.code(0, 7);       // end of block
    cases.push_back({"distance too far", makepng(header(1, 1, 8, 6), far.done())});
    // The stream needs more data than the IDAT chunks hold.
    std::vector<uint8_t> z = compress(rgbarows(w, h));
    z.resize(z.size() / 2);
    cases.push_back({"stream past the last IDAT", makepng(header(w, h, 8, 6), z, 50)});
    // The stream ends before the rows are complete.
    cases.push_back({"stream ends early", makepng(header(w, h, 8, 6), compress(rgbarows(w, h - 1)))});
    for (const Case& c : cases)
        EXPECT_EQ(guardeddecode(c.file, w, h, &out), -1) << c.what;
    // Stored blocks themselves decode.
    std::vector<uint8_t> okstored = {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0, 1, 2, 3, 4};
    ASSERT_EQ(guardeddecode(makepng(header(1, 1, 8, 6), okstored), 1, 1, &out), 0);
    EXPECT_EQ(out[0], 0x04010203u);
}

TEST(PngDecoder, LoadPngReadsAndClosesTheFile)
{
    // Files written by libpng: 8-bit RGBA is read, 16-bit grey is refused.
    std::string path = testing::TempDir() + "loadpng-" + std::to_string(getpid()) + ".png";
    auto write = [&](const CorpusImage& c) {
        std::vector<uint8_t> bytes = writecorpusimage(c, 3);
        FILE* out = fopen(path.c_str(), "wb");
        EXPECT_TRUE(out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
        if (out)
            fclose(out);
        return bytes;
    };
    std::vector<uint8_t> rgba = write({PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_PAETH});
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    uint32_t* image = loadpng(f, 37, 23);
    ASSERT_TRUE(image);
    Reference ref = referencedecode(rgba);
    EXPECT_EQ(memcmp(image, ref.pixels.data(), 37 * 23 * 4), 0);
    free(image);
    write({PNG_COLOR_TYPE_GRAY, 16, false, false, PNG_FILTER_NONE});
    f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(loadpng(f, 37, 23), nullptr);
    remove(path.c_str());
}

} // namespace

namespace {

TEST(PngWriter, PicturesReadBackThroughLibpngAndOurDecoder)
{
    const int w = 37, h = 23;
    std::vector<uint32_t> picture(size_t(w) * h);
    for (size_t i = 0; i < picture.size(); i++)
        picture[i] = uint32_t(i * 2654435761u);
    // Without alpha the top byte is dropped and reads back opaque; with it it is kept.
    for (bool withalpha : {false, true}) {
        SCOPED_TRACE(withalpha ? "RGBA" : "RGB");
        std::string path = std::string(BUILD_DIR) + (withalpha ? "/pngwriter_rgba.png" : "/pngwriter_rgb.png");
        auto write = withalpha ? writepngalpha : writepng;
        ASSERT_EQ(write(path.c_str(), picture.data(), w * 4, w, h), 1);
        std::vector<uint8_t> file = readfile(path);
        Reference ref = referencedecode(file);
        ASSERT_TRUE(ref.ok);
        ASSERT_EQ(ref.width, uint32_t(w));
        std::vector<uint32_t> ours;
        ASSERT_EQ(guardeddecode(file, w, h, &ours), 0);
        for (size_t i = 0; i < picture.size(); i++) {
            uint32_t expected = withalpha ? picture[i] : (picture[i] | 0xFF000000u);
            ASSERT_EQ(ref.pixels[i], expected) << i;
            ASSERT_EQ(ours[i], expected) << i;
        }
        EXPECT_EQ(write("/nonexistent-folder/x.png", picture.data(), w * 4, w, h), 0);
    }
}

} // namespace
