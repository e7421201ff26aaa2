/*
 * Keeps the sent builds in a queue, oldest first, where notebuildsent appends and
 * echoedbuildcolour takes out the first build at the echoed place along with all sent before it.
 */
#include "client/play/buildsinflight.h"

#include <cstring>

#include "client/session/clientstate.h"

void notebuildsent(int x, int y, int z, int colour)
{
    if (client.buildsinflightcount == BUILDS_IN_FLIGHT) { // the oldest was surely refused
        memmove(client.buildsinflight, client.buildsinflight + 1, sizeof client.buildsinflight[0] * (BUILDS_IN_FLIGHT - 1));
        client.buildsinflightcount--;
    }
    client.buildsinflight[client.buildsinflightcount++] = BuildInFlight{x, y, z, colour};
}

int echoedbuildcolour(int x, int y, int z, int fallback)
{
    for (int i = 0; i < client.buildsinflightcount; i++) {
        const BuildInFlight& b = client.buildsinflight[i];
        if (b.x != x || b.y != y || b.z != z)
            continue;
        int colour = b.colour;
        // The match and everything older go: with 3 builds and a match at index 1, 1 is left and
        // moves to the front.
        int left = client.buildsinflightcount - (i + 1);
        memmove(client.buildsinflight, client.buildsinflight + i + 1, sizeof b * size_t(left));
        client.buildsinflightcount = left;
        return colour;
    }
    return fallback;
}
