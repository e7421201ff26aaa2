// The HUD pictures read back through the game's PNG decoder at the sizes the
// client asks for.
#include <gtest/gtest.h>

#include <cstdio>

#include "render/png.h"
#include "tests/assets/assetfiles.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }
};

// Decodes png/NAME.png at width x height with the client's decoder, after
// checking that the file's own header has exactly that size.
Picture load(const char* name, int width, int height)
{
    Picture p;
    std::vector<uint8_t> file = readfile(gamefile(std::string("png/") + name + ".png"));
    EXPECT_GE(file.size(), size_t(24)) << name;
    if (file.size() < 24)
        return p;
    auto be32 = [&](size_t at) { return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3]; };
    EXPECT_EQ(be32(16), uint32_t(width)) << name;
    EXPECT_EQ(be32(20), uint32_t(height)) << name;
    p.pixels.assign(size_t(width) * size_t(height), 0xDEADBEEF);
    EXPECT_EQ(pngdecode(file.data(), file.size(), p.pixels.data(), width * 4, width, height), 0) << name;
    p.width = width;
    p.height = height;
    // The loader the client calls answers the same pixels.
    FILE* f = fopen(gamefile(std::string("png/") + name + ".png").c_str(), "rb");
    EXPECT_TRUE(f);
    if (f) {
        uint32_t* loaded = loadpng(f, width, height);
        EXPECT_TRUE(loaded);
        if (loaded) {
            EXPECT_EQ(memcmp(loaded, p.pixels.data(), p.pixels.size() * 4), 0) << name;
        }
        free(loaded);
    }
    return p;
}

TEST(Images, DigitGlyphsAreWhiteOnTransparentAndAllDiffer)
{
    const int W = 24, H = 32;
    Picture font = load("knumb", W, H * 11);
    ASSERT_EQ(font.width, W);
    std::vector<std::vector<uint32_t>> glyphs;
    for (int g = 0; g < 11; g++) {
        SCOPED_TRACE(g);
        int opaquewhite = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint32_t p = font.at(x, g * H + y);
                // Fully drawn stroke pixels are white, so the HUD's modulate colour tints them.
                if (p >> 24 == 255 && (p & 0xFFFFFF) == 0xFFFFFF)
                    opaquewhite++;
            }
        EXPECT_GT(opaquewhite, 25);
        // The glyph's border rows and columns are transparent: glyphs never touch.
        for (int x = 0; x < W; x++) {
            EXPECT_EQ(font.alpha(x, g * H), 0);
            EXPECT_EQ(font.alpha(x, g * H + H - 1), 0);
        }
        for (int y = 0; y < H; y++) {
            EXPECT_EQ(font.alpha(0, g * H + y), 0);
            EXPECT_EQ(font.alpha(W - 1, g * H + y), 0);
        }
        glyphs.emplace_back(font.pixels.begin() + ptrdiff_t(g * H * W), font.pixels.begin() + ptrdiff_t((g + 1) * H * W));
    }
    for (int a = 0; a < 11; a++)
        for (int b = a + 1; b < 11; b++)
            EXPECT_NE(glyphs[size_t(a)], glyphs[size_t(b)]) << a << " " << b;
}

TEST(Images, GunSightsHaveOpaqueSurroundsClearCentresAndDifferentReticles)
{
    Picture semi = load("semi", 800, 600), smg = load("smg", 800, 600);
    ASSERT_EQ(semi.width, 800);
    ASSERT_EQ(smg.width, 800);
    for (const Picture* p : {&semi, &smg}) {
        // Corners and edges are housing, the view around the centre is clear.
        for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 5}, {5, 300}})
            EXPECT_EQ(p->alpha(x, y), 255) << x << "," << y;
        for (auto [x, y] : {std::pair{300, 200}, {500, 400}, {470, 240}, {330, 360}})
            EXPECT_EQ(p->alpha(x, y), 0) << x << "," << y;
        // A reticle marks the centre.
        int marked = 0;
        for (int y = 290; y < 310; y++)
            for (int x = 390; x < 410; x++)
                marked += p->alpha(x, y) > 128;
        EXPECT_GT(marked, 0);
    }
    int differing = 0;
    for (size_t i = 0; i < semi.pixels.size(); i++)
        differing += semi.pixels[i] != smg.pixels[i];
    EXPECT_GT(differing, 10000);
}

TEST(Images, CrosshairAndMarker)
{
    Picture target = load("target", 16, 16);
    ASSERT_EQ(target.width, 16);
    EXPECT_EQ(target.alpha(8, 8), 0);   // open centre
    EXPECT_EQ(target.alpha(0, 0), 0);   // transparent corners
    EXPECT_EQ(target.at(8, 2), 0xFFFFFFFFu); // white ticks
    EXPECT_EQ(target.at(2, 8), 0xFFFFFFFFu);

    // The client recolours copies of the marker by replacing its colour and
    // keeping its alpha, so the shape lies in the alpha alone.
    Picture icon = load("icon", 7, 7);
    ASSERT_EQ(icon.width, 7);
    EXPECT_EQ(icon.alpha(3, 3), 255);
    EXPECT_LT(icon.alpha(0, 0), 64);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 7; x++)
            EXPECT_EQ(icon.alpha(x, y), icon.alpha(6 - x, 6 - y)) << "symmetric about the centre";
}

TEST(Images, DesktopIconIsAnEarthBlockWithAGrassyTop)
{
    Picture icon = load("brickfray", 64, 64);
    ASSERT_EQ(icon.width, 64);
    for (int corner : {0, 63})
        EXPECT_EQ(icon.alpha(corner, 63 - corner), 0) << "transparent around the block";
    auto channel = [&](int x, int y, int shift) { return (icon.at(x, y) >> shift) & 255; };
    // The top face is green, the sides earth brown, the right side darker.
    EXPECT_GT(channel(32, 12, 8), channel(32, 12, 16));
    EXPECT_GT(channel(16, 40, 16), channel(16, 40, 8));
    EXPECT_GT(channel(16, 40, 16), channel(48, 40, 16));
    for (int x = 8; x < 56; x++)
        EXPECT_EQ(icon.alpha(x, 32), 255) << "opaque across the middle, column " << x;
}

} // namespace
