#pragma once
// The heads-up display: gun sight, held tool, counts, health, maps, menus,
// scoreboard and chat; the block colour palette and the map image.
#include <cstdint>

extern uint32_t ColourPalette[64];

void buildpalette();
void buildmapimage();
void addchatline(const char* text, int kind);
// The last drawing step: draws the HUD, sends the tool state and presents the frame.
void drawhud();
