#include "server/grenades.h"

#include "server/rules.h"
#include "server/send.h"
#include "server/serverstate.h"
#include "server/standin.h"
#include "simulation/player.h"
#include "world/edit.h"

#include <cmath>

namespace {

constexpr float BLAST_RANGE = 16.0f;
constexpr int BLAST_MAX_DAMAGE = 4096; // at the grenade's own position

void explode(const Grenade& g)
{
    int owner = g.owner;
    int ownerteam = players[owner].team;
    for (int k = 0; k < MAX_PLAYERS; k++) {
        PlayerState& p = players[k];
        if (!p.alive || !p.connected || (k != owner && p.team == ownerteam))
            continue;
        float d[3] = {p.eye[0] - g.pos[0], p.eye[1] - g.pos[1], p.eye[2] - g.pos[2]};
        if (!(fabsf(d[0]) < BLAST_RANGE && fabsf(d[1]) < BLAST_RANGE && fabsf(d[2]) < BLAST_RANGE))
            continue;
        if (!maplineclear(p.eye, g.pos))
            continue;
        float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Closer than one voxel every value kills; the formula would divide by zero at 0.
        int damage = d2 < 1.0f ? BLAST_MAX_DAMAGE : int(4096.0f / d2);
        damageplayer(k, owner, damage);
    }
    float fx = floorf(g.pos[0]), fy = floorf(g.pos[1]), fz = floorf(g.pos[2]);
    if (!(fx >= 0 && fx < 512 && fy >= 0 && fy < 512 && fz >= -1 && fz <= 62))
        return;
    int x = int(fx), y = int(fy), z = int(fz);
    unsigned char m[4];
    putword(m, 11u | 3u << 4 | unsigned(x) << 6 | unsigned(y) << 15 | unsigned(z & 255) << 24);
    sendset(TO_ALL, -1, m, 4, SEND_RELIABLE);
    mapremovebox3(x, y, z);
    ownhalfstamp(owner, x);
}

} // namespace

void grenadeadd(int owner, float fuse)
{
    if (server.grenadecount >= MAX_SERVER_GRENADES)
        return;
    grenadethrow(&server.grenades[server.grenadecount++], owner, server.now, fuse);
}

void grenadesupdate(float now, float dt)
{
    int i = 0;
    while (i < server.grenadecount) {
        Grenade& g = server.grenades[i];
        if (g.explodeat < now) {
            explode(g);
            // The last grenade takes this place and waits for the next tick.
            server.grenades[i] = server.grenades[--server.grenadecount];
        } else {
            grenadestep(&g, dt);
        }
        i++;
    }
}
