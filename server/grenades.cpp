/*
 * Keeps the thrown grenades in server.grenades, where the first grenadecount entries are in
 * flight: a throw appends one, and each tick steps a grenade or explodes and removes it. An
 * explosion hurts connected players through damageplayer, then, if it leaves a crater, queues the
 * block removal for all clients and makes the same change to the server's map.
 */
#include "server/grenades.h"

#include "net/messages.h"

#include "server/rules.h"
#include "server/outbox.h"
#include "server/serverstate.h"
#include "simulation/grenade.h"
#include "simulation/player.h"
#include "world/edit.h"

namespace {

void explode(const Grenade& g)
{
    for (int k = 0; k < MAX_PLAYERS; k++) {
        // A departed slot keeps its alive flag until the next occupant arrives.
        if (!players[k].connected)
            continue;
        int damage = grenadedamage(&g, k);
        if (damage > 0)
            damageplayer(k, g.owner, damage);
    }
    int c[3];
    if (!grenadecrater(&g, c))
        return;
    BlockActionMessage m{BLOCK_REMOVE_BOX3, c[0], c[1], c[2], -1};
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(TO_ALL, -1, out, int(encodeblockactionrelay(m, out)), SEND_RELIABLE);
    mapremovebox3(c[0], c[1], c[2]);
    ownhalfstamp(g.owner, c[0]);
}

} // namespace

void grenadeadd(int owner, float fuse)
{
    // The count grows only when grenadethrow succeeds, so a failed throw leaves the entry free for
    // the next one.
    if (server.grenadecount < MAX_GRENADES &&
        grenadethrow(owner, fuse, server.now, &server.grenades[server.grenadecount]))
        server.grenadecount++;
}

void grenadesupdate(float now, float dt)
{
    int i = 0;
    while (i < server.grenadecount) {
        Grenade& g = server.grenades[i];
        if (grenadedue(&g, now)) {
            explode(g);
            // The last grenade takes this place and waits for the next tick.
            grenaderemove(server.grenades, &server.grenadecount, i);
        } else {
            grenadestep(&g, dt);
        }
        i++;
    }
}
