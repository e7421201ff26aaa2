/*
 * Passes chat on to joined players and runs one vote at a time. A non-negative server.votetarget
 * means a vote is open; until it closes, slash texts count only as answers and cannot start
 * another. Yes votes collect in server.voters until yesvote removes the target or votecheck ends
 * the vote on time.
 */
#include "server/chat.h"

#include "server/players.h"
#include "server/outbox.h"
#include "server/serverstate.h"
#include "simulation/player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void relay(int slot, int mode, const char* text)
{
    ChatMessage m{};
    m.mode = mode;
    m.slot = slot;
    snprintf(m.text, sizeof m.text, "%s", text);
    uint8_t out[MESSAGE_MAX_BYTES];
    int n = int(encodeserverchat(m, out));
    int teamonly = mode == CHAT_TEAM;
    uint32_t listeners = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const PlayerState& o = players[i];
        // A negative team marks a client that has connected but not joined yet.
        if (i == slot || !o.connected || o.team < 0)
            continue;
        if (teamonly && o.team != players[slot].team)
            continue;
        listeners |= 1u << i;
    }
    sendto(listeners, out, n, SEND_RELIABLE);
}

void startvote(int target)
{
    server.voteend = serversecond() + VOTE_SECONDS;
    server.votetarget = target;
    // Whoever starts the vote is not counted as a voter and has to answer /y as well.
    server.votercount = 0;
    char text[64];
    snprintf(text, sizeof text, "Votecast against %s Chat /y for yes", players[target].name);
    sendservertext(text);
}

void yesvote(int slot)
{
    for (int i = 0; i < server.votercount; i++)
        if (server.voters[i] == slot)
            return;
    int count = server.votercount + 1;
    // A quarter of the players, rounded down, but at least 2: 7 players need 2 votes, 12 need 3.
    // With 12, the first yes reports 2 more.
    int needed = server.playercount / 4 < 2 ? 2 : server.playercount / 4;
    if (count >= needed) {
        removeplayer(server.votetarget, 1);
        return;
    }
    server.voters[server.votercount++] = slot;
    char text[32];
    snprintf(text, sizeof text, "Need %i more votes", needed - count);
    sendservertext(text);
}

// "votekick %i": the word, optional white space, an integer as %i reads it.
int readvotekick(const char* text, int* target)
{
    if (strncmp(text, "votekick", 8) != 0)
        return 0;
    const char* start = text + 8;
    char* end;
    // Base 0 also reads hexadecimal and octal, so 010 means slot 8. Without digits end stays at
    // start, and the range is checked before the value is narrowed to int.
    long n = strtol(start, &end, 0);
    if (end == start || n < 0 || n >= MAX_PLAYERS)
        return 0;
    *target = int(n);
    return 1;
}

} // namespace

void chatmessage(int slot, const ChatMessage& m)
{
    const char* text = m.text;
    if (text[0] != '/') {
        // Mode 0 is the server's own texts: a player cannot speak as the server.
        if (m.mode != CHAT_SERVER)
            relay(slot, m.mode, text);
        return;
    }
    if (server.votetarget >= 0) {
        // One letter decides, so "/yes" counts too.
        if (text[1] == 'y')
            yesvote(slot);
        return;
    }
    int target;
    if (readvotekick(text + 1, &target) && players[target].connected)
        startvote(target);
}

void votecheck()
{
    if (server.votetarget >= 0 && serversecond() > server.voteend) {
        sendservertext("Votecast Over");
        server.votetarget = -1;
    }
}
