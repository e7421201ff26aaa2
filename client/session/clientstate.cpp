#include "client/session/clientstate.h"

#include <cstring>

namespace {

// Written in place, padding and all, so that a reset record is bytewise the
// one the program started with.
void setstart(ClientState* c)
{
    memset(c, 0, sizeof *c);
    c->lastframe = -1.0f;
    c->localplayer = -1;
    c->paletteindex = 3;
    c->volume = 10;
}

} // namespace

ClientState client = [] {
    ClientState c;
    setstart(&c);
    return c;
}();

void clientstatereset()
{
    setstart(&client);
}
