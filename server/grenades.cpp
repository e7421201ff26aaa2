#include "server/grenades.h"

#include "server/rules.h"
#include "server/send.h"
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
    unsigned char m[4];
    putword(m, 11u | 3u << 4 | unsigned(c[0]) << 6 | unsigned(c[1]) << 15 | unsigned(c[2] & 255) << 24);
    sendset(TO_ALL, -1, m, 4, SEND_RELIABLE);
    mapremovebox3(c[0], c[1], c[2]);
    ownhalfstamp(g.owner, c[0]);
}

} // namespace

void grenadeadd(int owner, float fuse)
{
    if (server.grenadecount < MAX_GRENADES && grenadethrow(owner, fuse, &server.grenades[server.grenadecount]))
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
