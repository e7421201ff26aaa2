// Client start-up: the steps before the window exists, in the order the
// server and the renderer rely on, and their undoing at shutdown.
#include "client/session/init.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "client/hud/hudpalette.h"
#include "client/hud/images.h"
#include "client/play/playerupdate.h"
#include "client/session/clientstate.h"
#include "client/session/connection.h"
#include "client/session/session.h"
#include "client/view/models.h"
#include "net/connection.h"
#include "net/release.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/fatal.h"
#include "platform/gamefolder.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/kv6.h"
#include "render/png.h"
#include "simulation/player.h"

const char* const MISSING_ADDRESS_TEXT =
    "No server address given. Start the game with the address of a game, for example\n"
    "  brickfray 127.0.0.1\n"
    "  brickfray game.example.org:32890\n"
    "(./client.exe in place of brickfray in a build's game folder; a host name or\n"
    "dotted address and, after a colon, the game port when it is not the port of\n"
    "config.ini), or without one to pick a game from the list of servers.";

namespace {

constexpr const char* EXECUTABLE_UNREADABLE_TEXT = "Could not open current executable";
constexpr const char* OWN_PROGRAM_NAME = "client.exe";

// Allocated by clientinit and freed by clientshutdown; the renderer is only lent it through
// setraybuffer. It stays null in a headless client.
uint8_t* raybufferblock;
size_t raybuffersize;
int started; // clientinit ran and clientshutdown has not yet undone it

int clampint(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

// The desktop's width or height for a size of 0 (when asked to look, and
// there is a display to ask), else 800 x 600.
void takescreensize(ClientSettings* s, bool desktop)
{
    // Each side is filled in on its own: a width of 0 with a height of 900 on a 1920 x 1080
    // desktop gives 1920 x 900, if the limits allow that width.
    if (s->xres && s->yres)
        return;
    int width = 800, height = 600;
    if (desktop && desktopsize(&width, &height)) {
        width = clampint(width, MIN_XRES, MAX_XRES);
        height = clampint(height, MIN_YRES, MAX_YRES);
    }
    if (!s->xres)
        s->xres = width;
    if (!s->yres)
        s->yres = height;
}

// The settings, the renderer's tables, the models, the empty player slots and
// the socket layer: what the client and the bot share before connecting.
int startgamecore(const ClientSettings& settings)
{
    clockreset();
    // Copied as they are, so takescreensize must have replaced any 0 before this runs.
    xres = settings.xres;
    yres = settings.yres;
    client.volume = settings.volume;
    client.inverty = settings.inverty;
    client.hudscale = settings.hudscale;
    windowed = settings.windowed;

    if (renderinit() < 0)
        return -1;
    loadmodels();
    setfacedarkening();
    tint = 0x7F7F7F;
    for (PlayerState& p : players)
        p.connected = 0;
    // Comes last, so a renderer that fails to start returns before the socket layer is up.
    return netstartup() != 0 ? -1 : 0;
}

} // namespace

void readplayername(char* name, int size)
{
    char value[64];
    if (!readconfigvalue("name", value, sizeof value))
        snprintf(value, sizeof value, "%s", DEFAULT_PLAYER_NAME);
    // Two limits apply: 15 characters, and size - 1 when the buffer is smaller. A size of 8 leaves
    // 7 characters and the terminator.
    snprintf(name, size_t(size), "%.15s", value);
}

int entrynamesserver(const char* entry)
{
    return entry && entry[0] && strcmp(entry, OWN_PROGRAM_NAME) != 0;
}

const char* serverofentry(const char* entry, int configport, JoinAddress* server)
{
    // The returned text lies in this buffer, so it outlives the call, but the next entry that
    // cannot be joined overwrites it.
    static char problem[320];
    if (!entry || strcmp(entry, OWN_PROGRAM_NAME) == 0)
        return MISSING_ADDRESS_TEXT;
    JoinAddressStatus status = joinaddressresolve(entry, uint16_t(configport), server);
    if (status == JOIN_ADDRESS_OK)
        return nullptr;
    // An entry the resolver finds empty gets the same text as a null one.
    if (status == JOIN_ADDRESS_EMPTY)
        return MISSING_ADDRESS_TEXT;
    // The entry is cut at 200 characters so that a long one cannot crowd out the reason: with the
    // fixed words that makes 214, leaving 105 of the 320 bytes for it.
    snprintf(problem, sizeof problem, "Cannot join %.200s: %s", entry, joinaddressproblem(status));
    return problem;
}

int clientinit(const char* exepath, const char* entry, SessionTarget* target)
{
    // Set before any step that can fail, so clientshutdown also cleans up after a start that
    // stopped halfway.
    started = 1;
    // Has to come before anything is read by a relative name, such as config.ini below.
    if (enterplayerfolder(exepath) != 0)
        return -1;
    if (target && releasevalueoffile(exepath, &target->release) != 0)
        fatalerror(EXECUTABLE_UNREADABLE_TEXT);

    ClientSettings settings = readclientsettings();
    // Saved before takescreensize, so a size of 0 stays 0 in the player's settings while the local
    // copy gets real pixels.
    playersettings = settings;
    takescreensize(&settings, true);
    if (startgamecore(settings) < 0)
        return -1;
    setrenderthreads(settings.threads);
    setlooksensitivity(settings.sensitivity);
    readbindings("config.ini", stderr);

    JoinAddress server{};
    // The fallback: without a server in entry, target gets address 0 and this port.
    server.port = uint16_t(settings.port);
    if (target) {
        if (entrynamesserver(entry))
            if (const char* problem = serverofentry(entry, settings.port, &server))
                fatalerror(problem);
        target->address = server.address;
        target->port = server.port;
    }

    // The size depends on xres and yres, which startgamecore has just set.
    raybuffersize = raybufferbytes(xres, yres);
    raybufferblock = static_cast<uint8_t*>(malloc(raybuffersize));
    if (!raybufferblock)
        return -1;
    setraybuffer(raybufferblock, raybuffersize);

    loadimages();
    buildpalette();
    return 0;
}

// Unlike in clientinit, target is required here: it is written without a null check.
int clientinitheadless(const char* releasefile, uint32_t address, int port, SessionTarget* target)
{
    started = 1;
    if (releasevalueoffile(releasefile, &target->release) != 0)
        fatalerror(EXECUTABLE_UNREADABLE_TEXT);
    ClientSettings settings = readclientsettings();
    if (port > 0)
        settings.port = port;
    takescreensize(&settings, false); // nothing is drawn
    if (startgamecore(settings) < 0)
        return -1;
    target->address = address;
    target->port = uint16_t(settings.port);
    buildpalette();
    return 0;
}

void raybufferreset()
{
    // Without a block, as in a headless client or after shutdown, there is nothing to clear, so
    // sessionreset can call this in either kind of client.
    if (raybufferblock)
        memset(raybufferblock, 0, raybuffersize);
}

void clientshutdown()
{
    if (!started)
        return; // the window's close and the program's end both ask
    started = 0;
    free(raybufferblock);
    raybufferblock = nullptr;
    raybuffersize = 0;
    // Takes the freed block away from the renderer too, which would otherwise keep a dangling
    // pointer.
    setraybuffer(nullptr, 0);
    freeimages();
    // The server is told and the host destroyed while the socket layer still runs, so netshutdown
    // has to follow.
    if (clienthost.host) {
        disconnectfromserver(&clienthost);
        nethostdestroy(&clienthost);
    }
    netshutdown();
    free(frametarget.depthblock);
    // Pointer and size are cleared together, so that no later code takes the freed block for a
    // usable one.
    frametarget.depthblock = nullptr;
    frametarget.depthsize = 0;
}
