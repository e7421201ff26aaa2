/*
 * Gathers the map's rows directly in the voxel map's column heap, fills the player slots as
 * records arrive, and checks and loads the world when the game state comes. downloadstart has to
 * run first; each message then goes through downloadtake, whose status tells the caller whether to
 * go on. The rows stay raw bytes until worldfrommap has validated them. After the join, enterworld
 * or takegamestate copies the kept state into the client.
 */
#include "client/session/download.h"

#include <cstring>

#include "client/hud/hudmap.h"
#include "client/play/keys.h"
#include "client/play/locallife.h"
#include "client/session/apply.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "simulation/player.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

constexpr const char* DOWNLOAD_TEXT = "Downloading Map (Esc to Quit)";
constexpr uint32_t DOWNLOAD_REDRAW_MS = 250;

// Rows are gathered at the very place worldfrommap loads from, so a download needs no second copy
// of the map.
uint8_t* mapheapbytes()
{
    return reinterpret_cast<uint8_t*>(&voxelmap.columnheap[1]);
}

// One row: its whole words go to the heap after the rows before it.
int takerow(Download* d, const DownloadMessage& m)
{
    if (d->worldgiven)
        return DOWNLOAD_GOING;
    // mapbytes never passes the limit, so the subtraction cannot wrap and gives the room left.
    // With 100 bytes left a row of 100 fits and one of 101 fails the join.
    if (m.rowbytes > size_t(MAP_FILE_MAX_BYTES) - d->mapbytes) {
        d->fatal = DOWNLOAD_OVERFLOW_TEXT;
        return DOWNLOAD_FAILED;
    }
    memcpy(mapheapbytes() + d->mapbytes, m.row, m.rowbytes);
    d->mapbytes += m.rowbytes;
    d->rows++;
    return DOWNLOAD_GOING;
}

int takestate(Download* d, const GameStateMessage& s)
{
    // Kept by value, because the message is a local of downloadtake and the state is read after
    // that has returned.
    d->state = s;
    if (s.greencarried)
        players[s.greencarrier].hasintel = 1;
    if (s.bluecarried)
        players[s.bluecarrier].hasintel = 1;
    if (!d->worldgiven) {
        // Nothing in the rows was trusted so far.
        d->fatal = worldfrommap(mapheapbytes(), d->mapbytes);
        if (d->fatal)
            return DOWNLOAD_FAILED;
    }
    return DOWNLOAD_FINISHED;
}

void placeobject(int index, const int* spot)
{
    client.objects[index].kind = KIND_FIXED;
    // The added half puts the object in the middle of its cell: spot 10, 20, 30 becomes 10.5,
    // 20.5, 30.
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

void downloadstart(Download* d)
{
    *d = {};
    d->state.ownslot = -1;
    d->drawnrows = -1;
}

int downloadtake(Download* d, const uint8_t* bytes, size_t length)
{
    // Any message restarts the count of silence, even one that the switch below passes over.
    d->quietms = 0;
    DownloadMessage m;
    switch (decodedownloadmessage(bytes, length, &m)) {
    case DOWNLOAD_ROW:
        return takerow(d, m);
    case DOWNLOAD_RECORD: {
        const PlayerRecordMessage& r = m.record;
        playerinit(r.slot, r.tool, r.weapon, r.team, r.score, r.buildcolor, r.name);
        return DOWNLOAD_GOING;
    }
    case DOWNLOAD_WEAPON:
        if (players[m.weapon.slot].connected)
            applyweaponchange(m.weapon);
        return DOWNLOAD_GOING;
    case DOWNLOAD_LEFT:
        players[m.left.slot].connected = 0;
        return DOWNLOAD_GOING;
    case DOWNLOAD_STATE:
        return takestate(d, m.state);
    default:
        return DOWNLOAD_GOING;
    }
}

int downloadsilent(const Download& d)
{
    return d.quietms >= uint32_t(NET_WAIT_MS);
}

const char* worldfrommap(const uint8_t* bytes, size_t length)
{
    MapProblem problem;
    if (!mapvalidate(bytes, length, &problem))
        return DOWNLOAD_DAMAGED_TEXT;
    // Moved only after the check, so damaged bytes from elsewhere leave the heap as it was.
    if (bytes != mapheapbytes())
        memmove(mapheapbytes(), bytes, length);
    mapload();
    return nullptr;
}

void takegamestate(const GameStateMessage& s)
{
    client.scores[0] = s.bluescore;
    client.scores[1] = s.greenscore;
    client.caplimit = s.caplimit;
    placeintel(OBJECT_GREEN_INTEL, s.greencarried, s.greenintel);
    placeintel(OBJECT_BLUE_INTEL, s.bluecarried, s.blueintel);
    placeobject(OBJECT_BLUE_BASE, s.bluebase);
    placeobject(OBJECT_GREEN_BASE, s.greenbase);
}

void enterworld(const GameStateMessage& s)
{
    client.localplayer = s.ownslot;
    takegamestate(s);
    readplayername(client.name, sizeof client.name);

    client.now = clockseconds();
    client.nextposition = client.now + 1.0f;
    client.nextorientation = client.now + 0.1f;
    playsound2d("wav/intro.wav", 0);
    beginjoin();
    buildmapimage();
}

void downloadprogress(Download* d, uint32_t nowms)
{
    if (d->rows == 0 || d->rows == d->drawnrows)
        return;
    // The signed difference survives the wrap of the 32-bit counter: from 0xFFFFFFF0 to 0x10 it is
    // 32. A counter that jumped back by 250 or more redraws too, instead of holding the screen
    // still.
    int32_t since = int32_t(nowms - d->drawnms);
    if (d->drawnrows >= 0 && since < int32_t(DOWNLOAD_REDRAW_MS) && since > -int32_t(DOWNLOAD_REDRAW_MS))
        return;
    drawdownloadprogress(d->rows);
    d->drawnrows = d->rows;
    d->drawnms = nowms;
}

void drawdownloadprogress(int rows)
{
    uint8_t* pixels;
    int pitch;
    if (lockframe(&pixels, &pitch) != 1)
        return;
    voxsetframebuffer(pitch, pixels);
    // The line starts 256 pixels left of the centre and grows one pixel per row, so 512 rows end
    // 256 pixels right of it.
    int x = xres / 2 - 256;
    drawscreenline(x, yres / 2, x + rows, yres / 2);
    drawtext(xres / 2 - 72, yres / 2 - 10, 0xFFFFFF, DOWNLOAD_TEXT);
    unlockframe();
    presentframe();
}

int downloadescape()
{
    pumpmessages();
    pollkeyboard();
    return KeyDown[KEY_ESCAPE] || quitrequested;
}
