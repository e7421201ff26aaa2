#pragma once
// The heads-up display: gun sight, held tool, counts, health, maps, menus,
// scoreboard and chat.

// The last drawing step: draws the HUD, sends the tool state and presents the frame.
void drawhud();
