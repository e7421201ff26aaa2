/*
 * Carries chunk state between the client's plain float arrays and the world library's
 * DebrisObject, and hands untyped model pointers back to kv6free.
 */
#include "client/chunkmotion.h"

#include "world/detach.h"

int chunkstep(float pos[3], float vel[3], float dt)
{
    DebrisObject d{{pos[0], pos[1], pos[2]}, {vel[0], vel[1], vel[2]}};
    int bounced = debrisstep(&d, dt);
    for (int a = 0; a < 3; a++) {
        pos[a] = d.pos[a];
        vel[a] = d.vel[a];
    }
    return bounced;
}

void chunkfree(const void* model)
{
    kv6free(static_cast<KV6Model*>(const_cast<void*>(model)));
}
