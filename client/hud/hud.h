#pragma once
// The heads-up display: gun sight, held tool, counts, health, maps, menus,
// scoreboard and chat.
#include "client/view/view.h"

// The last drawing step: draws the HUD as seen from view, sends the tool
// state and presents the frame.
void drawhud(const View& view);
