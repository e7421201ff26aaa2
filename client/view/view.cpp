#include "client/view/view.h"

#include "client/play/localplayer.h"

// Over the middle of the map, looking north and slightly down.
Camera freecamera = {{256, 256, -8}, {1, 0, 0}, {0, 0.2425356f, 0.9701425f}, {0, -0.9701425f, 0.2425356f}};

int watchedslot = -1;

View chooseview()
{
    if (const PlayerState* me = localstate())
        return {client.localplayer, playercamera(*me)};
    if (watchedslot >= 0 && watchedslot < MAX_PLAYERS && players[watchedslot].connected)
        return {watchedslot, playercamera(players[watchedslot])};
    return {-1, freecamera};
}
