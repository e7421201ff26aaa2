#include "platform/window.h"

#include "platform/fatal.h"
#include "platform/input.h"
#include "platform/inputsdl.h"
#include "platform/sound.h"
#include "platform/windowsdl.h"

#include <cstdio>
#include <cstring>

int quitrequested;
int appactive;
int windowed;

namespace {

SDL_Window* window;
SDL_Surface* frame;      // (width | 1) x height, 0x00RRGGBB, system memory
int framewidth, frameheight;
bool framelocked;
// The last lock handed out the window's own surface: the frame is drawn in
// place and presenting copies nothing.
bool drawninplace;
bool closepending;
bool closing;
void (*shutdownhook)();

constexpr int ICON_SIZE = 32;

bool isdisplaydriver(const char* driver)
{
    return driver && strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0;
}

// A message box needs a screen: the running video driver's, or the one the
// environment names before video has started.
bool displayexists()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return isdisplaydriver(SDL_GetCurrentVideoDriver());
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && !isdisplaydriver(driver))
        return false;
    return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
}

void presentfatal(const char* text)
{
    unlockframe();
    releasemouse(); // the player must be able to reach the box's button
    if (text && text[0])
        showmessage("Error!", text);
    shutdowninput();
    shutdownsound();
    shutdownvideo();
    if (shutdownhook)
        shutdownhook();
}

void videofailure(unsigned code)
{
    fprintf(stderr, "%s\n", SDL_GetError());
    char text[64];
    snprintf(text, sizeof text, "initdirectdraw failed: 0x%x", code);
    char title[16];
    snprintf(title, sizeof title, "0x%x", code);
    showmessage(title, text);
}

// The window icon: a small wall of bricks, blue above green.
void seticon()
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, ICON_SIZE, ICON_SIZE, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return;
    for (int y = 0; y < ICON_SIZE; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
        int course = y / 8;
        for (int x = 0; x < ICON_SIZE; x++) {
            bool mortar = y % 8 == 7 || (x + (course & 1) * 8) % 16 == 15;
            uint32_t brick = y < ICON_SIZE / 2 ? 0xFF2050D0 : 0xFF20A040;
            row[x] = mortar ? 0xFF303030 : brick;
        }
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool displayoffers(int width, int height)
{
    int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height &&
            SDL_BITSPERPIXEL(mode.format) >= 24)
            return true;
    }
    return false;
}

// A window of the frame's size, full screen in that display mode when the
// display offers it; otherwise a borderless window covering the desktop,
// made at the desktop's size so that it covers it even where no window
// manager enlarges it.
SDL_Window* createwindow(int width, int height)
{
    if (windowed || displayoffers(width, height))
        return SDL_CreateWindow("Brickfray", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                windowed ? 0 : SDL_WINDOW_FULLSCREEN);
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(0, &desktop) != 0)
        return nullptr;
    return SDL_CreateWindow("Brickfray", desktop.x, desktop.y, desktop.w, desktop.h,
                            SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
}

bool sameformat(const SDL_Surface* s)
{
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Where the frame lies in a window of w x h: scaled to fit, centred.
SDL_Rect framefit(int w, int h)
{
    SDL_Rect fit;
    if (int64_t(w) * frameheight <= int64_t(h) * framewidth) {
        fit.w = w;
        fit.h = int(int64_t(frameheight) * w / framewidth);
    } else {
        fit.h = h;
        fit.w = int(int64_t(framewidth) * h / frameheight);
    }
    fit.x = (w - fit.w) / 2;
    fit.y = (h - fit.h) / 2;
    return fit;
}

// The frame scaled to fit the surface, centred, with black bars around it.
int blitscaled(SDL_Surface* target)
{
    int w = target->w, h = target->h;
    SDL_Rect fit = framefit(w, h);
    const SDL_Rect bars[4] = {{0, 0, w, fit.y},
                              {0, fit.y + fit.h, w, h - fit.y - fit.h},
                              {0, fit.y, fit.x, fit.h},
                              {fit.x + fit.w, fit.y, w - fit.x - fit.w, fit.h}};
    SDL_FillRects(target, bars, 4, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect source = {0, 0, framewidth, frameheight};
    return SDL_BlitScaled(frame, &source, target, &fit);
}

int blitframe(SDL_Surface* target)
{
    SDL_Rect source = {0, 0, framewidth, frameheight};
    if (target->w != framewidth || target->h != frameheight)
        return blitscaled(target);
    if (!sameformat(target)) {
        SDL_Rect at = {0, 0, 0, 0};
        return SDL_BlitSurface(frame, &source, target, &at);
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return -1;
    const uint8_t* from = static_cast<const uint8_t*>(frame->pixels);
    uint8_t* to = static_cast<uint8_t*>(target->pixels);
    size_t rowbytes = size_t(framewidth) * 4;
    for (int y = 0; y < frameheight; y++)
        memcpy(to + size_t(y) * target->pitch, from + size_t(y) * frame->pitch, rowbytes);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return 0;
}

// The window's own surface when the frame can be drawn straight into it: of
// the frame's size and pixel format, in memory the program may write.
SDL_Surface* inplacesurface()
{
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!target || target->w != framewidth || target->h != frameheight || !sameformat(target) ||
        SDL_MUSTLOCK(target))
        return nullptr;
    return target;
}

// Shows the frame: drawn in place it is there already, otherwise it is copied
// into the window first; false when the window's surface is gone (resized,
// lost) and must be fetched again.
bool showframe()
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target)
        return false;
    if (!(drawninplace && target == inplacesurface()) && blitframe(target) != 0)
        return false;
    return SDL_UpdateWindowSurface(window) == 0;
}

