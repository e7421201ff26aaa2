// Images, lines and text, including clipping of anything that leaves the screen.
#include <gtest/gtest.h>

#include <vector>

#include "render/draw2d.h"
#include "render/render.h"

namespace {

struct Screen : testing::Test {
    static constexpr int W = 64, H = 48;
    std::vector<uint32_t> pixels;
    void SetUp() override
    {
        xres = W;
        yres = H;
        // Guard rows above and below the screen catch stray writes.
        pixels.assign(size_t(W) * (H + 2), 0x12345678);
        // Row 0 of the screen is the second row of the vector, with W * 4 = 256 bytes to a row, so
        // at(0, 0) reads pixels[64].
        voxsetframebuffer(W * 4, pixels.data() + W);
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y + 1) * W + x]; }
    int countnot(uint32_t background) const
    {
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                n += at(x, y) != background;
        return n;
    }
    void guardsintact() const
    {
        for (int x = 0; x < W; x++) {
            EXPECT_EQ(pixels[x], 0x12345678u);
            EXPECT_EQ(pixels[size_t(H + 1) * W + x], 0x12345678u);
        }
    }
};

TEST_F(Screen, FontLayout)
{
    // A glyph is six bytes, one for each column from the left, with bit 0 at the top. In 'A', 0x7E
    // fills rows 1 to 6 and 0x11 sets rows 0 and 4.
    const unsigned char A[6] = {0x00, 0x7E, 0x11, 0x11, 0x11, 0x7E}, zero[6] = {0x00, 0x3E, 0x51, 0x49, 0x45, 0x3E};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(fontglyphs[6 * 'A' + k], A[k]);
        EXPECT_EQ(fontglyphs[6 * '0' + k], zero[k]);
        EXPECT_EQ(fontglyphs[6 * 0 + k], 0);
        EXPECT_EQ(fontglyphs[6 * 9 + k], 0);
        EXPECT_EQ(fontglyphs[6 * 32 + k], 0);
        EXPECT_EQ(fontglyphs[6 * 255 + k], 0);
        EXPECT_EQ(fontglyphs[6 * 196 + k], 0x08);
        EXPECT_EQ(fontglyphs[6 * 219 + k], 0xFF);
    }
    // Letters and digits keep column 0 empty and have some pixels.
    for (int c = 0; c < 256; c++) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum)
            continue;
        EXPECT_EQ(fontglyphs[6 * c], 0) << c;
        int bits = 0;
        for (int k = 1; k < 6; k++)
            bits += __builtin_popcount(fontglyphs[6 * c + k]);
        EXPECT_GT(bits, 6) << c;
    }
    EXPECT_NE(fontglyphs[6 * 1 + 1] | fontglyphs[6 * 3 + 2], 0);
}

TEST_F(Screen, TextDrawsGlyphBitsOnly)
{
    drawtext(0, 0, 0xFF0000, "");
    drawtext(0, 0, 0xFF0000, nullptr);
    EXPECT_EQ(countnot(0x12345678), 0);
    drawtext(0, 0, 0xFF0000, "A");
    // The columns 0x7E, 0x11, 0x11, 0x11 and 0x7E have 6 + 2 + 2 + 2 + 6 = 18 bits set.
    EXPECT_EQ(countnot(0x12345678), 18);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (at(x, y) != 0x12345678) {
                EXPECT_GE(x, 1);
                EXPECT_LE(x, 5);
                EXPECT_LE(y, 6);
                EXPECT_EQ(at(x, y), 0xFF0000u);
            }
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    EXPECT_EQ(at(1, 0), 0x12345678u);
}

TEST_F(Screen, TextAndImagesNeverLeaveTheScreen)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    // The 43 characters are 258 pixels wide, so the text also runs off the right of the 64 pixel
    // screen. 2000000000 plus that width still fits an int.
    int positions[][2] = {{-30, -4}, {50, 44}, {-1000000, 5}, {20, -1000000}, {2000000000, 2000000000}, {-3, 45}};
    for (auto& p : positions)
        drawtext(p[0], p[1], 0xFFFFFF, text);
    guardsintact();
    std::vector<uint32_t> image(16 * 16, 0xFF00FF00);
    // Positions and scales are 16.16 fixed point: 1 << 16 is 1, 1 << 10 is 1/64 and 1 << 20 is 16.
    // The INT32 limits try the clipping where 32-bit sums would overflow.
    int32_t spots[][2] = {{-8 << 16, -8 << 16}, {60 << 16, 40 << 16}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    for (auto& s : spots)
        for (int32_t scale : {1 << 10, 1 << 16, 1 << 20, INT32_MAX})
            drawimage(s[0], 16, image.data(), 64, 16, 8 << 16, 8 << 16, s[1], scale, scale, 0);
    drawimage(0, 16, image.data(), 64, 16, 0, 0, 0, 0, 65536, 0);
    drawimage(0, 16, image.data(), 64, 16, 0, 0, 0, -65536, 65536, 0);
    guardsintact();
    // Something must have been drawn, or the guard checks would prove nothing.
    EXPECT_GT(countnot(0x12345678), 0);
}

