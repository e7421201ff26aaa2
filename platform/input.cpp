#include "platform/input.h"

#include "platform/inputsdl.h"
#include "platform/window.h"
#include "platform/windowsdl.h"

#include <cstring>

uint8_t KeyDown[256];
uint8_t KeyLatch[256];
int mousedx, mousedy, mousewheel;
int mousebuttons;
uint8_t MouseLatch[4];
int mousex, mousey;

namespace {

constexpr int KEY_EVENTS_PER_POLL = 64;
constexpr int PENDING_EVENTS = 256;   // events the pump holds between two polls
constexpr int TEXT_QUEUE = 256;
constexpr int WHEEL_NOTCH = 120;      // wheel units per notch, as Windows counts them
constexpr uint8_t KEY_FORGET_HELD = 0;  // key number 0 in the pending ring: focus changed

struct ButtonEvent {
    uint8_t button;
    uint8_t pressed;
};

// Events between the window's pump and the game's polls, oldest first.
template <typename Event>
struct PendingRing {
    Event events[PENDING_EVENTS];
    int read = 0, write = 0;
    bool push(Event e)
    {
        int next = (write + 1) % PENDING_EVENTS;
        if (next == read)
            return false;
        events[write] = e;
        write = next;
        return true;
    }
    bool pop(Event* e)
    {
        if (read == write)
            return false;
        *e = events[read];
        read = (read + 1) % PENDING_EVENTS;
        return true;
    }
    void clear() { read = write = 0; }
};

struct KeyEvent {
    uint8_t code;
    uint8_t pressed;
};

bool started;
bool mouseacquired;
bool pointermode;
bool buttonresetrequested;
PendingRing<KeyEvent> pendingkeys;
PendingRing<ButtonEvent> pendingbuttons;
int pendingdx, pendingdy, pendingwheel;
int pendingx, pendingy;

uint32_t textqueue[TEXT_QUEUE];
int textread, textwrite;
uint32_t modifiers;
// The newest queued event came from a key press whose character has not
// arrived yet.
bool awaitingcharacter;

uint32_t modifierbit(uint8_t code)
{
    switch (code) {
    case 0x1D: return TEXT_LCTRL;
    case 0x9D: return TEXT_RCTRL;
    case 0x2A: return TEXT_LSHIFT;
    case 0x36: return TEXT_RSHIFT;
    case 0x38: return TEXT_LALT;
    case 0xB8: return TEXT_RALT;
    default: return 0;
    }
}

// Keys whose character is a control code: SDL sends no text for them.
uint32_t controlcharacter(uint8_t code)
{
    switch (code) {
    case 0x01: return 27;          // Esc
    case 0x0E: return 8;           // Backspace
    case 0x0F: return 9;           // Tab
    case 0x1C: case 0x9C: return 13;  // Enter, keypad Enter
    default: return 0;
    }
}

bool queuetext(uint32_t event)
{
    int next = (textwrite + 1) % TEXT_QUEUE;
    if (next == textread)
        return false;
    textqueue[textwrite] = event;
    textwrite = next;
    return true;
}

void textkey(uint8_t code, bool down)
{
    if (uint32_t bit = modifierbit(code)) {
        if (down)
            modifiers |= bit;
        else if (bit & (TEXT_LSHIFT | TEXT_RSHIFT))
            modifiers &= ~uint32_t(TEXT_LSHIFT | TEXT_RSHIFT);
        else
            modifiers &= ~bit;
        return;
    }
    if (!down)
        return;
    uint32_t character = controlcharacter(code);
    uint32_t event = uint32_t(code & 0x7F) << 8 | uint32_t(code >> 7) << 15 | modifiers | character;
    awaitingcharacter = queuetext(event) && character == 0;
}

// The next code point of UTF-8 text, advancing *text; 0 at the end.
uint32_t nextcodepoint(const char** text)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*text);
    if (!*p)
        return 0;
    int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
    uint32_t cp = extra ? *p & (0x3F >> extra) : *p;
    p++;
    for (; extra > 0 && (*p & 0xC0) == 0x80; extra--, p++)
        cp = cp << 6 | (*p & 0x3F);
    *text = reinterpret_cast<const char*>(p);
    return extra ? 0xFFFD : cp;
}

// Typed text: the first character joins the key press it came from; text
// without a key press of its own (an input method) queues as its own events.
// The game's text is 8-bit, so characters beyond Latin-1 and 0xFF are dropped.
void textcharacters(const char* text)
{
    while (uint32_t cp = nextcodepoint(&text)) {
        if (cp >= 0xFF)
            continue;
        if (awaitingcharacter) {
            textqueue[(textwrite + TEXT_QUEUE - 1) % TEXT_QUEUE] |= cp;
            awaitingcharacter = false;
        } else {
            queuetext(modifiers | cp);
        }
    }
}

