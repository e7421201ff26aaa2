#pragma once
// The team and weapon menus in the frame's key step.

// The team and weapon menus, joining or changing.
void handlemenus();
