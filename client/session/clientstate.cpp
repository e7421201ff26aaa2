#include "client/session/clientstate.h"

ClientState client = [] {
    ClientState c{};
    c.lastframe = -1.0f;
    c.localplayer = -1;
    c.paletteindex = 3;
    c.volume = 10;
    return c;
}();
