#pragma once
// Tool, reload and colour choice in the frame's key step.

// Tool choice by wheel and keys 1..5.
void choosetool();
// Starts and finishes a reload.
void handlereload();
// Palette moves with the arrows and colour sampling with the right button.
void choosecolour();
