// Text and images at an integer scale and outlined text, against a model
// worked out pixel by pixel: a pixel is text when the glyph bit under it is
// set, and outline when it is not text but lies within scale pixels of text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr int W = 160, H = 56;
constexpr uint32_t GUARD = 0x12345678;

// The screen starts as a pattern, so that a pixel left alone shows.
uint32_t ground(int x, int y)
{
    return uint32_t(x * 7 + y * 131) & 0x00FFFFFF;
}

struct ScaledScreen : testing::Test {
    std::vector<uint32_t> pixels;
    void SetUp() override
    {
        xres = W;
        yres = H;
        // A guard row above and below the screen catches stray writes.
        pixels.assign(size_t(W) * (H + 2), GUARD);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                pixels[size_t(y + 1) * W + x] = ground(x, y);
        voxsetframebuffer(W * 4, pixels.data() + W);
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y + 1) * W + x]; }
    void guardsintact() const
    {
        for (int x = 0; x < W; x++) {
            ASSERT_EQ(pixels[x], GUARD);
            ASSERT_EQ(pixels[size_t(H + 1) * W + x], GUARD);
        }
    }
    // Pixels that differ from the model; the picture is saved when any does.
    int differences(const std::vector<uint32_t>& model, const std::string& name) const
    {
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                wrong += at(x, y) != model[size_t(y) * W + x];
        if (wrong)
            savepicture(name, std::vector<uint32_t>(pixels.begin() + W, pixels.end() - W), W, H);
        return wrong;
    }
};

// Whether screen pixel (px, py) lies on a set glyph bit of text at (x, y).
bool textpixel(const char* text, int x, int y, int scale, int px, int py)
{
    int dx = px - x, dy = py - y;
    if (dx < 0 || dy < 0 || dy >= GLYPH_HEIGHT * scale)
        return false;
    size_t index = size_t(dx / (GLYPH_WIDTH * scale));
    if (index >= strlen(text))
        return false;
    int column = dx % (GLYPH_WIDTH * scale) / scale, row = dy / scale;
    return fontglyphs[GLYPH_WIDTH * static_cast<unsigned char>(text[index]) + column] >> row & 1;
}

std::vector<uint32_t> textmodel(const char* text, int x, int y, int scale, uint32_t colour, bool outlined)
{
    std::vector<uint32_t> model(size_t(W) * H);
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++) {
            uint32_t& m = model[size_t(py) * W + px];
            m = ground(px, py);
            if (textpixel(text, x, y, scale, px, py)) {
                m = colour;
                continue;
            }
            for (int dy = -scale; outlined && dy <= scale && m != TEXT_OUTLINE; dy++)
                for (int dx = -scale; dx <= scale; dx++)
                    if (textpixel(text, x, y, scale, px + dx, py + dy)) {
                        m = TEXT_OUTLINE;
                        break;
                    }
        }
    return model;
}

TEST_F(ScaledScreen, ScaledAndOutlinedTextMatchTheModelAtThreeScales)
{
    // Neighbouring full blocks (their rings fall on each other's pixels),
    // a descender, thin strokes, and text cut by every edge of the screen.
    const struct {
        const char* text;
        int x, y;
    } cases[] = {
        {"Hi, Ag|\xDB\xDB", 3, 4},
        {"Blue 15", -7, -5},
        {"xyzzy", W - 40, H - 12},
    };
    const uint32_t COLOUR = 0x2040FF; // a dark blue: the ring keeps it apart from dark ground
    for (int scale : {1, 2, 3})
        for (const auto& c : cases)
            for (bool outlined : {false, true}) {
                std::string name = std::string(outlined ? "outlined" : "scaled") + std::to_string(scale) + "_" +
                                   std::to_string(c.x) + "_" + std::to_string(c.y);
                SCOPED_TRACE(name);
                SetUp();
                if (outlined)
                    drawtextoutlined(c.x, c.y, scale, COLOUR, c.text);
                else
                    drawtextscaled(c.x, c.y, scale, COLOUR, c.text);
                EXPECT_EQ(differences(textmodel(c.text, c.x, c.y, scale, COLOUR, outlined), name), 0);
                guardsintact();
            }
}

