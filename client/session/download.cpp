#include "client/session/download.h"

#include "client/hud/hudmap.h"
#include "client/play/keys.h"
#include "client/play/locallife.h"
#include "client/session/clientstate.h"
#include "client/session/connection.h"
#include "client/session/init.h"
#include "client/session/session.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr int KEY_ESCAPE = 1;
constexpr const char* DOWNLOAD_TEXT = "Downloading Map (Esc to Quit)";

int escapeheld()
{
    pumpmessages();
    pollkeyboard();
    return KeyDown[KEY_ESCAPE] || quitrequested;
}

void placeobject(int index, const int* spot)
{
    client.objects[index].kind = KIND_FIXED;
    client.objects[index].place.pos = {float(spot[0]) + 0.5f, float(spot[1]) + 0.5f, float(spot[2])};
}

void placeintel(int index, int carried, const int* spot)
{
    if (carried)
        client.objects[index].kind = KIND_CARRIED_INTEL;
    else
        placeobject(index, spot);
}

} // namespace

void drawdownloadprogress(int rows)
{
    uint8_t* pixels;
    int pitch;
    if (lockframe(&pixels, &pitch) != 1)
        return;
    voxsetframebuffer(pitch, pixels);
    int x = xres / 2 - 256;
    drawscreenline(x, yres / 2, x + rows, yres / 2);
    drawtext(xres / 2 - 72, yres / 2 - 10, 0xFFFFFF, DOWNLOAD_TEXT);
    unlockframe();
    presentframe();
}

void enterworld(const DownloadResult& result)
{
    const GameStateMessage& s = result.state;
    // A spectator has no player of its own, whatever the server names.
    client.localplayer = session.spectating ? -1 : s.ownslot;
    client.scores[0] = s.bluescore;
    client.scores[1] = s.greenscore;
    client.caplimit = s.caplimit;
    placeintel(OBJECT_GREEN_INTEL, s.greencarried, s.greenintel);
    placeintel(OBJECT_BLUE_INTEL, s.bluecarried, s.blueintel);
    placeobject(OBJECT_BLUE_BASE, s.bluebase);
    placeobject(OBJECT_GREEN_BASE, s.greenbase);
    readplayername(client.name, sizeof client.name);

    client.now = clockseconds();
    client.nextposition = client.now + 1.0f;
    client.nextorientation = client.now + 0.1f;
    playsound2d("wav/intro.wav", 0);
    if (client.localplayer >= 0)
        beginjoin();
    buildmapimage();
}

const char* downloadworld(int drawn)
{
    client.localplayer = -1;
    DownloadHooks hooks = drawn ? DownloadHooks{drawdownloadprogress, escapeheld} : DownloadHooks{nullptr, nullptr};
    DownloadResult result;
    if (downloadmap(&clienthost, hooks, &result) != 0)
        return result.fatal;
    enterworld(result);
    return nullptr;
}
