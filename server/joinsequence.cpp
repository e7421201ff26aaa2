/*
 * Gives a new peer its picture of the game from the live server state: scores, intel carriers and
 * object places are copied into one message, sent with the player records once the map has gone. A
 * failed map send returns -1 at once, and playeraccept then drops the peer.
 */
#include "server/joinsequence.h"

#include "net/maptransfer.h"
#include "server/serverstate.h"
#include "simulation/player.h"

namespace {

void objectspot(const GameObject& o, int* out)
{
    out[0] = o.x;
    out[1] = o.y;
    out[2] = o.z;
}

} // namespace

GameStateMessage joingamestate(int slot)
{
    GameStateMessage state{};
    state.ownslot = slot;
    state.bluescore = server.teamscore[0];
    state.greenscore = server.teamscore[1];
    state.caplimit = server.caplimit;
    // carrier[0] is the Blue player holding the Green intel, and the other way round.
    state.greencarried = server.carrier[0] >= 0;
    // With nobody carrying, the flag is 0 and the negative carrier value is still copied as it
    // stands.
    state.greencarrier = server.carrier[0];
    state.bluecarried = server.carrier[1] >= 0;
    state.bluecarrier = server.carrier[1];
    objectspot(server.objects[OBJECT_GREEN_INTEL], state.greenintel);
    objectspot(server.objects[OBJECT_BLUE_INTEL], state.blueintel);
    objectspot(server.objects[OBJECT_BLUE_BASE], state.bluebase);
    objectspot(server.objects[OBJECT_GREEN_BASE], state.greenbase);
    return state;
}

int sendjoinsequence(NetPeer* peer, int slot)
{
    if (sendmap(peer) != 0)
        return -1;
    static PlayerRecordMessage records[MAX_PLAYERS];
    int count = collectplayerrecords(players, slot, records);
    return sendgamestate(peer, records, count, joingamestate(slot));
}
