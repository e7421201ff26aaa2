#pragma once
// The chat lines: added by messages and the controls, drawn by the HUD.

void addchatline(const char* text, int kind);
