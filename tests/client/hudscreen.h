#pragma once
// A screen in memory for HUD pictures: the frame buffer with a guard band
// around it that no drawing may touch, a scripted local player on a flat
// map, and small stand-in HUD images whose pixels say what was drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/hud/images.h"
#include "client/session/clientstate.h"
#include "simulation/player.h"

constexpr uint32_t BACKGROUND = 0x203040;
constexpr uint32_t GUARD = 0xDEADBEEF;
constexpr int GUARD_PIXELS = 16;
constexpr uint32_t MARKER_COLOURS[MARKER_COUNT] = {0x00FFFF, 0xFFFF00, 0xFF0000}; // own, team-mate, enemy
constexpr uint32_t CROSSHAIR_COLOUR = 0x11EE11;
constexpr uint32_t SIGHT_COLOUR = 0x884422;
constexpr int FLAT_TOP = 40;

class HudScreen : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binds a screen of the given size, filled with BACKGROUND.
    void usescreen(int width, int height);
    // The same for {width, height}; answers the HUD's automatic scale there.
    int usescaledscreen(const int size[2]);
    // A fresh frame of the whole HUD.
    void drawframe();
    void clearscreen();
    uint32_t at(int x, int y) const; // low 24 bits
    // 1 while every guard pixel around the screen is untouched.
    bool guardintact() const;
    // Keeps the screen as a PNG file in the build folder; answers its path.
    std::string savepicture(const std::string& name) const;

    // The DigitFont text whose first glyph's top-left corner is (x, y), read
    // back from the stand-in font's marks: digits, '-' for glyph 10, '?' for
    // a cell that shows no glyph. Glyphs drawn at scale.
    std::string digitsat(int x, int y, int count, int scale = 1) const;
    // 1 when every pixel the 6 x 8 font sets for text at (x, y), drawn at
    // scale, has colour.
    bool textat(int x, int y, const char* text, uint32_t colour, int scale = 1) const;
    // textat, and every pixel within scale pixels of the text (across, along
    // or diagonally) that is not text itself is the dark outline.
    bool outlinedtextat(int x, int y, const char* text, uint32_t colour, int scale) const;
    // Pixels of colour in the rectangle [x0, x1) x [y0, y1).
    int count(int x0, int y0, int x1, int y1, uint32_t colour) const;

    // The local player in slot 0: alive, joined, on team, at eye (x, y, z).
    void spawnlocal(int team, float x, float y, float z);
    // Another connected, alive player.
    void addplayer(int slot, int team, float x, float y, const char* name);

    std::vector<uint32_t> frame;
    int pitchwords = 0, width = 0, height = 0;
};