void setactive(int active)
{
    appactive = active;
    inputfocus(active);
}

void windowevent(const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // X servers can report a focus the window already has: nothing was
        // missed then, so nothing held is forgotten.
        if (appactive)
            acquiremouse();
        else
            setactive(1);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        if (appactive)
            setactive(0);
        break;
    case SDL_WINDOWEVENT_CLOSE: closepending = true; break;
    default: break;
    }
}

// The window's own close: every service stops in reverse order of start, then
// the loop ends.
void closewindow()
{
    if (closing)
        return;
    closing = true;
    releasemouse();
    shutdowninput();
    shutdownsound();
    shutdownvideo();
    if (shutdownhook)
        shutdownhook();
    quitrequested = 1;
    closepending = false;
    closing = false;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL holds a session-bus connection to keep the screen saver off; libdbus's
// allocations for it outlive SDL_Quit. Every program with the window knows.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

SDL_Window* gamewindow()
{
    return window;
}

void windowtoframe(int* x, int* y)
{
    int w, h;
    if (!window || framewidth <= 0 || frameheight <= 0)
        return;
    SDL_GetWindowSize(window, &w, &h);
    if (w == framewidth && h == frameheight)
        return;
    SDL_Rect fit = framefit(w, h);
    if (fit.w <= 0 || fit.h <= 0)
        return;
    *x = int(int64_t(*x - fit.x) * framewidth / fit.w);
    *y = int(int64_t(*y - fit.y) * frameheight / fit.h);
}

void releasesdl(Uint32 subsystems)
{
    SDL_QuitSubSystem(subsystems);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

int desktopsize(int* width, int* height)
{
    bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    SDL_DisplayMode mode;
    bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (known) {
        *width = mode.w;
        *height = mode.h;
    }
    if (!started)
        releasesdl(SDL_INIT_VIDEO);
    return known;
}

int initvideo(int width, int height)
{
    // A presenter the program set for its start-up knows nothing of the
    // window: from here on fatal errors release it too.
    setfatalpresenter(presentfatal);
    shutdownvideo();
    if (width <= 0 || height <= 0) {
        videofailure(0x80070057);
        return 0;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        videofailure(1);
        return 0;
    }
    // Without a screen SDL falls back to drawing off screen: a game nobody
    // sees. Tests and tools ask for such a driver by name.
    if (!getenv("SDL_VIDEODRIVER") && !isdisplaydriver(SDL_GetCurrentVideoDriver())) {
        SDL_SetError("no display to open the window on");
        videofailure(1);
        releasesdl(SDL_INIT_VIDEO);
        return 0;
    }
    window = createwindow(width, height);
    if (!window) {
        videofailure(2);
        releasesdl(SDL_INIT_VIDEO);
        return 0;
    }
    seticon();
    SDL_ShowCursor(SDL_DISABLE);
    // The window's surface is made now rather than in the first frame: it
    // can take a large part of a second at 3840 x 2160.
    SDL_GetWindowSurface(window);
    framewidth = width;
    frameheight = height;
    frame = SDL_CreateRGBSurfaceWithFormat(0, width | 1, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!frame)
        return -1;
    SDL_FillRect(frame, nullptr, 0);
    appactive = 1;
    closepending = false;
    quitrequested = 0;
    return 1;
}

// The frame is drawn into the window's own surface when it can be: a copy of
// a whole screen costs as much as a fifth of the frame's drawing.
int lockframe(uint8_t** pixels, int* pitch)
{
    unlockframe();
    if (!frame)
        return -1;
    if (SDL_Surface* target = inplacesurface()) {
        drawninplace = true;
        *pixels = static_cast<uint8_t*>(target->pixels);
        *pitch = target->pitch;
        return 1;
    }
    drawninplace = false;
    if (SDL_LockSurface(frame) != 0)
        return -1;
    framelocked = true;
    *pixels = static_cast<uint8_t*>(frame->pixels);
    *pitch = frame->pitch;
    return 1;
}

void unlockframe()
{
    if (!framelocked)
        return;
    SDL_UnlockSurface(frame);
    framelocked = false;
}

void presentframe()
{
    unlockframe();
    if (!window || !frame)
        return;
    // A lost surface comes back on the next fetch: one more try, else the
    // frame is dropped.
    if (!showframe())
        showframe();
}

void pumpmessages()
{
    if (closepending)
        closewindow();
    if (!window)
        return;
    SDL_Event e;
    while (window && SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT)
            closepending = true;
        else if (e.type == SDL_WINDOWEVENT)
            windowevent(e.window);
        else
            inputevent(e);
        if (closepending)
            closewindow();
    }
}

void requestquit()
{
    closepending = true;
}

void shutdownvideo()
{
    unlockframe();
    if (frame)
        SDL_FreeSurface(frame);
    frame = nullptr;
    drawninplace = false;
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
        releasesdl(SDL_INIT_VIDEO);
    }
    appactive = 0;
}

void setshutdownhook(void (*hook)())
{
    shutdownhook = hook;
}

void showmessage(const char* title, const char* text)
{
    size_t n = strlen(text);
    fprintf(stderr, "%s: %s%s", title, text, n && text[n - 1] == '\n' ? "" : "\n");
    if (!displayexists())
        return;
    // The box must be seen and clicked: out of full screen, the mouse let go.
    if (window) {
        releasemouse();
        SDL_SetWindowFullscreen(window, 0);
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window);
}