int mousebutton(uint8_t sdlbutton)
{
    switch (sdlbutton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

void keyevent(const SDL_KeyboardEvent& key)
{
    uint8_t code = gamescancode(key.keysym.scancode);
    bool down = key.type == SDL_KEYDOWN;
    if (code == 0) {
        // Its text, if any, must not join an older key's event.
        if (down)
            awaitingcharacter = false;
        return;
    }
    // Held keys repeat in the typed text only.
    if (!key.repeat)
        pendingkeys.push({code, uint8_t(down)});
    textkey(code, down);
}

// The pointer's place of a mouse event, taken as it arrives: a click lands
// where the pointer was when it was made.
void pointerat(int x, int y)
{
    if (!pointermode)
        return;
    windowtoframe(&x, &y);
    pendingx = x;
    pendingy = y;
}

void mouseevent(const SDL_Event& e)
{
    if (!mouseacquired || e.button.which == SDL_TOUCH_MOUSEID)
        return;
    if (e.type == SDL_MOUSEMOTION) {
        pendingdx += e.motion.xrel;
        pendingdy += e.motion.yrel;
        pointerat(e.motion.x, e.motion.y);
    } else if (e.type == SDL_MOUSEWHEEL) {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        pendingwheel += y * WHEEL_NOTCH;
    } else {
        pointerat(e.button.x, e.button.y);
        int b = mousebutton(e.button.button);
        if (b >= 0)
            pendingbuttons.push({uint8_t(b), uint8_t(e.type == SDL_MOUSEBUTTONDOWN)});
    }
}

void forgetheldkeys()
{
    memset(KeyDown, 0, sizeof KeyDown);
    for (uint8_t& latch : KeyLatch)
        latch &= ~1;
}

void forgetheldbuttons()
{
    mousebuttons = 0;
    for (uint8_t& latch : MouseLatch)
        latch &= ~1;
}

}  // namespace

int inputevent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (started)
            keyevent(e.key);
        return 1;
    case SDL_TEXTINPUT:
        if (started)
            textcharacters(e.text.text);
        return 1;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (started)
            mouseevent(e);
        return 1;
    default:
        return 0;
    }
}

void inputfocus(int active)
{
    modifiers = 0;
    awaitingcharacter = false;
    buttonresetrequested = true;
    if (!started)
        return;
    // Keys held while the focus changed never report their release here.
    pendingkeys.push({KEY_FORGET_HELD, 0});
    if (active)
        acquiremouse();
    else
        releasemouse();
}

int initinput()
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        showmessage("ERROR", "initdirectinput failed: 00000001\n");
        return 0;
    }
    clearinputstate();
    textread = textwrite = 0;
    started = true;
    SDL_StartTextInput();
    if (appactive)
        acquiremouse();
    return 1;
}

int pollkeyboard()
{
    int count = 0;
    KeyEvent e;
    while (count < KEY_EVENTS_PER_POLL && pendingkeys.pop(&e)) {
        if (e.code == KEY_FORGET_HELD) {
            forgetheldkeys();
            continue;
        }
        KeyDown[e.code] = e.pressed;
        KeyLatch[e.code] = e.pressed ? 3 : KeyLatch[e.code] & ~1;
        count++;
    }
    return count;
}

void pollmouse()
{
    mousedx = pendingdx;
    mousex = pendingx;
    mousey = pendingy;
    mousedy = pendingdy;
    mousewheel = pendingwheel;
    pendingdx = pendingdy = pendingwheel = 0;
    ButtonEvent e;
    while (pendingbuttons.pop(&e)) {
        uint32_t bit = 1u << e.button;
        if (e.pressed) {
            mousebuttons |= bit;
            MouseLatch[e.button] = 3;
        } else {
            mousebuttons &= ~bit;
            MouseLatch[e.button] &= ~1;
        }
    }
    if (buttonresetrequested) {
        forgetheldbuttons();
        buttonresetrequested = false;
    }
}

uint32_t nexttextevent()
{
    if (textread == textwrite)
        return 0;
    uint32_t event = textqueue[textread];
    textread = (textread + 1) % TEXT_QUEUE;
    if (textread == textwrite)
        awaitingcharacter = false;
    return event;
}

void releasemouse()
{
    mouseacquired = false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(SDL_FALSE);
}

void acquiremouse()
{
    if (!started)
        return;
    mouseacquired = true;
    // Drivers without relative mode still report motion relative to the last event.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(pointermode ? SDL_FALSE : SDL_TRUE);
}

void setpointermode(int on)
{
    pointermode = on != 0;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(pointermode ? SDL_ENABLE : SDL_DISABLE);
    if (mouseacquired)
        acquiremouse();
}

void shutdowninput()
{
    if (!started)
        return;
    releasemouse();
    SDL_StopTextInput();
    clearinputstate();
    started = false;
    releasesdl(SDL_INIT_EVENTS);
}

void clearinputstate()
{
    forgetheldkeys();
    forgetheldbuttons();
    pendingkeys.clear();
    pendingbuttons.clear();
    pendingdx = pendingdy = pendingwheel = 0;
    mousedx = mousedy = mousewheel = 0;
    modifiers = 0;
    awaitingcharacter = false;
    buttonresetrequested = false;
}
