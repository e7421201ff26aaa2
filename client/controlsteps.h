#pragma once
// The parts of the frame's key step, in the order handlekeys runs them.

// Chat: answers 1 when the key step ends here (typing, or chat just opened).
int handlechat(int ch);
// The team and weapon menus, joining or changing.
void handlemenus();
// Tool choice by wheel and keys 1..5.
void choosetool();
// Starts and finishes a reload.
void handlereload();
// Palette moves with the arrows and colour sampling with the right button.
void choosecolour();