TEST_F(ScaledScreen, TextFarOffTheScreenOrAtNoScaleDrawsNothing)
{
    const std::vector<uint32_t> untouched = textmodel("", 0, 0, 1, 0, false);
    // The ring reaches 3 pixels beyond the two 18 x 24 glyphs.
    const int spots[][2] = {{-1000000, 5}, {20, -1000000}, {2000000000, 2000000000}, {-2000000000, 10}, {W + 3, 0},
                            {0, H + 3}, {-12 * 3 - 3, 0}, {0, -9 * 3}};
    for (const auto& s : spots)
        drawtextoutlined(s[0], s[1], 3, 0xFFFFFF, "\xDBW");
    drawtextoutlined(5, 5, 0, 0xFFFFFF, "W");
    drawtextoutlined(5, 5, -2, 0xFFFFFF, "W");
    drawtextscaled(5, 5, 2, 0xFFFFFF, nullptr);
    EXPECT_EQ(differences(untouched, "offscreen"), 0);
    guardsintact();
    EXPECT_EQ(textwidth("Blue 15", 3), 7 * 18);
    EXPECT_EQ(textwidth(nullptr, 2), 0);
}

TEST_F(ScaledScreen, ImagesAtAnIntegerScaleRepeatEachPixelAsASquare)
{
    constexpr int IW = 3, IH = 2;
    std::vector<uint32_t> image(IW * IH);
    for (int i = 0; i < IW * IH; i++)
        image[size_t(i)] = 0xFF000000u | uint32_t(0x10101 * (i + 1));
    image[4] = 0x80FF0000; // half see-through red
    for (int scale : {1, 3, 7}) {
        for (int x : {2, -5, W - 10}) {
            SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(x));
            SetUp();
            const int y = x < 0 ? -3 : 1;
            drawimagescaled(x, y, image.data(), IW * 4, IW, IH, scale, 0xFFFFFFFF);
            std::vector<uint32_t> model(size_t(W) * H);
            for (int py = 0; py < H; py++)
                for (int px = 0; px < W; px++) {
                    uint32_t g = ground(px, py);
                    uint32_t& m = model[size_t(py) * W + px];
                    m = g;
                    int u = px - x, v = py - y;
                    if (u < 0 || v < 0 || u >= IW * scale || v >= IH * scale)
                        continue;
                    uint32_t s = image[size_t(v / scale * IW + u / scale)];
                    if (s >> 24 == 0xFF) {
                        m = s;
                        continue;
                    }
                    // Alpha 128 over the ground, the fourth byte blended from 0.
                    m = 0x40000000;
                    for (int ch = 0; ch < 3; ch++) {
                        int d = int(g >> (8 * ch) & 255), t = int(s >> (8 * ch) & 255);
                        m |= uint32_t(d + (((t - d) * 128) >> 8)) << (8 * ch);
                    }
                }
            EXPECT_EQ(differences(model, "image" + std::to_string(scale)), 0);
            guardsintact();
        }
    }
    SetUp();
    drawimagescaled(0, 0, image.data(), IW * 4, IW, IH, 0, 0);
    drawimagescaled(0, 0, nullptr, IW * 4, IW, IH, 2, 0);
    drawimagescaled(INT32_MIN, INT32_MAX, image.data(), IW * 4, IW, IH, 1000000, 0);
    EXPECT_EQ(differences(textmodel("", 0, 0, 1, 0, false), "noimage"), 0);
}

TEST(HudScale, FollowsTheScreenHeightUnlessSet)
{
    const struct {
        int height, setting, scale;
    } cases[] = {
        {200, 0, 1},  {600, 0, 1},  {1024, 0, 1}, {1199, 0, 1}, {1200, 0, 2},  {1440, 0, 2}, {1799, 0, 2},
        {1800, 0, 3}, {2160, 0, 3}, {600, 2, 2},  {2160, 1, 1}, {2160, -3, 3}, {600, 99, MAX_HUD_SCALE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hudscale(c.height, c.setting), c.scale) << c.height << " rows, setting " << c.setting;
}

} // namespace
