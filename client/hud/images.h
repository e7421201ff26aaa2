#pragma once
// The HUD images, loaded from png/ at start-up.
#include <cstdint>

// A loaded image: 0xAARRGGBB words, pitch width * 4; pixels none when absent.
struct Image {
    uint32_t* pixels;
    int width, height;
};

enum Marker { MARKER_OWN, MARKER_TEAMMATE, MARKER_ENEMY, MARKER_COUNT };

struct HudImages {
    Image digits;        // png/knumb.png, 11 glyphs of 24 x 32
    Image sight[2];      // png/semi.png, png/smg.png
    Image crosshair;     // png/target.png
    Image marker[MARKER_COUNT]; // png/icon.png recoloured
};
extern HudImages hudimages;

// Loads the HUD images (an absent file leaves its image empty) and makes the
// three recoloured position markers.
void loadimages();
void freeimages();

// Draws an image with its top-left corner on a screen pixel, each of its
// pixels a scale x scale square; colour as drawimage. An absent image draws
// nothing.
void drawimageat(const Image& image, int x, int y, int scale, uint32_t colour);
