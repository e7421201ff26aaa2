// The local player's life cycle: joining, spawning, dying.
#include "client/play/locallife.h"

#include <cstdio>

#include "client/hud/combat.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudpalette.h"
#include "client/play/localplayer.h"
#include "client/play/outgoing.h"
#include "client/session/clientstate.h"
#include "client/view/effects.h"
#include "client/view/particles.h"
#include "platform/sound.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

void killlocalplayer(int killer, int cause)
{
    PlayerState* p = localstate();
    if (!p)
        return;
    // A grenade with its pin pulled drops from the dying hand.
    if (client.tool == TOOL_GRENADE && p->toolbusyuntil != 0) {
        spawngrenade(client.localplayer, p->toolbusyuntil);
        // toolbusyuntil is a time on the client's clock, but the message carries the fuse that is
        // left: 12.5 at time 10 sends 2.5.
        sendgrenade(p->toolbusyuntil - client.now);
        // Clearing the time after both uses marks the pin as no longer pulled.
        p->toolbusyuntil = 0;
    }
    client.mapview = 0;
    client.aiming = 0;
    p->alive = 0;
    Vec3 axis = randomaxis();
    client.tumbleaxis = axis;
    char line[CHAT_LINE_BYTES];
    deathline(line, sizeof line, killer, cause);
    addchatline(line, 4);
    client.tumbling = 1;
    playsound2d("wav/death.wav", -400);
}

// Resets only the client's own choices. The player record and the server follow through
// sendtoolstate, which waits for toolreadyat and sends only what differs.
void resettools()
{
    client.tool = TOOL_GUN;
    client.paletteindex = 3;
    // Palette index and colour are set together to stay in step; the mask drops the colour's top
    // byte.
    client.chosencolour = int(ColourPalette[3] & 0xFFFFFF);
    client.toolreadyat = client.now + 0.5f;
    client.reloaddoneat = 0;
    client.aiming = 0;
    client.tumbling = 0;
    client.mapview = 0;
}

void beginjoin()
{
    client.joining = 1;
    client.teammenu = 1;
    client.weaponmenu = 0;
    PlayerState* p = localstate();
    if (!p)
        return;
    // z grows downwards, so subtracting 16 puts the waiting view above the ground. It stands at
    // the edge y = 511 and looks along negative y, into the map.
    const float eye[3] = {256, 511, float(maptopz(256, 511) - 16)};
    const float right[3] = {1, 0, 0}, down[3] = {0, 0, 1}, forward[3] = {0, -1, 0};
    for (int a = 0; a < 3; a++) {
        p->eye[a] = eye[a];
        p->right[a] = right[a];
        p->down[a] = down[a];
        p->forward[a] = forward[a];
    }
    p->team = -1;
    p->alive = 0;
}
