#pragma once
// Keyboard and mouse as tables, indexed by set-1 scan code (0x80 added for
// extended keys: 1 Esc, 2..6 keys 1..5, 15 Tab, 19 R, 200 up, 203 left,
// 205 right, 208 down ...), and a queue of typed-text events for chat.
#include <cstdint>

// 1 while the key is held.
extern uint8_t KeyDown[256];
// Bit 0 held, bit 1 pressed since the game last cleared it: a press sets 3,
// a release clears bit 0 only.
extern uint8_t KeyLatch[256];

// Mouse of this frame (pollmouse): relative motion and wheel summed since the
// last poll, buttons 1..4 held in bits 0..3, one latch per button like KeyLatch.
extern int mousedx, mousedy, mousewheel;
extern int mousebuttons;
extern uint8_t MouseLatch[4];

// The pointer for menus. With pointer mode on, the system's pointer shows,
// the mouse is not captured, and mousex, mousey follow it in frame pixels;
// off (the game's look), the mouse is captured and moves are relative.
extern int mousex, mousey;
void setpointermode(int on);

// Text event: (scan code & 0x7F) << 8 | extended << 15 | modifiers | character.
enum TextModifier {
    TEXT_LSHIFT = 0x10000, TEXT_RSHIFT = 0x20000,
    TEXT_LCTRL = 0x40000, TEXT_RCTRL = 0x80000,
    TEXT_LALT = 0x100000, TEXT_RALT = 0x200000
};

// Starts keyboard, mouse and the text queue: 1 on success, 0 on failure (a
// message has been shown).
int initinput();
// Takes the key events that arrived since the last poll into the tables;
// answers how many.
int pollkeyboard();
void pollmouse();
// The oldest queued text event, or 0 when the queue is empty.
uint32_t nexttextevent();
void releasemouse();
void acquiremouse();
void shutdowninput();
// Forgets every held key and button (focus changes).
void clearinputstate();