TEST_F(Screen, ImagePlacementScaleAndBlending)
{
    // drawimage() takes y only after the anchor: x, rows, pixels, bytes per row, columns, anchor
    // x, anchor y, y, the two scales, colour. The values 1 to 8 run row by row, so column 3 of row
    // 1 holds 1 * 4 + 3 + 1 = 8.
    std::vector<uint32_t> image(4 * 2);
    for (int i = 0; i < 8; i++)
        image[i] = 0xFF000000u | uint32_t(i + 1);
    // Scale 1 at x = 10.5: starts at column 11.
    drawimage(int32_t(10.5 * 65536), 2, image.data(), 16, 4, 0, 0, 0, 65536, 65536, 0);
    EXPECT_EQ(at(10, 0), 0x12345678u);
    EXPECT_EQ(at(11, 0), 0xFF000001u);
    EXPECT_EQ(at(14, 1), 0xFF000008u);
    EXPECT_EQ(at(15, 0), 0x12345678u);
    // Scale 2 with the anchor at the image centre (2, 1) placed on (30, 20).
    drawimage(30 << 16, 2, image.data(), 16, 4, 2 << 16, 1 << 16, 20 << 16, 2 << 16, 2 << 16, 0);
    // The left edge is 30 - 2 * 2 = 26 and the top is 20 - 1 * 2 = 18. At double size the 4x2
    // image covers columns 26 to 33 and rows 18 to 21.
    EXPECT_EQ(at(25, 18), 0x12345678u);
    EXPECT_EQ(at(26, 18), 0xFF000001u);
    EXPECT_EQ(at(27, 19), 0xFF000001u);
    EXPECT_EQ(at(33, 21), 0xFF000008u);
    EXPECT_EQ(at(34, 21), 0x12345678u);

    struct { uint32_t source, colour, screen, expected; } blends[] = {
        {0x80FF0000, 0xFFFFFFFF, 0x000000FF, 0x407F007F}, // alpha 128: half way
        {0x00FF0000, 0xFFFFFFFF, 0x000000FF, 0x000000FF}, // alpha 0: untouched
        {0x00FF0000, 0, 0x000000FF, 0x00FF0000},          // colour 0: plain copy
        {0xFF804020, 0xFFFFFFFF, 0x00000000, 0xFF804020}, // opaque
        {0xFFFFFFFF, 0xFF808080, 0x00000000, 0xFF7F7F7F}, // tint
    };
    for (auto& b : blends) {
        uint32_t source = b.source;
        pixels[size_t(1) * W] = b.screen;
        drawimage(0, 1, &source, 4, 1, 0, 0, 0, 65536, 65536, b.colour);
        EXPECT_EQ(at(0, 0), b.expected) << std::hex << b.source << " " << b.colour;
    }
}

TEST_F(Screen, LinesAreDrawnOnlyBetweenOnScreenPoints)
{
    drawscreenline(0, 0, 3, 1);
    EXPECT_EQ(countnot(0x12345678), 4);
    // The row advances by a third for each column, cut to fixed point; three such steps stay just
    // below 1, so the last pixel is still in row 0.
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(at(x, 0), 0x0000FFFFu);
    drawscreenline(5, 5, 5, 5);
    drawscreenline(-1, 5, 10, 5);
    drawscreenline(10, 5, 10, H);
    EXPECT_EQ(countnot(0x12345678), 4);
    // Steep line: one pixel per row; the 12.20 step truncates, so the far
    // end lands one column short.
    drawscreenline(20, 10, 22, 30);
    int n = 0;
    for (int y = 10; y <= 30; y++)
        for (int x = 19; x <= 23; x++)
            n += at(x, y) == 0x0000FFFF;
    EXPECT_EQ(n, 21);
    // A row moves 2 / 20 of a column, 104857.6 in 12.20, cut to 104857. Twenty steps make 2097140,
    // just short of the 2097152 for two columns, so row 30 is in column 21.
    EXPECT_EQ(at(20, 10), 0x0000FFFFu);
    EXPECT_EQ(at(21, 30), 0x0000FFFFu);
    drawscreenline(W - 1, H - 1, 0, 0);
    EXPECT_EQ(at(W - 1, H - 1), 0x0000FFFFu);
    EXPECT_EQ(at(0, 0), 0x0000FFFFu);
    guardsintact();
}

} // namespace
