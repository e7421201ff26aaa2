#pragma once
// The names of the inputs a control can be bound to, as config.ini and the
// screens write them: the keyboard's keys by the game's key numbers (set-1
// scan codes, 0x80 for extended keys), the mouse buttons and the two wheel
// directions after them.

// Input numbers: 1..255 keys, then the buttons and the wheel.
enum InputNumber {
    INPUT_NONE = 0,
    INPUT_MOUSE1 = 256, // left button
    INPUT_MOUSE2 = 257, // right button
    INPUT_MOUSE3 = 258, // middle button
    INPUT_MOUSE4 = 259, // first side button
    INPUT_WHEELUP = 260,
    INPUT_WHEELDOWN = 261,
    INPUT_COUNT = 262,
};

// The name of an input ("W", "SPACE", "LCTRL", "MOUSE1", "WHEELUP"), or
// nullptr for a number without one.
const char* inputname(int input);
// The input of a name, letters in either case; INPUT_NONE for an unknown name.
int inputofname(const char* name);
