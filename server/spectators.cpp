/*
 * Keeps spectator connections in a fixed table apart from the player slots. spectatoraccept fills
 * a place and points the peer's data at the id stored there; peerspectator follows that pointer
 * back to find the place for later events. A place is emptied through freeplace, either alone when
 * the peer has already left or through drop, which also resets the connection. Messages received
 * from a spectator only spend its budget and raise a counter for the console.
 */
#include "server/spectators.h"

#include "net/connection.h"
#include "platform/config.h"
#include "server/bans.h"
#include "server/budget.h"
#include "server/joinsequence.h"
#include "server/players.h"
#include "server/serverstate.h"
#include "simulation/player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A spectator's peer data points at its id, kept clear of the player slots
// that peerslot reads.
constexpr int SPECTATOR_ID_BASE = 64;
constexpr float NOTE_SECONDS = 10.0f; // one console line per spectator in this time

struct Spectator {
    NetPeer* peer; // nullptr: the place is free
    int id;        // SPECTATOR_ID_BASE + place, what the peer's data points at
    uint32_t address;
    int ignored;   // messages ignored since the last console line
    float noteat;  // the next console line may come from then on
};

// Peers hold pointers to the ids in this array, so a taken entry must stay where it is.
Spectator places[SPECTATORS_MAX];
// Never above SPECTATORS_MAX, which spectatoraccept relies on when it searches up to limit.
int limit = SPECTATORS_DEFAULT;

void printaddress(const char* what, int place, uint32_t address)
{
    char text[32];
    banformataddress(address, text, sizeof text);
    printf("\nSpectator %d %s %s\n", place, what, text);
    consolereprint();
}

// The place is free again; the peer, when still there, is the caller's.
void freeplace(int place)
{
    Spectator& s = places[place];
    // Detach the peer before the record is cleared, or its data would still point at an id that no
    // longer names this place.
    if (s.peer)
        netpeersetdata(s.peer, nullptr);
    s = {};
}

void drop(int place, const char* why)
{
    Spectator& s = places[place];
    // Taken first, because freeplace wipes the record that holds it. The place must be in use.
    NetPeer* peer = s.peer;
    freeplace(place);
    netreset(peer);
    printf("\nSpectator %d disconnected: %s\n", place, why);
    consolereprint();
}

} // namespace

void spectatorsread()
{
    limit = SPECTATORS_DEFAULT;
    char value[64];
    if (!readconfigvalue("spectators", value, sizeof value))
        return;
    char* end;
    long n = strtol(value, &end, 10);
    // Rejects trailing text such as "8x", an empty value, and numbers out of range such as 40.
    if (*end || end == value || n < 0 || n > SPECTATORS_MAX)
        printf("config.ini: spectators %s is not 0..%d, using %d\n", value, SPECTATORS_MAX, SPECTATORS_DEFAULT);
    else
        limit = int(n);
}

int spectatorlimit()
{
    return limit;
}

int spectatorcount()
{
    int n = 0;
    for (const Spectator& s : places)
        n += s.peer != nullptr;
    return n;
}

// Only clears the records and does not touch any peer, so no spectator may be connected when it
// runs.
void spectatorsreset()
{
    for (int i = 0; i < SPECTATORS_MAX; i++)
        places[i] = {};
}

void spectatoraccept(const NetEvent& event)
{
    NetPeer* peer = event.peer;
    uint32_t address = netpeeraddress(peer);
    int place = 0;
    // Takes the lowest free place. With a limit of 0 the loop ends at once and the peer is reset
    // below.
    while (place < limit && places[place].peer)
        place++;
    if (place >= limit || banned(server.bans, address, serversecond())) {
        netreset(peer);
        return;
    }
    Spectator& s = places[place];
    // Place 3 gets id 67. The zero noteat lets the first ignored message be reported at once.
    s = {peer, SPECTATOR_ID_BASE + place, address, 0, 0};
    netpeersetdata(peer, &s.id);
    // Spectator buckets follow those of the players; the reset keeps a newcomer from inheriting
    // what the last holder of the place had spent.
    budgetreset(MAX_PLAYERS + place);
    printaddress("connected from", place, address);
    // A map whose rows do not fit a message cannot be sent.
    if (sendjoinsequence(peer, -1) != 0)
        drop(place, "the map could not be sent");
}

int peerspectator(const NetPeer* peer)
{
    const void* data = peer ? netpeerdata(peer) : nullptr;
    if (!data)
        return -1;
    // A player's peer data is read here too: slot 5 gives -59 and so -1. The peer comparison
    // confirms that the place is still held by this very connection.
    int place = *static_cast<const int*>(data) - SPECTATOR_ID_BASE;
    return place >= 0 && place < SPECTATORS_MAX && places[place].peer == peer ? place : -1;
}

void spectatorleft(int place)
{
    freeplace(place);
    printf("\nSpectator %d disconnected\n", place);
    consolereprint();
}

void spectatorreceived(int place)
{
    Spectator& s = places[place];
    if (!budgetspend(MAX_PLAYERS + place)) {
        char reason[64];
        snprintf(reason, sizeof reason, "more than %d messages a second", MESSAGE_BUDGET_PER_SECOND);
        drop(place, reason);
        // drop has cleared the record behind s, so nothing more may be counted in it.
        return;
    }
    s.ignored++;
    // Messages inside the quiet time are only counted. After a line at 20.0 the next can come from
    // 30.0 on and gives the total since then.
    if (server.now < s.noteat)
        return;
    printf("\nSpectator %d: %d game message%s ignored (spectators cannot act)\n", place, s.ignored,
           s.ignored == 1 ? "" : "s");
    consolereprint();
    s.ignored = 0;
    s.noteat = server.now + NOTE_SECONDS;
}

// The caller's array needs room for SPECTATORS_MAX pointers.
int spectatorpeers(NetPeer** out)
{
    int n = 0;
    for (const Spectator& s : places)
        if (s.peer)
            out[n++] = s.peer;
    return n;
}

void spectatorsrefused(uint32_t address)
{
    // Goes through the whole table, since several spectators may share one address.
    for (int i = 0; i < SPECTATORS_MAX; i++)
        if (places[i].peer && places[i].address == address)
            drop(i, "address refused");
}

int spectatorkick(int place)
{
    if (place < 0 || place >= SPECTATORS_MAX || !places[place].peer)
        return 0;
    drop(place, "kicked");
    return 1;
}

uint32_t spectatoraddress(int place)
{
    return place >= 0 && place < SPECTATORS_MAX && places[place].peer ? places[place].address : 0;
}

void spectatorslist()
{
    printf("\nSpectators: %d of %d\n", spectatorcount(), limit);
    for (int i = 0; i < SPECTATORS_MAX; i++)
        if (places[i].peer) {
            char text[32];
            banformataddress(places[i].address, text, sizeof text);
            printf("s%d %s\n", i, text);
        }
    fflush(stdout);
}
