// The client's map download: rows straight into the map heap, player records
// into the player slots, then the game state ends the loop.
#include <cstring>

#include "net/maptransfer.h"
#include "platform/clock.h"
#include "simulation/weapons.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

struct Download {
    const DownloadHooks* hooks;
    DownloadResult* result;
    bool drawn;       // the progress screen has been drawn once
    uint32_t drawnat; // millisecond counter at the last redraw
    bool finished;    // the game state arrived
};

uint8_t* mapheapbytes()
{
    return reinterpret_cast<uint8_t*>(&voxelmap.columnheap[1]);
}

// One row: its whole words go to the heap after the rows before it.
const char* takerow(Download* d, const uint8_t* bytes, size_t length)
{
    size_t words = (length - 1) / 4 * 4;
    DownloadResult* r = d->result;
    if (words > size_t(MAP_FILE_MAX_BYTES) - r->mapbytes)
        return DOWNLOAD_OVERFLOW_TEXT;
    memcpy(mapheapbytes() + r->mapbytes, bytes + 1, words);
    r->mapbytes += words;
    r->rows++;
    uint32_t now = millisecondcounter();
    int32_t since = int32_t(now - d->drawnat);
    if (!d->drawn || since >= int32_t(DOWNLOAD_REDRAW_MS) || since <= -int32_t(DOWNLOAD_REDRAW_MS)) {
        if (d->hooks->progress)
            d->hooks->progress(r->rows);
        d->drawn = true;
        d->drawnat = now;
    }
    return nullptr;
}

// A 2-byte setup message is a weapon change; a longer one a player record.
void takeplayersetup(const uint8_t* bytes, size_t length)
{
    if (length == 2) {
        WeaponChangeMessage change;
        if (!decodeweaponchange(bytes, length, &change) || !players[change.slot].connected ||
            change.weapon >= WEAPON_COUNT)
            return;
        players[change.slot].weapon = change.weapon;
        playersetheldmodel(change.slot, players[change.slot].tool);
        return;
    }
    PlayerRecordMessage record;
    if (decodeplayerrecord(bytes, length, &record))
        playerinit(record.slot, record.tool, record.weapon, record.team, record.score, record.buildcolor, record.name);
}

void takegamestate(Download* d, const uint8_t* bytes, size_t length)
{
    GameStateMessage& state = d->result->state;
    if (!decodegamestate(bytes, length, &state))
        return;
    if (state.greencarried)
        players[state.greencarrier].hasintel = 1;
    if (state.bluecarried)
        players[state.bluecarrier].hasintel = 1;
    d->finished = true;
}

const char* takepacket(Download* d, const uint8_t* bytes, size_t length)
{
    switch (messageid(bytes, length)) {
    case MSG_MAPDATA:
        return takerow(d, bytes, length);
    case MSG_PLAYERSETUP:
        takeplayersetup(bytes, length);
        return nullptr;
    case MSG_GAMESTATE: // also MSG_PLAYERLEFT, told apart by bit 4
        if (bytes[0] & 16) {
            PlayerLeftMessage left;
            if (decodeplayerleft(bytes, length, &left))
                players[left.slot].connected = 0;
        } else {
            takegamestate(d, bytes, length);
        }
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

int downloadreceive(NetHost* client, const DownloadHooks& hooks, DownloadResult* result)
{
    *result = {};
    result->state.ownslot = -1;
    Download d{&hooks, result, false, 0, false};
    NetEvent event;
    while (!d.finished && netservice(client, &event, NET_WAIT_MS) > 0) {
        if (hooks.escapeheld && hooks.escapeheld()) {
            neteventdone(&event);
            result->fatal = DOWNLOAD_QUIT_TEXT;
            return -1;
        }
        if (event.type != NET_EVENT_RECEIVE) {
            result->fatal = DOWNLOAD_DISCONNECT_TEXT;
            return -1;
        }
        result->fatal = takepacket(&d, event.bytes, event.length);
        neteventdone(&event);
        if (result->fatal)
            return -1;
    }
    if (!d.finished) {
        result->fatal = DOWNLOAD_TIMEOUT_TEXT;
        return -1;
    }
    return 0;
}

int downloadload(DownloadResult* result)
{
    // Nothing in the rows was trusted so far: check them whole before loading.
    MapProblem problem;
    if (!mapvalidate(mapheapbytes(), result->mapbytes, &problem)) {
        result->fatal = DOWNLOAD_DAMAGED_TEXT;
        return -1;
    }
    mapload();
    return 0;
}

int downloadmap(NetHost* client, const DownloadHooks& hooks, DownloadResult* result)
{
    if (downloadreceive(client, hooks, result) != 0)
        return -1;
    return downloadload(result);
}
