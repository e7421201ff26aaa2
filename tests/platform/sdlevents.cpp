/*
 * Builds synthetic SDL events for input tests and puts them on SDL's own queue. An event starts
 * zeroed, is stamped with the id of the current game window and is only queued, so nothing reacts
 * until the caller runs the message pump. tapkey does that itself, once after the press and once
 * after the release.
 */
#include "sdlevents.h"

#include "platform/window.h"
#include "platform/windowsdl.h"

#include <cstring>

namespace {

Uint32 windowid()
{
    // 0 is SDL's id for no window, so events can be pushed before video starts or after it shuts
    // down.
    return gamewindow() ? SDL_GetWindowID(gamewindow()) : 0;
}

}  // namespace

void pushkey(SDL_Scancode code, bool down, bool repeat)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowid();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

void pushtext(const std::string& utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = windowid();
    // Stopping one byte short of the zeroed array keeps the text terminated: longer input is cut
    // at 31 bytes.
    strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void pushmotion(int dx, int dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowid();
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

void pushwheel(int notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowid();
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void pushbutton(int sdlbutton, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowid();
    e.button.button = Uint8(sdlbutton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

void pushwindowevent(SDL_WindowEventID what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowid();
    e.window.event = Uint8(what);
    SDL_PushEvent(&e);
}

void tapkey(SDL_Scancode code)
{
    pushkey(code, true);
    pumpmessages();
    pushkey(code, false);
    pumpmessages();
}
