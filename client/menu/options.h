#pragma once
// The options screen: mouse sensitivity, volume, inverted mouse, render
// threads, resolution, windowed and the key of every action. Opened in play
// with the options key (client/play/bindings.h) and from the server
// browser; while it is shown it takes the keyboard and the mouse buttons.
// Up and Down choose a row, Left and Right change it, Enter waits for the
// next key, button or wheel turn to bind to the row's action (Escape keeps
// the old one), Escape closes. A change applies at once where the game
// allows it (all but resolution and windowed, which say so); closing writes
// what changed into config.ini, keeping its other lines.

void openoptions();
int optionsshown();
// The screen's keys and buttons of this frame, from the platform's latches;
// the typed text of the frame is dropped.
void optionskeys();
// The screen over the bound frame, at the HUD's scale.
void drawoptions();
