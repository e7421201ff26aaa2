/*
 * Defines the client's shared globals; fields not set here start at zero.
 */
#include "client/clientstate.h"

ClientState client = [] {
    ClientState c{};
    c.lastframe = -1.0f;
    c.localplayer = -1;
    c.paletteindex = 3;
    c.volume = 10;
    return c;
}();

KV6Model* models[MODEL_SLOT_COUNT];
HudImages hudimages;
