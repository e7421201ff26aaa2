#pragma once
// The game's key numbers (set-1 scan codes) and the three ways the controls
// read a key from the platform's latch table: held, down (held or tapped
// since the last look), and taken (acts once per press).
#include <cstdint>

#include "platform/input.h"

enum KeyCode {
    KEY_ESCAPE = 1, KEY_1 = 2, KEY_2 = 3, KEY_3 = 4, KEY_4 = 5, KEY_5 = 6,
    KEY_TAB = 15, KEY_W = 17, KEY_R = 19, KEY_LCTRL = 29, KEY_A = 30, KEY_S = 31, KEY_D = 32,
    KEY_LSHIFT = 42, KEY_M = 50, KEY_COMMA = 51, KEY_PERIOD = 52, KEY_SPACE = 57, KEY_F1 = 59,
    KEY_PAD_MINUS = 74, KEY_PAD_PLUS = 78,
    KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208,
};

enum MouseButton { MOUSE_LEFT = 0, MOUSE_RIGHT = 1 };

// Held right now.
inline int keyheld(int key)
{
    return KeyLatch[key] & 1;
}

// Held, or tapped since the end of the last key step (a tap shorter than a
// frame still counts for one frame).
inline int keydown(int key)
{
    return KeyLatch[key] != 0;
}

// Held or tapped and not yet taken: answers 1 once per press (a held key
// acts again only after it was let go).
inline int keytaken(int key)
{
    if (!KeyLatch[key])
        return 0;
    KeyLatch[key] = 0;
    return 1;
}

// Held, or clicked since the end of the last key step.
inline int mousedown(int button)
{
    return MouseLatch[button] != 0;
}

// Pressed since the end of the last key step.
inline int mousepressed(int button)
{
    return (MouseLatch[button] >> 1) & 1;
}
