/*
 * Takes a connection from acceptance to removal and keeps the player records, the peers' user data
 * and server.playercount in step. An accepted peer gets a cleared slot, and its user data points
 * at that slot's playerid, which is how peerslot finds the player for later events. Both ways of
 * removal deal with the peer first and end in freeslot, which releases the slot and tells the
 * other players.
 */
#include "server/players.h"

#include "net/connection.h"
#include "net/messages.h"
#include "server/budget.h"
#include "server/joinsequence.h"
#include "server/rules.h"
#include "server/outbox.h"
#include "server/serverstate.h"
#include "server/spectators.h"
#include "simulation/player.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace {

// A new occupant starts from an empty record: not alive and off the map.
void clearslot(int slot, NetPeer* peer)
{
    PlayerState& p = players[slot];
    memset(&p, 0, sizeof p);
    for (PlayerPart& part : p.parts)
        part.model = -1;
    p.pos[0] = p.eye[0] = 256;
    p.pos[1] = p.eye[1] = 256;
    p.pos[2] = p.eye[2] = 128;
    p.connected = 1;
    // Team 0 is a real team, so the zeroed record needs -1 to count as not yet joined.
    p.team = -1;
    p.playerid = slot;
    p.peer = peer;
}

} // namespace

void consolereprint()
{
    if (server.consoleline[0])
        printf("%s", server.consoleline);
    fflush(stdout);
}

int peerslot(const NetPeer* peer)
{
    const void* data = peer ? netpeerdata(peer) : nullptr;
    if (!data)
        return -1;
    int slot = *static_cast<const int*>(data);
    return slot >= 0 && slot < MAX_PLAYERS ? slot : -1;
}

void playeraccept(const NetEvent& event)
{
    int refused = banned(server.bans, netpeeraddress(event.peer), serversecond());
    int slot = admitconnection(event, server.releasevalue, players, server.maxplayers, refused);
    if (slot < 0)
        return;
    NetPeer* peer = event.peer;
    char address[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = netpeeraddress(peer);
    inet_ntop(AF_INET, &a, address, sizeof address);
    printf("\nPlayer %i connected from %s\n", slot, address);
    consolereprint();
    server.playercount++;
    clearslot(slot, peer);
    budgetreset(slot);
    // The peer points at the field itself, not at a copy, so playerid must hold the slot number
    // for as long as the peer is attached.
    netpeersetdata(peer, &players[slot].playerid);
    server.masterpending = 1;
    // A map whose rows do not fit a message cannot be sent; the peer is dropped.
    if (sendjoinsequence(peer, slot) != 0) {
        netreset(peer);
        // The slot is already connected and counted here, and removal takes both back. Its team is
        // still -1, so no leave message goes out.
        removeplayer(slot, 0);
    }
}

namespace {

// What every removal shares once its notice is printed.
void freeslot(int slot)
{
    PlayerState& p = players[slot];
    NetPeer* peer = p.peer;
    server.playercount--;
    // Cleared before the leave message is queued, so TO_ALL no longer includes the slot that
    // leaves.
    p.connected = 0;
    server.masterpending = 1;
    consolereprint();
    if (peer)
        netpeersetdata(peer, nullptr);
    p.peer = nullptr;
    if (p.team >= 0) {
        uint8_t out[MESSAGE_MAX_BYTES];
        sendset(TO_ALL, -1, out, int(encodeplayerleft(PlayerLeftMessage{slot}, out)), SEND_RELIABLE);
        dropintel(slot);
    }
}

// The peer is dropped at once; whatever it still has queued is ignored.
void resetpeer(NetPeer* peer)
{
    if (peer) {
        netpeersetdata(peer, nullptr);
        netreset(peer);
    }
}

} // namespace

void refuseaddress(uint32_t address, int64_t until, const char* reason)
{
    if (banadd(&server.bans, address, until, reason, serversecond()) != 0)
        printf("\nBan list full: %d bans without end\n", MAX_BANS);
    else if (banssave(server.bans, BANS_FILE) != 0)
        printf("\nCould not write %s\n", BANS_FILE);
    // Reached whether or not the ban was stored or the file written.
    spectatorsrefused(address);
}

void removeplayer(int slot, int kicked, uint32_t reason)
{
    PlayerState& p = players[slot];
    if (!p.connected)
        return;
    // The loop also passes kicked when the target of a running vote disconnects, so leaving early
    // brings the same refusal as being voted out.
    if (kicked) {
        if (p.peer)
            refuseaddress(netpeeraddress(p.peer), serversecond() + KICK_REFUSAL_SECONDS, "kicked");
        if (reason != DISCONNECT_UNSPECIFIED && p.peer) {
            // A polite disconnect carries the reason the player is shown.
            netpeersetdata(p.peer, nullptr);
            // With the user data cleared, the disconnect event that follows maps to no slot and
            // cannot remove a later occupant.
            netdisconnect(p.peer, reason);
        } else {
            resetpeer(p.peer);
        }
        char text[32];
        snprintf(text, sizeof text, "%s kicked", p.name);
        sendservertext(text);
        printf("\nPlayer %i kicked\n", slot);
        if (slot == server.votetarget)
            server.votetarget = -1;
    } else {
        printf("\nPlayer %i disconnected\n", slot);
    }
    freeslot(slot);
}

void dropplayer(int slot, const char* reason)
{
    PlayerState& p = players[slot];
    if (!p.connected)
        return;
    resetpeer(p.peer);
    printf("\nPlayer %i disconnected: %s\n", slot, reason);
    // A vote must not carry over to whoever takes the slot next.
    if (slot == server.votetarget)
        server.votetarget = -1;
    freeslot(slot);
}
