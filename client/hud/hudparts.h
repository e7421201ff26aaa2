#pragma once
// The pieces drawhud is made of, and the pictures the HUD builds for itself.
// Private to the HUD files.
#include <cstdint>

#include "client/hud/images.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "client/view/view.h"

constexpr int PALETTE_IMAGE_SIZE = 64; // 8 x 8 cells of 8 x 8 pixels
constexpr int PALETTE_CELL = 8;
constexpr int ARROW_WIDTH = 7, ARROW_HEIGHT = 4;
constexpr int MAP_IMAGE_SIZE = 512;
constexpr int MINIMAP_SIZE = 128;
constexpr int DIGIT_WIDTH = 24, DIGIT_HEIGHT = 32;
constexpr int DIGIT_GLYPHS = 11; // 0..9, then the glyph for anything else

enum SelectionFrame { FRAME_WHITE, FRAME_BLACK };
enum MapArrow { ARROW_HIGHER, ARROW_LOWER };

// Built by buildpalette and buildmapimage; Image views of them for drawing.
struct HudPictures {
    uint32_t palette[PALETTE_IMAGE_SIZE * PALETTE_IMAGE_SIZE];
    uint32_t frames[2][PALETTE_CELL * PALETTE_CELL];
    uint32_t arrows[2][ARROW_WIDTH * ARROW_HEIGHT];
    uint32_t map[MAP_IMAGE_SIZE * MAP_IMAGE_SIZE];
};
extern HudPictures hudpictures;

// Image views of the built pictures.
Image paletteimage();
Image frameimage(int which);
Image arrowimage(int which);

// The scale of every 2D element this frame: hudscale of the screen height
// and the "hudscale" key. Offsets and sizes of the 800 x 600 layout are
// multiplied by it; places tied to the screen's edges and centre stay there.
int hudunit();
// HUD text at the HUD's scale, ringed in the dark outline so that any team
// colour reads on any ground.
void hudtext(int x, int y, uint32_t colour, const char* text);
// Width of a text drawn by hudtext.
int hudtextwidth(const char* text);
// A line at the HUD's scale: hudunit() pixels thick, drawn only when both
// ends are on the screen.
void hudline(int x0, int y0, int x1, int y1);

// Draws a DigitFont text at the HUD's scale with the first glyph's top-left
// corner at (x, y); anything but a digit shows glyph 10.
void drawdigits(const char* text, int x, int y, uint32_t colour);
// Screen width and height in pixels of a DigitFont text at the HUD's scale.
int digitswidth(const char* text);
int digitsheight();

// The HUD camera: 0.1 behind the origin, looking along +z, y down.
void sethudcamera();
// Modulate colour of the health digits: white at 100, redder as health falls.
uint32_t healthcolour(int health);
// Draws a first-person or menu model in HUD space: not fogged, lit along
// light (or by its own axes when none). An absent model draws nothing.
void drawhudmodel(int slot, Vec3 pos, Vec3 xaxis, Vec3 yaxis, Vec3 zaxis, const float* light);
// Axes of the tool bar and menu models, turned by angle about their z axis.
void spinningaxes(float angle, Vec3* xaxis, Vec3* yaxis, Vec3* zaxis);

// The parts drawn from a player's eyes: self is the viewed player, slot its slot.
void drawfirstperson(const PlayerState& self); // steps a to d: sight, carried intel, tool bar, held tool
void drawcounts(const PlayerState& self);
void drawhealth(const PlayerState& self);
void drawnametag(int slot);
void drawminimap(int slot);
// The full map from a view: a player's (its team's markers) or the free
// camera's (every living player, nothing hidden).
void drawfullmap(const View& view);
void drawmenus();
// The controls, their first line's top at y.
void drawhelptext(int y);
void drawscoreboard();
// 1 while the scores key shows the scoreboard in play (the chat line closed).
int scoreboardheld();
void drawchat();
// Combat feedback: the hit marker and damage indicator of the viewed local
// player, the kill feed, and the wait for a new life.
void drawhitmarker();
void drawdamageindicator(const PlayerState& self);
void drawkillfeed();
void drawrespawncountdown();
